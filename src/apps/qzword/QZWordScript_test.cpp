// qzword in process: the add-in's library registered, found through the registry, loaded with
// dlopen and connected; a script drives the word processor through the ribbon and the keyboard.
#include "apps/qzword/QZWordScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "base/QZProcessObject.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "testsupport/SecondProcess.h"
#include "testsupport/TestSupport.h"

namespace qz::apps::qzword {
namespace {

class QZWordTest : public testing::Test {
 protected:
  void SetUp() override {
    // The add-in library reads its folders from the environment, as on a desktop: every one of
    // them in the scratch folder.
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", (Temp.Dir() + "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Temp.Dir() + "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Temp.Dir() + "cache").c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_DOCUMENTS_DIR");
    const auto config = std::filesystem::path(Temp.Dir()) / "config" / "Bibrix" / "Config";
    std::filesystem::create_directories(config);
    std::filesystem::copy_file(std::filesystem::path(QZ_DATA_DIR) / "WORDCustomUI.dat",
                               config / "WORDCustomUI.dat");
    qz::ResetProcessObjects();
    Options.RegistryFile = AsciiToWide(Temp.Dir()) + u"Registry.xml";
    Options.DataFolder = AsciiToWide(QZ_DATA_DIR);
  }
  void TearDown() override {
    for (const auto& [name, value] : Saved) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    qz::ResetProcessObjects();
  }

  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                               "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR"};
  qz::test::TempDir Temp;
  std::vector<std::pair<const char*, std::optional<std::string>>> Saved;
  TQZWordOptions Options;
};

TEST_F(QZWordTest, LoadsTheRegisteredAddinAndRunsAScript) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  std::ostringstream out;
  {
    TQZWordSession session(Options, out);
    ASSERT_EQ(session.LoadAddins(), 1);
    std::istringstream script(
        "# a short session\n"
        "new\n"
        "type Hello world\\nSecond line\n"
        "home\n"
        "key Delete\n"
        "menu QZ2StyleMenu\n"
        "click QZ2Help\n"
        "show\n"
        "save " + Temp.Dir() + "out.rtf\n"
        "bogus\n"
        "quit\n"
        "show\n");
    EXPECT_EQ(session.RunScript(script), 1);  // the bogus line
  }
  const std::string text = out.str();
  EXPECT_NE(text.find("Loaded QZWordAddin2Win64.WordAddIn2 with"), std::string::npos) << text;
  EXPECT_NE(text.find("s_0  Author-Date"), std::string::npos) << text;
  EXPECT_NE(text.find("ello world\nSecond line\n"), std::string::npos) << text;
  EXPECT_NE(text.find("line 10: Unknown command bogus"), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::exists(Temp.Dir() + "out.rtf"));
  // A second run finds the registration the first one wrote.
  Options.RegisterModule.clear();
  std::ostringstream again;
  TQZWordSession session(Options, again);
  EXPECT_EQ(session.LoadAddins(), 1);
}

// The lines after the command that opened a dialog act on the dialog until it closes, so a line
// that is no command goes to the dialog and not to the script; a dialog the script leaves open
// is cancelled when the script ends.
TEST_F(QZWordTest, ADialogTakesTheLinesAfterItsCommand) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  std::ostringstream out;
  {
    TQZWordSession session(Options, out);
    ASSERT_EQ(session.LoadAddins(), 1);
    std::istringstream script(
        "new\n"
        "type Hello\n"
        "click QZ2Preference\n"
        "frobnicate\n"
        "toggle chkAutoStartQZ\n"
        "cancel\n"
        "show\n"
        "click QZ2Preference\n"
        "toggle chkAutoStartQZ\n");
    EXPECT_EQ(session.RunScript(script), 0);  // "frobnicate" was the dialog's
  }
  const std::string text = out.str();
  const size_t first = text.find("Dialog TAddinFrmPreference -> cancel");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("? frobnicate"), std::string::npos) << text;
  EXPECT_NE(text.find("Hello\n", first), std::string::npos) << text;  // "show" ran after it
  EXPECT_NE(text.find("Dialog TAddinFrmPreference -> cancel", first + 1), std::string::npos)
      << text;
}

