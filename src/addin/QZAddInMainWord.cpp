/*
 * Runs the add-in inside Word: it answers ribbon callbacks, listens to Word's events and to the
 * keyboard, and carries commands to the executer together with the session of the active document.
 * DoOnConnection loads the user settings before InitAddin, which reads them while it builds sinks,
 * sessions, executer and hook. FinalizeAddin takes these down with the hook first, so that no key
 * arrives while the rest is going away. Sessions come from FDocMgr, and SessionOf gives one its
 * progress callback and style before a command uses it. ExecuteCommand traces the exceptions it
 * catches and does not pass them on to Word.
 */
#include "addin/QZAddInMainWord.h"

#include "addin/QZAddinCmdExecuter.h"
#include "addin/QZAddinFactoryWord.h"
#include "addin/QZAppInstanceCommConsts.h"
#include "addin/ui/QZAddinFrmProgress.h"
#include "addin/ui/QZBalloon.h"
#include "addin/wizard/QZAddinFrmTmplDocWizard.h"
#include "addin/word/WDUpgeadeWordDoc.h"
#include "base/QZScopeGuard.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/app/Common.h"
#include "foundation/app/QZUtils.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/files/QZDbgUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "platform/PlatformServices.h"
#include "platform/TextMeasurer.h"
#include "hosts/word/WordKeyboard.h"
#include "wordstore/WordAutomation.h"

