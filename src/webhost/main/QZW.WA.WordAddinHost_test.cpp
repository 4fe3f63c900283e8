// The web host as the word processor loads it: registration, the automation object's members by
// name and by id, the single event sink, the add-in made by whichever call comes first, and the
// reverse channel with "plugin.pid", from this process, another process of the user and a second
// word-processor process.
#include "webhost/main/QZW.WA.WordAddinHost.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "hosts/word/WordApplication.h"
#include "platform/SocketWindowMessages.h"
#include "testsupport/TestSupport.h"
#include "webhost/main/WebAddinFixture_test.h"
#include "webhost/pub/QZW.WA.Pub.ExceptionHandler.h"
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"

namespace qzw::wa {
namespace {

using namespace ::qz::hosts;
using ::qz::WideString;

// One path serves to install, load and unload the module, and registration is expected to write
// the same text as the InprocServer32 value.
constexpr ::qz::WideStringView kModuleFile = u"/opt/bibrix/QZWebWordAddinHost.so";

// A file that cannot be opened gives an empty string, so a missing "plugin.pid" shows up as a
// failed comparison with the handle's text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Nothing is loaded until a test calls Load, so a test can first make the config folder, plant a
// link or take the word processor away. That order matters because loading already makes the
// window and tries to write "plugin.pid".
class WebAddinHostModule : public testing::Test {
 protected:
  WebAddinHostModule() { Host.Env().ModuleFileName = WideString(kModuleFile); }
  // The body runs before the members are destroyed, so Host.Com is still there to revoke from.
  // Registration holds the latest registration, also in the test that revokes and registers again.
  ~WebAddinHostModule() override { RevokeWordApplication(Host.Com, Registration); }

  // Installs and loads the module with these options.
  TWebAddinHostModule& Load(TWebHostCore::TOptions options) {
    // Only what the test left unset is filled in: a test that brings its own window service, such
    // as a socket one, keeps it.
    if (!options.Windows) options.Windows = &Windows;
    if (!options.MakeUI) options.MakeUI = [] { return std::make_unique<test::TScriptedAddinUI>(); };
    // The factory captures the options by value, since the parameter is gone once Load returns.
    Host.Com.InstallModule(WideString(kModuleFile),
                           [options] { return std::make_unique<TWebAddinHostModule>(options); });
    IComModule* module = nullptr;
    EXPECT_TRUE(Host.Com.LoadModule(WideString(kModuleFile), Host.Env(), module).Succeeded());
    return dynamic_cast<TWebAddinHostModule&>(*module);
  }
  std::string PidFile() const { return ::qz::WideToUTF8(PluginPidFileName()); }

