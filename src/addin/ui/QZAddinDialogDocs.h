// The document session and its citations as the dialogs see them, and the Edit Citation dialog
// opened on a citation of the document.
//
// Groups the Edit Citation dialog makes (one per reference beyond the groups, Index -1) belong to
// no group manager while the dialog runs. When the dialog has closed they are settled: those the
// citation still lists are handed to the document's group manager (AddNewGroups: kept when they
// hold references, freed when empty), and those that left the citation meanwhile (a groups list
// written back without them, a citation reloaded) are freed. So none is lost, and none is left
// listed after it was freed.
#pragma once

#include <vector>

#include "addin/doc/QZAddinCitations.h"
#include "addin/doc/QZAddinDocs.h"
#include "addin/ui/QZAddinFrmEditField.h"

namespace qz::addin {

class TQZDocDialogDocument : public IAddinDocument {
 public:
  explicit TQZDocDialogDocument(TQZDoc& ADoc) : FDoc(ADoc) {}

  void OleUnformat() override { FDoc.OleUnformat(); }
  void OleRemoveFields() override { FDoc.OleRemoveFields(); }
  void OleExport() override { FDoc.OleExport(); }
  const TQZOleEditorInfo& EditorInfo() const override { return FDoc.OleDoc().EditorInfo(); }

 private:
  TQZDoc& FDoc;
};

class TCitationEdit : public IEditCitation {
 public:
  explicit TCitationEdit(TCitation& ACitation) : FCitation(ACitation) {}
  TCitationEdit(const TCitationEdit&) = delete;
  TCitationEdit& operator=(const TCitationEdit&) = delete;

  TFmtRefGroups& Groups() override { return FCitation.Groups(); }
  TFmtRefGroup* AddNewGroup() override;
  bool UseSecondaryTemplates() const override;
  void SetUseSecondaryTemplates(bool AValue) override;
  WideString CommentText() override { return FCitation.Field().Result(); }
  void SetCommentText(const WideString& AText) override;

  // Hands the groups made here over to the document or frees them (see above); once.
  void Settle();

 private:
  TCitation& FCitation;
  std::vector<TFmtRefGroup*> FMade;
};

// Runs the Edit Citation dialog on the citation and settles the groups it made, however the
// dialog ends. True when the user confirmed.
bool ShowEditCitation(TAddinDialogContext& AContext, platform::HWND AAddinHandle,
                      TCitation& ACitation, TEditCitationPage APage, bool AEnableSecondTemplates);

}  // namespace qz::addin