namespace qz::addin {

using namespace qz::hosts;
using namespace qz::hosts::word;

namespace {

constexpr WideStringView kWDErr = u"[WDErr]";

void TraceError(WideStringView text) { DebugTrace(text, kWDErr); }

// Writes the out value of a ribbon callback into its by-reference slot, when the caller gave
// one after the other arguments, and answers it as the result too.
TVariant Out(const TDispArgs& args, int index, const TVariant& value) {
  if (args.Has(index) && args.Arg(index).IsByRef()) args.Arg(index).Assign(value);
  return value;
}

WideString ControlID(const TDispArgs& args) {
  auto control = ComQuery<IRibbonControl>(args.Value(0).AsObject(), IID_IRibbonControl);
  if (control) return control->Id();
  // A caller without the control interface may name the control late-bound.
  auto object = args.Value(0).AsObject();
  return object ? OleGetProperty(*object, u"Id").AsString() : WideString();
}

}  // namespace

void TakeDocumentStyle(IQZDocSession& session, TQZConfigAddinUser& settings) {
  QZ_CHECK(session.OleDoc() != nullptr);
  const WideString& docStyle = session.OleDoc()->StyleName();
  // The document's style replaces the user's setting only when its file exists here; a document
  // naming an unknown style leaves the setting as it was.
  if (!docStyle.empty() && TCfgFileInfoMatrixStyle::Class().FileExists(docStyle)) {
    settings.SetStyleName(docStyle);
  }
}

// The low byte holds the key and the high bits the modifiers, the form in which OnHotKey compares
// shortcuts. Ctrl+Alt+B (key 0x42) gives 0x42 | 0x4000 | 0x8000 = 0xC042.
uint16_t ShortcutWord(uint32_t VirtualKey, bool Shift, bool Ctrl, bool Alt) noexcept {
  uint16_t word = static_cast<uint16_t>(VirtualKey & 0xFF);
  if (Shift) word |= 0x2000;
  if (Ctrl) word |= 0x4000;
  if (Alt) word |= 0x8000;
  return word;
}

TQZAddInMainWord::TQZAddInMainWord(WideString className, TAddinEnvironment& environment,
                                   TQZAddinParts parts)
    : TMSOfficeAddIn(std::move(className), environment),
      FParts(std::move(parts)),
      FMainAppLink(environment, FIntegrity, DefaultAppInstancePort(environment.Profile),
                   FSocketWait),
      FExceptionRpt(environment.ModuleFileName, environment.Profile) {
  AddInterface(IID_IWordAddIn2);
  RegisterDispatchMembers();
}

// Both calls do nothing after FinalizeAddin has run. They matter for an object destroyed without a
// disconnection, whose hook would otherwise still call through its captured this.
TQZAddInMainWord::~TQZAddInMainWord() {
  RemoveHook();
  CloseProgress();
}

// Binds the callback names and dispatch numbers to handlers that unpack the late-bound arguments.
// An out value goes back through Out, whose index is the position of its slot: QZGetItemID for
// item 3 writes "test_3" to slot 2, after the control and the item number.
void TQZAddInMainWord::RegisterDispatchMembers() {
  auto none = [](const TDispArgs&) { return TVariant(); };
  // These helpers return handlers that capture their values by copy, because the handlers live on
  // after this function has returned.
  auto empty = [](int outIndex) {
    return [outIndex](const TDispArgs& a) { return Out(a, outIndex, TVariant(WideString())); };
  };
  auto integer = [](int outIndex, int32_t value) {
    return [outIndex, value](const TDispArgs& a) { return Out(a, outIndex, TVariant(value)); };
  };
  auto boolean = [](int outIndex, bool value) {
    return [outIndex, value](const TDispArgs& a) { return Out(a, outIndex, TVariant(value)); };
  };
  AddMethod(u"QZGetImage", 201, [this](const TDispArgs& a) {
    return Out(a, 1, TVariant(QZGetImage(a.Value(0).AsString())));
  });
  AddMethod(u"QZOnAction", 202, [this](const TDispArgs& a) {
    QZOnAction(ControlID(a));
    return TVariant();
  });
  AddMethod(u"QZGetContent", 203,
            [this](const TDispArgs& a) { return Out(a, 1, TVariant(QZGetContent(ControlID(a)))); });
  AddMethod(u"QZGetDescription", 204, empty(1));
  AddMethod(u"QZGetEnabled", 205,
            [this](const TDispArgs& a) { return Out(a, 1, TVariant(QZGetEnabled(ControlID(a)))); });
  AddMethod(u"QZGetImageMso", 206, none);
  AddMethod(u"QZGetItemCount", 207, integer(1, 5));
  AddMethod(u"QZGetItemHeight", 208, integer(1, 0));
  AddMethod(u"QZGetItemWidth", 209, integer(1, 0));
  AddMethod(u"QZGetItemID", 210, [](const TDispArgs& a) {
    return Out(a, 2, TVariant(Format(u"test_%d", {a.Value(1).AsInteger()})));
  });
  AddMethod(u"QZGetItemLabel", 211, [](const TDispArgs& a) {
    return Out(a, 2, TVariant(Format(u"label_%d", {a.Value(1).AsInteger()})));
  });
  AddMethod(u"QZGetItemScreentip", 212, empty(1));
  AddMethod(u"QZGetItemSupertip", 213, empty(1));
  AddMethod(u"QZGetKeytip", 214, empty(1));
  AddMethod(u"QZGetLabel", 215, empty(1));
  AddMethod(u"QZGetPressed", 216, boolean(1, false));
  AddMethod(u"QZGetScreentip", 217, empty(1));
  AddMethod(u"QZGetSelectedItemID", 218, empty(1));
  AddMethod(u"QZGetSelectedItemIndex", 219, integer(1, 0));
  AddMethod(u"QZGetShowImage", 220, boolean(1, false));
  AddMethod(u"QZGetShowLabel", 221, boolean(1, false));
  AddMethod(u"QZGetSupertip", 222, empty(1));
  AddMethod(u"QZGetText", 223, empty(1));
  AddMethod(u"QZGetTitle", 224, empty(1));
  AddMethod(u"QZGetVisible", 225, boolean(1, false));
  AddMethod(u"QZOnChange", 226, none);
  AddMethod(u"QZOnLoad", 227, [this](const TDispArgs& a) {
    QZOnLoad(a.Value(0).AsObject());
    return TVariant();
  });
  AddMethod(u"QZOnToggleAction", 228, [this](const TDispArgs& a) {
    // The second argument may be absent: the button then counts as not pressed, and for
    // QZOnItemAction below the item as 0.
    QZOnToggleAction(ControlID(a), a.Has(1) && a.Value(1).AsBoolean());
    return TVariant();
  });
  AddMethod(u"QZGetItemImage", 229, [](const TDispArgs& a) { return Out(a, 2, TVariant()); });
  AddMethod(u"QZOnItemAction", 230, [this](const TDispArgs& a) {
    QZOnItemAction(ControlID(a), a.Has(1) ? a.Value(1).AsInteger() : 0);
    return TVariant();
  });
  AddMethod(u"QZOnStyleAction", 231, [this](const TDispArgs& a) {
    QZOnStyleAction(ControlID(a));
    return TVariant();
  });
}

WideString TQZAddInMainWord::QZGetContent(const WideString&) { return {}; }

std::optional<TQZAddinCommand> TQZAddInMainWord::CommandOfControl(WideStringView ControlID) {
  // Numbers are cast straight to commands, so the enumeration has to run from 0 to
  // AddinCommandCount - 1 without gaps.
  for (int i = 0; i < AddinCommandCount; ++i) {
    const auto cmd = static_cast<TQZAddinCommand>(i);
    if (SameText(ControlID, AddinCommandID(cmd))) return cmd;
  }
  return std::nullopt;
}

TRef<IWordApplication> TQZAddInMainWord::HostApp() const {
  // Queried again on each call instead of being kept; callers have to be ready for null.
  return ComQuery<IWordApplication>(FHostApp, IID_WordApplication);
}

// ----- connection -------------------------------------------------------------------------------

void TQZAddInMainWord::DoOnConnection(int32_t, const std::shared_ptr<IDispatchObject>&, TCustom&) {
  AddinUserConfig().LoadFromFile(GetConfigFileName(u"WordAddinConfig.dat"));
  InitAddin();
  FExecuter->ApplicationStart();
  // Written last, so Active becomes 1 only when the start-up steps above have returned without
  // raising.
  WriteRegistryMarker(1);
}

bool TQZAddInMainWord::InitAddin() {
  auto app = HostApp();
  // The two builds wire different events. New documents reach OnNewDocument only in the x86 build,
  // while OnDocumentChange and OnDocumentOpen are connected only in the other; selection changes
  // are handled in both.
  if (Environment().IsX86()) {
    auto sink = std::make_shared<TWordApplicationEvents2Sink>();
    sink->DocumentBeforeClose = [](auto&, const auto&, bool&) {};
    sink->NewDocument = [this](auto&, const auto& doc) { OnNewDocument(doc); };
    sink->WindowSelectionChange = [this](auto&, const auto& sel) { OnWindowSelectionChange(sel); };
    FAppEventSinks = {sink};
  } else {
    auto first = std::make_shared<TWordApplicationEvents2Sink>();
    first->WindowSelectionChange = [this](auto&, const auto& sel) { OnWindowSelectionChange(sel); };
    auto second = std::make_shared<TWordApplicationEvents2Sink>();
    second->DocumentBeforeClose = [](auto&, const auto&, bool&) {};
    auto third = std::make_shared<TWordApplicationEvents2Sink>();
    third->DocumentChange = [this](auto&) { OnDocumentChange(); };
    third->NewDocument = [](auto&, const auto&) {};
    third->DocumentOpen = [this](auto&, const auto& doc) { OnDocumentOpen(doc); };
    FAppEventSinks = {first, second, third};
  }
  for (const auto& sink : FAppEventSinks) sink->Connect(FHostApp);
  // Without this part there is no session manager, and SessionOf raises when a command needs a
  // document.
  if (FParts.MakeSessions) FDocMgr = FParts.MakeSessions(Environment());
  if (FDocMgr) FDocMgr->SetLiveFormat(AddinUserConfig().LiveFormat());
  FExecuter = std::make_unique<TQZAddInCommandExecuter>(*this);
  if (AddinUserConfig().LiveFormat() || AddinUserConfig().KeyBinding()) {
    // The list has to exist before the hook can fire, as OnDeletingKey returns at once without it.
    // It is made for key binding alone too, since both features share the one hook.
    FFieldIDList.emplace();
    InstallHook();
  }
  return true;
}

void TQZAddInMainWord::DoOnDisconnection(int32_t RemoveMode, TCustom&) {
  // The executer is missing when the connection failed before InitAddin made it.
  if (FExecuter) FExecuter->ApplicationClose();
  FinalizeAddin();
  // Only unloading by the user clears the marker; when Word itself shuts down, Active stays 1.
  if (RemoveMode == ext_dm_UserClosed) WriteRegistryMarker(0);
  CloseHelpWindow();
}

void TQZAddInMainWord::FinalizeAddin() {
  if (FHook != 0) {
    RemoveHook();
    FFieldIDList.reset();
  }
  for (auto& sink : FAppEventSinks) {
    // A sink that fails to disconnect is traced and dropped, so that the remaining ones still get
    // their turn.
    try {
      sink->Disconnect(FHostApp);
    } catch (const Exception& e) {
      TraceError(e.Message());
    } catch (const std::exception& e) {
      TraceError(AsciiToWide(e.what()));
    }
    sink.reset();
  }
  FAppEventSinks.clear();
  // The member is emptied before the sessions are destroyed, so code running during their
  // destruction finds FDocMgr null and not an object half gone. The executer goes the same way,
  // after the sessions.
  auto docMgr = std::move(FDocMgr);
  docMgr.reset();
  auto executer = std::move(FExecuter);
  executer.reset();
  CloseProgress();
}

void TQZAddInMainWord::WriteRegistryMarker(uint32_t Value) {
  // The try stands inside the helper, so a failure on the first key does not keep the second from
  // being written.
  auto write = [&](WideStringView key) {
    try {
      TRegistry reg(Environment().Registry);
      // An empty default value, which makes the key when it is missing.
      if (!reg.OpenKey(key, true)) return;
      reg.WriteString(u"", u"");
      reg.WriteInteger(u"Active", static_cast<int32_t>(Value));
    } catch (const Exception&) {
      // A marker that cannot be written changes nothing the user would notice.
    }
  };
  write(kAddinMarkerKey);
  if (Environment().IsX86()) write(kAddinMarkerKeyWin64);
}

// ----- commands ---------------------------------------------------------------------------------

bool TQZAddInMainWord::CommandGetEnabled(TQZAddinCommand) {
  try {
    auto app = HostApp();
    // The count is asked first because Word raises an error for the active document when none is
    // open. The answer is the same for every command.
    return app && app->Documents()->Count() > 0 && app->ActiveDocument() != nullptr;
  } catch (const Exception&) {
    return false;
  }
}

void TQZAddInMainWord::ExecuteCommand(TQZAddinCommand ACmd, const WideString& Param) {
  try {
    // Declared before the other steps, so the progress window closes on the early return and after
    // an exception too.
    auto closeProgress = OnScopeExit([this] { CloseProgress(); });
    auto app = HostApp();
    QZ_CHECK_MSG(app != nullptr, u"The add-in is not connected");
    const int32_t count = app->Documents()->Count();
    // The three commands named here can do without a document; with none open they get a null
    // session below.
    if (count == 0 && ACmd != nacRunQZ && ACmd != nacWindows && ACmd != nacHelp) {
      ShowNotice(Translate(u"This command is not available because no documents were "
                                    u"open."));
      return;
    }
    IQZDocSession* session = count >= 1 ? SessionOf(app->ActiveDocument()) : nullptr;
    QZ_CHECK(FExecuter != nullptr);
    FExecuter->ExecuteCommand(session, ACmd, Param);
  } catch (const Exception& e) {
    // OnWindowSelectionChange calls this method without a handler of its own, so errors have to
    // end here.
    TraceError(e.Message());
  } catch (const std::exception& e) {
    TraceError(AsciiToWide(e.what()));
  }
}

IQZDocSession* TQZAddInMainWord::SessionOf(const TRef<IWordDocument>& doc) {
  QZ_CHECK_MSG(FDocMgr != nullptr, u"No document sessions");
  IQZDocSession* session = FDocMgr->GetItems(doc);
  QZ_CHECK(session != nullptr && session->OleDoc() != nullptr);
  TQZOleDoc& ole = *session->OleDoc();
  // The window is made at the first report, so a command that reports nothing shows none; after
  // CloseProgress the next report makes a new one. The values arrive as total and current and are
  // passed on in the opposite order.
  ole.SetOnProgress([this](int32_t total, int32_t current) {
    IUserInterface& ui = Environment().UI;
    if (!FProgress) {
      FProgress =
          TAddinFrmProgress::ShowForm(ui, platform::Services().Windows->GetForegroundWindow());
      FProgress->SetMessageText(Translate(u"Bibrix"));
    }
    FProgress->UpdateProgress(current, total);
  });
  TQZConfigAddinUser& settings = AddinUserConfig();
  // Has to come before LoadStyle, because it may change the style name loaded there.
  TakeDocumentStyle(*session, settings);
  try {
    session->LoadStyle(settings.StyleName(), false);
  } catch (const Exception&) {
    // A style that does not load is traced and the session is still returned, so the command goes
    // on.
    DebugTrace(Format(u"load style error , style name is %s", {settings.StyleName()}));
  }
  return session;
}

void TQZAddInMainWord::CloseProgress() { FProgress.reset(); }

TfrmBalloon& TQZAddInMainWord::Balloon() {
  if (!FBalloon) {
    FBalloon = std::make_unique<TfrmBalloon>(Environment().UI, FBalloonClock,
                                             platform::TextMeasurer(), Environment().IsX86());
  }
  return *FBalloon;
}

void TQZAddInMainWord::ShowNotice(WideStringView text) {
  ShowBalloonAtCursor(Balloon(), text, u"Bibrix");
}

// ----- Word's events ----------------------------------------------------------------------------

void TQZAddInMainWord::RefreshSessions() {
  auto app = HostApp();
  if (!app || !FDocMgr) return;
  auto documents = app->Documents();
  const int32_t n = documents->Count();
  if (n != 0) {
    FDocMgr->Purge();
  } else {
    FDocMgr->Clear();
  }
  // Equal counts end the work here, which spares the walk through the documents when Word merely
  // switches between them.
  if (FDocMgr->Count() == n) return;
  // Word's collections are numbered from 1. The results are dropped; the calls are made for the
  // sessions the manager then holds.
  for (int32_t i = 1; i <= n; ++i) FDocMgr->GetItems(documents->Item(i));
}

void TQZAddInMainWord::OnDocumentChange() {
  RefreshSessions();
  InvalidateCommand(nacSelStyle);
}

void TQZAddInMainWord::OnDocumentOpen(const TRef<IWordDocument>& doc) {
  RefreshSessions();
  if (doc) CheckOldDocument(doc);
}

void TQZAddInMainWord::OnNewDocument(const TRef<IWordDocument>& doc) {
  if (!doc) return;
  try {
    TAddinDialogContext dialogs{Environment().UI, AddinUserConfig(),
                                [this] { return GetHostInternals(MainAppLink(), nullptr); }};
    dialogs.Balloon = &Balloon();
    TTemplateWizardContext context = TemplateWizardContext(dialogs);
    if (FParts.StorePolicy) context.Policy = FParts.StorePolicy;
    // EAbort ends the wizard without a message. Its handler has to stand before the one for
    // Exception, which would report it.
    OnTemplateDocument(context, doc);
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    ExceptionRpt().HandleException(&e);
  }
}

void TQZAddInMainWord::CheckOldDocument(const TRef<IWordDocument>& doc) {
  TQZConfigAddinUser& settings = AddinUserConfig();
  if (!settings.UpgradeWhenOpen()) return;
  // Cleared at the first old field, which ends both loops: the question is put at most once for an
  // opened document, and the answer covers all its stories.
  bool notYetAsked = true;
  bool upgraded = false;
  std::vector<TRef<IWordRange>> stories;
  auto storyRanges = doc->StoryRanges();
  stories.push_back(storyRanges->Item(wdMainTextStory));
  // Word raises an error for a story the document does not have, so the footnotes are counted
  // first and the text frames are tried under a handler.
  if (doc->Footnotes()->Count() > 0) stories.push_back(storyRanges->Item(wdFootnotesStory));
  if (settings.IncTextFrames()) {
    try {
      // Item gives the first text frame story and NextStoryRange the following ones, until it
      // gives null.
      for (auto frame = storyRanges->Item(wdTextFrameStory); frame; frame = frame->NextStoryRange()) {
        stories.push_back(frame);
      }
    } catch (const Exception&) {
      // A document without text frames.
    }
  }
  for (const auto& story : stories) {
    if (!notYetAsked) break;
    auto fields = story->Fields();
    const int32_t count = fields->Count();
    for (int32_t i = 1; i <= count && notYetAsked; ++i) {
      WideString data;
      try {
        // Word raises an error when the data of a field that is not an add-in field is read; such
        // a field is treated as having empty data.
        data = fields->Item(i)->Data();
      } catch (const Exception&) {
        data.clear();
      }
      if (!TUpgradeWordDoc::IsQZ1FieldData(data)) continue;
      // Set before the question, so a document whose upgrade is declined or does not succeed keeps
      // this mark. The current version replaces it at the end, only when UpgradeOpenDocument gave
      // true.
      doc->Variables()->Item(kDocVarDocVersion)->SetValue(u"Bibrix 1.x");
      if (ShowMessageBox(Translate(u"This document is in Bibrix1 format, upgrade it to Bibrix2 "
                                   u"format?"),
                         Translate(u"Information"), platform::MB_YESNO) == platform::IDYES) {
        TUpgradeServices services;
        services.BindHost = [this] { return GetHostInternals(FMainAppLink, nullptr); };
        services.UI = &Environment().UI;
        services.Notifier = FParts.Notifier;
        upgraded = UpgradeOpenDocument(doc, services);
      }
      // This also stops the loop from going on with a count taken before the upgrade may have
      // changed the fields.
      notYetAsked = false;
    }
  }
  if (upgraded) doc->Variables()->Item(kDocVarDocVersion)->SetValue(kDocVersionValue);
}

void TQZAddInMainWord::OnWindowSelectionChange(const TRef<IWordSelection>& sel) {
  if (!sel) return;
  TRef<IWordField> field;
  try {
    auto fields = sel->Fields();
    // Exactly one field is required, so selecting a stretch of text with several fields runs
    // nothing.
    if (fields->Count() != 1) return;
    field = fields->Item(1);
  } catch (const Exception&) {
    return;
  }
  TQZAddinCommand cmd = nacRunQZ;
  WideString param;
  // The command and its parameter are copied out of the field code here, because the field is
  // deleted before the command runs.
  if (!ParseCommandFieldName(field->Code()->Text(), cmd, param)) return;
  // A command field that stayed would run its command again at every selection over it.
  field->Delete();
  ExecuteCommand(cmd, param);
}

// ----- keyboard hook ----------------------------------------------------------------------------

void TQZAddInMainWord::InstallHook() {
  // A second hook would overwrite the handle of the first, which could then no longer be removed.
  if (FHook != 0) return;
  FHook = Environment().Keyboard.SetThreadKeyboardHook(
      [this](int code, uint32_t vk, uint32_t data) { return OnKeyboardHook(code, vk, data); });
}

void TQZAddInMainWord::RemoveHook() {
  if (FHook == 0) return;
  Environment().Keyboard.Unhook(FHook);
  FHook = 0;
}

// Gives true only for a key that OnHotKey matched. Delete and Backspace are merely observed and
// answered with false, which leaves them to Word.
bool TQZAddInMainWord::OnKeyboardHook(int Code, uint32_t VirtualKey, uint32_t KeyData) {
  // Other codes, such as HC_NOREMOVE for a message that was only peeked at, would make one
  // keystroke count twice.
  if (Code != platform::HC_ACTION) return false;
  IKeyboard& keyboard = Environment().Keyboard;
  const bool alt = (KeyData & platform::KF_ALTDOWN_BIT) != 0;
  const bool down = (KeyData & platform::KF_UP_BIT) == 0;
  const uint32_t ch = platform::VirtualKeyToChar(VirtualKey);
  // Kept as a function so that the focused window is looked up only for keys that may matter; the
  // hook sees ordinary typing as well.
  auto inDocument = [&] {
    return SameText(keyboard.FocusedWindowClass(), kWordDocumentPaneClass);
  };
  // Alt is required, so a shortcut stored without it is not matched through this hook.
  if (alt && down && ch >= 1 && ch <= 254) {
    if (inDocument()) return OnHotKey(VirtualKey, KeyData) != 0;
    return false;
  }
  if ((VirtualKey == platform::VK_DELETE || VirtualKey == platform::VK_BACK) && inDocument()) {
    OnDeletingKey(down);
  }
  return false;
}

int TQZAddInMainWord::OnHotKey(uint32_t VirtualKey, uint32_t) {
  TQZConfigAddinUser& settings = AddinUserConfig();
  if (!settings.KeyBinding() || settings.KeyBindingPending()) return 0;
  IKeyboard& keyboard = Environment().Keyboard;
  const uint16_t word =
      ShortcutWord(VirtualKey, keyboard.IsKeyDown(platform::VK_SHIFT),
                   keyboard.IsKeyDown(platform::VK_CONTROL), keyboard.IsKeyDown(platform::VK_MENU));
  const TQZAShortcuts& keys = settings.ShortCutKeys();
  for (int i = 0; i < keys.Count(); ++i) {
    if (keys.Items(i).Hotkey() != word) continue;
    const TQZAddinCommand cmd = keys.Items(i).Cmd();
    try {
      ExecuteCommand(cmd);
    } catch (const Exception& e) {
      DebugTrace(Format(u"OnHook shortcut key error: [%s]", {e.Message()}));
    }
    // The first entry with this key wins, and the key counts as handled even when its command
    // failed.
    return 1;
  }
  return 0;
}

// Works over two calls. Key down, before Word deletes, records the citation identifiers in the
// selection; key up, after the text has gone, has the session delete those fields. FFieldIDList
// and FSelectionHasQZField carry the state from one call to the other.
void TQZAddInMainWord::OnDeletingKey(bool KeyDown) {
  TQZConfigAddinUser& settings = AddinUserConfig();
  if (!settings.LiveFormat() || settings.LiveFormatPending() || !FFieldIDList) return;
  auto app = HostApp();
  if (!app) return;
  if (KeyDown) {
    FFieldIDList->clear();
    try {
      auto sel = app->Selection();
      FSelectionHasQZField = wordstore::GetSelectedCitationIDs(*sel, *FFieldIDList);
    } catch (const Exception&) {
      // A selection that cannot be read counts as holding no citations, so the key up that follows
      // does nothing.
      FSelectionHasQZField = false;
    }
    return;
  }
  // Drops the flag on every way out, so a later key up without a newly recorded selection does
  // nothing.
  auto reset = OnScopeExit([this] { FSelectionHasQZField = false; });
  if (!FSelectionHasQZField) return;
  try {
    // After a deletion a bare insertion point is left. A selection still standing means the text
    // was not removed, and the recorded fields have to stay.
    if (app->Selection()->Type() != wdSelectionIP) return;
    auto closeProgress = OnScopeExit([this] { CloseProgress(); });
    try {
      IQZDocSession* session = SessionOf(app->ActiveDocument());
      session->OleDeleteFields(*FFieldIDList);
    } catch (const Exception& e) {
      DebugTrace(Format(u"OnHook delete field error: [%s]", {e.Message()}));
    }
  } catch (const Exception& e) {
    TraceError(e.Message());
  }
}

}  // namespace qz::addin
