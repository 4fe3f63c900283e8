/*
 * Runs a script of one-line commands against a word processor model held in this process, with its
 * add-ins loaded from shared libraries, and writes the results to one stream. The constructor
 * builds the registry, the application, the COM runtime and the main application; LoadAddins then
 * connects the ribbons that the ribbon commands need. RunInput turns a descriptor into a stream
 * for RunScript, which reads through FUI and gives each line to RunLine, and RunLine offers it to
 * RunWebLine first. A line that raises is reported and counted, and the run goes on. While a read
 * waits, the windows made here are served.
 */
#include "apps/qzword/QZWordScript.h"

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <streambuf>

#include <charconv>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>
#include <sstream>

#include "addin/QZAddinCmdExecuter.h"
#include "addin/QZAddinLibrary.h"
#include "base/QZScopeGuard.h"
#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXFileUtils.h"
#include "hosts/FileRegistry.h"
#include "platform/PlatformServices.h"
#include "platform/SocketWindowMessages.h"
#include "webhost/main/QZW.WA.MainForm.h"
#include "webhost/pub/QZW.WA.Pub.Consts.h"

namespace qz::apps::qzword {

using namespace qz::hosts;
using namespace qz::hosts::word;

namespace {

// Loads an add-in library, kept open in libraries for the session, and finds its module entry.
qz::addin::TComModuleEntry OpenModule(const WideString& fileName, std::vector<void*>& libraries) {
  // RTLD_NOW resolves the symbols at once, so a library with an unresolved function fails here
  // with a message and not in the middle of a later call. RTLD_LOCAL keeps its symbols from being
  // used to resolve those of libraries loaded after it.
  void* library = dlopen(WideToSysPath(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror clears its text when read and may return null, so it is called once and its result
    // tested.
    const char* error = dlerror();
    throw EInOutError(u"Cannot load " + fileName + u": " + UTF8ToWide(error ? error : ""));
  }
  // Recorded before the entry is looked up, so the handle is in the list even when the library is
  // refused just below.
  libraries.push_back(library);
  auto entry = reinterpret_cast<qz::addin::TComModuleEntry>(
      dlsym(library, qz::addin::kComModuleEntry));
  if (entry == nullptr) throw EInOutError(fileName + u" is no add-in library");
  return entry;
}

std::string U8(WideStringView s) { return WideToUTF8(s); }

// The first word of a line and the rest, trimmed.
std::pair<std::string, std::string> SplitCommand(const std::string& line) {
  // A blank line gives two empty strings, which RunLine takes as nothing to do. "  click  A B "
  // gives "click" and "A B": blanks inside the rest stay, those around it go.
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  const size_t end = line.find_first_of(" \t", start);
  if (end == std::string::npos) return {line.substr(start), {}};
  const size_t rest = line.find_first_not_of(" \t", end);
  std::string tail = rest == std::string::npos ? std::string() : line.substr(rest);
  while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t' || tail.back() == '\r')) {
    tail.pop_back();
  }
  return {line.substr(start, end - start), tail};
}

// Text without words gives an empty list, so callers that need a certain number of words check the
// size themselves.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// stol stops at the first character that is no digit, so the count of characters used is compared
// with the length: "12" passes, "12x" does not. Its own exceptions are swallowed to end in the
// same error as a partly read text. A sign is accepted, which "move -3" relies on.
int32_t Number(const std::string& text) {
  try {
    size_t used = 0;
    const long value = std::stol(text, &used);
    if (used == text.size()) return static_cast<int32_t>(value);
  } catch (const std::exception&) {
  }
  throw EArgumentError(u"Not a number: " + UTF8ToWide(text));
}

// "\n" in a typed text is a paragraph mark.
WideString Typed(const std::string& text) {
  // The characters a, backslash, n, b become a, a paragraph mark, b. A backslash before anything
  // else, or at the end, is typed as it is, so two backslashes and an n give one backslash and a
  // paragraph mark.
  WideString out;
  const WideString wide = UTF8ToWide(text);
  for (size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == u'\\' && i + 1 < wide.size() && wide[i + 1] == u'n') {
      out += u'\r';
      ++i;
    } else {
      out += wide[i];
    }
  }
  return out;
}

// The word processor's windows: the system's, and a list of those made in this process, so that
// its message loop can serve what other processes send them, as a window's owner thread does.
class TServedWindowMessages final : public ::platform::IWindowMessages {
 public:
  using TWindows = std::vector<::platform::IMessageWindow*>;

  // A wait of 0 asks each window only for what has already arrived, so a round does not hold up
  // the session. The result is the sum of what the windows report as handled.
  int ServeMessages() {
    int handled = 0;
    for (::platform::IMessageWindow* window : *FWindows) handled += window->ProcessMessages(0);
    return handled;
  }

