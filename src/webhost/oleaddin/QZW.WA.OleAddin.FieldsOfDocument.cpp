/*
 * Groups three field lists of one document: citations or comments, the matching bibliography or
 * comment list, and check reports. The citation kind given at construction decides the second
 * kind, and most operations pass through to the lists. Deletion has an order to keep: the document
 * is told first, then the editor's field goes, and the field object must live through both steps.
 */
#include "webhost/oleaddin/QZW.WA.OleAddin.FieldsOfDocument.h"

#include "webhost/oleaddin/QZW.WA.OleAddin.BaseDoc.h"

namespace qzw::wa::oleaddin {

namespace {

// Citations pair with a bibliography and comments with a comment list; another kind raises an
// error, so no set is built for it.
TOleFieldType BibKindOf(TOleFieldType citationKind) {
  if (citationKind == ::qz::oftCitation) return ::qz::oftBib;
  if (citationKind == ::qz::oftComment) return ::qz::oftCommentList;
  ::qz::RaiseInternalError(u"A field set is made for citations or comments");
}

}  // namespace

TQZOleFieldsOfDocument::TQZOleFieldsOfDocument(TQZOleBaseDocument* oleDoc,
                                               TOleFieldType citationFieldType)
    : FCitationFieldType(citationFieldType),
      FBibFieldType(BibKindOf(citationFieldType)),
      FReportFieldType(::qz::oftCheckReport),
      FDocument(oleDoc),
      FCitationFields(oleDoc, FCitationFieldType),
      FBibFields(oleDoc, FBibFieldType),
      FReportFields(oleDoc, FReportFieldType) {}

void TQZOleFieldsOfDocument::Clear() {
  FCitationFields.Clear();
  FBibFields.Clear();
  FReportFields.Clear();
}

// The result is grouped by list, not by place in the document: a bibliography standing before a
// citation still comes after it in dest. Sort dest when document order matters.
void TQZOleFieldsOfDocument::CollectFields(TQZOleFields& dest) {
  FCitationFields.CollectFields(dest);
  FBibFields.CollectFields(dest);
  FReportFields.CollectFields(dest);
}

// Removes the editor's field only; the object stays in the citation list, so pointers to it remain
// usable.
void TQZOleFieldsOfDocument::DeleteCitationField(TQZOleField* field) {
  FDocument->BeforeDeleteField(field);
  field->DeleteWorker();
}

void TQZOleFieldsOfDocument::DeleteAll(TQZOleFields& list) {
  // The objects are released only after the loop, so indexes stay stable while the editor's fields
  // go. Slots emptied by a move are skipped.
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (TQZOleField* field = list.Fields(i)) {
      FDocument->BeforeDeleteField(field);
      field->DeleteWorker();
    }
  }
  list.Clear();
}

void TQZOleFieldsOfDocument::DeleteBibFields() { DeleteAll(FBibFields); }
void TQZOleFieldsOfDocument::DeleteReportFields() { DeleteAll(FReportFields); }

TQZOleField* TQZOleFieldsOfDocument::FindValidCitation(const WideString& fieldUID) {
  for (int32_t i = 0; i < FCitationFields.Count(); ++i) {
    TQZOleField* field = FCitationFields.Fields(i);
    // Validity is tested before the ID, because asking for the ID may read the field's code from
    // the editor.
    if (field && field->Validate() && field->ID() == fieldUID) return field;
  }
  return nullptr;
}

void TQZOleFieldsOfDocument::InvalidateIndexes() {
  FCitationFields.InvalidateIndexes();
  FBibFields.InvalidateIndexes();
  FReportFields.InvalidateIndexes();
}

// A citation or comment goes in at the selection, while the bibliography and report fields below
// go to the end of the document.
TQZOleField* TQZOleFieldsOfDocument::NewCitationField() {
  return FCitationFields.New(FCitationFieldType, ::qz::ofpSelection);
}
TQZOleField* TQZOleFieldsOfDocument::NewBibField() {
  return FBibFields.New(FBibFieldType, ::qz::ofpEnd);
}
TQZOleField* TQZOleFieldsOfDocument::NewReportField() {
  return FReportFields.New(FReportFieldType, ::qz::ofpEnd);
}

// Only the citation list is told of insertions and deletions.
void TQZOleFieldsOfDocument::OleFieldAfterInsert(int32_t index) {
  FCitationFields.OleFieldAfterInsert(index);
}
void TQZOleFieldsOfDocument::OleFieldBeforeDelete(int32_t index) {
  FCitationFields.OleFieldBeforeDelete(index);
}

WideString TQZOleFieldsOfDocument::ToString() const {
  WideString text = FCitationFields.ToString(u"Citation") + u"\r\n" +
                    FBibFields.ToString(u"Bib") + u"\r\n" + FReportFields.ToString(u"Report");
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\r' || text.back() == u'\n')) {
    text.pop_back();
  }
  return text;
}

}  // namespace qzw::wa::oleaddin