  ::qz::test::ModelEnv Model;
  ::platform::TScopedMemoryServices Services;
  // Before the environment: the module's window, unloaded with the environment, leaves it.
  ::platform::TMemoryWindowMessages Windows;
  TMemoryAddinEnvironment Host;
  std::shared_ptr<word::IWordApplication> Word =
      word::CreateWordApplication({.Clipboard = Services.Clipboard});
  // Declared after Host and Word because its initialiser uses both, and members are initialised in
  // the order of declaration.
  word::TWordRegistration Registration = RegisterWordApplication(Host.Com, Word);
};

// Follows the object's whole life: class data, registry entries, creation by ProgID, calls by name
// and by id, release and unregistration. The steps build on each other, so their order has to
// stay.
TEST_F(WebAddinHostModule, RegistrationOfBothBuildsAndTheMembersByNameAndId) {
  for (const bool wps : {false, true}) {
    SCOPED_TRACE(wps ? "WPS" : "Word");
    const TComClassInfo info = WebHostClassInfo(wps);
    EXPECT_EQ(info.ProgID, wps ? u"QZWPS.WordAddinHost" : u"QZWeb.WordAddinHost");
    EXPECT_EQ(info.Description, u"WordAddinHost Object");
    EXPECT_EQ(info.ThreadingModel, TThreadingModel::tmApartment);
  }
  EXPECT_EQ(WebHostIdentity(false).CLSID_WordAddinHost,
            GUIDOf(u"{C1DC2C4A-13EF-4CDB-A312-3EA99D482F3D}"));
  EXPECT_EQ(WebHostIdentity(true).CLSID_WordAddinHost,
            GUIDOf(u"{72822B44-44EE-43B1-998E-0EE0FEF17C60}"));

  TWebAddinHostModule& module = Load({});
  ASSERT_TRUE(module.RegisterServer().Succeeded());
  const auto clsid = Host.Registry.ReadValue(HKEY_CLASSES_ROOT, u"QZWeb.WordAddinHost\\Clsid", u"");
  ASSERT_TRUE(clsid);
  EXPECT_EQ(clsid->Text, u"{C1DC2C4A-13EF-4CDB-A312-3EA99D482F3D}");
  // The second half of the lookup COM makes: the ProgID gave the class ID above, and the class
  // ID's InprocServer32 key gives the file to load.
  const auto server = Host.Registry.ReadValue(
      HKEY_CLASSES_ROOT, u"CLSID\\{C1DC2C4A-13EF-4CDB-A312-3EA99D482F3D}\\InprocServer32", u"");
  ASSERT_TRUE(server);
  EXPECT_EQ(server->Text, kModuleFile);

  // The front end creates the object by its ProgID, as the word processor would.
  std::shared_ptr<IDispatchObject> object = Host.Com.CreateOleObject(u"QZWeb.WordAddinHost", Host.Env());
  ASSERT_TRUE(object);
  // Creating the object must not make the add-in yet, but the live object alone already keeps the
  // module from being unloaded.
  EXPECT_FALSE(module.Core()->HasAddin());
  EXPECT_EQ(module.DllCanUnloadNow().Code, S_FALSE);
  // The first call, whichever it is, makes the add-in.
  EXPECT_EQ(OleInvoke(*object, u"OnGetLabel", {TVariant(u"QZW.InsertCitation")}).AsString(),
            u"Select && Cite");
  EXPECT_TRUE(module.Core()->HasAddin());
  // The address is kept so that the two OnLoaded calls below can be shown to reuse this add-in and
  // not make another.
  TAddin* made = &module.Core()->AddinInstance();
  // The commands' text-input box is the environment's.
  EXPECT_EQ(pub::SystemUIContext.Get().UI, &Host.UI);
  OleInvoke(*object, u"OnLoaded");
  OleInvoke(*object, u"OnLoaded");
  EXPECT_EQ(&module.Core()->AddinInstance(), made);

  // Text, Boolean and integer answers share one table because both sides are compared as strings.
  // The number behind a Boolean is therefore checked apart, after the loop.
  const struct {
    DISPID Id;
    std::vector<TVariant> Args;
    TVariant Expected;
  } calls[] = {
      {DISPID_OnGetLabel, {TVariant(u"QZW.Tab")}, TVariant(u"Bibrix")},
      {DISPID_OnGetSupertip, {TVariant(u"QZW.Help")}, TVariant(u"Open Bibrix help.")},
      {DISPID_OnGetEnabled, {TVariant(u"QZW.Help")}, TVariant(true)},
      {DISPID_OnGetEnabled, {TVariant(u"QZW.InsertCitation")}, TVariant(false)},
      {DISPID_OnGetItemCount, {TVariant(u"QZW.StyleGallery")}, TVariant(int32_t{0})},
      {DISPID_OnGetItemIndex, {TVariant(u"QZW.StyleGallery")}, TVariant(int32_t{0})},
  };
  for (const auto& call : calls) {
    TDispParams params{call.Args, {}};
    TVariant result;
    ASSERT_TRUE(object->Invoke(call.Id, DISPATCH_METHOD, params, &result).Succeeded()) << call.Id;
    EXPECT_EQ(result.AsString(), call.Expected.AsString()) << call.Id;
  }
  // A Boolean answers -1 or 0, never 1.
  TDispParams enabled{{TVariant(u"QZW.Help")}, {}};
  TVariant answer;
  ASSERT_TRUE(object->Invoke(DISPID_OnGetEnabled, DISPATCH_METHOD, enabled, &answer).Succeeded());
  EXPECT_EQ(answer.AsInteger(), -1);
  // A failure of a query comes back as a COM error carrying its message.
  TDispParams outside{{TVariant(u"QZW.StyleGallery"), TVariant(int32_t{5})}, {}};
  const TComResult failed = object->Invoke(DISPID_OnGetItemLabel, DISPATCH_METHOD, outside, &answer);
  EXPECT_TRUE(failed.Failed());
  EXPECT_EQ(failed.Message, ::qz::ListIndexErrorMessage(5));
  EXPECT_NE(OleInvoke(*object, u"OnGetMenuContent", {TVariant(u"x")}).AsString().find(u"QZW.StyleSep"),
            WideString::npos);
  // The host's own formats are fixed; the process's locale is not touched.
  EXPECT_EQ(module.Core()->FormatSettings().ShortDateFormat, u"yyyy-M-d");
  EXPECT_EQ(module.Core()->FormatSettings().DecimalSeparator, u".");

  // This was the one reference to the object. Dropping it turns the answer from S_FALSE to S_OK
  // although the core has made its add-in.
  object.reset();
  EXPECT_EQ(module.DllCanUnloadNow().Code, S_OK);
  ASSERT_TRUE(module.UnregisterServer().Succeeded());
  EXPECT_FALSE(Host.Registry.KeyExists(HKEY_CLASSES_ROOT, u"QZWeb.WordAddinHost"));
}

// Goes through the class factory and the connection point container, the way a COM client connects
// its events, and checks that the limit of one sink is on connections held at a time.
TEST_F(WebAddinHostModule, TheEventPointTakesOneSink) {
  TWebAddinHostModule& module = Load({});
  std::shared_ptr<IClassFactory> factory;
  ASSERT_TRUE(module.GetClassObject(WebHostIdentity(false).CLSID_WordAddinHost, factory).Succeeded());
  std::shared_ptr<IComObject> object;
  ASSERT_TRUE(factory->CreateInstance(object).Succeeded());
  auto container = ComQuery<IConnectionPointContainer>(object, IID_IConnectionPointContainer);
  ASSERT_TRUE(container);
  TConnectionPoint* point = nullptr;
  ASSERT_TRUE(container->FindConnectionPoint(WebHostIdentity(false).IID_IWordAddinHostEvents, point)
                  .Succeeded());
  auto sink = std::make_shared<TAutoObject>(u"Sink");
  uint32_t first = 0;
  uint32_t second = 0;
  EXPECT_TRUE(point->Advise(sink, first).Succeeded());
  EXPECT_EQ(point->Advise(std::make_shared<TAutoObject>(u"Other"), second).Code, CONNECT_E_ADVISELIMIT);
  EXPECT_TRUE(point->Unadvise(first).Succeeded());
  // Unadvise freed the place, so the same point accepts a sink again. The variable left over from
  // the refused call now receives the new cookie.
  EXPECT_TRUE(point->Advise(sink, second).Succeeded());
}

// The fixture has already registered a word processor, so the test first revokes it. The failed
// call must leave no half-made add-in behind, or the second call would not start the creation
// afresh.
TEST_F(WebAddinHostModule, WithoutARunningWordProcessorACallFailsAndTheNextOneTriesAgain) {
  RevokeWordApplication(Host.Com, Registration);
  TWebAddinHostModule& module = Load({});
  auto object = std::make_shared<TWordAddinHost>(module.Core());
  TDispParams params{{TVariant(u"QZW.Tab")}, {}};
  TVariant result;
  const TComResult failed = object->Invoke(DISPID_OnGetLabel, DISPATCH_METHOD, params, &result);
  EXPECT_TRUE(failed.Failed());
  EXPECT_FALSE(module.Core()->HasAddin());
  // Stored in the fixture's member so that its destructor revokes this registration and not the
  // old one.
  Registration = RegisterWordApplication(Host.Com, Word);
  EXPECT_TRUE(object->Invoke(DISPID_OnGetLabel, DISPATCH_METHOD, params, &result).Succeeded());
  EXPECT_TRUE(module.Core()->HasAddin());
}

TEST_F(WebAddinHostModule, PluginPidHoldsTheWindowHandleWrittenPrivately) {
  // Has to come before Load, which writes the file while the module starts; without the folder
  // there is nowhere to put it.
  Model.ConfigDir();
  TWebAddinHostModule& module = Load({});
  const ::platform::HWND handle = module.Core()->MainForm()->Handle();
  ASSERT_NE(handle, ::platform::kNoWindow);
  // The file holds the decimal digits of the handle and nothing else, not even a line end.
  EXPECT_EQ(ReadFile(PidFile()), std::to_string(handle));
  struct stat st {};
  ASSERT_EQ(stat(PidFile().c_str(), &st), 0);
  // The mask drops the file-type bits, leaving the permissions: octal 0600 is read and write for
  // the owner and nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Windows.FindWindow(std::u16string_view(kMainFormClass), kMainFormCaption), handle);

  // The message's contract, before any ribbon call: 0 answers 1, others 0, 1 inserts.
  EXPECT_FALSE(module.Core()->HasAddin());
  EXPECT_EQ(Windows.SendMessage(handle, WM_QZ_COMMAND, 0, 0), 1);
  EXPECT_EQ(Windows.SendMessage(handle, WM_QZ_COMMAND, 2, 0), 0);
  EXPECT_EQ(Windows.SendMessage(handle, WM_QZ_COMMAND + 1, 0, 0), 0);
  EXPECT_FALSE(module.Core()->HasAddin());
  Word->Documents()->Add();
  // The answer is 0 although the insert could not reach the main application: the sender learns
  // nothing of the failure, which is shown in a message box instead.
  EXPECT_EQ(Windows.SendMessage(handle, WM_QZ_COMMAND, 1, 0), 0);
  EXPECT_TRUE(module.Core()->HasAddin());
  // The insert ran as the ribbon's would: the main application is not there.
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 1u);
  EXPECT_EQ(Services.MessageBoxes.Calls[0].Text, host::kHostNotRunning);