  ::platform::HWND FindWindow(std::optional<WideStringView> className,
                              WideStringView caption) override {
    // Calls that name a window by its handle, class or caption go to the system's windows
    // unchanged. Only the two creating methods below do more, since only windows made here are
    // this process's to serve.
    return FSystem.FindWindow(className, caption);
  }
  bool IsWindow(::platform::HWND window) override { return FSystem.IsWindow(window); }
  bool WindowHasClass(::platform::HWND window, WideStringView className) override {
    return FSystem.WindowHasClass(window, className);
  }
  ::platform::LRESULT SendMessage(::platform::HWND window, uint32_t msg, ::platform::WPARAM wParam,
                                  ::platform::LPARAM lParam) override {
    return FSystem.SendMessage(window, msg, wParam, lParam);
  }
  ::platform::LRESULT SendCopyData(::platform::HWND window, ::platform::WPARAM wParam, uint64_t id,
                                   std::string_view bytes) override {
    return FSystem.SendCopyData(window, wParam, id, bytes);
  }
  ::platform::TTimedSend SendCopyDataTimeout(::platform::HWND window, ::platform::WPARAM wParam,
                                             uint64_t id, std::string_view bytes,
                                             uint32_t timeoutMs) override {
    return FSystem.SendCopyDataTimeout(window, wParam, id, bytes, timeoutMs);
  }
  bool PostMessage(::platform::HWND window, uint32_t msg, ::platform::WPARAM wParam,
                   ::platform::LPARAM lParam) override {
    return FSystem.PostMessage(window, msg, wParam, lParam);
  }
  std::unique_ptr<::platform::IMessageWindow> CreateMessageWindow(WideStringView className,
                                                                  WideStringView caption,
                                                                  ::platform::TWindowProc proc) override {
    // The wrapper enters the new window in the list, so the caller has nothing to register;
    // letting the returned pointer go is what takes the window out again.
    return Served(FSystem.CreateMessageWindow(className, caption, std::move(proc)));
  }
  std::unique_ptr<::platform::IMessageWindow> CreateSharedMessageWindow(
      WideStringView className, WideStringView caption, ::platform::TWindowProc proc) override {
    return Served(FSystem.CreateSharedMessageWindow(className, caption, std::move(proc)));
  }

 private:
  // A window of the list; it leaves the list when its maker lets it go.
  class TServedWindow final : public ::platform::IMessageWindow {
   public:
    TServedWindow(std::unique_ptr<::platform::IMessageWindow> window,
                  std::shared_ptr<TWindows> windows)
        : FWindow(std::move(window)), FWindows(std::move(windows)) {
      // The list holds the inner window, not this wrapper, so the destructor must erase that same
      // pointer.
      FWindows->push_back(FWindow.get());
    }
    // A destructor's body runs before its members are destroyed, so the pointer leaves the list
    // while the window still exists and ServeMessages finds no dead one there.
    ~TServedWindow() override { std::erase(*FWindows, FWindow.get()); }
    ::platform::HWND Handle() const override { return FWindow->Handle(); }
    int ProcessMessages(uint32_t waitMs) override { return FWindow->ProcessMessages(waitMs); }

   private:
    std::unique_ptr<::platform::IMessageWindow> FWindow;
    std::shared_ptr<TWindows> FWindows;
  };

  std::unique_ptr<::platform::IMessageWindow> Served(
      std::unique_ptr<::platform::IMessageWindow> window) {
    // A null window is handed on as null, so the maker can see it. Wrapped, it would put a null
    // pointer in the list, and the next ServeMessages would call through it.
    if (!window) return window;
    return std::make_unique<TServedWindow>(std::move(window), FWindows);
  }

  ::platform::TSocketWindowMessages FSystem;
  // Shared with the windows, which may outlive the list's owner.
  std::shared_ptr<TWindows> FWindows = std::make_shared<TWindows>();
};

// The commands as "help" and "qzword --help" list them.
constexpr const char* kCommandHelp =
    "  new [TEMPLATE]       a new document (from a template file)\n"
    "  open FILE            a document file\n"
    "  save FILE            the active document saved as RTF\n"
    "  close                the active document closed without saving\n"
    "  type TEXT            typed at the selection, blanks kept (\"\\n\" a paragraph mark)\n"
    "  key KEYS             a key with modifiers: \"Alt+Q\", \"Delete\", \"Ctrl+Shift+F5\"\n"
    "  move N | home | end  the cursor by N characters, to the start or the end\n"
    "  select START END     a selection of the main text\n"
    "  footnote             a footnote at the cursor, the cursor in its text\n"
    "  back                 from a note's text back to the text after its mark\n"
    "  refs all | refs ID...   the references selected in the main application\n"
    "  note RTF             the note selected in the main application\n"
    "  controls             the add-ins' ribbon controls with their labels\n"
    "  click ID             a click on a ribbon control\n"
    "  menu ID | pick ID    a dynamic menu opened (its entries listed), an entry picked\n"
    "  answer style NAME    the main application's style chooser's next answer\n"
    "  mainapp insert       the main application's insert command to the web host's window\n"
    "                       named in plugin.pid (\"mainapp ping\": is it there?)\n"
    "  show                 the document: text with field results, then its notes\n"
    "  markup               the document in the stand-in's markup (field codes too)\n"
    "  help                 this list\n"
    "  quit                 disconnects the add-ins and ends\n"
    "With the web host (--web):\n"
    "  ribbon ID...         each control's label and whether it is enabled\n"
    "  menu ID | pick ID N  the style menu's entries by index, entry N clicked\n"
    "A dialog or a message box takes the lines after the command that opened it.\n";

// A label as a menu shows it.
std::string MenuLabel(WideStringView label) { return U8(PlainCaption(label)); }

}  // namespace

