// The fields of one citation kind of a document: citations (or comments), the bibliography (or
// comment list) and the proofread report.
#pragma once

#include "webhost/oleaddin/QZW.WA.OleAddin.Fields.h"

namespace qzw::wa::oleaddin {

class TQZOleFieldsOfDocument {
 public:
  // citationFieldType is oftCitation or oftComment (an internal error otherwise).
  TQZOleFieldsOfDocument(TQZOleBaseDocument* oleDoc, TOleFieldType citationFieldType);

  void Clear();
  // Citation, bibliography and report lists, in that order, into dest.
  void CollectFields(TQZOleFields& dest);
  void DeleteBibFields();
  // The editor field goes; the object stays in the list and no longer validates.
  void DeleteCitationField(TQZOleField* field);
  void DeleteReportFields();
  TQZOleField* FindValidCitation(const WideString& fieldUID);
  void InvalidateIndexes();
  TQZOleField* NewBibField();
  TQZOleField* NewCitationField();
  TQZOleField* NewReportField();
  void OleFieldAfterInsert(int32_t index);
  void OleFieldBeforeDelete(int32_t index);
  WideString ToString() const;

  TQZOleFields& CitationFields() noexcept { return FCitationFields; }
  TQZOleFields& BibFields() noexcept { return FBibFields; }
  TQZOleFields& ReportFields() noexcept { return FReportFields; }
  TOleFieldType CitationFieldType() const noexcept { return FCitationFieldType; }
  TOleFieldType BibFieldType() const noexcept { return FBibFieldType; }
  TOleFieldType ReportFieldType() const noexcept { return FReportFieldType; }
  TQZOleBaseDocument* Document() const noexcept { return FDocument; }

 private:
  void DeleteAll(TQZOleFields& list);

  TOleFieldType FCitationFieldType;
  TOleFieldType FBibFieldType;
  TOleFieldType FReportFieldType;
  TQZOleBaseDocument* FDocument;
  TQZOleFields FCitationFields;
  TQZOleFields FBibFields;
  TQZOleFields FReportFields;
};

}  // namespace qzw::wa::oleaddin
