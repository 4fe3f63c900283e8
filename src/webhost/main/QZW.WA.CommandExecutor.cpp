/*
 * Takes a command from its identifier or hot key to its effect on the active document, and hands
 * any failure to one reporting step. Execute parses and gates the identifier, RunOne fetches the
 * document and opens a session on it, and Dispatch picks the handler. Handlers report by throwing
 * through Warn and contain no error handling of their own, because RunOne catches whatever escapes
 * them. FQZDoc is set afresh for each command and reached through Doc(), while FRunning and
 * FPending keep a command from starting inside another's dispatch. Format, SwitchStyle and Update
 * share the user settings, which hold the style name and whether references are refreshed with a
 * style change.
 */
#include "webhost/main/QZW.WA.CommandExecutor.h"

#include "base/QZXClasses.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/config/QZXObservers.h"
#include "foundation/text/QZXUtils.h"
#include "model/QZStyleClasses.h"
#include "webhost/addin/QZW.WA.Addin.Citation.h"
#include "webhost/pub/QZW.WA.Pub.EWarning.h"
#include "webhost/pub/QZW.WA.Pub.ExceptionHandler.h"
#include "webhost/pub/QZW.WA.Pub.RecentStyleAdapter.h"
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"
#include "webhost/pub/QZW.WA.Pub.Utils.h"
#include "wordstore/CitationModel.h"

