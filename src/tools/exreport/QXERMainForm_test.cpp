#include "tools/exreport/QXERMainForm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/QZBuildProfile.h"
#include "base/QZScopeGuard.h"
#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "testsupport/ScratchFolders.h"
#include "tools/exreport/QZReportArchive.h"
#include "tools/exreport/ReportPeers_test.h"

namespace qz::tools::exreport {
namespace {

namespace fs = std::filesystem;
using platform::TMemoryMessageBoxes;

// The shell of the tests: folder choices from a script, files shown and waits recorded.
class TTestShell : public IReportShell {
 public:
  bool BrowseForFolderDlg(WideStringView, WideString& folder) override {
    StartFolders.push_back(folder);
    if (Folders.empty()) return false;
    const std::optional<WideString> answer = Folders.front();
    Folders.pop_front();
    if (!answer) return false;
    folder = *answer;
    return true;
  }
  void ShowFileInExplorer(const WideString& path) override { Shown.push_back(path); }
  void BeginWait() override { ++Waits; }

  std::deque<std::optional<WideString>> Folders;
  std::vector<WideString> StartFolders;
  std::vector<WideString> Shown;
  int Waits = 0;
};

constexpr char16_t kPassword[] = u"s3cret \"pass\"";

class ReportDialogTest : public ::testing::Test {
 protected:
  ReportDialogTest() {
    Params.Version = u"3.1 Pro";
    Params.Message = u"Access \"violation\"\r\nIs this an error?";
    Params.LogText = u"Exception: boom\r\n";
    Params.ExceptionUnixTime = 1700000000;
    Params.ExceptionTime = UnixTimeToLocalDateTime(1700000000);
    Settings.SetExRptSenderAddr(u"Reporter <reporter@x.org>");
    Settings.SetExRptReciever(u"support@x.org, \"Doe, John\" <john@x.org>");
    Settings.SetExRptSenderUser(u"reporter");
    Settings.SetExRptSenderPass(kPassword);
    Services.Settings = [this]() -> TQZConfigSys& { return Settings; };
    Services.DesktopFolder = SysPathToWide(Dir.Path().string());
    Services.Upload.TimeoutMs = 2000;
    Services.Mail.TimeoutMs = 5000;
    Services.Mail.CAFile = Certificate.CAFile();
  }

  TfrmMain& Form() {
    if (!FForm) FForm = std::make_unique<TfrmMain>(Services, Params);
    return *FForm;
  }
  // The texts of the boxes shown, "<caption>: <text>".
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& call : Boxes.Calls) {
      texts.push_back(WideToSysPath(call.Caption + u": " + call.Text));
    }
    return texts;
  }
  void ExpectNoPasswordShown() {
    for (const auto& call : Boxes.Calls) {
      EXPECT_EQ(call.Text.find(u"s3cret"), WideString::npos) << WideToSysPath(call.Text);
    }
    EXPECT_EQ(Form().ReportText().find(u"s3cret"), WideString::npos);
  }

  qz::test::TempDir Dir;
  test::TTestCertificate Certificate;
  TMemoryMessageBoxes Boxes;
  TTestShell Shell;
  TFixedSysInfo SysInfo;
  TQZConfigSys Settings;
  TReportServices Services{Boxes, Shell, SysInfo};
  TReportParams Params;

 private:
  std::unique_ptr<TfrmMain> FForm;
};

TEST_F(ReportDialogTest, TheDialogOpensWithEverythingChosenAndTheNotesFollowTheirText) {
  TfrmMain& form = Form();
  EXPECT_TRUE(form.cbReportContentQZ());
  EXPECT_EQ(form.ContentFlags(), kContentHardware | kContentOS | kContentNotes);
  EXPECT_EQ(form.Notes(), DefaultNotesText());
  EXPECT_EQ(form.ReportText(), BuildReportText(Params, 3, u"", SysInfo)) << "default notes";

  form.mmoReportContentNotesEnter();
  EXPECT_TRUE(form.NotesSelected());
  form.mmoReportContentNotesChange(u" \r\n ");
  EXPECT_FALSE(form.cbReportContentNotes);
  form.mmoReportContentNotesChange(u"It crashed when I pressed F5.");
  EXPECT_TRUE(form.cbReportContentNotes);

  form.cbReportContentHardware = false;
  form.btnPreviewClick();
  EXPECT_TRUE(form.PreviewVisible());
  EXPECT_EQ(form.PreviewText(),
            BuildReportText(Params, kContentOS | kContentNotes, form.Notes(), SysInfo));
  form.btnPreviewCloseClick();
  EXPECT_FALSE(form.PreviewVisible());
  EXPECT_FALSE(form.Closed());
  form.btnCancelClick();
  EXPECT_TRUE(form.Closed());
  EXPECT_TRUE(Boxes.Calls.empty());
}