const char* TQZWordSession::CommandHelp() { return kCommandHelp; }

// The order follows what each part is built from: the keyboard takes the application, the COM
// runtime takes the registry, and the environment takes all but the application itself. The main
// application needs the COM runtime for its installation, and a module is registered only once the
// environment is complete.
TQZWordSession::TQZWordSession(const TQZWordOptions& options, std::ostream& out) : FOut(out) {
  FRegistry = std::make_unique<TFileRegistry>(
      options.RegistryFile.empty() ? DefaultRegistryFileName() : options.RegistryFile);
  FApp = CreateWordApplication({.Clipboard = *platform::Services().Clipboard});
  FKeyboard = std::make_unique<TWordKeyboard>(FApp);
  FCom = std::make_unique<TComRuntime>(*FRegistry);
  // The initialisers are positional, so a field added to TAddinEnvironment in the middle must be
  // added here at the same place.
  FEnv.reset(new TAddinEnvironment{*FRegistry, platform::Services(), FUI, *FKeyboard, *FCom,
                                   u"WINWORD.EXE", {}, qz::GetTempFolder(),
                                   options.Profile, options.DataFolder});
  // The word processor's message boxes are answered where its dialogs are.
  FSavedMessageBoxes = std::exchange(FEnv->Services.MessageBoxes,
                                     std::make_unique<TTerminalMessageBoxes>(FUI));
  FWindows = std::make_unique<TServedWindowMessages>();
  // The environment only borrows the windows; the session owns them. What a module creates through
  // this pointer thereby enters the list that ServeWindows goes through.
  FEnv->Windows = FWindows.get();
  FWordRegistration = RegisterWordApplication(*FCom, FApp);
  // The version the word processor's installation registers, which the add-in's module reads.
  const WideString version = FApp->Version();
  FRegistry->CreateKey(HKEY_CLASSES_ROOT, u"Word.Application\\CurVer");
  // Only the part before the first dot is registered: a version "16.0" gives
  // "Word.Application.16". Without a dot, find returns npos and substr takes the whole version.
  FRegistry->WriteValue(HKEY_CLASSES_ROOT, u"Word.Application\\CurVer", {},
                        TRegValue::String(u"Word.Application." +
                                          version.substr(0, version.find(u'.'))));
  FMainApp = mainapp::TMainApplication::Create();
  // The library is loaded and opened before the main application is installed and started. Without
  // a file this step is left out and the session opens no database.
  if (!options.LibraryFile.empty()) {
    FMainApp->LoadDatabase(u"db1", options.LibraryFile);
    FMainApp->Library().Open(u"db1");
  }
  FMainApp->Install(*FCom);
  FMainApp->Start();
  // Registration comes before LoadAddins reads the registry, so a module registered by this run
  // can be loaded by the same run.
  if (!options.RegisterModule.empty()) RegisterModule(options.RegisterModule);
  // Only noted here; LoadAddins creates the web host, after the classic add-ins.
  FWantWebHost = options.WebHost;
}

// Quit does nothing if a "quit" line has already run it. The earlier message boxes are put back
// last, so a box opened during the shutdown is still answered on the terminal.
TQZWordSession::~TQZWordSession() {
  Quit();
  if (FSavedMessageBoxes) FEnv->Services.MessageBoxes = std::move(FSavedMessageBoxes);
}

// Classes that share a library need it only once, so a file the COM runtime already knows is not
// opened again. The runtime gets a factory, not a module: the library's entry makes the object
// when the factory is called, and the unique_ptr takes ownership of it.
void TQZWordSession::LoadLibrary(const WideString& fileName) {
  if (FCom->ModuleLoaded(fileName)) return;
  const qz::addin::TComModuleEntry entry = OpenModule(fileName, FLibraries);
  FCom->InstallModule(fileName, [entry] { return std::unique_ptr<IComModule>(entry()); });
}

// The module made here serves for the registration alone: it is loaded, asked to register,
// unloaded and destroyed, and is not installed in the COM runtime. Loading its add-in later goes
// through LoadLibrary and a module of its own.
void TQZWordSession::RegisterModule(const WideString& fileName) {
  const qz::addin::TComModuleEntry entry = OpenModule(fileName, FLibraries);
  std::unique_ptr<IComModule> module(entry());
  FEnv->ModuleFileName = fileName;
  OleCheck(module->OnLoad(*FEnv));
  // The result is kept and checked only after the module is unloaded and destroyed. Checked at
  // once, a failed registration would raise past OnUnload.
  const TComResult registered = module->RegisterServer();
  module->OnUnload();
  module.reset();
  OleCheck(registered);
}

