// The report sender's command line comes from another process. The input is the command line
// (arguments separated by line feeds) up to the first NUL byte and the log file after it; a
// "-f" argument always names that log. Whatever they hold, the parser answers, and the texts made
// from them keep their forms: a file name without the characters that file names cannot hold,
// a form body whose boundary no value holds, and mail headers that stay one header each.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/QZBuildProfile.h"
#include "base/QZXSysPath.h"
#include "tools/exreport/QXERMain.h"
#include "tools/exreport/QZCGIUtils.h"
#include "tools/exreport/QZReportMail.h"
#include "tools/exreport/QZSysInfo.h"

namespace {

constexpr const char* kScratch = "qzfuzz-report-log";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  using namespace qz::tools::exreport;
  SetBuildProfile(TBuildProfile::bpReportSender);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string line = input.substr(0, split);
  const std::string log = split == std::string::npos ? std::string() : input.substr(split + 1);
  fuzz::WriteScratchFile(kScratch, reinterpret_cast<const uint8_t*>(log.data()), log.size());

  std::vector<WideString> args;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find('\n', start);
    WideString arg = SysPathToWide(line.substr(start, end - start));
    if (arg.starts_with(u"-f")) arg = u"-f" + SysPathToWide(fuzz::ScratchFile(kScratch));
    args.push_back(std::move(arg));
    if (end == std::string::npos) break;
    start = end + 1;
  }

  TReportParams params;
  if (ParseReportParams(args, params) != TParseResult::prOk) return 0;
  TFixedSysInfo sys;
  const WideString report = BuildReportText(params, 7, params.Message, sys);
  fuzz::Check(report.ends_with(params.LogText));

  const WideString name = ReportFileName(params);
  fuzz::Check(name.ends_with(u".exrpt"));
  for (WideChar c : name.substr(0, name.size() - 6)) {
    fuzz::Check(WideStringView(u"\r\n\"*./:<>?\\|").find(c) == WideStringView::npos);
  }

  const std::vector<TFormField> fields = {
      {u"ver", params.Version}, {u"msg", params.Message}, {u"content", report}};
  const TMultipartForm form = BuildMultipartForm(fields);
  for (const TFormField& field : fields) {
    fuzz::Check(ToWireUtf8(field.Value).find(form.Boundary) == std::string::npos);
  }
  fuzz::Check(form.Body.ends_with("--" + form.Boundary + "--\r\n"));

  // A header value never breaks its line but by folding, and folded lines stay short enough.
  const std::string subject = EncodeHeaderText(ReportMailSubject(params.Version, params.Message));
  for (size_t i = 0; i < subject.size(); ++i) {
    if (subject[i] == '\r') fuzz::Check(subject.compare(i, 3, "\r\n ") == 0);
    if (subject[i] == '\n') fuzz::Check(i > 0 && subject[i - 1] == '\r');
  }
  size_t from = 0;
  for (size_t end;; from = end + 2) {
    end = subject.find("\r\n", from);
    fuzz::Check((end == std::string::npos ? subject.size() : end) - from <= 998);
    if (end == std::string::npos) break;
  }
  return 0;
}
