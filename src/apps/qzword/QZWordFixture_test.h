// What qzword's tests share: a user folder of its own for each test, in which the add-in finds
// what an installation gives it; the run of a script as qzword's program runs it, with what it
// prints and the status it exits with; and the run of a program or a shell command line, for
// the set-up's scripts.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/qzword/QZWordSession.h"
#include "base/QZProcessObject.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/TestSupport.h"

namespace qz::apps::qzword::testing_support {

// What a run printed (its output and its error stream, in order) and the status it ended with.
struct TQZWordRun {
  std::string Out;
  int Status = -1;
};

// Runs a shell command line with the variables of env added to this process's, its standard
// input read from the file input (none: /dev/null); output and error streams together.
inline TQZWordRun RunShell(const std::string& command, const std::vector<std::string>& env = {},
                           const std::string& input = "/dev/null") {
  qz::test::TempDir scratch;
  const std::string out = scratch.Dir() + "out.txt";
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
  for (const std::string& v : env) {
    const std::string name = v.substr(0, v.find('=') + 1);
    std::erase_if(variables, [&](const std::string& old) { return old.rfind(name, 0) == 0; });
    variables.push_back(v);
  }
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const char* argv[] = {"/bin/bash", "-c", command.c_str(), nullptr};
  pid_t child = 0;
  TQZWordRun run;
  if (posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv), envp.data()) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.Out = qz::test::ReadFileBytes(out);
  return run;
}

// A script, what its run says (each text in order), what it must not say, and its exit status.
struct TScriptCase {
  const char* Name;
  std::string Script;
  std::vector<std::string> Says;
  std::vector<std::string> NeverSays = {};
  int Status = 0;
};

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
    std::filesystem::create_directories(ConfigFolder());
    std::filesystem::copy_file(std::filesystem::path(QZ_DATA_DIR) / "WORDCustomUI.dat",
                               ConfigFolder() / "WORDCustomUI.dat");
    qz::ResetProcessObjects();
    Options.RegistryFile = AsciiToWide(Temp.Dir()) + u"Registry.xml";
    Options.DataFolder = AsciiToWide(QZ_DATA_DIR);
    Options.RegisterModule = AsciiToWide(QZ_ADDIN_LIBRARY);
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

  std::filesystem::path ConfigFolder() const {
    return std::filesystem::path(Temp.Dir()) / "config" / "Bibrix" / "Config";
  }
  // The sample library in the main application, and the sample styles installed where the
  // add-in and the main application's chooser find them, with the pinyin table that sorts CJK
  // names.
  void UseSamples() {
    Options.LibraryFile = AsciiToWide(QZ_SOURCE_DIR) + u"/samples/references.xml";
    std::filesystem::copy_file(std::filesystem::path(QZ_DATA_DIR) / "UnicodeMap.dat",
                               ConfigFolder() / "UnicodeMap.dat",
                               std::filesystem::copy_options::skip_existing);
    const auto styles = std::filesystem::path(Temp.Dir()) / "config" / "Bibrix" / "Styles";
    std::filesystem::create_directories(styles);
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(QZ_SOURCE_DIR) / "samples" / "styles")) {
      if (entry.path().extension() == ".qzs") {
        std::filesystem::copy_file(entry.path(), styles / entry.path().filename(),
                                   std::filesystem::copy_options::skip_existing);
      }
    }
  }
  // The script run as qzword's program runs it: a session, its add-ins loaded, the lines, the
  // exit status.
  TQZWordRun Run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    TQZWordRun run;
    run.Status = RunQZWord(Options, &in, out, out);
    run.Out = out.str();
    qz::ResetProcessObjects();
    return run;
  }

  // Runs each case, one after another in the test's user folder, and checks what it said, in
  // order, and its status.
  void RunCases(const std::vector<TScriptCase>& cases) {
    for (const TScriptCase& c : cases) {
      SCOPED_TRACE(c.Name);
      const TQZWordRun run = Run(c.Script);
      EXPECT_EQ(run.Status, c.Status) << run.Out;
      size_t at = 0;
      for (const std::string& said : c.Says) {
        const size_t found = run.Out.find(said, at);
        EXPECT_NE(found, std::string::npos) << "not said (in order): " << said << "\n" << run.Out;
        if (found != std::string::npos) at = found + said.size();
      }
      for (const std::string& never : c.NeverSays) {
        EXPECT_EQ(run.Out.find(never), std::string::npos) << "said: " << never << "\n" << run.Out;
      }
    }
  }

  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                               "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR"};
  qz::test::TempDir Temp;
  std::vector<std::pair<const char*, std::optional<std::string>>> Saved;
  TQZWordOptions Options;
};

// The web host on the word processor, loaded through its registration as qzword --web does.
class QZWordWebTest : public QZWordTest {
 protected:
  void SetUp() override {
    QZWordTest::SetUp();
    Options.RegisterModule = AsciiToWide(QZ_WEBHOST_LIBRARY);
    Options.WebHost = true;
    UseSamples();
  }
};

}  // namespace qz::apps::qzword::testing_support