// Returns how many were loaded, the web host included. The first add-in that fails raises and ends
// the loop; those connected before it stay in FHosts, where Quit disconnects them.
int TQZWordSession::LoadAddins() {
  int loaded = 0;
  for (const WideString& progID : FRegistry->SubKeyNames(HKEY_CURRENT_USER, kWordAddinsKey)) {
    const WideString key = WideString(kWordAddinsKey) + u"\\" + progID;
    auto behaviour = FRegistry->ReadValue(HKEY_CURRENT_USER, key, u"LoadBehavior");
    // An add-in whose value is absent or other than 3 is passed over without a message and is not
    // counted.
    if (!behaviour || behaviour->Number != 3) continue;
    TCLSID classID;
    // The way to the library is in two steps, from the ProgID to the class ID and from that to the
    // file registered as its in-process server. A missing file name is reported here, before
    // anything is opened.
    OleCheck(FCom->CLSIDFromProgID(progID, classID));
    const WideString server = FCom->InprocServerOf(classID);
    if (server.empty()) throw EInOutError(u"No library is registered for " + progID);
    LoadLibrary(server);
    // One environment is shared by all that is loaded, so the file name is set anew before each
    // object is made from it.
    FEnv->ModuleFileName = server;
    std::shared_ptr<IComObject> addin;
    OleCheck(FCom->CreateInstance(classID, *FEnv, addin));
    auto host = std::make_unique<TWordRibbonHost>(FApp);
    host->Connect(addin, ext_cm_Startup);
    // Without its ribbon an add-in takes no click: its configuration could not be read, and
    // a run that went on would ignore every command in silence.
    if (host->Controls().empty()) {
      // The host is not in FHosts yet, so Quit would not reach it; it has to be disconnected here
      // before the error is raised.
      host->Disconnect(ext_dm_HostShutdown);
      throw EInOutError(progID + u" loaded no ribbon controls: its configuration (" +
                        u"WORDCustomUI.dat) could not be read");
    }
    FOut << "Loaded " << U8(progID) << " with " << host->Controls().size()
         << " ribbon controls\n";
    FHosts.push_back(std::move(host));
    ++loaded;
  }
  if (FWantWebHost) {
    LoadWebHost();
    ++loaded;
  }
  return loaded;
}

void TQZWordSession::LoadWebHost() {
  // The word processor's side of the web add-in: the host's class by its ProgID, its library
  // from the class's in-process server, as the front end's object creation finds them.
  TCLSID classID;
  OleCheck(FCom->CLSIDFromProgID(kWebHostProgID, classID));
  const WideString server = FCom->InprocServerOf(classID);
  if (server.empty()) throw EInOutError(u"No library is registered for " + WideString(kWebHostProgID));
  LoadLibrary(server);
  FEnv->ModuleFileName = server;
  // The host is called by method name from here on, and OnLoaded is the first call the session
  // makes to it. Once FWebHost is set, RunWebLine starts to take ribbon lines.
  FWebHost = FCom->CreateOleObject(kWebHostProgID, *FEnv);
  OleInvoke(*FWebHost, u"OnLoaded");
  FOut << "Loaded " << U8(kWebHostProgID) << "\n";
}

// False means that the line is not for the web host, and RunLine goes on with it. As RunLine asks
// here first, "click", "controls", "menu" and "pick" do not reach the add-ins' ribbons while a web
// host is loaded, and "ribbon" is an unknown command without one.
bool TQZWordSession::RunWebLine(const std::string& command, const std::string& rest) {
  if (!FWebHost) return false;
  const WideString arg = UTF8ToWide(rest);
  if (command == "click") {
    RequireWebControl(arg);
    OleInvoke(*FWebHost, u"OnButtonClicked", {TVariant(arg)});
  } else if (command == "controls") {
    for (const WideString& id : WebControls()) {
      FOut << U8(id) << "  " << MenuLabel(OleInvoke(*FWebHost, u"OnGetLabel", {TVariant(id)}).AsString())
           << "\n";
    }
  } else if (command == "ribbon") {
    // Each control is checked just before it is printed, so the lines for those ahead of an
    // unknown one are already out when the error comes.
    for (const std::string& id : Words(rest)) {
      RequireWebControl(UTF8ToWide(id));
      const TVariant wid(UTF8ToWide(id));
      FOut << id << ": " << MenuLabel(OleInvoke(*FWebHost, u"OnGetLabel", {wid}).AsString())
           << (OleInvoke(*FWebHost, u"OnGetEnabled", {wid}).AsBoolean() ? "" : " (disabled)")
           << "\n";
    }
  } else if (command == "menu") {
    RequireWebControl(arg);
    const TVariant id(arg);
    const int32_t count = OleInvoke(*FWebHost, u"OnGetItemCount", {id}).AsInteger();
    // The entry with this index gets the star. An index outside 0 to count - 1 marks none.
    const int32_t current = OleInvoke(*FWebHost, u"OnGetItemIndex", {id}).AsInteger();
    for (int32_t i = 0; i < count; ++i) {
      FOut << (i == current ? "* " : "  ") << i << "  "
           << U8(OleInvoke(*FWebHost, u"OnGetItemLabel", {id, TVariant(i)}).AsString()) << "\n";
    }
  } else if (command == "pick") {
    const auto w = Words(rest);
    // Both words are needed: the menu's control and the entry's index as "menu" prints it, counted
    // from 0. A second word that is no number raises in Number before the host is called.
    if (w.size() != 2) throw EArgumentError(u"pick ID N");
    RequireWebControl(UTF8ToWide(w[0]));
    OleInvoke(*FWebHost, u"OnItemClicked", {TVariant(UTF8ToWide(w[0])), TVariant(Number(w[1]))});
  } else {
    return false;
  }
  return true;
}