  // The file stays when the module goes.
  Host.Com.UnloadModule(WideString(kModuleFile));
  // A handle read from the file can therefore belong to a window that is gone, as the next check
  // shows.
  EXPECT_EQ(ReadFile(PidFile()), std::to_string(handle));
  EXPECT_FALSE(Windows.IsWindow(handle));
}

// A window folder long enough for a plain window's socket name but not for the host's shared
// window's: no window and no "plugin.pid", and the log says why while the host starts.
TEST_F(WebAddinHostModule, AWindowFolderTooLongForTheHostsWindowSaysSo) {
  Model.ConfigDir();
  std::vector<std::string> logged;
  ::platform::TSocketWindowMessages::TOptions options;
  const std::string scratch = Model.Dir().Path().string() + "/";
  // The padding below brings the folder to exactly 85 characters: a scratch path of 30 gets 55
  // letters. A longer path would make the unsigned subtraction wrap round.
  ASSERT_LT(scratch.size(), 85u);
  options.Folder = scratch + std::string(85 - scratch.size(), 'w');
  options.Log = [&logged](const std::string& line) { logged.push_back(line); };
  ::platform::TSocketWindowMessages windows(options);
  ASSERT_EQ(windows.Folder(), options.Folder);
  // Silence here shows that the folder itself was accepted, so the single line logged later comes
  // from making the host's window.
  ASSERT_TRUE(logged.empty());
  TWebAddinHostModule& module = Load({.Windows = &windows});
  EXPECT_EQ(module.Core()->MainForm()->Handle(), ::platform::kNoWindow);
  EXPECT_FALSE(std::filesystem::exists(PidFile()));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "no window of class TfrmMain: the window folder " + options.Folder +
                           " is too long for its socket name");
  // The window service is a local of this test while Host belongs to the fixture and lives longer,
  // so the module must be unloaded before the service goes.
  Host.Com.UnloadModule(WideString(kModuleFile));
}