TEST_F(ReportDialogTest, WithAnUploadAddressTheReportIsPostedAsAForm) {
  test::THttpPeer peer(200);
  test::TSmtpPeer mail(Certificate, {});
  Settings.SetExRptCGI(SysPathToWide(peer.Url()));
  Settings.SetExRptSenderSmtp(u"127.0.0.1:" + IntToStr(mail.Port()));
  Form().mmoReportContentNotesChange(u"my notes");
  Form().btnSendReportClick();

  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"Information: Send successful, thanks for your support"});
  EXPECT_TRUE(Form().Closed());
  EXPECT_EQ(Shell.Waits, 1);
  const auto request = peer.WaitRequest();
  ASSERT_TRUE(request);
  const std::string boundary = request->Headers.at("content-type").substr(30);
  EXPECT_EQ(request->Body, BuildMultipartForm({{u"ver", Params.Version},
                                               {u"msg", Params.Message},
                                               {u"content", Form().ReportText()}},
                                              boundary)
                               .Body);
  EXPECT_EQ(mail.SessionCount(), 0u) << "the upload is not followed by mail";
}

TEST_F(ReportDialogTest, WithoutAnUploadAddressTheArchiveIsMailed) {
  test::TSmtpPeer mail(Certificate, {});
  Settings.SetExRptSenderSmtp(u"127.0.0.1:" + IntToStr(mail.Port()));
  Form().btnSendReportClick();

  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"Information: Send successful, thanks for your support"});
  const auto session = mail.WaitSession();
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->LoggedIn);
  EXPECT_TRUE(session->AuthOverTls);
  EXPECT_EQ(session->MailFrom, "reporter@x.org");
  EXPECT_EQ(session->Recipients, (std::vector<std::string>{"support@x.org", "john@x.org"}));

  const test::TMailMessage message = test::ParseMail(session->Data);
  EXPECT_EQ(message.Subject,
            "Bibrix2 Exception Report (3.1 Pro) - [Access \"violation\"  Is this an error?]");
  EXPECT_EQ(message.Headers.at("to"), "support@x.org, \"Doe, John\" <john@x.org>");
  ASSERT_EQ(message.Parts.size(), 1u);
  const std::string name = WideToSysPath(ReportFileName(Params));
  EXPECT_EQ(message.Parts[0].Headers.at("content-disposition"),
            "attachment; filename=\"" + name + "\"");
  const auto items = test::ReadArchive(message.Parts[0].Body);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Name, name);
  EXPECT_EQ(items[0].Content, ReportTextBytes(Form().ReportText()));
  EXPECT_EQ(message.Parts[0].Body, Form().PackedReport());
  EXPECT_EQ(session->Data.find("s3cret"), std::string::npos);
}

