/*
 * Runs the add-in's citation commands on one open word processor document and keeps the list of
 * such documents. A typical command stops when subdocuments are locked, enumerates the fields,
 * asks about citations without data, then lets the reference manager and the comment manager work
 * in turn. Both managers belong to one document and share its editor document and its loaded
 * style. A new session has to be opened before a command, since enumeration is skipped once the
 * session is marked. Documents reach each other through the list, when one needs field data that
 * another holds.
 */
#include "addin/doc/QZAddinDocs.h"

#include <system_error>

#include "base/QZScopeGuard.h"
#include "foundation/app/Common.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXUtils.h"
#include "hosts/ComTypes.h"
#include "platform/MessageBoxes.h"

namespace qz::addin {

namespace {

WideString LockedSubdocumentsText() {
  return Translate(
      u"You can not modify the main document while some subdocuments are locked, may be they "
      u"are opened or not expanded.");
}

std::filesystem::path PathOf(const WideString& fileName) {
  return std::filesystem::path(WideToUTF8(fileName));
}

// The file's last-write time; the epoch when it cannot be read.
std::filesystem::file_time_type LastWriteOf(const WideString& fileName) {
  // The overload with an error code does not throw, so a file that vanishes between two calls
  // gives the epoch instead of ending the command.
  std::error_code error;
  const auto time = std::filesystem::last_write_time(PathOf(fileName), error);
  return error ? std::filesystem::file_time_type{} : time;
}

// False for a missing or unreadable path as well as for a folder; errors are not thrown.
bool IsFile(const WideString& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(PathOf(fileName), error);
}

}  // namespace

// ----- TQZDoc -----------------------------------------------------------------------------------

TQZDoc::TQZDoc(std::unique_ptr<TQZOleDoc> oleDoc, TQZDocManager& manager)
    : FDocMgr(manager),
      FOleDoc(std::move(oleDoc)),
      FStyle(std::make_unique<TFmtStyleConfigFile>()) {
  // The managers are built in the body, after the initializers, so the document they receive
  // already has its editor document and an empty style.
  FCommentMgr = std::make_unique<TFormatManager>(*this, TFormatManager::fmkComments);
  FRefMgr = std::make_unique<TFormatManager>(*this, TFormatManager::fmkReferences);
}

TQZDoc::~TQZDoc() {
  // The managers go first: they refer to this document and hold a pointer to the editor properties
  // inside FOleDoc, which must outlive them.
  FCommentMgr.reset();
  FRefMgr.reset();
  FOleDoc.reset();
  FStyle.reset();
}

const TQZDocContext& TQZDoc::Context() const { return FDocMgr.Context(); }

bool TQZDoc::LiveFormat() const { return FDocMgr.LiveFormat(); }

void TQZDoc::NewSession() {
  // FEnumerated is left alone on purpose of the rule in Enumerate: with instant formatting on, a
  // new session can reuse the fields read in an earlier one.
  FEnumeratedWithinSession = false;
  FHasBrokenCitation = false;
  FOleDoc->NewSession();
  if (LiveFormat()) {
    FRefMgr->NewSession();
    FCommentMgr->NewSession();
  }
}

void TQZDoc::Enumerate(bool force) {
  // The session mark outranks force: after Enumerate(false) has marked the session,
  // Enumerate(true) returns here too until NewSession clears the mark.
  if (FEnumeratedWithinSession) return;
  if (force || !LiveFormat() || !FEnumerated) {
    FOleDoc->EnumerateAllFields();
    const TQZStyleLayer& layer = FStyle->DefaultLayer();
    // Extra page numbers are fetched just for a kind whose footnotes the style generates, and
    // before the rebuild below.
    if (layer.References().GenFootnotes()) {
      FOleDoc->GetFieldExtraPageNumbers(FOleDoc->RefFields().CitationFields());
    }
    if (layer.Comments().GenFootnotes()) {
      FOleDoc->GetFieldExtraPageNumbers(FOleDoc->CommentFields().CitationFields());
    }
    AfterEnumerateAll();
    FEnumerated = true;
  }
  // Set last, so an exception on the way leaves the session unmarked and the next call tries
  // again.
  FEnumeratedWithinSession = true;
}

// Rebuilds both managers from the enumerated fields. The editor properties are handed over before
// AfterEnumerate runs; the pointer is borrowed from FOleDoc. OleSwitchStyle also calls this after
// breaking groups, without reading the fields again.
void TQZDoc::AfterEnumerateAll() {
  for (TFormatManager* manager : {FRefMgr.get(), FCommentMgr.get()}) {
    manager->SetOleEditorProp(&FOleDoc->OleEditorProp());
    manager->AfterEnumerate();
  }
}

void TQZDoc::CheckBrokenCitations() {
  if (!FHasBrokenCitation) return;
  // Cleared before the question, so after a No the later steps do not ask again unless the mark is
  // set anew.
  FHasBrokenCitation = false;
  const int answer = ShowMessageBox(
      Translate(u"Oops! It seems some of your citations are copy-pasted from another document. "
                u"To properly process them, you need to keep the original document open at the "
                u"same time.\r\n(You don't need to do this again after a successful format)\r\n"
                u"\r\nCancel current operation and show these problem citaions now?"),
      u"Information",
      platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON1);
  if (answer == platform::IDYES) {
    ShowProblemCitations();
    Abort();
  }
  if (answer == platform::IDCANCEL) Abort();
}

void TQZDoc::ShowProblemCitations() {
  int32_t count = 0;
  WideString lines;
  for (TFormatManager* manager : {FRefMgr.get(), FCommentMgr.get()}) {
    TCitationManager& citations = manager->CitationMgr();
    for (int32_t i = 0; i < citations.Count(); ++i) {
      TCitation& citation = *citations.Items(i);
      // A citation without groups is one whose data could not be had; those with at least one
      // group are passed over.
      if (citation.Groups().Count() > 0) continue;
      ++count;
      if (count == 1) citation.Field().Locate();
      // Counting goes on after the fifth line, for the remainder below: 8 problem citations give 5
      // lines and "3 more". Page numbers are fetched for the listed ones alone.
      if (count > 5) continue;
      FOleDoc->GetFieldExtraPageNumber(citation.Field());
      lines += qz::Format(Translate(u"  \"%s\", p.%d\r\n"),
                          {citation.Field().Result(), citation.Field().PageNumber()});
    }
  }
  if (count > 5) lines += qz::Format(Translate(u"  ... %d more citations ...\r\n"), {count - 5});
  ShowInformation(Translate(u"Problem Citations:\r\n\r\n") + lines);
}

// Works in three steps: settle which file the name stands for, decide whether it needs reading,
// then swap the style in. If the chosen file does not exist, the current style stays.
void TQZDoc::LoadStyle(const WideString& styleName, bool updateDocument) {
  const bool loaded = !FStyleName.empty();
  const WideString name = styleName.empty() ? FStyleName : styleName;
  const TCfgFileInfoMatrix& kind = *CfgFileInfoMatrices[cftStyle];
  // A name from a document, a command field or the recent list that is not a plain file name
  // names no style.
  bool isUser = false;
  WideString fileName;
  WideString usedName;
  // The validity test comes first, so a name with path parts does not reach the file lookup.
  // FileExists also reports through isUser where the file was found, and FileName needs that to
  // build the matching path.
  if (!name.empty() && IsValidConfigFileName(name) && kind.FileExists(name, &isUser)) {
    fileName = kind.FileName(name, isUser);
    usedName = name;
  } else {
    fileName = kind.FileNameSys(kDefaultStyleName);
    usedName = WideString(kDefaultStyleName);
  }
  bool load = false;
  // Asking for the style already loaded rereads it only if its path or write time differs. The
  // path matters too: when the loaded style's file is deleted, fileName becomes the default
  // style's, differs from FStyleFileName, and the default is loaded.
  if ((styleName.empty() && loaded) || (loaded && styleName == FStyleName)) {
    load = IsFile(fileName) &&
           (fileName != FStyleFileName || LastWriteOf(fileName) != FStyleLastWrite);
  } else {
    load = IsFile(fileName);
  }
  if (load) {
    // The new style is read into a separate object, so a file that fails to load leaves the old
    // style and its recorded name and time in place.
    auto style = std::make_unique<TFmtStyleConfigFile>();
    style->LoadFromFile(fileName);
    FRefMgr->NewComputation();
    FCommentMgr->NewComputation();
    FStyle = std::move(style);
    FStyleLastWrite = LastWriteOf(fileName);
    FStyleFileName = fileName;
    FStyleName = usedName;
  }
  // Done even when nothing was loaded, so the managers' enabled state is decided again on each
  // call.
  FRefMgr->DecideEnabled();
  FCommentMgr->DecideEnabled();
  // FStyleName is empty only if no style has ever been loaded; the requested name is then written
  // to the document instead.
  if (updateDocument) FOleDoc->SetStyleName(FStyleName.empty() ? styleName : FStyleName);
}

// The flag chooses just the kind of box: insertions warn, while formatting, unformatting and
// updating inform. Callers test this before they touch the document.
bool TQZDoc::SubDocumentsLocked(bool warning) {
  if (!FOleDoc->CheckSubDocumentOpened()) return false;
  if (warning) {
    ShowWarning(LockedSubdocumentsText());
  } else {
    ShowInformation(LockedSubdocumentsText());
  }
  return true;
}

// Fills the list from the XML and stamps each remaining reference with the database it came from.
// False means nothing is left to insert.
bool TQZDoc::LoadInsertReferences(TFmtReferences& list, const WideString& xml,
                                  const WideString& dbID) {
  list.LoadFromXML(xml, false);
  list.ClearHugeItems();
  for (int32_t i = 0; i < list.Count(); ++i) list.GetItems(i)->SetDBUID(dbID);
  return list.Count() > 0;
}

// Common path of both insert commands; the manager passed in decides the kind. The update bracket
// closes on every way out, including an abort from the question about broken citations.
void TQZDoc::InsertReferences(const WideString& xml, const WideString& dbID,
                              TFormatManager& manager, const WideString& comment) {
  FOleDoc->BeginUpdate();
  const auto endUpdate = OnScopeExit([this] { FOleDoc->EndUpdate(); });
  TCitationManager& citations = manager.CitationMgr();
  Enumerate(citations.NeedFullFormat());
  CheckBrokenCitations();
  // The enabled state is decided before the style layer is activated, and both come before the
  // citation is inserted.
  manager.DecideEnabled();
  manager.ActivateCorrespondingStyleLayerFormatType();
  TFmtReferences list(true, false);
  WideString fieldID;
  if (LoadInsertReferences(list, xml, dbID)) {
    citations.InsertCitation(list, fieldID, comment);
    FOleDoc->Touch();
  }
  citations.FormatRelativeAsNeeded(nullptr);
  // The ID stays empty when no reference was loaded, and then the cursor is not moved.
  if (fieldID.empty()) return;
  // The citation is looked up again by ID after formatting, and the search may find none.
  if (TCitation* citation = citations.FindCitation(fieldID)) citation->Field().MoveCursor();
}

void TQZDoc::OleInsertCitation(const WideString& referencesXML, const WideString& dbID) {
  if (SubDocumentsLocked(true)) return;
  InsertReferences(referencesXML, dbID, *FRefMgr, {});
}

void TQZDoc::OleInsertComment(const WideString& referencesXML, const WideString& dbID,
                              const WideString& comment) {
  if (SubDocumentsLocked(true)) return;
  InsertReferences(referencesXML, dbID, *FCommentMgr, comment);
}

// Reports true once both managers have run; trouble on the way shows itself as an exception, not
// as false.
bool TQZDoc::DoFormat() {
  Enumerate(true);
  CheckBrokenCitations();
  FRefMgr->DoFormatEx();
  FCommentMgr->DoFormatEx();
  return true;
}

void TQZDoc::DoOutput() {
  FRefMgr->DoOutputEx();
  FCommentMgr->DoOutputEx();
}

// Brackets the inherited Format with a screen update and a saved cursor position. The inner block
// ends first, so the cursor is back before EndUpdate runs.
void TQZDoc::OleFormat() {
  if (SubDocumentsLocked(false)) return;
  FOleDoc->BeginUpdate();
  const auto endUpdate = OnScopeExit([this] { FOleDoc->EndUpdate(); });
  std::unique_ptr<TQZOleLocation> location = FOleDoc->LocationSave(u"PositionBeforeFormat");
  bool success = false;
  {
    // The cursor goes back also when formatting fails; a failure to go back does not hide the
    // formatting's own.
    const auto restore = OnScopeExit([&] {
      // This guard can run while another exception is already passing through, and a second one
      // escaping here would end the program.
      try {
        if (location) FOleDoc->LocationLoad(location);
      } catch (const Exception&) {
      }
    });
    success = Format();
    // After a normal run the position is restored here, outside the guard's catch, so a failure to
    // do so reaches the caller.
    if (location) {
      FOleDoc->LocationLoad(location);
    }
  }
  if (success) FOleDoc->SetStyleName(FStyleName);
}

void TQZDoc::OleSwitchStyle(const WideString& styleName) {
  // Read before LoadStyle, which may replace FStyle.
  const bool grouped = FStyle->GroupOptions().Enabled();
  LoadStyle(styleName, true);
  // When the old style grouped citations and the new one does not, existing groups are split
  // first. If any were split, their data are saved and the managers rebuilt, so that the format
  // below starts from the single citations.
  if (grouped && !FStyle->GroupOptions().Enabled() && FRefMgr->CitationMgr().BreakAllGroups()) {
    FRefMgr->CitationMgr().SaveAllData();
    AfterEnumerateAll();
  }
  OleFormat();
}

void TQZDoc::OleUnformat() {
  if (SubDocumentsLocked(false)) return;
  Enumerate(true);
  CheckBrokenCitations();
  FRefMgr->Unformat();
  FCommentMgr->Unformat();
}

void TQZDoc::OleUpdate() {
  if (SubDocumentsLocked(false)) return;
  Enumerate(true);
  CheckBrokenCitations();
  // One pair of variables serves both calls, so an answer given for the references can hold for
  // the comments too.
  bool asked = false;
  bool answer = false;
  FRefMgr->UpdateReferences(asked, answer);
  FCommentMgr->UpdateReferences(asked, answer);
}

void TQZDoc::OleRemoveFields() {
  // The mark covers both the format and the removal, and is cleared even if either throws.
  FOleDoc->SetRemovingFields(true);
  const auto cleared = OnScopeExit([this] { FOleDoc->SetRemovingFields(false); });
  OleFormat();
  FOleDoc->RemoveFields();
}

void TQZDoc::OleExport() {
  if (!FQZHost) return;
  Enumerate(false);
  CheckBrokenCitations();
  const bool refs = FRefMgr->AddinRefs().Count() > 0;
  const bool comments = FCommentMgr->AddinRefs().Count() > 0;
  if (!refs && !comments) {
    ShowInformation(Translate(u"There are no citations in this document."));
    return;
  }
  std::shared_ptr<qz::hosts::mainapp::IQZProgram> program;
  // Program, library and folder are obtained in a chain. A null at one step leaves the later ones
  // null, so the single folder test below covers them all, and the export ends without a message.
  qz::hosts::OleCheck(FQZHost->Host(program));
  std::shared_ptr<qz::hosts::mainapp::IQZLibraryUI> library;
  if (program) qz::hosts::OleCheck(program->Library(library));
  std::shared_ptr<qz::hosts::mainapp::IQZFolder> folder;
  if (library) {
    qz::hosts::OleCheck(library->SelectFolder(
        Translate(u"Please select a folder to export your references"), 0, folder));
  }
  if (!folder) return;
  bool ran = false;
  bool success = true;
  if (refs) {
    ran = true;
    success = FRefMgr->ExportReferences(folder);
  }
  // Comments are exported only if the references went through, and the success message needs both.
  if (comments && success) {
    ran = true;
    success = FCommentMgr->ExportReferences(folder);
  }
  if (ran && success) {
    ShowInformation(Translate(u"Successfully exported references in your document to the library"));
  }
}

// Goes from the bibliography entry at the cursor to a citation of the same reference. A missing or
// malformed UID beeps. The citation the entry itself points to is preferred; otherwise the first
// one found is taken, references before comments.
void TQZDoc::OleLocateCitation() {
  const WideString uidText = FOleDoc->CurrentBibUID();
  TGUID uid{};
  bool valid = !uidText.empty();
  if (valid) {
    try {
      uid = WideStringToGUID(uidText);
    } catch (const Exception&) {
      valid = false;
    }
  }
  if (!valid) {
    Context().UI.Beep();
    return;
  }
  Enumerate(false);
  const WideString& code = FOleDoc->LocateBibCode();
  if (!code.empty()) {
    TCitation* jumped = nullptr;
    for (TFormatManager* manager : {FRefMgr.get(), FCommentMgr.get()}) {
      TCitationManager& citations = manager->CitationMgr();
      for (int32_t i = 0; jumped == nullptr && i < citations.Count(); ++i) {
        if (citations.Items(i)->Field().Code() == code) jumped = citations.Items(i);
      }
      if (jumped != nullptr) break;
    }
    // The field found by its code must still cite this reference; if not, the search by UID below
    // takes over.
    if (jumped != nullptr && jumped->HasReference(uid)) {
      jumped->Field().Locate();
      return;
    }
  }
  TCitation* found = FRefMgr->CitationMgr().FindCitation(uid);
  if (found == nullptr) found = FCommentMgr->CitationMgr().FindCitation(uid);
  if (found == nullptr) {
    Context().UI.Beep();
    return;
  }
  found->Field().Locate();
}

// Looks for the UID followed directly by a Title element. The needle stops after "<Title", so the
// next character decides: "<Title>" and "<Title/>" count, a longer element name such as "<TitleX>"
// does not.
bool TQZDoc::FieldDataCitesReference(TQZOleField& field, const TGUID& uid) {
  const WideString& data = field.Data();
  const WideString needle = u"</ID><UID>" + GUIDToWideString(uid) + u"</UID><Title";
  for (size_t at = data.find(needle); at != WideString::npos; at = data.find(needle, at + 1)) {
    const size_t next = at + needle.size();
    if (next < data.size() && (data[next] == u'/' || data[next] == u'>')) return true;
  }
  return false;
}

bool TQZDoc::OleLocateNext(const TGUID& uid, bool fromTop) {
  if (IsEmptyGUID(uid)) return false;
  Enumerate(false);
  // Field index 0 must pass the "stands after" test when the cursor is in no field, hence -1.
  int32_t after = -1;
  if (!fromTop) {
    const std::unique_ptr<TQZOleField> current = FOleDoc->CurrentField();
    if (current && current->FieldType() != oftNone) after = current->Index();
  }
  // Reference fields are all tried before comment fields, so with the cursor at index 4 a
  // reference at 9 wins over a comment at 6. The search does not wrap round to the top.
  for (TQZOleFormatFields* kind : {&FOleDoc->RefFields(), &FOleDoc->CommentFields()}) {
    for (const auto& field : kind->CitationFields()) {
      // From the cursor: the first citation whose field stands after the field at the cursor.
      if (!fromTop && field->Index() <= after) continue;
      if (FieldDataCitesReference(*field, uid)) {
        field->Locate();
        return true;
      }
    }
  }
  return false;
}

void TQZDoc::OleDeleteCitation(TCitation& citation) {
  // The ID and kind are copied first because the next step deletes the field they are read from.
  // Callers should not use the citation afterwards.
  const WideString id = citation.Field().ID();
  const TOleFieldType kind = citation.Field().FieldType();
  citation.Field().DeleteWorker();
  if (kind == oftCitation) {
    FRefMgr->CitationMgr().DeleteCitation(id);
  } else if (kind == oftComment) {
    FCommentMgr->CitationMgr().DeleteCitation(id);
  }
}

void TQZDoc::OleDeleteFields(const std::vector<WideString>& fieldIDs) {
  if (!LiveFormat()) return;
  Enumerate(false);
  for (const WideString& id : fieldIDs) {
    // An ID does not tell its kind, so both managers are asked to delete it.
    FRefMgr->CitationMgr().DeleteCitation(id);
    FCommentMgr->CitationMgr().DeleteCitation(id);
  }
  // Citations numbered by the bibliography take their new numbers with it, as after an
  // insertion: the whole document, both kinds.
  if (FRefMgr->Enabled() && FRefMgr->CitationMgr().CitationHasBibNumber()) {
    OleFormat();
    return;
  }
  // The year letters and added names of the citations left may have gone with a deleted one.
  FRefMgr->CitationMgr().FormatRelativeAsNeeded(nullptr);
  FCommentMgr->BibMgr().Format();
}

// ----- TQZDocManager ----------------------------------------------------------------------------

TQZDocManager::TQZDocManager(std::shared_ptr<const TQZOleEditorInfo> editorInfo,
                             TQZDocContext context)
    : FEditorInfo(editorInfo ? std::move(editorInfo) : std::make_shared<TQZOleEditorInfoNull>()),
      FContext(context) {}

// The documents refer back to this manager, so they are destroyed while it is still whole.
TQZDocManager::~TQZDocManager() { Clear(); }

// Virtual, so a derived manager can supply its own kind of document.
std::unique_ptr<TQZDoc> TQZDocManager::CreateDocument(std::unique_ptr<TQZOleDoc> oleDoc) {
  return std::make_unique<TQZDoc>(std::move(oleDoc), *this);
}

// The returned reference stays good while the list grows, since the list holds pointers; it ends
// when that document is deleted, purged or cleared.
TQZDoc& TQZDocManager::GetItems(const TOleWorker& worker) {
  for (const auto& doc : FDocList) {
    try {
      TQZOleDoc& oleDoc = doc->OleDoc();
      if (SameText(oleDoc.GetDocID(worker), oleDoc.ID())) return *doc;
    } catch (const Exception&) {
      // A document whose ID cannot be read is not this one.
    }
  }
  return Add(worker);
}

// Does not look for an existing entry; GetItems does that before calling it.
TQZDoc& TQZDocManager::Add(const TOleWorker& worker) {
  const TQZOleDocClass docClass = FEditorInfo->DocClass();
  QZ_CHECK_MSG(static_cast<bool>(docClass), u"The editor has no document class");
  std::unique_ptr<TQZOleDoc> oleDoc = docClass(worker, FEditorInfo);
  // The callback keeps a plain pointer to this manager, so the editor document must not outlive
  // it.
  oleDoc->SetOnRequireCrossDocFieldData([this](TQZOleDoc& requester, const WideString& fieldID) {
    return RequireCrossDocFieldData(requester, fieldID);
  });
  FDocList.push_back(CreateDocument(std::move(oleDoc)));
  return *FDocList.back();
}

void TQZDocManager::Delete(int32_t position) {
  if (position < 0 || position >= Count()) return;
  FDocList.erase(FDocList.begin() + position);
}

void TQZDocManager::Delete(const WideString& documentID) {
  for (int32_t i = 0; i < Count(); ++i) {
    TQZOleDoc& oleDoc = FDocList[static_cast<size_t>(i)]->OleDoc();
    // Validity is tested before the ID is read, and only the first match is deleted.
    if (oleDoc.IsValid() && SameText(oleDoc.ID(), documentID)) {
      Delete(i);
      return;
    }
  }
}

void TQZDocManager::Purge() {
  // Going backwards keeps the positions still to be visited unchanged: erasing 2 of 0 to 3 moves 3
  // down but leaves 0 and 1 in place.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (!FDocList[static_cast<size_t>(i)]->OleDoc().IsValid()) Delete(i);
  }
}

void TQZDocManager::Clear() { FDocList.clear(); }

WideString TQZDocManager::RequireCrossDocFieldData(TQZOleDoc& requester,
                                                   const WideString& fieldID) {
  // Enumerating another document below can raise the same request; the mark makes that inner
  // request answer empty.
  if (FUpdating) return {};
  FUpdating = true;
  const auto cleared = OnScopeExit([this] { FUpdating = false; });
  const WideString requesterID = requester.ID();
  for (const auto& doc : FDocList) {
    TQZOleDoc& oleDoc = doc->OleDoc();
    // The requester is skipped by object and also by ID, so a second entry for the same document
    // is not asked either.
    if (&oleDoc == &requester || !oleDoc.IsValid() || SameText(oleDoc.ID(), requesterID)) continue;
    // The list must not gain or lose documents while this runs, as that would invalidate the loop.
    doc->Enumerate(true);
    WideString data = oleDoc.FindFieldData(fieldID);
    if (!data.empty()) return data;
  }
  return {};
}

}  // namespace qz::addin