// Model.ConfigDir() is left out on purpose, so each attempt to write fails. The window must exist
// all the same.
TEST_F(WebAddinHostModule, WithoutTheConfigFolderThePidFileIsTriedNineTimes) {
  auto& sleeps = *Host.Platform.Sleep;
  TWebAddinHostModule& module = Load({});
  EXPECT_NE(module.Core()->MainForm()->Handle(), ::platform::kNoWindow);
  // The parentheses matter: nine elements of 300, or 2700 in all, where braces would make a list
  // of the two numbers 9 and 300.
  EXPECT_EQ(sleeps.Pauses, std::vector<unsigned>(9, 300u));
  EXPECT_FALSE(std::filesystem::exists(PidFile()));
}

TEST_F(WebAddinHostModule, ALinkInThePidFilesPlaceIsNotWrittenThroughAndNotRetried) {
  std::vector<WideString> trace;
  ::qz::TScopedProcessObject<pub::TDebugTrace> traced(
      pub::DebugTraceSeam, std::make_unique<pub::TDebugTrace>(pub::TDebugTrace{
                               [&](::qz::WideStringView text) { trace.emplace_back(text); }}));
  Model.ConfigDir();
  // The link's target does not exist, so writing through the link would create it, and its absence
  // after loading proves that nothing was written there.
  std::filesystem::create_symlink(Model.Dir().Path() / "elsewhere", PidFile());
  auto& sleeps = *Host.Platform.Sleep;
  TWebAddinHostModule& module = Load({});
  EXPECT_NE(module.Core()->MainForm()->Handle(), ::platform::kNoWindow);
  // No pause at all, against nine for a missing folder: a link is refused at once and not treated
  // as a failure that may pass.
  EXPECT_EQ(sleeps.Pauses, std::vector<unsigned>{});
  EXPECT_FALSE(std::filesystem::exists(Model.Dir().Path() / "elsewhere"));
  // This looks at the link itself, where the exists() check above follows it to the target.
  EXPECT_TRUE(std::filesystem::is_symlink(PidFile()));
  EXPECT_EQ(trace,
            std::vector<WideString>{u"Not written through the link at " + PluginPidFileName()});
}