// The IDs are the common prefix joined to each command name, so a name added to AddinCommandNames
// appears in "controls" without a change here.
std::vector<WideString> TQZWordSession::WebControls() {
  std::vector<WideString> ids;
  for (const WideStringView name : qzw::wa::pub::AddinCommandNames) {
    ids.push_back(WideString(qzw::wa::pub::kCommandIdPrefix) + WideString(name));
  }
  return ids;
}

// A control passes if its ID maps to a known command or, failing that, if the host has a label for
// it. The host is asked only in the second case, and the error comes when both tests fail.
void TQZWordSession::RequireWebControl(const WideString& id) {
  if (qzw::wa::pub::TAddinCommand::Of(id).Code == qzw::wa::pub::nacUnknown &&
      OleInvoke(*FWebHost, u"OnGetLabel", {TVariant(id)}).AsString().empty()) {
    throw EArgumentError(u"Unknown ribbon control " + id + u" (\"controls\" lists them)");
  }
}

// The add-ins are searched in the order they were loaded, so if two have a control with the same
// ID the first one gets the click. The reference stays good until Quit clears FHosts, as the hosts
// are held by pointer and do not move when the list grows.
TWordRibbonHost& TQZWordSession::RibbonOf(const WideString& id) {
  for (auto& host : FHosts) {
    if (host->FindControl(id)) return *host;
  }
  throw EArgumentError(u"Unknown ribbon control " + id + u" (\"controls\" lists them)");
}

void TQZWordSession::DocumentChanged() {
  // The word processor tells its ribbon front end when the active document changes (made,
  // opened, closed): the web host drops the models of the documents that are gone.
  if (FWebHost) OleInvoke(*FWebHost, u"OnDocumentChanged");
}

void TQZWordSession::ServeWindows() {
  // The cast relies on the constructor, which puts a TServedWindowMessages into FWindows.
  static_cast<TServedWindowMessages&>(*FWindows).ServeMessages();
}

// Runs from FUI's idle handler before a read. The windows are served once in any case; without a
// descriptor, as when RunScript gets a string stream, there is nothing to wait for and it returns.
void TQZWordSession::WaitForInput() {
  ServeWindows();
  if (FInputFd < 0) return;
  // Until the user's next line is there, what other processes send the windows is served.
  while (FInput == nullptr || FInput->rdbuf()->in_avail() <= 0) {
    // Reached only when the stream's buffer is empty. One read can take in several lines, and poll
    // would then see nothing on the descriptor although the next line is already here, so the
    // buffer is looked at first.
    pollfd input{FInputFd, POLLIN, 0};
    // Zero means that the interval passed without input: the windows are served and the wait
    // starts again. Any other result leaves it to the read that follows to find out what happened.
    if (poll(&input, 1, kServeIntervalMs) != 0) break;  // input, its end, or a failure to read
    ServeWindows();
  }
}

// Commands such as "type", "move" and "select" call this only for its check and drop the result,
// so that without a document they end in this message before they touch the selection.
TRef<IWordDocument> TQZWordSession::Active() {
  if (FApp->Documents()->Count() == 0) throw EWarning(u"No document is open");
  return FApp->ActiveDocument();
}