namespace qzw::wa {

using namespace pub;
using addin::TCitation;
using addin::TCitationEditBackup;
using addin::TFormatSystem;
using ::qz::Translate;

namespace {

// Throws, so a failed check ends the whole command; the text is shown as given, and callers that
// want it translated use WarnTranslated.
[[noreturn]] void Warn(WideStringView message) { throw EWarning(WideString(message)); }
[[noreturn]] void WarnTranslated(WideStringView message) { Warn(Translate(message)); }

constexpr WideStringView kSelectReferences = u"Please select references to be inserted in Bibrix";
constexpr WideStringView kOutOfOtherField = u"Please move the insert point out of any other field.";
constexpr WideStringView kNotACitationField =
    u"The selected field is not a valid Bibrix citation field.";

// The cases of these codes in Dispatch do not call Doc(), which would fail with no document open;
// a code added here must keep to that.
bool AlwaysEnabled(TAddinCommandCode code) {
  return code == nacRunQZ || code == nacWindows || code == nacHelp || code == nacFindDuplicate;
}

}  // namespace

// An identifier that maps to no command also counts as enabled once a document is open; Dispatch
// then just traces it.
bool TCommandExecutor::CanExecute(const TAddinCommand& command) {
  if (AlwaysEnabled(command.Code)) return true;
  return FAddin->QZApp().GetDocumentCount() > 0;
}

bool TCommandExecutor::CanExecute(WideStringView identifier) {
  return CanExecute(TAddinCommand::Of(identifier));
}

bool TCommandExecutor::Execute(WideStringView identifier) {
  const TAddinCommand command = TAddinCommand::Of(identifier);
  if (!CanExecute(command)) return false;
  if (FRunning) {
    // Run nested, a command would work on a document the running one is changing; it waits.
    FPending.push_back(command.Id);
    return false;
  }
  RunOne(command);
  // The outermost call drains the queue, including commands queued by the ones it runs here.
  // Enablement is tested again because an earlier command may have left no document open; a
  // command disabled by then is dropped silently.
  while (!FPending.empty()) {
    const TAddinCommand next = TAddinCommand::Of(FPending.front());
    FPending.pop_front();
    if (CanExecute(next)) RunOne(next);
  }
  // True says that the command ran, not that it succeeded: RunOne reports failures itself.
  return true;
}

bool TCommandExecutor::ExecuteOnItem(WideStringView identifier, int32_t index) {
  return Execute(WideString(identifier) + u"." + ::qz::IntToStr(index));
}

bool TCommandExecutor::ExecuteHotKey(uint16_t hotkey) {
  const ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  // Code 0 is refused first, so that a stored entry with no key assigned cannot match it.
  if (hotkey == 0 || !settings.KeyBinding() || settings.KeyBindingPending()) return false;
  const ::qz::TQZAShortcuts& keys = settings.ShortCutKeys();
  for (int i = 0; i < keys.Count(); ++i) {
    if (keys.Items(i).Hotkey() != hotkey) continue;
    const TAddinCommandCode code = ShortcutCommand(keys.Items(i));
    // An entry without a command still takes the key, but runs nothing. The others go through
    // Execute by name and so get the same enablement test and queueing as a ribbon click.
    if (code != nacUnknown) {
      Execute(WideString(kCommandIdPrefix) + WideString(AddinCommandNames[code]));
    }
    return true;
  }
  return false;
}

void TCommandExecutor::ApplicationStart() {
  if (::qz::AddinUserConfig().AutoStart()) Host().StartHost();
}

void TCommandExecutor::ApplicationClose() {
  if (::qz::AddinUserConfig().AutoClose()) Host().CloseHost();
}

// Runs one command from start to finish: document, session, dispatch, the add-in's closing work,
// then the error report. The closing work comes before the report and happens after a failure too.
void TCommandExecutor::RunOne(const TAddinCommand& command) {
  std::exception_ptr error;
  FRunning = true;
  try {
    // Cleared first, so a command run without a document, or whose lookup throws, cannot see the
    // previous command's document.
    FQZDoc = nullptr;
    if (FAddin->QZApp().GetDocumentCount() > 0) FQZDoc = FAddin->ObtainActiveDocument();
    // Declared outside the condition so that the session lasts through Dispatch; it ends with the
    // try block, before CommandExecuted is called.
    oleaddin::TOleSession session;
    if (FQZDoc) session = FQZDoc->NewSession();
    Dispatch(command);
  } catch (...) {
    error = std::current_exception();
  }
  // Reached after success and failure alike because the catch above takes everything; left set, it
  // would make each later command queue forever.
  FRunning = false;
  try {
    FAddin->CommandExecuted(command);
  } catch (...) {
    // The command's own error wins over one from the closing work, which is often just its
    // consequence.
    if (!error) error = std::current_exception();
  }
  HandleCommandException(error);
}

TQZDocument& TCommandExecutor::Doc() const {
  QZ_CHECK_MSG(FQZDoc, u"The command needs a document");
  return *FQZDoc;
}

void TCommandExecutor::Dispatch(const TAddinCommand& command) {
  switch (command.Code) {
    case nacRunQZ:
      Host().EnsureHost();
      Host().Activate();
      return;
    case nacSearch:
      Host().EnsureHost();
      Host().ShowSearchWindow(Doc().OleDoc()->GetEditorName());
      return;
    case nacInsert:
      InsertCitation();
      return;
    case nacInsertComment:
      InsertComment();
      return;
    case nacInsertNote:
      InsertNote();
      return;
    case nacFormat:
      Format(true);
      return;
    case nacEdit:
      EditCitation();
      return;
    case nacLocateBib:
      LocateBib();
      return;
    case nacLocate:
      Locate();
      return;
    case nacUnformat:
      Doc().OleUnformat();
      ShowInfo(Translate(u"Unformat successful"));
      return;
    case nacRemoveFields:
      // Nothing is touched unless the user agrees; the true argument makes No the default button.
      if (AskYesNo(Translate(u"After removing field codes, you can not do any formating for this "
                             u"document and is NOT recoverable! Continue anyway?"),
                   true)) {
        Doc().OleRemoveFields();
        ShowInfo(Translate(u"Field codes removed"));
      }
      return;
    case nacUpdate:
      Update(true);
      return;
    case nacPref:
      FAddin->UI().ShowPreferenceForm(FQZDoc);
      return;
    case nacHelp:
      OpenSystemURL(::qz::SysConfig().URLWordAddinHelp());
      return;
    case nacStyleMenu:
      StyleMenu(command.Param);
      return;
    case nacSelStyle:
      Host().EnsureHost();
      SwitchStyle(Host().SelectStyle());
      return;
    case nacQuickFormat:
      Format(false);
      return;
    case nacFindDuplicate:
      OpenSystemURL(::qz::SysConfig().URLWordAddinFindDup());
      return;
    case nacUnknown:
      DebugTrace(u"Unknown command: " + command.Id);
      return;
    case nacWindows:
      break;
  }
  // Reached by nacWindows alone, since the other cases return.
  Warn(CommandCodeToName(command.Code) + u" not implemented yet.");
}

void TCommandExecutor::OpenSystemURL(const WideString& url) {
  if (url.empty()) Warn(u"On my way :)");
  OpenURL(url);
}

void TCommandExecutor::StyleMenu(const WideString& param) {
  const std::vector<WideString>& recent = ::qz::AddinUserConfig().RecentStyles();
  QZ_CHECK_MSG(!recent.empty(), u"No recently used styles");
  // A missing or non-numeric parameter becomes 0, the first style. With two recent styles, "1"
  // picks the second, "x" the first, and "2" fails the check below.
  const int32_t index = ::qz::StrToIntDef(param, 0);
  // A parameter outside the list, negative ones too, is the list's index error.
  ::qz::CheckListIndex(index, static_cast<int64_t>(recent.size()));
  // Passed as a copy because SwitchStyle reorders the recent styles, which would change a
  // reference into that list while it is in use.
  SwitchStyle(WideString(recent[static_cast<size_t>(index)]));
}

void TCommandExecutor::InsertCitation() {
  Host().EnsureHost();
  if (Host().GetReferenceSelectionCount() <= 0) Warn(kSelectReferences);
  std::unique_ptr<oleaddin::TQZOleField> field = Doc().OleDoc()->CurrentField();
  // In a comment the cursor is moved out, so the citation lands behind it. Inside a citation the
  // references join that citation, and any other kind of field is refused.
  switch (field->FieldType()) {
    case ::qz::oftComment:
      field->MoveCursor();
      break;
    case ::qz::oftNone:
    case ::qz::oftCitation:
      break;
    default:
      WarnTranslated(kOutOfOtherField);
  }
  field.reset();
  Doc().OleInsertCitation(Host().GetSelectedReferences());
  Doc().OleDoc()->Activate();
}

void TCommandExecutor::InsertComment() {
  TFormatSystem& comments = Doc().CommentSys();
  // Support for comments depends on the current style, so it is decided anew before Enabled() is
  // read.
  comments.DecideEnabled();
  if (!comments.Enabled()) {
    WarnTranslated(
        u"Comment is not supported by current style, please format this document by a "
        u"comment-supported style first");
  }
  Host().EnsureHost();
  const int32_t selected = Host().GetReferenceSelectionCount();
  if (selected <= 0) WarnTranslated(kSelectReferences);
  std::unique_ptr<oleaddin::TQZOleField> field = Doc().OleDoc()->CurrentField();
  if (field->FieldType() == ::qz::oftComment) {
    field->MoveCursor();
  } else if (field->FieldType() != ::qz::oftNone) {
    // Unlike InsertCitation, this refuses a citation field too.
    WarnTranslated(kOutOfOtherField);
  }
  field.reset();
  if (selected > 1) WarnTranslated(u"Only one reference can be inserted as comment each time");
  WideString comment;
  // The text is asked for last, so nobody types a comment that a check then rejects. Styles that
  // generate footnotes need no text; otherwise cancelling inserts nothing and an empty entry
  // becomes "#".
  if (!Doc().Style().DefaultLayer().Comments().GenFootnotes()) {
    if (!InputText(u"Comment:", comment)) return;
    if (comment.empty()) comment = u"#";
  }
  Doc().OleInsertComment(Host().GetSelectedReferences(), comment);
  Doc().OleDoc()->Activate();
}

void TCommandExecutor::InsertNote() {
  Host().EnsureHost();
  const int32_t notes = Host().GetNoteSelectionCount();
  if (notes <= 0) Warn(u"Please select a note to be inserted in Bibrix");
  const ::qz::RawByteString rtf = Host().GetSelectedNoteRTF(0);
  if (!rtf.empty() && Doc().OleDoc()->InsertRTF(rtf)) {
    // Thrown after the first note is already in the document: it is a notice, not a failed
    // insertion.
    if (notes >= 2) Warn(u"You selected more than one notes, but Bibrix adds only the first one.");
    return;
  }
  Warn(u"The selected note contains nothing.");
}

void TCommandExecutor::Format(bool withDialog) {
  Host().EnsureHost();
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  if (settings.StyleName().empty()) settings.SetStyleName(WideString(addin::kDefaultStyleName));
  if (withDialog && !FAddin->UI().ShowFormatForm(FQZDoc)) return;
  // Read after the dialog, which can change the style in the settings.
  const WideString styleName = settings.StyleName();
  if (settings.SynchronizedFormat()) Update(false);
  Doc().OleSwitchStyle(styleName);
  IncStyleUsedCount(styleName);
}

void TCommandExecutor::SwitchStyle(const WideString& styleName) {
  // An empty name means that no style was chosen, and the switch ends without a message.
  if (styleName.empty()) return;
  if (!::qz::TCfgFileInfoMatrixStyle::Class().FileExists(styleName)) {
    Warn(::qz::Format(Translate(u"Cannot locate style '%s', please check your settings."),
                      {styleName}));
  }
  Host().EnsureHost();
  Doc().OleSwitchStyle(styleName);
  if (::qz::AddinUserConfig().SynchronizedFormat()) Update(false);
  IncStyleUsedCount(styleName);
  // Comes last, so a style whose switch failed does not move up in the recent styles.
  RecentStyleAdapter().Switch(styleName);
}

void TCommandExecutor::Update(bool withFormat) {
  Host().EnsureHost();
  Doc().OleUpdate();
  ::qz::CfgFileObservers().NotifyAll(nullptr);
  if (withFormat) {
    Doc().OleFormat();
    // Counts the style the document is in, which need not be the one named in the settings.
    IncStyleUsedCount(Doc().Style().Name());
  }
}

void TCommandExecutor::IncStyleUsedCount(const WideString& styleName) {
  // A name that is not in the style list is ignored; a found one is saved at once.
  if (auto item = ::qz::TStyleConfigList::FindByNameAll(styleName)) {
    item->SetUsedCount(item->UsedCount() + 1);
    ::qz::TStyleConfigList::InstanceData()->Save();
  }
}

void TCommandExecutor::EditCitation() {
  std::unique_ptr<oleaddin::TQZOleField> field = Doc().OleDoc()->CurrentField();
  const ::qz::TOleFieldType kind = field->FieldType();
  if (kind == ::qz::oftNone) WarnTranslated(u"Please select a citation.");
  if (kind != ::qz::oftCitation && kind != ::qz::oftComment) WarnTranslated(kNotACitationField);
  const bool isComment = kind == ::qz::oftComment;
  TFormatSystem& system = isComment ? Doc().CommentSys() : Doc().RefSys();
  TCitation* citation = system.CitationMgr().GetCitation(field);
  QZ_CHECK_MSG(citation, u"No citation at the field");
  // Paired with ExtraInfosBackup below: restored before the dialog shows the citation, backed up
  // again before the data are saved.
  citation->ExtraInfosRestore();
  TCitationEditBackup backup(*citation);
  ::qz::TStyleConfigFile& style = Doc().Style();
  const bool secondTemplates =
      style.DefaultLayer().References().Citation().SecondTemplatesEnabled();
  ui::IAddinUI& dialogs = FAddin->UI();
  // Taken before the dialog edits the groups in place, since the old uses cannot be worked out
  // afterwards. If the citation held works 1 and 2 and keeps 1, the comparison below yields 2.
  const auto cited = ::qz::wordstore::CitedUses(citation->Groups());
  bool ok = false;
  if (isComment) {
    ok = dialogs.ShowEditCommentForm(citation);
  } else if (style.GroupOptions().Enabled()) {
    ok = dialogs.ShowEditGroupForm(citation, secondTemplates);
  } else {
    ok = dialogs.ShowEditReferenceForm(citation, secondTemplates);
  }
  if (!ok) {
    // Put back in place rather than read again: reading registers the groups anew.
    if (Doc().GetLiveFormat()) backup.Restore();
    return;
  }
  ::qz::TFmtReferences gone(false, false);
  ::qz::wordstore::ListUsesGone(cited, citation->Groups(), gone);
  // Dropping the removed uses from the pool keeps them from influencing the remaining citations:
  // "2001a, 2001b" becomes "2001" once the second work is gone.
  system.GetAddinRefs()->Delete(gone);
  if (citation->HasAnyReferences()) {
    citation->ExtraInfosBackup();
    citation->SaveData();
    system.GroupMgr().AddNewGroups(*citation);
    // Switching to the style already set reformats the document, so the edit shows at once.
    if (!isComment) SwitchStyle(::qz::AddinUserConfig().StyleName());
    return;
  }
  Doc().OleDeleteCitation(citation);
  // With the emptied citation deleted, the remaining ones are reformatted; if it was the last, the
  // bibliography has nothing to list and goes too.
  if (system.CitationMgr().Count() > 0) {
    system.CitationMgr().FormatRelativeAsNeeded(nullptr);
  } else {
    system.BibMgr().DeleteField();
  }
}

::qz::TGUID TCommandExecutor::GetFieldReferenceUID(oleaddin::TQZOleField& field) {
  TFormatSystem& system =
      field.FieldType() == ::qz::oftComment ? Doc().CommentSys() : Doc().RefSys();
  TCitation* citation = nullptr;
  // An empty UID stands for both an unknown citation and a cancelled choice. A citation with a
  // single reference is answered without asking.
  if (!system.CitationMgr().FindCitation(field.ID(), citation) || !citation) return {};
  ::qz::TFmtRefGroups& groups = citation->Groups();
  if (groups.Count() == 1 && groups.Items(0)->References().Count() == 1) {
    return groups.Items(0)->References().Items(0)->UID();
  }
  ::qz::TGUID picked;
  if (!FAddin->UI().ShowSelectReferenceForm(groups, picked)) return {};
  return picked;
}

void TCommandExecutor::Locate() {
  std::unique_ptr<oleaddin::TQZOleField> field = Doc().OleDoc()->CurrentField();
  if (field->FieldType() != ::qz::oftCitation && field->FieldType() != ::qz::oftComment) {
    WarnTranslated(kNotACitationField);
  }
  // The citations are looked up by their field: the document's fields are read first.
  Doc().Enumerate(false);
  const ::qz::TGUID uid = GetFieldReferenceUID(*field);
  field.reset();
  if (::qz::IsEmptyGUID(uid)) return;
  // The first search runs from the cursor to the end, the second starts over from the top. From
  // the last of three citations, a match in the first is found by the second search and announced;
  // if both fail, nothing is said.
  if (Doc().OleLocateNext(uid, false)) return;
  if (Doc().OleLocateNext(uid, true)) {
    WarnTranslated(u"Reached end of document, continued from top.");
  }
}

// Works as a toggle: from a citation or comment it jumps to the bibliography entry, from elsewhere
// it goes back to the citation.
void TCommandExecutor::LocateBib() {
  std::unique_ptr<oleaddin::TQZOleField> field = Doc().OleDoc()->CurrentField();
  if (field->FieldType() != ::qz::oftCitation && field->FieldType() != ::qz::oftComment) {
    field.reset();
    Doc().OleLocateCitation();
    return;
  }
  Doc().Enumerate(false);
  const ::qz::TGUID uid = GetFieldReferenceUID(*field);
  if (::qz::IsEmptyGUID(uid)) return;
  // Remembers the starting field before the jump, so the way back leads to this citation and not
  // to the first one citing the same reference.
  Doc().OleDoc()->SetLocateBibCode(field->Code());
  if (!Doc().OleDoc()->LocateBookmark(GUIDToBookmarkName(uid))) {
    WarnTranslated(u"Bibliography has not been generated in this document.");
  }
}

}  // namespace qzw::wa
