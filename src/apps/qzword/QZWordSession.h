// qzword's session: the word processor in a terminal. It starts the word processor and the main
// application, loads the Word add-in as the word processor does (its registration in the
// registry, the library by dlopen, the object through the module's class factory), or with --web
// the web add-in host in its place, connects it, and runs commands read from a script or the
// terminal, one a line. Its rooms run the commands:
//
//   QZWordDocuments  the documents: new, open, save, close, type, key, move, select, footnote,
//                    back, show, markup
//   QZWordRibbon     the ribbon: controls, click, menu, pick, and the web host's front end
//   QZWordMainApp    the stand-in main application's side: refs, styles, note, answer, mainapp
//   QZWordDialogs    the dialogs and boxes the add-ins open, answered by the lines after them
//   QZWordTerminal   the lines read, the prompt, the windows served while a line is awaited
//
// and the session itself takes "help" and "quit". Blank lines and lines starting with "#" are
// skipped. A line that fails (an unknown command, control, key, reference or style, a missing
// file, words a command does not take) is a mistake, said with its line's number; so is a
// dialog action or a box answer that is none. Lines read from a file or a pipe stop at their
// first mistake: nothing after it runs (a dialog open then is cancelled, a box takes its
// default) and the run fails. Lines typed at a terminal go on after a mistake. What the add-ins
// show (balloons, boxes, progress) goes where the commands print.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>

#include "apps/qzword/QZWordDialogs.h"
#include "apps/qzword/QZWordDocuments.h"
#include "apps/qzword/QZWordMainApp.h"
#include "apps/qzword/QZWordRibbon.h"
#include "apps/qzword/QZWordTerminal.h"
#include "base/QZBuildProfile.h"
#include "hosts/AddinEnvironment.h"
#include "hosts/mainapp/MainApplication.h"
#include "hosts/word/WordApplication.h"
#include "hosts/word/WordKeyboard.h"

namespace qz::apps::qzword {

// The word processor's add-in key, below which each add-in's ProgID is a key.
inline constexpr WideStringView kWordAddinsKey = u"Software\\Microsoft\\Office\\Word\\Addins";
inline constexpr WideStringView kWebHostProgID = u"QZWeb.WordAddinHost";

struct TQZWordOptions {
  WideString RegistryFile;    // the file registry
  WideString DataFolder;      // the add-in's data folder (pictures)
  WideString LibraryFile;     // items XML of the main application's library; empty: none
  WideString RegisterModule;  // a library to register before the add-ins are loaded
  // The build whose rules the add-in follows (the x86 build offers the paper-template wizard).
  qz::TBuildProfile Profile = qz::TBuildProfile::bpWordAddinX64;
  // Loads the web host ("QZWeb.WordAddinHost") in place of the add-ins registered with the word
  // processor, and plays its ribbon front end.
  bool WebHost = false;
  // Dialogs show their names and the answers they are given, not their forms.
  bool Brief = false;
  // Whether the lines are typed at a terminal (a prompt shows; a mistake does not end the run),
  // and whether the output is a terminal (the progress is one line rewritten in place); unset:
  // as the standard input and output are.
  std::optional<bool> TypedInput;
  std::optional<bool> TerminalOutput;
};

// The running word processor with its add-ins.
class TQZWordSession {
 public:
  explicit TQZWordSession(const TQZWordOptions& options, std::ostream& out);
  ~TQZWordSession();
  TQZWordSession(const TQZWordSession&) = delete;
  TQZWordSession& operator=(const TQZWordSession&) = delete;

  // Registers the library's add-in (its module's own registration).
  void RegisterModule(const WideString& fileName);
  // Loads and connects the add-ins: with the web host, that host alone; otherwise every add-in
  // whose key has LoadBehavior 3. Answers how many.
  int LoadAddins();
  // Runs one line; false after "quit". A failing line raises with its message.
  bool RunLine(const std::string& line);
  // Runs the lines of a stream (a script unless the options say they are typed); the dialogs
  // opened meanwhile read their actions from the same stream. Answers how many mistakes were
  // said.
  int RunScript(std::istream& in);
  // RunScript on the lines of a file descriptor (the standard input), typed when it is a
  // terminal: while no line is there, the windows of the word processor (the add-ins' among
  // them) are served, so that the main application's messages from another process reach them.
  int RunInput(int fd);
  // Disconnects the add-ins (the host's shutdown) and lets their modules go; the libraries stay
  // loaded until the process ends.
  void Quit();

  // The word processor.
  std::shared_ptr<qz::hosts::word::IWordApplication> Application() const { return FApp; }

  // The commands, one a line with what each does.
  static std::string CommandHelp();

 private:
  int RunLines(std::istream& in, int fd, bool typed);
  void LoadLibrary(const WideString& fileName);
  // Creates the web host's object through its registration.
  void LoadWebHost();

  TQZWordOptions FOptions;
  std::ostream& FOut;
  std::unique_ptr<qz::hosts::IRegistry> FRegistry;
  TQZWordUserInterface FUI;
  std::shared_ptr<qz::hosts::word::IWordApplication> FApp;
  std::unique_ptr<qz::hosts::word::TWordKeyboard> FKeyboard;
  std::unique_ptr<qz::hosts::TComRuntime> FCom;
  std::unique_ptr<qz::hosts::TAddinEnvironment> FEnv;
  // The platform's message boxes, shell and help viewer while the session shows its own.
  std::unique_ptr<::platform::IMessageBoxes> FSavedMessageBoxes;
  std::unique_ptr<::platform::IShell> FSavedShell;
  std::unique_ptr<::platform::IHelpViewer> FSavedHelpViewer;
  std::shared_ptr<qz::hosts::mainapp::TMainApplication> FMainApp;
  qz::hosts::word::TWordRegistration FWordRegistration;
  std::vector<void*> FLibraries;
  std::unique_ptr<TQZWordRibbon> FRibbon;
  std::unique_ptr<TQZWordDocuments> FDocuments;
  std::unique_ptr<TQZWordTerminal> FTerminal;
  std::unique_ptr<TQZWordMainApp> FMainAppSide;
  bool FQuit = false;
};

// qzword as its program runs it: the session made and its add-ins loaded, then the lines of
// script (the standard input when null). Answers the exit status: 0 when every line ran, 1 when
// a line was a mistake or the session could not start (said on err).
int RunQZWord(const TQZWordOptions& options, std::istream* script, std::ostream& out,
              std::ostream& err);

}  // namespace qz::apps::qzword