TEST_F(ReportDialogTest, AFailedSendSaysWhyAndKeepsTheReportForSaving) {
  struct Case {
    const char* Name;
    bool Upload;
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {"an upload peer that is down", true, "Failed to connect"},
      {"a mail peer that is down", false, "Failed to connect"},
      {"no mail server", false, "No mail server is set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.Calls.clear();
    const std::string address = "127.0.0.1:" + std::to_string(test::UnusedPort());
    Settings.SetExRptCGI(c.Upload ? SysPathToWide("http://" + address + "/") : u"");
    Settings.SetExRptSenderSmtp(c.Upload || c.Reason.starts_with("No") ? u""
                                                                       : SysPathToWide(address));
    Form().btnSendReportClick();
    ASSERT_EQ(Boxes.Calls.size(), 1u);
    EXPECT_EQ(Boxes.Calls[0].Caption, u"Warning");
    const std::string text = WideToSysPath(Boxes.Calls[0].Text);
    EXPECT_TRUE(
        text.starts_with("Send failed, you may try again or just create the report file "
                         "and send it manually\r\n\r\n"))
        << text;
    EXPECT_NE(text.find(c.Reason), std::string::npos) << text;
    EXPECT_FALSE(Form().Closed());
  }
  ExpectNoPasswordShown();

  // The report is still there to be saved.
  Shell.Folders.push_back(SysPathToWide(Dir.Path().string()));
  Form().btnCreateReportClick();
  EXPECT_TRUE(Form().Closed());
  EXPECT_TRUE(fs::exists(Dir.Path() / WideToSysPath(ReportFileName(Params))));
}

TEST_F(ReportDialogTest, AWrongPasswordIsReportedWithoutThePassword) {
  test::TSmtpPeer mail(Certificate, {.Password = "another"});
  Settings.SetExRptSenderSmtp(u"127.0.0.1:" + IntToStr(mail.Port()));
  Form().btnSendReportClick();
  ASSERT_EQ(Boxes.Calls.size(), 1u);
  EXPECT_EQ(Boxes.Calls[0].Caption, u"Warning");
  EXPECT_FALSE(Form().Closed());
  ExpectNoPasswordShown();
  Form().btnPreviewClick();
  EXPECT_EQ(Form().PreviewText().find(u"s3cret"), WideString::npos);
}

TEST_F(ReportDialogTest, SettingsThatCannotBeLoadedShowTheirErrorAndTheDialogStays) {
  Services.Settings = []() -> TQZConfigSys& {
    throw Exception(ConfigFileBrokenMessage(u"/x/SysConfig.dat"));
  };
  Form().btnSendReportClick();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Exception Report: Config file broken:\r\n\r\n/x/SysConfig.dat\r\n\r\n"
                            "you need to reinstall"});
  EXPECT_EQ(Boxes.Calls[0].Flags, platform::MB_OK | platform::MB_ICONERROR);
  EXPECT_FALSE(Form().Closed());
}

TEST_F(ReportDialogTest, TheSettingsComeFromTheVersionTwoDataFolder) {
  qz::test::TScratchFolderNames names;
  names.Module = "bin/qzreport";
  names.ModuleIsLibrary = false;
  qz::test::TScratchFolders folders(names);
  SetBuildProfile(TBuildProfile::bpReportSender);
  auto restore = OnScopeExit([] { SetBuildProfile(TBuildProfile::bpWordAddinX64); });
  test::THttpPeer peer(200);
  const WideString file = GetConfigFileName(u"SysConfig.dat");
  EXPECT_TRUE(file.ends_with(u"/Bibrix2/Config/SysConfig.dat")) << WideToSysPath(file);
  ASSERT_TRUE(WideForceDirectories(WideExtractFilePath(file)));
  TQZConfigSys stored;
  stored.SetExRptCGI(SysPathToWide(peer.Url()));
  stored.SaveToFile(file);
  ASSERT_TRUE(stored.SaveSuccess());

  Services.Settings = &SysConfig;
  Form().btnSendReportClick();
  EXPECT_TRUE(peer.WaitRequest());
  EXPECT_TRUE(Form().Closed());
}

TEST_F(ReportDialogTest, TheReportFileIsSavedWithTheExceptionTime) {
  Shell.Folders.push_back(SysPathToWide(Dir.Path().string()));
  Form().cbReportContentOS = false;
  Form().btnCreateReportClick();

  EXPECT_EQ(Shell.StartFolders, std::vector<WideString>{Services.DesktopFolder});
  const fs::path file = Dir.Path() / WideToSysPath(ReportFileName(Params));
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(Shell.Shown, std::vector<WideString>{SysPathToWide(file.string())});
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
  const auto items = test::ReadArchive(qz::test::ReadFileBytes(file));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Name, file.filename().string());
  EXPECT_EQ(items[0].Content, ReportTextBytes(BuildReportText(
                                  Params, kContentHardware | kContentNotes, u"", SysInfo)));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Information: The report file successfully created, please send it "
                            "to support@bibrix.example"});
  EXPECT_TRUE(Form().Closed());
}

TEST_F(ReportDialogTest, ACancelledOrUnwritableFolderLeavesTheDialogOpen) {
  Shell.Folders.push_back(std::nullopt);
  Form().btnCreateReportClick();
  EXPECT_TRUE(Boxes.Calls.empty());
  EXPECT_FALSE(Form().Closed());

  const fs::path folder = Dir.Path() / "no" / "such" / "folder";
  Shell.Folders.push_back(SysPathToWide(folder.string()));
  Form().btnCreateReportClick();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Warning: Create file failed, maybe you do not have permission\r\n\r\n"
                            "Cannot create file \"" +
                            (folder / WideToSysPath(ReportFileName(Params))).string() +
                            "\". No such file or directory"});
  EXPECT_TRUE(Shell.Shown.empty());
  EXPECT_FALSE(Form().Closed());
}

}  // namespace
}  // namespace qz::tools::exreport
