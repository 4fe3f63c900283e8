#include "tools/exreport/QZCGIUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "base/QZXSysPath.h"
#include "tools/exreport/ReportPeers_test.h"

namespace qz::tools::exreport {
namespace {

const std::vector<TFormField> kFields = {
    {u"ver", u"3.1 Pro"},
    {u"msg", u"Access \"violation\"\r\n\x8BBF\x95EE \xD83D\xDE00"},
    {u"content", u"QZ Infos:\r\n  3.1 Pro\r\n\r\nlog"},
};

TEST(CGIUtilsTest, TheFormIsBuiltToTheByte) {
  const TMultipartForm form = BuildMultipartForm(kFields, "----------{B}");
  EXPECT_EQ(form.ContentType, "multipart/form-data; boundary=----------{B}");
  EXPECT_EQ(form.Body,
            "------------{B}\r\n"
            "Content-Disposition: form-data; name=\"ver\"\r\n"
            "\r\n"
            "3.1 Pro\r\n"
            "------------{B}\r\n"
            "Content-Disposition: form-data; name=\"msg\"\r\n"
            "\r\n"
            "Access \"violation\"\r\n\xE8\xAE\xBF\xE9\x97\xAE \xF0\x9F\x98\x80\r\n"
            "------------{B}\r\n"
            "Content-Disposition: form-data; name=\"content\"\r\n"
            "\r\n"
            "QZ Infos:\r\n  3.1 Pro\r\n\r\nlog\r\n"
            "------------{B}--\r\n");
}

TEST(CGIUtilsTest, AFreshBoundaryIsABracedGuidThatNoValueHolds) {
  const TMultipartForm form = BuildMultipartForm(kFields);
  EXPECT_TRUE(std::regex_match(
      form.Boundary,
      std::regex(R"(-{10}\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
      << form.Boundary;
  EXPECT_EQ(form.Body, BuildMultipartForm(kFields, form.Boundary).Body);
}

TEST(CGIUtilsTest, ThePeerReceivesThePostedForm) {
  test::THttpPeer peer(200);
  WideString failure;
  ASSERT_TRUE(PostReportForm(SysPathToWide(peer.Url()), kFields, {.TimeoutMs = 5000}, &failure))
      << WideToSysPath(failure);
  const auto request = peer.WaitRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Method, "POST");
  EXPECT_EQ(request->Target, "/report.cgi");
  const std::string type = request->Headers.at("content-type");
  ASSERT_TRUE(type.starts_with("multipart/form-data; boundary=")) << type;
  const std::string boundary = type.substr(30);
  EXPECT_EQ(request->Body, BuildMultipartForm(kFields, boundary).Body);
}

TEST(CGIUtilsTest, APeerThatIsDownSlowOrAnswersAnErrorFailsTheUpload) {
  struct Case {
    const char* Name;
    int Status;
    bool Stall;
    bool Down;
    std::string Failure;
  };
  const std::vector<Case> cases = {
      {"answers 500", 500, false, false, "The server answered 500"},
      {"answers 302", 302, false, false, "The server answered 302"},
      {"never answers", 200, true, false, "Operation timed out"},
      {"is down", 200, false, true, "Failed to connect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::THttpPeer peer(c.Status, c.Stall);
    const std::string url =
        c.Down ? "http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/" : peer.Url();
    WideString failure;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(PostReportForm(SysPathToWide(url), kFields, {.TimeoutMs = 700}, &failure));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(WideToSysPath(failure).find(c.Failure), std::string::npos) << WideToSysPath(failure);
  }
}

}  // namespace
}  // namespace qz::tools::exreport