// Turns the text with its field characters into what a reader sees: \x13 opens a field, \x14 ends
// its code and starts its result, \x15 closes it. An opening mark, a code, \x14, "[1]" and a
// closing mark come out as "[1]".
WideString TQZWordSession::ShowDocument(IWordDocument& doc) {
  auto render = [](const WideString& text) {
    WideString out;
    int depth = 0;
    // One entry for each open field, innermost last, true once its result part has begun.
    std::vector<bool> inResult;
    for (char16_t c : text) {
      switch (c) {
        case u'\x13':
          ++depth;
          inResult.push_back(false);
          break;
        case u'\x14':
          // A separator without an open field is ignored; the end mark below is treated the same
          // way, so stray marks do not touch an empty list.
          if (!inResult.empty()) inResult.back() = true;
          break;
        case u'\x15':
          if (depth > 0) --depth;
          if (!inResult.empty()) inResult.pop_back();
          break;
        default: {
          bool shown = true;
          // Text counts only if all open fields are in their result. A field nested in another's
          // code is therefore hidden whole, its own result included. Outside fields the list is
          // empty and the text is shown.
          for (bool r : inResult) shown = shown && r;
          if (!shown) break;
          if (c == u'\r') {
            out += u'\n';
          } else if (c == u'\x0B') {
            out += u'\n';
          } else if (c == u'\x02') {
            // The character that stands for a note's mark is printed as a star. Control characters
            // without a case here are dropped, except the tab.
            out += u"*";
          } else if (c >= u' ' || c == u'\t') {
            out += c;
          }
        }
      }
    }
    return out;
  };
  WideString out = render(doc.Content()->Text());
  auto notes = doc.Footnotes();
  const int32_t count = notes->Count();
  if (count > 0) {
    out += u"--- notes\n";
    // Footnotes are counted from 1, so the index is also the number printed.
    for (int32_t i = 1; i <= count; ++i) {
      // A note's closing paragraph marks are cut off after rendering, so each note takes up no
      // blank lines before the next.
      WideString text = render(notes->Item(i)->Range()->Text());
      while (!text.empty() && text.back() == u'\n') text.pop_back();
      out += IntToStr(i) + u". " + text + u"\n";
    }
  }
  return out;
}