// A document is the user's, shared as the user chose: saving over one keeps its mode, a new one
// takes the file-creation mask as any editor's file does. The settings that the same session
// saves (a style chosen from the ribbon's menu) stay the user's alone.
TEST_F(QZWordTest, SavingADocumentKeepsItsModeAndSettingsStayPrivate) {
  qz::test::TScopedUmask mask(022);
  namespace fs = std::filesystem;
  struct Case {
    const char* file;
    int before;  // the mode of the file before the save, -1 for none
    int after;
  };
  const std::vector<Case> cases = {
      {"group.rtf", 0664, 0664},
      {"shared.rtf", 0644, 0644},
      {"private.rtf", 0600, 0600},
      {"new.rtf", -1, 0644},
  };
  std::string script = "new\ntype Shared text\nmenu QZ2StyleMenu\npick s_1\n";
  for (const Case& c : cases) {
    const std::string path = Temp.Dir() + c.file;
    if (c.before >= 0) {
      qz::test::WriteFileBytes(path, "{\\rtf1 older}");
      fs::permissions(path, fs::perms(c.before));
    }
    script += "save " + path + "\n";
  }
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  std::ostringstream out;
  {
    TQZWordSession session(Options, out);
    ASSERT_EQ(session.LoadAddins(), 1);
    std::istringstream in(script);
    EXPECT_EQ(session.RunScript(in), 0) << out.str();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Temp.Dir() + c.file;
    EXPECT_NE(qz::test::ReadFileBytes(path).find("Shared text"), std::string::npos);
    EXPECT_EQ(static_cast<int>(fs::status(path).permissions() & fs::perms::all), c.after);
  }
  const fs::path settings =
      fs::path(Temp.Dir()) / "config" / "Bibrix" / "Config" / "WordAddinConfig.dat";
  ASSERT_TRUE(fs::exists(settings)) << out.str();
  EXPECT_EQ(static_cast<int>(fs::status(settings).permissions() & fs::perms::all), 0600);
}

// Two windows of one user, both started before either changes a setting: a style chosen in the
// first one survives the style and the preference chosen in the second one afterwards.
TEST_F(QZWordTest, TwoWindowsKeepEachOthersSettings) {
  Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
  // The second window: it loads the add-in, waits until the first one has chosen its style,
  // then chooses a style of its own and switches a preference on.
  qz::test::TSecondProcess second([this](qz::test::TSecondProcess& self) {
    std::ostringstream out;
    TQZWordSession session(Options, out);
    if (session.LoadAddins() != 1) return false;
    self.Pause();
    std::istringstream script(
        "new\n"
        "menu QZ2StyleMenu\n"
        "pick s_2\n"
        "click QZ2Preference\n"
        "toggle chkAutoStartQZ\n"
        "ok\n");
    return session.RunScript(script) == 0;
  });
  ASSERT_TRUE(second.Started());
  ASSERT_TRUE(second.WaitPaused());
  std::ostringstream out;
  {
    TQZWordSession session(Options, out);
    ASSERT_EQ(session.LoadAddins(), 1);
    std::istringstream script("new\nmenu QZ2StyleMenu\npick s_1\n");
    EXPECT_EQ(session.RunScript(script), 0) << out.str();
    second.Resume();
    ASSERT_TRUE(second.Succeeded());
  }
  qz::TQZConfigAddinUser settings;
  settings.LoadFromFile(AsciiToWide(Temp.Dir() + "config/Bibrix/Config/WordAddinConfig.dat"));
  ASSERT_TRUE(settings.LoadSuccess()) << out.str();
  EXPECT_EQ(settings.RecentStyles(),
            (std::vector<WideString>{u"Annotated", u"Numbered", u"Author-Date"}));
  EXPECT_TRUE(settings.AutoStart());
}

}  // namespace
}  // namespace qz::apps::qzword