TEST_F(WebAddinHostModule, ASecondWordProcessorProcessHasAWindowOfItsOwn) {
  Model.ConfigDir();
  TWebAddinHostModule& first = Load({});
  const ::platform::HWND older = first.Core()->MainForm()->Handle();
  // The second process: its own environment and module, the same desktop.
  TMemoryAddinEnvironment other;
  // Made directly and not through Load, which would bind it to the fixture's environment. Declared
  // after its own environment, it is destroyed first.
  TWebAddinHostModule second({.Windows = &Windows});
  ASSERT_TRUE(second.OnLoad(other.Env()).Succeeded());
  const ::platform::HWND newer = second.Core()->MainForm()->Handle();
  EXPECT_NE(newer, older);
  // The process that started last owns the file and is the one FindWindow gives, yet the older
  // window goes on answering.
  EXPECT_EQ(ReadFile(PidFile()), std::to_string(newer));
  EXPECT_EQ(Windows.FindWindow(std::u16string_view(kMainFormClass), kMainFormCaption), newer);
  EXPECT_EQ(Windows.SendMessage(older, WM_QZ_COMMAND, 0, 0), 1);
  EXPECT_EQ(Windows.SendMessage(newer, WM_QZ_COMMAND, 0, 0), 1);
}

TEST_F(WebAddinHostModule, AnotherProcessOfTheUserReachesTheWindowReadFromPluginPid) {
  Model.ConfigDir();
  ::qz::test::TempDir scratch;
  ::platform::TSocketWindowMessages::TOptions options;
  options.Folder = scratch.Dir() + "windows";
  options.Log = [](const std::string&) {};
  ::platform::TSocketWindowMessages desktop(options);
  TWebAddinHostModule& module = Load({.Windows = &desktop});
  TfrmMain& form = *module.Core()->MainForm();
  Word->Documents()->Add();

  const std::string pidFile = PidFile();
  // The path is worked out before the fork, so the child needs only the file and the window folder
  // to find the host.
  const pid_t child = fork();
  if (child == 0) {
    // The main application: reads the handle and sends its two messages.
    ::platform::TSocketWindowMessages app(options);
    const auto handle = static_cast<::platform::HWND>(std::stoull(ReadFile(pidFile)));
    const auto alive = app.SendMessage(handle, WM_QZ_COMMAND, 0, 0);
    const auto insert = app.SendMessage(handle, WM_QZ_COMMAND, 1, 0);
    // The exit code carries the verdict to the parent, 0 only if both answers were right. _exit
    // skips the exit handlers and the buffered output copied from the parent.
    _exit(alive == 1 && insert == 0 ? 0 : 1);
  }
  // Stays -1 if the child never ends, which does not read as a normal exit, so the assertion after
  // the loop fails.
  int status = -1;
  for (int i = 0; i < 500; ++i) {
    // The child's SendMessage waits for its answer, which this process gives only while it handles
    // messages. A blocking waitpid here would leave both waiting; 500 rounds bound the loop.
    form.ProcessMessages(20);
    if (waitpid(child, &status, WNOHANG) == child) break;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The insert ran here, in the word processor's process.
  ASSERT_EQ(Services.MessageBoxes.Calls.size(), 1u);
  EXPECT_EQ(Services.MessageBoxes.Calls[0].Text, host::kHostNotRunning);
  Host.Com.UnloadModule(WideString(kModuleFile));
}

}  // namespace
}  // namespace qzw::wa
