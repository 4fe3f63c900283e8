// Shows the stand-in main application on the sample library and the add-in's way to it: the
// library it serves, a probe of its instance port (on 127.0.0.1, a free port), the binding of
// its automation server "Bibrix.QZHost2" with the calls a command makes, and the refusal to
// start a second instance while one runs out of sight at another integrity level.
//
//   qzhostdemo [SAMPLES_FOLDER]
//
// The folder holds "references.xml" (default: "samples" in the current folder).
#include <cstdio>
#include <string>

#include "addin/QZOleUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/mainapp/MainApplication.h"
#include "platform/PlatformServices.h"

using namespace qz;
using namespace qz::addin;
using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::mainapp;

namespace {

void Print(WideStringView text) {
  const std::string line = WideToUTF8(text);
  std::fwrite(line.data(), 1, line.size(), stdout);
}

WideString Hex(const RawByteString& bytes) {
  WideString text;
  for (unsigned char byte : bytes) {
    if (!text.empty()) text += u" ";
    text += IntToHex(byte, 2);
  }
  return text;
}

WideString Level(uint32_t level) {
  return level == kNoIntegrityLevel ? WideString(u"no answer") : u"0x" + IntToHex(level, 4);
}

void PrintLog(TMainApplication& app) {
  for (const WideString& line : app.CallLog()) Print(u"    " + line + u"\n");
  app.ClearCallLog();
}

int Run(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: qzhostdemo [SAMPLES_FOLDER]\n");
    return 2;
  }
  const WideString samples = UTF8ToWide(argc == 2 ? argv[1] : "samples");
  // The add-in's environment in memory: the stand-in registers its class with this runtime
  // only. Message boxes go to the standard error stream.
  TMemoryAddinEnvironment host;
  TAddinEnvironment& env = host.Env();

  // 1. The main application with the sample library.
  const auto app = TMainApplication::Create();
  try {
    app->LoadDatabase(u"Sample Library", samples + u"/references.xml");
  } catch (const Exception& e) {
    Print(e.Message() + u"\n");
    return 1;
  }
  app->Library().SelectAll();
  app->Library().SelectedNotes = {u"{\\rtf1\\ansi A note on citation practice.}"};
  app->StyleAnswers = {u"AuthorYear"};
  app->Install(env.Com);
  Print(u"Library \"Sample Library\" from " + samples + u"/references.xml:\n");
  for (const auto* item : app->Library().Current()->References()) {
    const auto& ref = dynamic_cast<const TReference&>(*item);
    Print(u"  " + IntToStr(ref.ID()) + u"  " + GUIDToWideString(ref.UID()) + u"  " + ref.Author() +
          u" (" + IntToStr(ref.Year()) + u") " + ref.Title() + u"\n");
  }

  // 2. The application runs, not yet registered as running object; its instance port, probed
  //    the way the add-in probes it.
  app->Start(false);
  app->SetIntegrityLevel(kMediumIntegrityLevel);
  const uint16_t port = app->OpenInstancePort();
  TPollSocketWait wait;
  TQZAppInstanceComm comm(port, wait);
  Print(u"\nInstance port 127.0.0.1:" + IntToStr(port) + u"\n");
  Print(u"  answers: " + WideString(comm.ServerIsRunning() ? u"yes" : u"no") + u"\n");
  Print(u"  integrity level: " + Level(comm.ServerIntegrityLevel()) + u"\n");
  comm.ServerActivate();
  comm.Cleanup();
  app->InstancePort().WaitForRequests(2, std::chrono::seconds(5));
  for (const auto& request : app->InstancePort().Requests()) {
    Print(u"  request " + Hex(request.Bytes) + u" (command " + IntToStr(request.Command) +
          (request.Answered ? u", answered)\n" : u")\n"));
  }
  PrintLog(*app);

  // 3. A command binds the main application: the port answers the add-in's own level, so the
  //    automation object is created, which connects to the running instance; then the
  //    command calls its services.
  TFixedIntegrityLevel ownLevel;
  TMainAppLink link(env, ownLevel, port, wait);
  int result = 0;
  try {
    const auto internals = GetHostInternals(link, nullptr);
    if (!internals) return 1;
    int32_t count = 0;
    WideString xml, dbID, field, style;
    OleCheck(internals->RefSelectionCount(count));
    OleCheck(internals->GetSelectedReferences(xml));
    OleCheck(internals->CurrentDBID(dbID));
    OleCheck(internals->GetReferenceField(dbID, 101, u"_journal", field));
    OleCheck(internals->FindSpecReference(u"", u"No such title", 0, xml));
    std::shared_ptr<IQZProgram> program;
    std::shared_ptr<IQZServices> services;
    std::shared_ptr<IQZConfigService> chooser;
    OleCheck(internals->Host(program));
    OleCheck(program->Services(services));
    OleCheck(services->ConfigService(chooser));
    OleCheck(chooser->SelectStyle(style));
    Print(u"\nBound \"" + WideString(kQZHostProgID) + u"\": " + IntToStr(count) +
          u" references selected in \"" + dbID + u"\", journal of 101 \"" + field +
          u"\", style chosen \"" + style + u"\"\n  calls:\n");
    PrintLog(*app);
  } catch (const Exception& e) {
    Print(u"Binding failed: " + e.Message() + u"\n");
    result = 1;
  }

  // 4. An instance out of sight at another level: the user is warned, it comes forward, no
  //    second instance starts.
  app->Stop();
  app->Start(false);
  app->SetIntegrityLevel(kHighIntegrityLevel);
  app->OpenInstancePort(port);
  Print(u"\nRunning out of sight at level 0x3000:\n");
  try {
    BindMainApplication(link, true);
    Print(u"  bound, which it should not have been\n");
    result = 1;
  } catch (const EAbort&) {
    app->InstancePort().WaitForRequests(2, std::chrono::seconds(5));
    Print(u"  refused to start a second instance; activations: " +
          IntToStr(app->MainWindow().Activations) + u"\n");
  }
  PrintLog(*app);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Exception& e) {
    Print(u"Failed: " + e.Message() + u"\n");
    return 1;
  }
}
