/*
 * Sorts an editor document's fields into two lists, one for citations with their bibliography and
 * report, one for comments with their list, and keeps the document's own state in variables stored
 * in it. LoadDocState reads that state into members; SetStyleName and Touch write it.
 * EnumerateAllFields rebuilds both lists from the editor, and deleting, finding and unlinking
 * fields work on those lists. BeginUpdate and EndUpdate bracket longer work with a wait cursor,
 * counted so that nested pairs switch it once.
 */
#include "webhost/oleaddin/QZW.WA.OleAddin.Doc.h"

#include <unordered_set>

#include "webhost/pub/QZW.WA.Pub.SystemUI.h"
#include "webhost/pub/QZW.WA.Pub.Utils.h"

namespace qzw::wa::oleaddin {

TQZOleDocument::TQZOleDocument(IQZOleEnvironment* env, TOleWorker worker, TOleWorker appWorker)
    : TQZOleBaseDocument(env, std::move(worker), std::move(appWorker)),
      FCommentFields(std::make_unique<TQZOleFieldsOfDocument>(this, ::qz::oftComment)),
      FNullField(TQZOleField::CreateNull()),
      FRefFields(std::make_unique<TQZOleFieldsOfDocument>(this, ::qz::oftCitation)) {}

TQZOleDocument::~TQZOleDocument() = default;

// Each type other than oftComment goes to the reference list, so the field's type must be set
// before the call.
void TQZOleDocument::DeleteField(TQZOleField* field) {
  if (field->FieldType() == ::qz::oftComment) {
    FCommentFields->DeleteCitationField(field);
  } else {
    FRefFields->DeleteCitationField(field);
  }
}

void TQZOleDocument::DoBeginUpdate() { FSavedCursor = pub::BeginWaitCursorFmx(); }

void TQZOleDocument::DoEndUpdate() { pub::EndWaitCursorFmx(::platform::crDefault); }

std::unique_ptr<TQZOleField> TQZOleDocument::GetCurrentField() {
  return GetFieldClass()(&FieldData(), ::qz::oftNone);
}

TQZOleEditorProp& TQZOleDocument::GetOleEditorProp() {
  if (!FOleEditorProp) FOleEditorProp = std::make_unique<TQZOleEditorProp>();
  return *FOleEditorProp;
}

void TQZOleDocument::LoadDocState() {
  FStyleName = ReadDocVarible(WideString(kDocVarStyleName));
  // An empty or absent version text counts as no mark, which lets the next Touch write one.
  FHasQZ2Flag = !ReadDocVarible(WideString(kDocVarDocVersion)).empty();
}

void TQZOleDocument::SetStyleName(const WideString& value) {
  if (value == FStyleName) return;
  FStyleName = value;
  WriteDocVarible(WideString(kDocVarStyleName), value);
}

// Marks the document at most once: the flag saves reading the version again, and the editor's name
// is written only where none stands, so a name already stored by another editor is kept.
void TQZOleDocument::Touch() {
  if (!FHasQZ2Flag) {
    WriteDocVarible(WideString(kDocVarDocVersion), WideString(kDocVersionValue));
    FHasQZ2Flag = true;
  }
  if (ReadDocVarible(WideString(kDocVarDocSoft)).empty()) {
    WriteDocVarible(WideString(kDocVarDocSoft), GetEditorName());
  }
}

std::unique_ptr<::qz::TQZCustomProducer> TQZOleDocument::CreateProducer() {
  return GetProducerClass()();
}

void TQZOleDocument::BeginUpdate() {
  if (FUpdateCount == 0) DoBeginUpdate();
  ++FUpdateCount;
}

// A call without its BeginUpdate takes the count to -1; it is set back to 0 so that the next
// BeginUpdate still counts as the outermost.
void TQZOleDocument::EndUpdate() {
  --FUpdateCount;
  if (FUpdateCount <= 0) {
    FUpdateCount = 0;
    DoEndUpdate();
  }
}

void TQZOleDocument::EnumerateAllFields() {
  FRefFields->Clear();
  FCommentFields->Clear();
  TQZOleFields all(this, ::qz::oftNone);
  CollectAllFields(all);
  // Types come from the field codes and are set for all fields first, since the sorting below
  // switches on them.
  for (int32_t i = 0; i < all.Count(); ++i) {
    TQZOleField* field = all.Fields(i);
    field->SetFieldType(pub::FieldTypeOfCode(field->Code()));
  }
  // A citation or comment that repeats an ID of its list gets a new one; the IDs of each list
  // are kept in a set, so large documents take time in proportion to their fields.
  std::unordered_set<WideString> refIDs;
  // Separate sets, so a comment may share its ID with a citation; only repeats within one list are
  // changed.
  std::unordered_set<WideString> commentIDs;
  auto makeUnique = [](TQZOleField& field, std::unordered_set<WideString>& ids) {
    // With two citations of ID A, the first is inserted and keeps it; for the second the insert
    // fails, so it gets a new ID, which is recorded too.
    if (ids.insert(field.ID()).second) return;
    field.ResetID();
    ids.insert(field.ID());
  };
  for (int32_t i = 0; i < all.Count(); ++i) {
    TQZOleField* field = all.Fields(i);
    switch (field->FieldType()) {
      case ::qz::oftCitation:
        makeUnique(*field, refIDs);
        all.MoveTo(i, FRefFields->CitationFields(), false);
        break;
      case ::qz::oftBib:
        // One object for the bibliography, pointing at the last one of the document.
        if (FRefFields->BibFields().Count() == 0) {
          all.MoveTo(i, FRefFields->BibFields(), false);
        } else {
          all.Replace(i, FRefFields->BibFields());
        }
        break;
      case ::qz::oftComment:
        makeUnique(*field, commentIDs);
        all.MoveTo(i, FCommentFields->CitationFields(), false);
        break;
      case ::qz::oftCommentList:
        // Unlike the bibliography and the report, each comment list found is moved over, with no
        // replacing.
        all.MoveTo(i, FCommentFields->BibFields(), false);
        break;
      case ::qz::oftCheckReport:
        if (FRefFields->ReportFields().Count() == 0) {
          all.MoveTo(i, FRefFields->ReportFields(), false);
        } else {
          all.Replace(i, FRefFields->ReportFields());
        }
        break;
      default:
        break;
    }
  }
}

void TQZOleDocument::InvalidateIndexes() {
  FRefFields->InvalidateIndexes();
  FCommentFields->InvalidateIndexes();
}

// Prefers a place tied to a field, by its ID or its bookmark. The name passed in is used only when
// the cursor is in neither a citation nor a bibliography.
TQZOleLocation TQZOleDocument::LocationSave(const WideString& bookmarkPreferred) {
  TQZOleLocation location;
  const std::unique_ptr<TQZOleField> current = CurrentField();
  switch (current->FieldType()) {
    case ::qz::oftCitation:
      location.Location = current->ID();
      location.LocType = oltFieldUID;
      break;
    case ::qz::oftBib:
      location.Location = pub::GUIDStrToBookmarkName(CurrentBibUID());
      location.LocType = oltBookmark;
      break;
    default:
      SaveTempBookmark(bookmarkPreferred);
      location.Location = bookmarkPreferred;
      location.LocType = oltTempBookmark;
      break;
  }
  return location;
}

bool TQZOleDocument::LocationLoad(TQZOleLocation& location) {
  switch (location.LocType) {
    case oltFieldUID: {
      TQZOleField* field = FRefFields->FindValidCitation(location.Location);
      // The saved ID does not say which list it came from, so citations are searched first and
      // then comments.
      if (!field) field = FCommentFields->FindValidCitation(location.Location);
      if (!field) return false;
      field->MoveCursor();
      return true;
    }
    case oltBookmark:
      return LocateBookmark(location.Location);
    case oltTempBookmark:
      RestoreTempBookmark(location.Location);
      return true;
  }
  return false;
}

// Unlinks the fields of both lists in one pass, with FRemovingFields raised meanwhile. If Unlink
// throws, the flag is lowered before the exception goes on.
void TQZOleDocument::RemoveFields() {
  FRemovingFields = true;
  TQZOleFields all(this, ::qz::oftNone);
  FRefFields->CollectFields(all);
  FCommentFields->CollectFields(all);
  try {
    all.Unlink();
  } catch (...) {
    FRemovingFields = false;
    throw;
  }
  FRemovingFields = false;
}

void TQZOleDocument::UpdateProgress(int32_t total, int32_t current) {
  // Both the environment and its progress display may be missing; the report is then dropped.
  if (Env()) {
    if (IProgress* progress = Env()->GetProgress()) progress->Update(total, current);
  }
}

}  // namespace qzw::wa::oleaddin
