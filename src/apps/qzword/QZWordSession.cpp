#include "apps/qzword/QZWordSession.h"

#include <dlfcn.h>
#include <unistd.h>

#include <iostream>
#include <istream>
#include <ostream>

#include "addin/QZAddinLibrary.h"
#include "base/QZScopeGuard.h"
#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXFileUtils.h"
#include "hosts/FileRegistry.h"
#include "platform/PlatformServices.h"

namespace qz::apps::qzword {

using namespace qz::hosts;
using namespace qz::hosts::word;

namespace {

// Loads an add-in library, kept open in libraries for the session, and finds its module entry.
qz::addin::TComModuleEntry OpenModule(const WideString& fileName, std::vector<void*>& libraries) {
  void* library = dlopen(WideToSysPath(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    throw EInOutError(u"Cannot load " + fileName + u": " + UTF8ToWide(error ? error : ""));
  }
  libraries.push_back(library);
  auto entry =
      reinterpret_cast<qz::addin::TComModuleEntry>(dlsym(library, qz::addin::kComModuleEntry));
  if (entry == nullptr) throw EInOutError(fileName + u" is no add-in library");
  return entry;
}

constexpr const char* kSessionHelp =
    "  help                 this list\n"
    "  quit                 disconnects the add-ins and ends\n";

}  // namespace

std::string TQZWordSession::CommandHelp() {
  return std::string(TQZWordDocuments::Help()) + TQZWordRibbon::Help() + TQZWordMainApp::Help() +
         kSessionHelp + "With the web host (--web):\n" + TQZWordRibbon::WebHelp() +
         "A dialog takes the lines after the command that opened it, a message box with a "
         "choice\nthe next line.\n";
}

TQZWordSession::TQZWordSession(const TQZWordOptions& options, std::ostream& out)
    : FOptions(options), FOut(out) {
  FRegistry = std::make_unique<TFileRegistry>(
      options.RegistryFile.empty() ? DefaultRegistryFileName() : options.RegistryFile);
  FApp = CreateWordApplication({.Clipboard = *platform::Services().Clipboard});
  FKeyboard = std::make_unique<TWordKeyboard>(FApp);
  FCom = std::make_unique<TComRuntime>(*FRegistry);
  FEnv.reset(new TAddinEnvironment{*FRegistry,
                                   platform::Services(),
                                   FUI,
                                   *FKeyboard,
                                   *FCom,
                                   u"WINWORD.EXE",
                                   {},
                                   qz::GetTempFolder(),
                                   options.Profile,
                                   options.DataFolder});
  // The word processor's message boxes are answered where its dialogs are, and what the add-ins
  // ask the desktop to open is said there too.
  FSavedMessageBoxes = std::exchange(FEnv->Services.MessageBoxes, FUI.MessageBoxes());
  FSavedShell = std::exchange(FEnv->Services.Shell, FUI.Shell());
  FSavedHelpViewer = std::exchange(FEnv->Services.HelpViewer, FUI.HelpViewer());
  FDocuments = std::make_unique<TQZWordDocuments>(FApp, *FKeyboard, FOut,
                                                  [this] { FRibbon->DocumentsChanged(); });
  FTerminal =
      std::make_unique<TQZWordTerminal>(FUI, FOut, [this] { return FDocuments->TypingPlace(); });
  FRibbon = std::make_unique<TQZWordRibbon>(FOut);
  FEnv->Windows = &FTerminal->Windows();
  FWordRegistration = RegisterWordApplication(*FCom, FApp);
  // The version the word processor's installation registers, which the add-in's module reads.
  const WideString version = FApp->Version();
  FRegistry->CreateKey(HKEY_CLASSES_ROOT, u"Word.Application\\CurVer");
  FRegistry->WriteValue(
      HKEY_CLASSES_ROOT, u"Word.Application\\CurVer", {},
      TRegValue::String(u"Word.Application." + version.substr(0, version.find(u'.'))));
  FMainApp = mainapp::TMainApplication::Create();
  if (!options.LibraryFile.empty()) {
    FMainApp->LoadDatabase(u"db1", options.LibraryFile);
    FMainApp->Library().Open(u"db1");
  }
  FMainApp->Install(*FCom);
  FMainApp->Start();
  FMainAppSide = std::make_unique<TQZWordMainApp>(*FMainApp, FTerminal->Windows(), FOut);
  if (!options.RegisterModule.empty()) RegisterModule(options.RegisterModule);
}

TQZWordSession::~TQZWordSession() {
  Quit();
  if (FSavedMessageBoxes) FEnv->Services.MessageBoxes = std::move(FSavedMessageBoxes);
  if (FSavedShell) FEnv->Services.Shell = std::move(FSavedShell);
  if (FSavedHelpViewer) FEnv->Services.HelpViewer = std::move(FSavedHelpViewer);
}

void TQZWordSession::LoadLibrary(const WideString& fileName) {
  if (FCom->ModuleLoaded(fileName)) return;
  const qz::addin::TComModuleEntry entry = OpenModule(fileName, FLibraries);
  FCom->InstallModule(fileName, [entry] { return std::unique_ptr<IComModule>(entry()); });
}

void TQZWordSession::RegisterModule(const WideString& fileName) {
  const qz::addin::TComModuleEntry entry = OpenModule(fileName, FLibraries);
  std::unique_ptr<IComModule> module(entry());
  FEnv->ModuleFileName = fileName;
  OleCheck(module->OnLoad(*FEnv));
  const TComResult registered = module->RegisterServer();
  module->OnUnload();
  module.reset();
  OleCheck(registered);
}

int TQZWordSession::LoadAddins() {
  // The web host stands in the add-ins' place: the add-ins a run before registered with the
  // word processor in the same user folder stay registered, and are not loaded beside it.
  if (FOptions.WebHost) {
    LoadWebHost();
    return 1;
  }
  int loaded = 0;
  for (const WideString& progID : FRegistry->SubKeyNames(HKEY_CURRENT_USER, kWordAddinsKey)) {
    const WideString key = WideString(kWordAddinsKey) + u"\\" + progID;
    auto behaviour = FRegistry->ReadValue(HKEY_CURRENT_USER, key, u"LoadBehavior");
    if (!behaviour || behaviour->Number != 3) continue;
    TCLSID classID;
    OleCheck(FCom->CLSIDFromProgID(progID, classID));
    const WideString server = FCom->InprocServerOf(classID);
    if (server.empty()) throw EInOutError(u"No library is registered for " + progID);
    LoadLibrary(server);
    FEnv->ModuleFileName = server;
    std::shared_ptr<IComObject> addin;
    OleCheck(FCom->CreateInstance(classID, *FEnv, addin));
    auto host = std::make_unique<TWordRibbonHost>(FApp);
    host->Connect(addin, ext_cm_Startup);
    // Without its ribbon an add-in takes no click: its configuration could not be read, and
    // a run that went on would ignore every command in silence.
    if (host->Controls().empty()) {
      host->Disconnect(ext_dm_HostShutdown);
      throw EInOutError(progID + u" loaded no ribbon controls: its configuration (" +
                        u"WORDCustomUI.dat) could not be read");
    }
    FOut << "Loaded " << U8(progID) << " with " << host->Controls().size() << " ribbon controls\n";
    FRibbon->AddAddin(std::move(host));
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
  if (server.empty())
    throw EInOutError(u"No library is registered for " + WideString(kWebHostProgID));
  LoadLibrary(server);
  FEnv->ModuleFileName = server;
  auto host = FCom->CreateOleObject(kWebHostProgID, *FEnv);
  OleInvoke(*host, u"OnLoaded");
  FRibbon->SetWebHost(std::move(host));
  FOut << "Loaded " << U8(kWebHostProgID) << "\n";
}

bool TQZWordSession::RunLine(const std::string& text) {
  const TQZWordLine line = TQZWordLine::Parse(text);
  if (line.Command.empty() || line.Command[0] == '#') return true;
  if (line.Command == "quit") {
    line.NoWords();
    Quit();
    return false;
  }
  if (line.Command == "help") {
    line.NoWords();
    FOut << CommandHelp();
    return true;
  }
  if (FRibbon->Run(line) || FDocuments->Run(line) || FMainAppSide->Run(line)) return true;
  throw EArgumentError(u"Unknown command " + UTF8ToWide(line.Command) + u" (\"help\" lists them)");
}

int TQZWordSession::RunLines(std::istream& in, int fd, bool typed) {
  // A dialog takes its actions from the lines after the command that opened it and prints its
  // form where the commands print; between two reads what the session wrote is shown.
  FUI.Input = &in;
  FUI.Output = &FOut;
  FUI.ProgressInPlace =
      FOptions.TerminalOutput.value_or(&FOut == &std::cout && isatty(STDOUT_FILENO) == 1);
  FUI.ShowForms = !FOptions.Brief;
  // A script stops at its first mistake; at a terminal the user reads it and goes on.
  FUI.EndInputAtMistake = !typed;
  FUI.InputEnded = false;
  FTerminal->Attach(in, fd, typed);
  FUI.OnIdle = [this] { FTerminal->BeforeLine(); };
  FUI.LineNumber = 0;
  const int mistakesBefore = FUI.Mistakes;
  auto restore = OnScopeExit([this] {
    FTerminal->Detach();
    FUI.Input = nullptr;
    FUI.Output = nullptr;
    FUI.OnIdle = nullptr;
  });
  for (std::string line; FUI.ReadInputLine(line);) {
    const int number = FUI.LineNumber;
    try {
      if (!RunLine(line)) break;
    } catch (const Exception& e) {
      FUI.Mistake(e.Message(), number);
    }
  }
  return FUI.Mistakes - mistakesBefore;
}

int TQZWordSession::RunScript(std::istream& in) {
  return RunLines(in, -1, FOptions.TypedInput.value_or(false));
}

int TQZWordSession::RunInput(int fd) {
  TDescriptorBuffer buffer(fd);
  std::istream in(&buffer);
  return RunLines(in, fd, FOptions.TypedInput.value_or(isatty(fd) == 1));
}

void TQZWordSession::Quit() {
  if (FQuit) return;
  FQuit = true;
  if (FRibbon) FRibbon->Disconnect();
  if (FMainApp) {
    FMainApp->Stop();
    FMainApp->Uninstall();
  }
  RevokeWordApplication(*FCom, FWordRegistration);
  // The modules go. Their libraries stay loaded until the process ends, as a COM host keeps them:
  // objects they made may outlive the modules (button faces in the normal template).
  FCom.reset();
}

int RunQZWord(const TQZWordOptions& options, std::istream* script, std::ostream& out,
              std::ostream& err) {
  try {
    TQZWordSession session(options, out);
    if (session.LoadAddins() == 0) out << "No add-in is registered\n";
    const int mistakes = script ? session.RunScript(*script) : session.RunInput(STDIN_FILENO);
    session.Quit();
    return mistakes == 0 ? 0 : 1;
  } catch (const qz::Exception& e) {
    err << "qzword: " << WideToAscii(e.Message()) << "\n";
    return 1;
  }
}

}  // namespace qz::apps::qzword
