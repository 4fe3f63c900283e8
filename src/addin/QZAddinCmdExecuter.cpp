/*
 * Carries out the add-in's commands, working between a Word document session and the main program.
 * ExecuteCommand starts a new session on the document, lets Run pick the handler, and deals with
 * whatever the handler throws. Handlers that call the main program first call Bind, which stores
 * the connection in FQZHost; dialogs get a callback that binds when they ask for it. Starting and
 * closing the main program along with Word goes through separate entry points that do not pass
 * through ExecuteCommand. Two free functions do the arithmetic for placing both windows side by
 * side.
 */
#include "addin/QZAddinCmdExecuter.h"

#include <cmath>

#include "addin/QZAddInMainWord.h"
#include "addin/lists/QZAddinUIUtils.h"
#include "addin/ui/QZAddinDialogs.h"
#include "addin/wizard/QZDialogs.h"
#include "base/QZScopeGuard.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/app/Common.h"
#include "foundation/app/QZUtils.h"
#include "foundation/config/QZXObservers.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZDbgUtils.h"
#include "model/QZStyleClasses.h"
#include "platform/PlatformServices.h"

namespace qz::addin {

using qz::hosts::OleCheck;
using qz::hosts::TRect;
using qz::hosts::mainapp::IQZInternals;

namespace {

constexpr struct {
  int32_t DPI;
  double Scale;
} kWindowScales[] = {{106, 1.1},  {110, 1.15}, {115, 1.2},  {120, 1.25}, {125, 1.3},
                     {130, 1.35}, {134, 1.4},  {139, 1.45}, {144, 1.5},  {149, 1.55},
                     {154, 1.6},  {159, 1.65}, {164, 1.7},  {168, 1.75}, {173, 1.8},
                     {178, 1.85}, {183, 1.9},  {188, 1.95}, {193, 2.0},  {198, 2.05},
                     {202, 2.1},  {206, 2.15}, {211, 2.2},  {218, 2.25}, {221, 2.3}};

bool IsCitationOrComment(const TQZOleField& field) {
  return field.FieldType() == oftCitation || field.FieldType() == oftComment;
}

}  // namespace

// Only an exact match counts: 120 gives 1.25, while 96, 107 or any other value not in the table
// gives 1. The result is therefore never below 1, and ArrangeWindows can divide by it.
double WindowScaleOfDPI(int32_t appliedDPI) noexcept {
  for (const auto& entry : kWindowScales) {
    if (entry.DPI == appliedDPI) return entry.Scale;
  }
  return 1;
}

// Gives Word about seven tenths of the monitor on the left and the main window the rest. Word's
// rectangle stays in the monitor's units; the main window's values are divided by the scale. For a
// monitor of 1920 x 1040 at 0,0 and scale 1.25, Word spans 0 to 1344, and the main window gets
// left 1075, width 460 and height 832.
TArrangement ArrangeWindows(const TRect& monitor, double scale) noexcept {
  const int32_t l = monitor.Left;
  const int32_t t = monitor.Top;
  const int32_t wd = monitor.Width();
  const int32_t h = monitor.Height();
  // The integer division comes first, so the last digit of the width is dropped: 1366 gives 136 *
  // 7 = 952, and the other 414 go to the main window.
  const int32_t c = (wd / 10) * 7;
  TArrangement a;
  a.Word = {l, t, l + c, t + h};
  // Truncation is towards zero, also for a monitor with negative coordinates: -576 / 1.25 = -460.8
  // becomes -460.
  a.MainLeft = static_cast<int32_t>(std::trunc(static_cast<double>(l + c) / scale));
  a.MainWidth = static_cast<int32_t>(std::trunc(static_cast<double>(wd - c) / scale));
  a.MainHeight = static_cast<int32_t>(std::trunc(static_cast<double>(h) / scale));
  return a;
}

TQZAddInCommandExecuter::TQZAddInCommandExecuter(TQZAddInMainWord& owner) : FOwner(owner) {}

void TQZAddInCommandExecuter::ApplicationStart() {
  if (!FOwner.Environment().IsX86() || !AddinUserConfig().AutoStart()) return;
  auto& windows = *platform::Services().Windows;
  // Remembered before the main program is contacted, so that the window the user was working in
  // can be brought back to the front afterwards.
  const platform::HWND foreground = windows.GetForegroundWindow();
  GetHostInternals(FOwner.MainAppLink(), nullptr);
  ForceForegroundWindow(foreground);
}

void TQZAddInCommandExecuter::ApplicationClose() {
  if (!FOwner.Environment().IsX86() || !AddinUserConfig().AutoClose()) return;
  std::shared_ptr<qz::hosts::mainapp::IQZHost> host;
  // The way to the main form goes over host, internals and program. An empty pointer at any of
  // these ends the work quietly, while a failed call raises through OleCheck.
  if (!GetRunningMainApplication(FOwner.MainAppLink(), host) || !host) return;
  std::shared_ptr<IQZInternals> internals;
  OleCheck(host->Internals(internals));
  if (!internals) return;
  std::shared_ptr<qz::hosts::mainapp::IQZProgram> program;
  OleCheck(internals->Host(program));
  std::shared_ptr<qz::hosts::mainapp::IQZMainForm> form;
  if (program) OleCheck(program->MainForm(form));
  if (form) OleCheck(form->Close());
}

// The one place where a command's failures end. EAbort is a silent cancel and has to be caught
// before Exception, its base class, or it would be reported like an error.
void TQZAddInCommandExecuter::ExecuteCommand(IQZDocSession* QZDoc, TQZAddinCommand ACmd,
                                             const WideString& Param) {
  try {
    // Inside the try block, so a failure to start the session is reported too. A null session is
    // accepted here; commands that need one check it through Need.
    if (QZDoc != nullptr) QZDoc->NewSession();
    Run(QZDoc, ACmd, Param);
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    FOwner.ExceptionRpt().HandleException(&e);
  }
}

// Callers pass the untranslated text, since the translation happens here.
void TQZAddInCommandExecuter::Balloon(WideStringView text) {
  FOwner.ShowNotice(Translate(text));
}

// Run calls this while it evaluates the handler's argument, so without a session the error is
// raised before the handler has done anything.
IQZDocSession& TQZAddInCommandExecuter::Need(IQZDocSession* doc) {
  QZ_CHECK_MSG(doc != nullptr, u"The command needs a document session");
  return *doc;
}

TAddinDialogContext TQZAddInCommandExecuter::DialogContext(IQZDocSession* doc) {
  // The callback binds only when the dialog asks for the main program, and answers null if that
  // fails. It captures this executer and the session pointer, so the context must not outlive
  // either.
  TAddinDialogContext context{FOwner.Environment().UI, AddinUserConfig(),
                              [this, doc] { return Bind(doc) ? FQZHost : nullptr; }};
  context.Balloon = &FOwner.Balloon();
  // The add-in's own lists, and the hub that tells them of theme and header changes.
  context.ListHeaders = &GetAddinListHeaderManager();
  context.Notifier = FOwner.Parts().Notifier;
  return context;
}

// Replaces FQZHost on each call, also with null on failure, so a handler may use FQZHost only
// after Bind has answered true.
bool TQZAddInCommandExecuter::Bind(IQZDocSession* doc) {
  FQZHost = GetHostInternals(FOwner.MainAppLink(), doc ? &doc->HostSlot() : nullptr);
  return FQZHost != nullptr;
}

void TQZAddInCommandExecuter::Run(IQZDocSession* doc, TQZAddinCommand cmd,
                                  const WideString& param) {
  switch (cmd) {
    case nacRunQZ:
      return RunQZ();
    case nacSearch:
      return Search();
    case nacInsert:
      return Insert(Need(doc));
    case nacInsertComment:
      return InsertComment(Need(doc));
    case nacInsertNote:
      return InsertNote(Need(doc));
    case nacFormat:
      return Format(Need(doc), true);
    case nacQuickFormat:
      return Format(Need(doc), false);
    case nacEdit:
      return Edit(Need(doc));
    case nacLocateBib:
      return Locate(Need(doc), true);
    case nacLocate:
      return Locate(Need(doc), false);
    case nacUnformat:
      return SessionDialog(Need(doc), kUnformatDialogKind);
    case nacUpdate:
      return Update(Need(doc), true);
    case nacPref:
      return SessionDialog(Need(doc), kPreferenceDialogKind);
    case nacWindows:
      return Windows();
    case nacHelp:
      return Help();
    case nacSelStyle:
      // An empty style name is ignored before the session is even looked at, so it raises no error
      // without a document.
      if (param.empty()) return;
      return SelStyle(Need(doc), param);
    case nacFindDuplicate:
      return FindDuplicate();
    case nacStyleMenu:
      RaiseInternalError(u"The style menu is not a command");
  }
}

void TQZAddInCommandExecuter::RunQZ() {
  if (!Bind(nullptr)) return;
  std::shared_ptr<qz::hosts::mainapp::IQZProgram> program;
  OleCheck(FQZHost->Host(program));
  std::shared_ptr<qz::hosts::mainapp::IQZMainForm> form;
  if (program) OleCheck(program->MainForm(form));
  if (form) {
    // Show requires an argument to write to; its value is not used.
    qz::hosts::TVariant unused;
    form->Show(unused);
  }
}

void TQZAddInCommandExecuter::Search() {
  if (!Bind(nullptr)) return;
  OleCheck(FQZHost->SearchReferences(platform::Services().Windows->GetForegroundWindow(),
                                     WideString(qz::hosts::mainapp::kEditorNameWord)));
}

// The common gate of Insert and InsertComment: connection, selection, then cursor position. A null
// answer means stop, and the user has already been told why unless the connection failed. On
// success count is at least one.
TQZOleDoc* TQZAddInCommandExecuter::ReadyToInsert(IQZDocSession& doc, bool intoCitation,
                                                  int32_t& count) {
  if (!Bind(&doc)) return nullptr;
  count = 0;
  OleCheck(FQZHost->RefSelectionCount(count));
  if (count == 0) {
    Balloon(u"Please select references to be inserted in Bibrix");
    return nullptr;
  }
  TQZOleDoc* ole = doc.OleDoc();
  QZ_CHECK(ole != nullptr);
  std::unique_ptr<TQZOleField> field = ole->GetCurrentField();
  const TOleFieldType kind = field ? field->FieldType() : oftNone;
  // A comment field does not block the insertion; the field is asked to move the cursor instead.
  // Plain text and no field at all pass as they are. Inside a citation Insert goes on, because it
  // passes true for intoCitation, while InsertComment is turned away.
  if (kind == oftComment) {
    field->MoveCursor();
  } else if (kind != oftNone && kind != oftText && !(intoCitation && kind == oftCitation)) {
    Balloon(u"Please move the insert point out of any other field.");
    return nullptr;
  }
  return ole;
}

void TQZAddInCommandExecuter::Insert(IQZDocSession& doc) {
  int32_t n = 0;
  TQZOleDoc* ole = ReadyToInsert(doc, true, n);
  if (ole == nullptr) return;
  WideString xml, dbID;
  // Both values are fetched before the document is touched, so a failed call leaves it unchanged.
  OleCheck(FQZHost->GetSelectedReferences(xml));
  OleCheck(FQZHost->CurrentDBID(dbID));
  doc.OleInsertCitation(xml, dbID);
  ole->Activate();
}

void TQZAddInCommandExecuter::InsertComment(IQZDocSession& doc) {
  // Tested before ReadyToInsert, so a style without comments is reported without contacting the
  // main program.
  if (!doc.CommentsEnabled()) {
    return Balloon(
        u"Comment is not supported by current style, please format this document by a "
        u"comment-supported style first");
  }
  int32_t n = 0;
  TQZOleDoc* ole = ReadyToInsert(doc, false, n);
  if (ole == nullptr) return;
  if (n > 1) Balloon(u"Only one reference can be inserted as comment each time");
  WideString text;
  // The user is asked for a text only when comments do not become footnotes; otherwise the text
  // stays empty. Cancelling inserts nothing, whereas confirming an empty text inserts "#".
  if (!doc.CommentsGenerateFootnotes()) {
    if (!InputQueryDlg(FOwner.Environment().UI, Translate(u"Comment:"), text)) {
      return;
    }
    if (text.empty()) text = u"#";
  }
  WideString xml, dbID;
  OleCheck(FQZHost->GetSelectedReferences(xml));
  OleCheck(FQZHost->CurrentDBID(dbID));
  doc.OleInsertComment(xml, dbID, text);
  ole->Activate();
}

void TQZAddInCommandExecuter::InsertNote(IQZDocSession& doc) {
  if (!Bind(&doc)) return;
  int32_t n = 0;
  OleCheck(FQZHost->NoteSelectionCount(n));
  if (n > 0) {
    WideString rtf;
    OleCheck(FQZHost->GetNoteRTF(0, rtf));
    // InsertRTF takes bytes, so the wide text is converted to the system's ANSI code page first.
    // An empty result skips the insertion and gives the same notice as a failed one.
    const RawByteString bytes = WideToCodePage(rtf, GetSystemAnsiCodePage());
    TQZOleDoc* ole = doc.OleDoc();
    QZ_CHECK(ole != nullptr);
    if (bytes.empty() || !ole->InsertRTF(bytes)) {
      Balloon(u"The selected note contains nothing.");
    }
  } else {
    Balloon(u"Please select a note to be inserted in Bibrix");
  }
  if (n > 1) Balloon(u"You selected more than one notes, but Bibrix adds only the first one.");
}

void TQZAddInCommandExecuter::Format(IQZDocSession& doc, bool withDialog) {
  if (!Bind(&doc)) return;
  TQZConfigAddinUser& settings = AddinUserConfig();
  settings.Load();
  // The document's own style: the dialog offers it, so that a plain OK keeps it, and Quick
  // Format formats with it. The reload gave the style last saved, which need not be this
  // document's.
  TakeDocumentStyle(doc, settings);
  if (settings.StyleName().empty()) settings.SetStyleName(u"Author-Date");
  // Stays empty when the dialog is not confirmed, which makes the check below leave before the
  // document is changed.
  WideString style;
  if (withDialog) {
    // What OK applies (the chosen style among the rest) is in the settings and saved then.
    TAddinDialogContext context = DialogContext(&doc);
    if (ShowAddinDialog(kFormatDialogKind, context,
                        platform::Services().Windows->GetForegroundWindow(),
                        doc.DialogDocument())) {
      style = settings.StyleName();
    }
  } else {
    style = settings.StyleName();
  }
  if (style.empty()) return;
  // Runs before the switch of style, so that the new style is applied to updated references; false
  // leaves out Update's own formatting.
  if (settings.SynchronizedFormat()) Update(doc, false);
  doc.OleSwitchStyle(style);
  IncStyleUsedCount(style);
}

void TQZAddInCommandExecuter::SelStyle(IQZDocSession& doc, const WideString& style) {
  if (!Bind(&doc)) return;
  if (AddinUserConfig().SynchronizedFormat()) Update(doc, false);
  doc.OleSwitchStyle(style);
}

void TQZAddInCommandExecuter::Update(IQZDocSession& doc, bool format) {
  if (!Bind(&doc)) return;
  doc.OleUpdate();
  // Comes after the document's update and before any formatting, so observers have been notified
  // by the time OleFormat runs.
  CfgFileObservers().NotifyAll(nullptr);
  if (format) {
    doc.OleFormat();
    IncStyleUsedCount(doc.StyleName());
  }
}

void TQZAddInCommandExecuter::IncStyleUsedCount(const WideString& styleName) {
  if (styleName.empty()) return;
  // A name that is not in the list is passed over. The new count is written out only if the list's
  // data is there to be saved.
  auto item = TStyleConfigList::FindByNameAll(styleName);
  if (!item) return;
  item->SetUsedCount(item->UsedCount() + 1);
  if (auto data = TStyleConfigList::InstanceData()) data->Save();
}

void TQZAddInCommandExecuter::Edit(IQZDocSession& doc) {
  TQZOleDoc* ole = doc.OleDoc();
  QZ_CHECK(ole != nullptr);
  std::unique_ptr<TQZOleField> field = ole->GetCurrentField();
  const TOleFieldType kind = field ? field->FieldType() : oftNone;
  // No field or a text field asks for a selection; any other field that is neither citation nor
  // comment gets a different message. The main program is not bound here, as the dialog context
  // does that on demand.
  if (kind == oftNone || kind == oftText) return Balloon(u"Please select a citation.");
  if (!IsCitationOrComment(*field)) {
    return Balloon(u"The selected field is not a valid Bibrix citation field.");
  }
  TAddinDialogContext context = DialogContext(&doc);
  doc.EditCitation(field, context);
}

void TQZAddInCommandExecuter::Locate(IQZDocSession& doc, bool inBibliography) {
  TQZOleDoc* ole = doc.OleDoc();
  QZ_CHECK(ole != nullptr);
  std::unique_ptr<TQZOleField> field = ole->GetCurrentField();
  // Without a citation or comment under the cursor, the bibliography command hands over to the
  // session's OleLocateCitation, while the plain one only shows a notice.
  if (!field || !IsCitationOrComment(*field)) {
    if (inBibliography) return doc.OleLocateCitation();
    return Balloon(u"The selected field is not a valid Bibrix citation field.");
  }
  TAddinDialogContext context = DialogContext(&doc);
  const WideString uid = doc.ChooseReference(*field, context);
  // An empty UID means that no reference was chosen, so the cursor stays where it is.
  if (uid.empty()) return;
  if (inBibliography) {
    // The code of the field the jump starts from is recorded before the jump is made.
    ole->SetLocateBibCode(field->GetCode());
    if (!ole->LocateBookmark(GUIDStrToBookmarkName(uid))) {
      Balloon(u"Bibliography has not been generated in this document.");
      FOwner.Environment().UI.Beep();
    }
    return;
  }
  // The second search runs only if the first finds nothing, and the notice appears only if that
  // second one succeeds. If both fail, nothing is shown.
  if (!doc.OleLocateNext(uid, false) && doc.OleLocateNext(uid, true)) {
    Balloon(u"Reached end of document, continued from top.");
  }
}

void TQZAddInCommandExecuter::SessionDialog(IQZDocSession& doc, WideStringView kind) {
  TAddinDialogContext context = DialogContext(&doc);
  ShowAddinDialog(kind, context, platform::Services().Windows->GetForegroundWindow(),
                  doc.DialogDocument());
}

void TQZAddInCommandExecuter::Help() {
  ShowHelpFile(platform::Services().Windows->GetForegroundWindow(), SysConfig().HelpFile());
}

void TQZAddInCommandExecuter::FindDuplicate() { OpenURL(SysConfig().URLWordAddinFindDup()); }

void TQZAddInCommandExecuter::Windows() {
  qz::hosts::IUserInterface& ui = FOwner.Environment().UI;
  const TRect monitor = ui.MonitorRect(platform::kNoWindow);
  if (monitor.Width() <= 0 || monitor.Height() <= 0) return;
  // Taken before Bind, while Word is still expected in front; contacting the main program could
  // change the foreground window.
  const platform::HWND word = platform::Services().Windows->GetForegroundWindow();
  if (!Bind(nullptr)) return;
  double scale = 1;
  qz::hosts::TRegistry registry(FOwner.Environment().Registry);
  if (registry.OpenKeyReadOnly(u"Control Panel\\Desktop\\WindowMetrics") &&
      registry.ValueExists(u"AppliedDPI")) {
    // A value that cannot be read as an integer is treated like a missing one: the scale stays 1
    // and the windows are still arranged.
    try {
      scale = WindowScaleOfDPI(registry.ReadInteger(u"AppliedDPI"));
    } catch (const Exception&) {
      scale = 1;
    }
  }
  const TArrangement a = ArrangeWindows(monitor, scale);
  ui.SetWindowPlacement(word, a.Word, false, true);
  OleCheck(FQZHost->PlaceMainWindow(a.MainLeft, a.MainWidth, a.MainHeight));
  // Word was placed first and the main window after it, so the front position is given back to
  // Word at the end.
  ForceForegroundWindow(word);
}

}  // namespace qz::addin