// Returns false only for "quit", which ends RunScript's loop. A command that cannot be carried out
// raises, and RunScript turns that into a message with the line's number.
bool TQZWordSession::RunLine(const std::string& line) {
  auto [command, rest] = SplitCommand(line);
  if (command.empty() || command[0] == '#') return true;
  if (command == "type") {
    // What is typed keeps its blanks, up to the end of the line.
    std::string raw = line.substr(line.find("type") + 4);
    // One blank parts the command from its text and the others are typed: "type  a " types " a ".
    // SplitCommand's rest would have lost both outer blanks.
    if (!raw.empty() && (raw[0] == ' ' || raw[0] == '\t')) raw.erase(0, 1);
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.pop_back();
    rest = raw;
  }
  if (RunWebLine(command, rest)) return true;
  const WideString arg = UTF8ToWide(rest);
  if (command == "quit") {
    Quit();
    return false;
  }
  if (command == "new") {
    if (arg.empty()) {
      FApp->Documents()->Add();
    } else {
      FApp->Documents()->Add(arg);
    }
    DocumentChanged();
  } else if (command == "open") {
    FApp->Documents()->Open(arg);
    DocumentChanged();
  } else if (command == "close") {
    Active()->Close(wdDoNotSaveChanges);
    // Told after the close, so the web host looks at an application that no longer has the
    // document.
    DocumentChanged();
  } else if (command == "save") {
    auto doc = Active();
    doc->SaveAs(arg);
    FOut << "Saved " << U8(doc->Name()) << "\n";
  } else if (command == "type") {
    Active();
    FKeyboard->TypeText(Typed(rest));
  } else if (command == "key") {
    uint32_t key = 0;
    uint8_t modifiers = 0;
    // The key is parsed completely before anything is pressed, so a misspelt name leaves the
    // document as it was.
    if (!ParseKeyName(arg, key, modifiers)) throw EArgumentError(u"Unknown key " + arg);
    FKeyboard->PressKey(key, modifiers);
  } else if (command == "move") {
    Active();
    FApp->Selection()->Move(wdCharacter, Number(rest));
  } else if (command == "home" || command == "end") {
    auto doc = Active();
    // A document ends in a paragraph mark that the cursor cannot pass, so its last place is one
    // before the end: an empty document with End 1 gives 0.
    const int32_t at = command == "home" ? 0 : doc->Content()->End() - 1;
    FApp->Selection()->SetRange(at, at);
  } else if (command == "select") {
    const auto w = Words(rest);
    if (w.size() != 2) throw EArgumentError(u"select START END");
    Active();
    FApp->Selection()->SetRange(Number(w[0]), Number(w[1]));
  } else if (command == "footnote") {
    // As the word processor's Insert Footnote: the note's mark at the cursor, the cursor in the
    // note's text, where what is typed (or inserted) goes until "back".
    auto doc = Active();
    auto note = doc->Footnotes()->Add(*FApp->Selection()->Range());
    auto text = note->Range();
    text->Collapse(wdCollapseEnd);
    text->Select();
  } else if (command == "back") {
    auto doc = Active();
    auto at = FApp->Selection()->Range();
    auto notes = doc->Footnotes();
    bool found = false;
    // Looks for the note whose text holds the selection, then puts the cursor just behind that
    // note's mark in the main text. If no note holds it, the cursor is not moved and the error
    // follows.
    for (int32_t i = 1; i <= notes->Count() && !found; ++i) {
      auto note = notes->Item(i);
      if (!at->InRange(*note->Range())) continue;
      auto reference = note->Reference();
      reference->Collapse(wdCollapseEnd);
      reference->Select();
      found = true;
    }
    if (!found) throw EArgumentError(u"The cursor stands in no note");
  } else if (command == "mainapp") {
    // The main application's commands to the word processor's add-in, from this process as
    // from any other: "insert" (wParam 1) and "ping" (wParam 0, answered 1 by a live host).
    if (rest != "insert" && rest != "ping") throw EArgumentError(u"mainapp insert | mainapp ping");
    // The main application finds the host's window through the file the host wrote.
    // The file is the user's to change: whatever it holds, the command answers with a message.
    std::ifstream file(WideToSysPath(qzw::wa::PluginPidFileName()));
    // Read as a word and converted afterwards, so that the whole word can be checked. Reading a
    // number straight from the stream would take "12ab" as 12.
    std::string digits;
    uint64_t handle = 0;
    const bool read = static_cast<bool>(file >> digits);
    // from_chars takes no sign for an unsigned value and stops at the first other character; the
    // test below compares where it stopped with the end of the word. After a failed read the word
    // is empty, and this reports an error too.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), handle);
    // Window handles are 31-bit values, never 0.
    if (!read || error != std::errc() || end != digits.data() + digits.size() || handle == 0 ||
        handle > 0x7FFFFFFFu) {
      // At most 40 bytes of the file's word are quoted, so a long one does not flood the output.
      // If nothing could be read, the message ends after the file's name.
      throw EInOutError(u"No host window is named in " + qzw::wa::PluginPidFileName() +
                        (read ? u": \"" + UTF8ToWide(digits.substr(0, 40)) + u"\" is no window handle"
                              : WideString()));
    }
    const auto window = static_cast<::platform::HWND>(handle);
    if (rest == "ping") {
      // SendMessage returns the receiving window's answer. Anything but 1 is printed as no answer.
      FOut << (FWindows->SendMessage(window, qzw::wa::WM_QZ_COMMAND, 0, 0) == 1
                   ? "The word processor's add-in answers\n"
                   : "No word processor's add-in answers\n");
    } else {
      FWindows->SendMessage(window, qzw::wa::WM_QZ_COMMAND, 1, 0);
      FOut << "The main application asked the word processor's add-in to insert its references\n";
    }
  } else if (command == "refs") {
    auto& library = FMainApp->Library();
    if (rest == "all") {
      library.SelectAll();
    } else {
      // The new list replaces the old one, so "refs" without IDs leaves nothing selected. With
      // "refs 101 x" the error comes at x, and 101 is selected by then.
      library.SelectedReferenceIDs.clear();
      for (const std::string& id : Words(rest)) library.SelectedReferenceIDs.push_back(Number(id));
    }
  } else if (command == "note") {
    // Replaces the notes selected before with this single one.
    FMainApp->Library().SelectedNotes = {arg};
  } else if (command == "click") {
    RibbonOf(arg).Click(arg);
  } else if (command == "controls") {
    for (auto& host : FHosts) {
      for (const TRibbonControlInfo& control : host->Controls()) {
        WideString label = control.Attribute(u"label");
        const WideString getLabel = control.Attribute(u"getLabel");
        // A fixed label is taken as it is; only a control without one is asked through the
        // callback its getLabel attribute names.
        if (label.empty() && !getLabel.empty()) {
          label = host->CallBack(getLabel, {TVariant(CreateRibbonControl(control.Id))}, true)
                      .AsString();
        }
        FOut << U8(control.Id) << "  " << U8(control.Kind)
             << (label.empty() ? "" : "  " + MenuLabel(label)) << "\n";
      }
    }
  } else if (command == "menu") {
    TWordRibbonHost& host = RibbonOf(arg);
    // "pick" gives only an entry's ID, not its menu, so the ribbon is remembered here.
    FMenuHost = &host;
    for (const auto& entry : host.OpenMenu(arg)) {
      // Entries of other kinds are not listed.
      if (entry.Kind == u"button") {
        FOut << "  " << U8(entry.Id) << "  " << MenuLabel(entry.Label) << "\n";
      }
    }
  } else if (command == "pick") {
    if (!FMenuHost) throw EArgumentError(u"No menu is open: \"menu ID\" opens one");
    FMenuHost->ClickMenuItem(arg);
  } else if (command == "help") {
    FOut << kCommandHelp;
  } else if (command == "answer") {
    // The rest is split a second time, at its first blank only, so a style's name may itself
    // contain blanks.
    const auto [what, value] = SplitCommand(rest);
    if (what == "style") {
      // Appended to those already given, so several answers can be lined up before the clicks that
      // ask for them.
      FMainApp->StyleAnswers.push_back(UTF8ToWide(value));
    } else {
      throw EArgumentError(u"answer style NAME");
    }
  } else if (command == "markup") {
    FOut << U8(DescribeWordDocument(*Active())) << "\n";
  } else if (command == "show") {
    FOut << U8(ShowDocument(*Active()));
  } else {
    throw EArgumentError(u"Unknown command " + UTF8ToWide(command) + u" (\"help\" lists them)");
  }
  return true;
}

