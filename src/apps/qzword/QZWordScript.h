// The terminal front end of the stand-in word processor: it starts the word processor and the
// main application, loads the Word add-in as the word processor does (its registration in the
// registry, the library by dlopen, the object through the module's class factory), connects it,
// and runs commands read from a script or the terminal, one a line:
//
//   new [TEMPLATE] | open FILE           a new document (from a template file), a document file
//   save FILE                            the active document saved as RTF
//   close                                the active document closed without saving
//   type TEXT                            typed at the selection, blanks kept ("\n" a paragraph
//                                        mark)
//   key KEYS                             a key with modifiers: "Alt+Q", "Delete", "Ctrl+Shift+F5"
//   move N | home | end | select S E     the cursor by N characters, to the start or the end, or
//                                        a selection of the main text
//   footnote | back                      a footnote at the cursor with the cursor in its text;
//                                        back to the text after the note's mark
//   refs all | refs ID...                the references selected in the main application
//   note RTF                             the note selected in the main application
//   controls                             the ribbon's controls with their labels
//   click ID                             a click on a ribbon control
//   menu ID | pick ID                    a dynamic menu opened (its entries listed), an entry picked
//   answer style NAME                    the main application's style chooser's next answer
//   show                                 the document: text with field results, then its notes
//   markup                               the document in the stand-in's markup (field codes too)
//   help                                 the commands (CommandHelp)
//   quit                                 disconnects the add-in and ends
//
// With the web host loaded (--web), qzword also plays the ribbon front end that lies outside
// the word processor: "click ID" calls the host's OnButtonClicked, "menu ID" lists the style
// menu's entries by index and "pick ID N" clicks entry N, and
//   ribbon ID...                         each control's label and whether it is enabled
//   mainapp insert                       the main application's insert command: message 0x0442
//                                        (wParam 1) to the window named in "plugin.pid"
//
// Blank lines and lines starting with "#" are skipped. A line that fails (an unknown command,
// control or key, a missing file) is said with its number and counted; so is a dialog action or
// a message box answer that is none. What the add-in shows (balloons, boxes,
// progress) goes to the standard error stream through the terminal user-interface service. A
// dialog the add-in opens is printed as a form on the output, and the lines after the command
// that opened it act on it, one terminal action a line ("set ID TEXT", "select ID N", "press ID",
// "ok", "cancel", ...), until it closes; it is cancelled when the script ends first.
#pragma once

#include <deque>
#include <iosfwd>
#include <memory>
#include <optional>

#include "base/QZBuildProfile.h"
#include "hosts/AddinEnvironment.h"
#include "hosts/mainapp/MainApplication.h"
#include "hosts/word/WordApplication.h"
#include "hosts/word/WordKeyboard.h"
#include "hosts/word/WordRibbon.h"

namespace qz::apps::qzword {

// The word processor's add-in key, below which each add-in's ProgID is a key.
inline constexpr WideStringView kWordAddinsKey = u"Software\\Microsoft\\Office\\Word\\Addins";

struct TQZWordOptions {
  WideString RegistryFile;  // the file registry
  WideString DataFolder;    // the add-in's data folder (pictures)
  WideString LibraryFile;   // items XML of the main application's library; empty: none
  WideString RegisterModule;  // a library to register before the add-ins are loaded
  // The build whose rules the add-in follows (the x86 build offers the paper-template wizard).
  qz::TBuildProfile Profile = qz::TBuildProfile::bpWordAddinX64;
  // Also loads the web host ("QZWeb.WordAddinHost") and plays its ribbon front end.
  bool WebHost = false;
};

inline constexpr WideStringView kWebHostProgID = u"QZWeb.WordAddinHost";

// The running word processor with its add-ins.
class TQZWordSession {
 public:
  explicit TQZWordSession(const TQZWordOptions& options, std::ostream& out);
  ~TQZWordSession();
  TQZWordSession(const TQZWordSession&) = delete;
  TQZWordSession& operator=(const TQZWordSession&) = delete;

  // Registers the library's add-in (its module's own registration).
  void RegisterModule(const WideString& fileName);
  // Loads and connects every add-in whose key has LoadBehavior 3; answers how many.
  int LoadAddins();
  // Runs one line; false after "quit". A failing line raises with its message.
  bool RunLine(const std::string& line);
  // Runs every line of a stream; a failing line is reported with its number and the run goes
  // on. The dialogs opened meanwhile read their actions from the same stream. Answers how many
  // lines failed.
  int RunScript(std::istream& in);
  // RunScript on the lines of a file descriptor (the standard input): while no line is there,
  // the windows of the word processor (the add-ins' among them) are served, so that the main
  // application's messages from another process reach them.
  int RunInput(int fd);
  // Disconnects the add-ins (the host's shutdown) and lets their modules go; the libraries stay
  // loaded until the process ends.
  void Quit();

  // The word processor.
  std::shared_ptr<qz::hosts::word::IWordApplication> Application() const { return FApp; }

  // The document as "show" prints it.
  static WideString ShowDocument(qz::hosts::word::IWordDocument& doc);
  // The commands, one a line with what each does.
  static const char* CommandHelp();

 private:
  // The ribbon that has the control; raises for an unknown control.
  qz::hosts::word::TWordRibbonHost& RibbonOf(const WideString& id);
  // The web host's ribbon controls, and the check that a control is one of them.
  static std::vector<WideString> WebControls();
  void RequireWebControl(const WideString& id);
  // Tells the web host that documents were made, opened or closed.
  void DocumentChanged();
  // Handles what other processes sent the windows; waits for the input's next line doing so.
  void ServeWindows();
  void WaitForInput();
  static constexpr int kServeIntervalMs = 20;
  qz::hosts::word::TRef<qz::hosts::word::IWordDocument> Active();
  void LoadLibrary(const WideString& fileName);
  // Creates the web host's object through its registration.
  void LoadWebHost();
  // Runs a line as the web host's front end; false when it is no web-host command.
  bool RunWebLine(const std::string& command, const std::string& rest);

  std::ostream& FOut;
  std::unique_ptr<qz::hosts::IRegistry> FRegistry;
  qz::hosts::TTerminalUserInterface FUI;
  std::shared_ptr<qz::hosts::word::IWordApplication> FApp;
  std::unique_ptr<qz::hosts::word::TWordKeyboard> FKeyboard;
  // The word processor's windows (the add-ins' hidden windows among them).
  std::unique_ptr<::platform::IWindowMessages> FWindows;
  std::unique_ptr<qz::hosts::TComRuntime> FCom;
  std::unique_ptr<qz::hosts::TAddinEnvironment> FEnv;
  // The platform's message boxes while the session shows its own.
  std::unique_ptr<::platform::IMessageBoxes> FSavedMessageBoxes;
  std::shared_ptr<qz::hosts::mainapp::TMainApplication> FMainApp;
  qz::hosts::word::TWordRegistration FWordRegistration;
  std::vector<std::unique_ptr<qz::hosts::word::TWordRibbonHost>> FHosts;
  // The ribbon whose dynamic menu was opened last, for "pick".
  qz::hosts::word::TWordRibbonHost* FMenuHost = nullptr;
  std::vector<void*> FLibraries;
  std::shared_ptr<qz::hosts::IDispatchObject> FWebHost;
  bool FWantWebHost = false;
  // The stream of the lines and, when it reads a descriptor, the descriptor; -1 for none.
  std::istream* FInput = nullptr;
  int FInputFd = -1;
  bool FQuit = false;
};

}  // namespace qz::apps::qzword
