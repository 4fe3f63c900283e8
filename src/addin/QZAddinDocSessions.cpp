/*
 * Ties each open document to one session object and carries out the session steps that need more
 * than a call passed on to the document. The sessions refer to documents owned by the manager, so
 * the list of sessions has to follow the manager's whenever documents go. Choosing and editing
 * both start from the citation found for a field, in the manager for comments or the one for
 * references.
 */
#include "addin/QZAddinDocSessions.h"

#include <algorithm>

#include "addin/doc/QZAddinCitations.h"
#include "addin/ui/QZAddinPopupFrmBase.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/text/QZXUtils.h"
#include "platform/PlatformServices.h"
#include "wordstore/CitationModel.h"

namespace qz::addin {

using namespace qz::hosts;

bool TQZDocSession::OleLocateNext(const WideString& uid, bool fromTop) {
  return FDoc.OleLocateNext(WideStringToGUID(uid), fromTop);
}

// The decision is made anew on each call, so the answer follows the document's present state.
bool TQZDocSession::CommentsEnabled() {
  FDoc.CommentMgr().DecideEnabled();
  return FDoc.CommentMgr().Enabled();
}

bool TQZDocSession::CommentsGenerateFootnotes() {
  TStyleConfigFile* style = FDoc.Style();
  // Without a style the answer is false, and the insert command then asks the user for the
  // comment's text.
  return style != nullptr && style->DefaultLayer().Comments().GenFootnotes();
}

TFormatManager& TQZDocSession::ManagerOf(const TQZOleField& field) {
  return field.FieldType() == oftComment ? FDoc.CommentMgr() : FDoc.RefMgr();
}

WideString TQZDocSession::ChooseReference(TQZOleField& field, TAddinDialogContext& context) {
  TCitation* citation = ManagerOf(field).CitationMgr().FindCitation(field);
  if (citation == nullptr) return {};
  const TFmtRefGroups& groups = citation->Groups();
  // With a single reference there is nothing to choose, so its UID is returned without opening the
  // picker. An empty result means that no citation was found or the picker was cancelled.
  if (groups.Count() == 1 && groups.Items(0)->References().Count() == 1) {
    return GUIDToWideString(groups.Items(0)->References().Items(0)->UID());
  }
  TGUID uid{};
  if (!TAddinPopupFrmBase::ShowForm(context, platform::Services().Windows->GetForegroundWindow(),
                                    groups, uid)) {
    return {};
  }
  return GUIDToWideString(uid);
}

void TQZDocSession::EditCitation(std::unique_ptr<TQZOleField>& field,
                                 TAddinDialogContext& context) {
  QZ_CHECK(field != nullptr);
  const bool comment = field->FieldType() == oftComment;
  TFormatManager& manager = ManagerOf(*field);
  TCitation* citation = manager.CitationMgr().GetCitation(field);
  QZ_CHECK(citation != nullptr);
  TEditCitationPage page = ecpComments;
  bool secondTemplates = false;
  TStyleConfigFile* style = FDoc.Style();
  if (!comment) {
    // The extra data is restored before the dialog and backed up again before saving. Comments
    // skip both steps.
    citation->ExtraInfosRestore();
    page = style != nullptr && style->GroupOptions().Enabled() ? ecpGroups : ecpReferences;
    secondTemplates =
        style != nullptr && style->DefaultLayer().References().Citation().SecondTemplatesEnabled();
  }
  // The uses are recorded before the dialog, which edits the citation itself; afterwards the old
  // state could no longer be compared to find the references removed.
  const auto cited = wordstore::CitedUses(citation->Groups());
  const bool ok = ShowEditCitation(context, platform::Services().Windows->GetForegroundWindow(),
                                   *citation, page, secondTemplates);
  if (!ok) {
    // A cancel returns before any reference is deleted or data is saved; under live formatting the
    // citation's data is also loaded again.
    if (FDoc.DocMgr().LiveFormat()) citation->LoadData();
    return;
  }
  TFmtReferences gone(false, false);
  wordstore::ListUsesGone(cited, citation->Groups(), gone);
  manager.AddinRefs().Delete(gone);
  if (citation->HasAnyReferences()) {
    if (!comment) citation->ExtraInfosBackup();
    citation->SaveData();
    manager.GroupMgr().AddNewGroups(citation->Groups());
    if (!comment) {
      FDoc.LoadStyle(AddinUserConfig().StyleName(), true);
      manager.CitationMgr().CitationChanged(*citation);
    }
    return;
  }
  // The edit removed the last reference, so the citation goes too. Citations that remain are
  // formatted again as needed; with none left the bibliography field is deleted.
  FDoc.OleDeleteCitation(*citation);
  if (manager.CitationMgr().Count() > 0) {
    manager.CitationMgr().FormatRelativeAsNeeded(nullptr);
  } else {
    manager.BibMgr().DeleteField();
  }
}

TQZDocSessions::TQZDocSessions(std::shared_ptr<const TQZOleEditorInfo> editorInfo,
                               TAddinEnvironment& environment)
    : FEnvironment(environment),
      FManager(std::move(editorInfo), TQZDocContext{AddinUserConfig(), environment.UI}) {}

IQZDocSession* TQZDocSessions::GetItems(const word::TRef<word::IWordDocument>& doc) {
  TQZDoc& item = FManager.GetItems(doc);
  // Documents are matched by address, so asking twice for one document gives the same session. The
  // sessions are held by pointer and stay in place when the vector grows.
  for (auto& [d, session] : FSessions) {
    if (d == &item) return session.get();
  }
  FSessions.emplace_back(&item, std::make_unique<TQZDocSession>(item, FEnvironment));
  return FSessions.back().second.get();
}

void TQZDocSessions::Purge() {
  FManager.Purge();
  // The manager has dropped its documents by now, so entries are compared by address alone,
  // without reading through the pointer.
  std::erase_if(FSessions, [this](const auto& entry) {
    for (int32_t i = 0; i < FManager.Count(); ++i) {
      if (&FManager.Items(i) == entry.first) return false;
    }
    return true;
  });
}

void TQZDocSessions::Clear() {
  // Sessions go first because they hold references to the manager's documents.
  FSessions.clear();
  FManager.Clear();
}

TQZAddinParts WordDocSessionParts(std::shared_ptr<const TQZOleEditorInfo> editorInfo) {
  // The maker keeps its own share of the editor information, so it can be called after this
  // function has returned.
  return {[editorInfo](TAddinEnvironment& environment) -> std::unique_ptr<IQZDocSessions> {
    return std::make_unique<TQZDocSessions>(editorInfo, environment);
  }};
}

}  // namespace qz::addin