// Returns the number of lines that raised plus the mistakes FUI counted during this run, so 0
// means that all went through. The session can run one script after another and keeps its
// documents between them.
int TQZWordSession::RunScript(std::istream& in) {
  // A dialog takes its actions from the lines after the command that opened it and prints its
  // form where the commands print; between two reads what the session wrote is shown.
  FUI.Input = &in;
  FUI.Output = &FOut;
  // Progress is redrawn in place only if the output is cout itself and standard output is a
  // terminal; in a file or a test's string stream it would leave clutter.
  FUI.ProgressInPlace = &FOut == &std::cout && isatty(STDOUT_FILENO) == 1;
  FUI.OnIdle = [this] {
    FOut.flush();
    WaitForInput();
  };
  FInput = &in;
  // Each script's lines are counted from its own start.
  FUI.LineNumber = 0;
  // FUI's count runs on from script to script, so only the difference belongs to this one: with 2
  // before, 3 after and one failed line the result is 2.
  const int mistakesBefore = FUI.Mistakes;
  // The pointers lead to the caller's streams, which may be gone after the return, so they are
  // cleared on each way out, an exception that the loop does not catch included.
  auto restore = OnScopeExit([this] {
    FInput = nullptr;
    FUI.Input = nullptr;
    FUI.Output = nullptr;
    FUI.OnIdle = nullptr;
  });
  int failed = 0;
  for (std::string line; FUI.ReadInputLine(line);) {
    // Taken before the line runs, because a dialog opened by it reads its own lines through FUI
    // and moves the number on. The error then names the command and not the dialog's last line.
    const int number = FUI.LineNumber;
    try {
      if (!RunLine(line)) break;
    } catch (const Exception& e) {
      ++failed;
      FOut << "line " << number << ": " << U8(e.Message()) << "\n";
    }
  }
  return failed + FUI.Mistakes - mistakesBefore;
}

namespace {

// The bytes of a file descriptor as a stream whose buffer tells what it holds, so that a wait
// for the next line knows whether it must wait for the descriptor.
class TDescriptorBuffer final : public std::streambuf {
 public:
  explicit TDescriptorBuffer(int fd) : FFd(fd) {}

 protected:
  // Called when the buffer is used up. A read returns what is there, up to the buffer's size, and
  // does not wait to fill it, so a typed line is delivered at once.
  int_type underflow() override {
    ssize_t n;
    do {
      n = read(FFd, FBuffer, sizeof FBuffer);
    } while (n < 0 && errno == EINTR);
    // The end of the input and a failed read both end the stream; a read broken off by a signal
    // has already been repeated above.
    if (n <= 0) return traits_type::eof();
    // After this, in_avail tells how many of these bytes are still unread, which is what
    // WaitForInput relies on.
    setg(FBuffer, FBuffer, FBuffer + n);
    // to_int_type keeps a byte of 0xFF apart from eof where char is signed; returned as a plain
    // char it would end the input.
    return traits_type::to_int_type(FBuffer[0]);
  }

 private:
  int FFd;
  char FBuffer[4096];
};

}  // namespace

// Setting FInputFd is what makes WaitForInput poll, and the guard puts back -1 so that a later
// RunScript on another stream does not wait for this descriptor. The descriptor is not closed here
// and stays the caller's.
int TQZWordSession::RunInput(int fd) {
  TDescriptorBuffer buffer(fd);
  std::istream in(&buffer);
  FInputFd = fd;
  auto restore = OnScopeExit([this] { FInputFd = -1; });
  return RunScript(in);
}

void TQZWordSession::Quit() {
  if (FQuit) return;
  // Set before the work starts, so a call made during the shutdown, or the destructor's after a
  // "quit" line, returns at once.
  FQuit = true;
  // The add-ins are all told of the shutdown before the first ribbon host is destroyed.
  for (auto& host : FHosts) host->Disconnect(ext_dm_HostShutdown);
  FWebHost.reset();
  FHosts.clear();
  if (FMainApp) {
    // The main application was installed in the COM runtime, so it is stopped and uninstalled
    // while the runtime still exists. The same holds for revoking the word processor's
    // registration below.
    FMainApp->Stop();
    FMainApp->Uninstall();
  }
  RevokeWordApplication(*FCom, FWordRegistration);
  // The modules go. Their libraries stay loaded until the process ends, as a COM host keeps them:
  // objects they made may outlive the modules (button faces in the normal template).
  FCom.reset();
}

}  // namespace qz::apps::qzword
