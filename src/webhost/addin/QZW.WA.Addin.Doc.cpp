/*
 * Carries out the document commands: insert, format, update, switch style, remove and locate. Two
 * format systems, one for references and one for comments, share this document's style and OLE
 * document. A command that works on citations first enumerates the fields, which rebuilds both
 * systems, and those that change the text then check for broken citations, which can end the
 * command with an exception. Scope guards therefore undo update and removal states. Rebuilding or
 * formatting may replace citation objects, so a citation is found again by its field ID where it
 * is needed later.
 */
#include "webhost/addin/QZW.WA.Addin.Doc.h"

#include "base/QZScopeGuard.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXUtils.h"
#include "webhost/pub/QZW.WA.Pub.SystemUI.h"

namespace qzw::wa::addin {

using ::qz::Translate;

namespace {

constexpr ::qz::WideStringView kBrokenCitations =
    u"Oops! It seems some of your citations are copy-pasted from another document. To properly "
    u"process them, you need to keep the original document open at the same time.\r\n(You don't "
    u"need to do this again after a successful format)\r\n\r\nCancel current operation and show "
    u"these problem citaions now?";
constexpr int kProblemCitationsListed = 5;

}  // namespace

TQZDocument::TQZDocument(TQZBaseApplication* owner,
                         std::unique_ptr<oleaddin::TQZOleDocument> oleDoc)
    : FOwner(owner), FOleDoc(std::move(oleDoc)), FStyle(std::make_unique<TFmtStyleConfigFile>()) {
  FCommentSys = std::make_unique<TFormatSystem>(this, CmtCitationManagerClass());
  FRefSys = std::make_unique<TFormatSystem>(this, RefCitationManagerClass());
}

TQZDocument::~TQZDocument() {
  // Both systems were built on this document, so they go while the style and the OLE document
  // still exist.
  FRefSys.reset();
  FCommentSys.reset();
  FStyle.reset();
}

bool TQZDocument::GetLiveFormat() { return FOwner->LiveFormat(); }
void TQZDocument::SetCitationUpdating(bool value) { FOwner->SetCitationUpdating(value); }
IProgress* TQZDocument::GetProgress() { return FOwner; }
host::IHostManager* TQZDocument::GetHostManager() { return FOwner->GetHostManager(); }

void TQZDocument::BrokenCitationDetected(TCitation* citation) {
  FHasBrokenCitation = true;
  FBrokenCitations.push_back(citation);
}

oleaddin::TOleSession TQZDocument::NewSession() {
  // Lets the next Enumerate read the fields again. FEnumerated is left as it is, so live
  // formatting can go on using what an earlier session read.
  FEnumeratedWithinSession = false;
  FHasBrokenCitation = false;
  FBrokenCitations.clear();
  oleaddin::TOleSession session = FOleDoc->NewSession();
  if (GetLiveFormat()) {
    FRefSys->NewSession();
    FCommentSys->NewSession();
  }
  return session;
}

void TQZDocument::RebuildSystems() {
  // The list holds bare pointers to citations that the rebuild may free, so it is emptied before
  // the systems start.
  FBrokenCitations.clear();
  FRefSys->SetOleEditorProp(&FOleDoc->OleEditorProp());
  FRefSys->AfterEnumerate();
  FCommentSys->SetOleEditorProp(&FOleDoc->OleEditorProp());
  FCommentSys->AfterEnumerate();
}

void TQZDocument::Enumerate(bool force) {
  // Fields are read at most once per session, even when forced. With live formatting and an
  // earlier session's reading, Enumerate(false) stops at the second test while Enumerate(true)
  // reads again.
  if (FEnumeratedWithinSession) return;
  if (!force && GetLiveFormat() && FEnumerated) return;
  FOleDoc->EnumerateAllFields();
  ::qz::TQZStyleLayer& layer = FStyle->DefaultLayer();
  // Footnote styles need page numbers, which are fetched before the systems are rebuilt from the
  // fields.
  if (layer.References().GenFootnotes()) {
    FOleDoc->GetFieldExtraPageNumbers(FOleDoc->RefFields().CitationFields());
  }
  if (layer.Comments().GenFootnotes()) {
    FOleDoc->GetFieldExtraPageNumbers(FOleDoc->CommentFields().CitationFields());
  }
  RebuildSystems();
  // Both marks are set last: if reading throws, the next call tries again.
  FEnumerated = true;
  FEnumeratedWithinSession = true;
}

bool TQZDocument::CheckBrokenCitations() {
  if (!FHasBrokenCitation) return true;
  // Cleared before the dialog, so the question returns only after a new detection.
  FHasBrokenCitation = false;
  const int answer =
      pub::ShowMessageDialog(Translate(kBrokenCitations), pub::mtConfirmation,
                             pub::MsgButtons({pub::mbYes, pub::mbNo, pub::mbCancel}), pub::mbYes);
  // Yes adds the list of problem citations; whichever button is chosen, Abort then ends the
  // command by an exception, so code after a call to this method runs only when nothing was
  // broken.
  if (answer == pub::ModalResultOf(pub::mbYes)) ShowProblemCitations();
  ::qz::Abort();
}

void TQZDocument::ShowProblemCitations() {
  WideString lines;
  // With 8 broken citations, 5 are listed and the last line counts 8 - 5 = 3 more. The document is
  // scrolled to the first of them.
  const int listed = std::min<int>(kProblemCitationsListed, static_cast<int>(FBrokenCitations.size()));
  for (int i = 0; i < listed; ++i) {
    TQZOleField* field = FBrokenCitations[i]->Field();
    if (i == 0) field->Locate();
    FOleDoc->GetFieldExtraPageNumber(*field);
    lines += ::qz::Format(Translate(u"  \"%s\", p.%d\r\n"), {field->Result(), field->PageNumber()});
  }
  const int more = static_cast<int>(FBrokenCitations.size()) - listed;
  if (more > 0) lines += ::qz::Format(Translate(u"  ... %d more citations ...\r\n"), {more});
  pub::ShowInfo(Translate(u"Problem Citations:\r\n\r\n") + lines);
}

void TQZDocument::LoadStyle(const WideString& styleName, bool updateOleDoc) {
  // An empty name means the current style again, and a name without a file falls back to the
  // default system style.
  const WideString name = styleName.empty() ? FStyle->Name() : styleName;
  const ::qz::TCfgFileInfoMatrix& styles = ::qz::TCfgFileInfoMatrixStyle::Class();
  bool isUser = false;
  const WideString path = styles.FileExists(name, &isUser) ? styles.FileName(name, isUser)
                                                           : styles.FileNameSys(kDefaultStyleName);
  const bool sameStyle =
      (styleName.empty() && !FStyle->Name().empty()) || styleName == FStyle->Name();
  if (::qz::WideFileExists(path)) {
    const ::qz::TDateTime written = ::qz::GetFileWriteTime(path);
    // The file is read again when the name differs or its write time has changed, so an edited
    // style takes effect without being reselected. If the file does not exist, the loaded style
    // stays.
    if (!sameStyle || written != FStyleLastWrite) {
      // Loading into a fresh object keeps the old style intact when the file cannot be read. The
      // swap frees the old style, so pointers to it must not be kept across this call.
      auto style = std::make_unique<TFmtStyleConfigFile>();
      style->LoadFromFile(path);
      FStyle = std::move(style);
      FStyleLastWrite = written;
    }
  }
  // Whether each system is enabled may depend on the style, so it is decided anew after every
  // load.
  FRefSys->DecideEnabled();
  FCommentSys->DecideEnabled();
  if (updateOleDoc && FOleDoc) FOleDoc->SetStyleName(styleName);
}

bool TQZDocument::SubDocumentsLocked(bool warning) {
  if (!FOleDoc->CheckSubDocumentOpened()) return false;
  if (warning) {
    pub::ShowWarning(Translate(kSubDocumentsLocked));
  } else {
    pub::ShowInfo(Translate(kSubDocumentsLocked));
  }
  return true;
}

void TQZDocument::InsertIntoSystem(TFmtReferences& references, TFormatSystem& system,
                                   const WideString& param) {
  FOleDoc->BeginUpdate();
  const auto endUpdate = ::qz::OnScopeExit([this] { FOleDoc->EndUpdate(); });
  TCitationManager& citations = system.CitationMgr();
  // Enumeration comes before the insertion because it rebuilds the citation list; the kind of
  // citation decides whether live formatting must read the fields again.
  Enumerate(citations.NeedFullFormat());
  CheckBrokenCitations();
  system.DecideEnabled();
  system.ActivateCorrespondingStyleLayerFormatType();
  WideString fieldID;
  references.ClearHugeItems();
  // With no references left nothing is inserted and fieldID stays empty, but the relative
  // formatting below still runs.
  if (references.Count() > 0) {
    citations.InsertCitation(references, fieldID, param);
    FOleDoc->Touch();
  }
  citations.FormatRelativeAsNeeded(nullptr);
  TCitation* inserted = nullptr;
  // The citation returned by the insertion may have been replaced by the formatting, so it is
  // looked up by field ID. The ID is also empty when the cursor stood in a field of another kind.
  if (!fieldID.empty() && citations.FindCitation(fieldID, inserted) && inserted) {
    inserted->Field()->MoveCursor();
  }
}

void TQZDocument::OleInsertCitation(TFmtReferences& references) {
  if (SubDocumentsLocked(true)) return;
  InsertIntoSystem(references, *FRefSys, {});
}

void TQZDocument::OleInsertComment(TFmtReferences& references, const WideString& comment) {
  if (SubDocumentsLocked(true)) return;
  InsertIntoSystem(references, *FCommentSys, comment);
}

void TQZDocument::OleFormat() {
  if (SubDocumentsLocked(false)) return;
  FOleDoc->BeginUpdate();
  {
    const auto endUpdate = ::qz::OnScopeExit([this] { FOleDoc->EndUpdate(); });
    oleaddin::TQZOleLocation location = FOleDoc->LocationSave(u"PositionBeforeFormat");
    // Guards run in reverse order of declaration: the location is restored first, while the update
    // is still open, and EndUpdate follows. Both happen even when a broken citation aborts the
    // format.
    const auto restore = ::qz::OnScopeExit([this, &location] { FOleDoc->LocationLoad(location); });
    Format();
  }
  FOleDoc->SetStyleName(FStyle->Name());
}

bool TQZDocument::DoFormat() {
  // Forced, so that with live formatting too a full format works on fields read in this session.
  Enumerate(true);
  CheckBrokenCitations();
  FRefSys->DoFormatEx();
  FCommentSys->DoFormatEx();
  return true;
}

void TQZDocument::DoOutput() {
  // Output runs after both systems have been formatted, not after each one.
  FRefSys->DoOutputEx();
  FCommentSys->DoOutputEx();
}

void TQZDocument::OleUnformat() {
  if (SubDocumentsLocked(false)) return;
  Enumerate(true);
  CheckBrokenCitations();
  FRefSys->Unformat();
  FCommentSys->Unformat();
}

void TQZDocument::OleUpdate() {
  if (SubDocumentsLocked(false)) return;
  Enumerate(true);
  CheckBrokenCitations();
  // One question for both kinds: the answer given for the references holds for the comments.
  bool confirmed = false;
  bool answer = false;
  FRefSys->UpdateReferences(confirmed, answer);
  FCommentSys->UpdateReferences(confirmed, answer);
}

void TQZDocument::OleDeleteCitation(TCitation* citation) {
  TQZOleField* field = citation->Field();
  // The ID and kind are read before DeleteField, after which the field pointer is no longer used.
  const WideString fieldID = field->ID();
  const ::qz::TOleFieldType kind = field->FieldType();
  FOleDoc->DeleteField(field);
  if (kind == ::qz::oftCitation) {
    // Deleting by ID looks the citation up again, so the passed pointer may be dead when this
    // returns.
    FRefSys->CitationMgr().DeleteCitation(fieldID);
  } else if (kind == ::qz::oftComment) {
    FCommentSys->CitationMgr().DeleteCitation(fieldID);
  }
}

void TQZDocument::OleSwitchStyle(const WideString& styleName) {
  // Read before LoadStyle, which replaces the style object.
  const bool hadGroups = FStyle->GroupOptions().Enabled();
  LoadStyle(styleName, true);
  if (!FOwner->WPSBuild() && FStyle->DefaultLayer().References().GenFootnotes()) {
    // The bibliography is one of the document's fields, which a command that has not read them
    // yet has not collected.
    Enumerate(false);
    CheckBrokenCitations();
    FRefSys->BibMgr().DeleteField();
  }
  // Runs when the document goes from a style with groups to one without. The order of the tests
  // matters, because BreakAllGroups changes the citations and must not be reached in the other
  // cases.
  if (hadGroups && !FStyle->GroupOptions().Enabled() && FRefSys->CitationMgr().BreakAllGroups()) {
    // The broken-up groups are saved into the fields before the rebuild, which would otherwise
    // work from the old data.
    FRefSys->CitationMgr().SaveAllData();
    RebuildSystems();
  }
  OleFormat();
}

void TQZDocument::OleRemoveFields() {
  FOleDoc->SetRemovingFields(true);
  // The guard lives until the method ends, so the removing state covers both the format and
  // RemoveFields, and is cleared if the format aborts.
  const auto cleared = ::qz::OnScopeExit([this] { FOleDoc->SetRemovingFields(false); });
  OleFormat();
  FOleDoc->RemoveFields();
}

TCitation* TQZDocument::FindCitationByCode(TFormatSystem& system, const WideString& code) {
  TCitationManager& citations = system.CitationMgr();
  for (int32_t i = 0; i < citations.Count(); ++i) {
    TCitation* citation = citations.Items(i);
    if (citation->Field() && citation->Field()->Code() == code) return citation;
  }
  return nullptr;
}

void TQZDocument::OleLocateCitation() {
  const WideString bibUID = FOleDoc->CurrentBibUID();
  if (bibUID.empty()) return;
  ::qz::TGUID uid;
  // Text that is no GUID is treated like no bibliography entry: the command ends quietly.
  try {
    uid = ::qz::WideStringToGUID(bibUID);
  } catch (const ::qz::EConvertError&) {
    return;
  }
  Enumerate(false);
  // Prefers the citation the user jumped from, provided it still cites this reference. Otherwise
  // the first citation of it is shown, references before comments.
  if (const WideString& code = FOleDoc->LocateBibCode(); !code.empty()) {
    TCitation* jumpedFrom = FindCitationByCode(*FRefSys, code);
    if (!jumpedFrom) jumpedFrom = FindCitationByCode(*FCommentSys, code);
    if (jumpedFrom && jumpedFrom->HasReference(uid)) {
      jumpedFrom->Field()->Locate();
      return;
    }
  }
  TCitation* citation = FRefSys->FindCitation(uid);
  if (!citation) citation = FCommentSys->FindCitation(uid);
  if (citation) citation->Field()->Locate();
}

// Searches the stored text directly instead of parsing each field's XML, so it depends on the UID
// being written right between the ID and Title elements.
bool TQZDocument::FieldCitesReference(TQZOleField& field, const ::qz::TGUID& uid) {
  const WideString pattern = u"</ID><UID>" + ::qz::GUIDToWideString(uid) + u"</UID><Title";
  const WideString data = field.Data();
  const size_t at = data.find(pattern);
  if (at == WideString::npos) return false;
  const size_t next = at + pattern.size();
  // The character after the match ends the tag name: "<Title>" and "<Title/>" pass, while a longer
  // name such as "<Titles>" does not.
  return next < data.size() && (data[next] == u'/' || data[next] == u'>');
}

bool TQZDocument::OleLocateNext(const ::qz::TGUID& uid, bool fromTop) {
  if (::qz::IsEmptyGUID(uid)) return false;
  Enumerate(false);
  // From the cursor: the first field of each list that stands after the field at the cursor,
  // whatever other fields stand between them.
  int32_t after = 0;
  if (!fromTop) {
    std::unique_ptr<TQZOleField> current = FOleDoc->CurrentField();
    after = current ? current->Index() : 0;
  }
  // The reference fields are searched to the end before the comment fields, so a reference
  // citation at index 9 is found before a comment at index 5.
  for (oleaddin::TQZOleFields* fields :
       {&FOleDoc->RefFields().CitationFields(), &FOleDoc->CommentFields().CitationFields()}) {
    for (int32_t i = 0; i < fields->Count(); ++i) {
      TQZOleField* field = fields->Fields(i);
      if (!field || !field->Validate()) continue;
      // The field at the cursor is skipped too: with the cursor at index 4, the search starts from
      // index 5, so repeated calls move forward.
      if (!fromTop && field->Index() <= after) continue;
      if (FieldCitesReference(*field, uid)) {
        field->Locate();
        return true;
      }
    }
  }
  return false;
}

}  // namespace qzw::wa::addin
