/*
 * Keeps the citations of one system and takes them through lookup, insertion, formatting and
 * output. A citation is created around a field that the document's field list owns, is appended,
 * and then loads its own data. Insertion orders its steps so that references reach the pool before
 * groups are made, and groups exist before data is saved. Formatting and output are separate
 * passes, so every citation is formatted before the output pass starts.
 */
#include "webhost/addin/QZW.WA.Addin.CitationManager.h"

#include "base/QZScopeGuard.h"
#include "formatter/QZFootnoteFormater.h"
#include "wordstore/CitationModel.h"

namespace qzw::wa::addin {

TCitationManager::TCitationManager(IFormatManagerEnvironment* env)
    : TFormatManager(env), FFormaterCt(env->GetCitationFormater()) {}

TCitationManager::~TCitationManager() = default;

int32_t TCitationManager::IndexOf(const TCitation* citation) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FCitations[i].get() == citation) return i;
  }
  return -1;
}

TCitation* TCitationManager::GetPrevCitationWithNonMirrorGroup(TCitation* citation) {
  // For the first citation the loop starts at -1, and for an unknown one at -1 - 1 = -2; both skip
  // the loop and answer nullptr.
  for (int32_t i = IndexOf(citation) - 1; i >= 0; --i) {
    if (FCitations[i]->ContainNonMirrorGroup()) return FCitations[i].get();
  }
  return nullptr;
}

void TCitationManager::SetFootnoteFormaterRefGroups() {
  GetFootnoteFormater()->SetAllRefGroups(&Env()->GetRefGroups()->View());
}

TQZOleField* TCitationManager::AdoptField(std::unique_ptr<TQZOleField> field) {
  return GetFormatFields().CitationFields().Add(std::move(field));
}

TCitation* TCitationManager::AddCitation(TQZOleField* field) {
  // The citation joins the list before it loads, so it can already be found while its groups are
  // being registered. The list holds pointers, so its address survives later growth.
  FCitations.push_back(CreateCitation(field));
  TCitation* citation = FCitations.back().get();
  citation->LoadData();
  return citation;
}

TCitation* TCitationManager::NewCitation() {
  TCitation* citation = AddCitation(GetFormatFields().NewCitationField());
  if (GenFootnotes(GetStyle())) OleDoc()->GetFieldExtraPageNumber(*citation->Field());
  return citation;
}

TCitation* TCitationManager::GetCitation(std::unique_ptr<TQZOleField>& field) {
  // With live formatting a known field ID answers the existing citation and leaves the caller's
  // field object untouched; otherwise the field is handed over and the parameter becomes empty.
  if (Env()->GetLiveFormat()) {
    const WideString id = field->ID();
    for (auto& citation : FCitations) {
      if (citation->Field()->ID() == id) return citation.get();
    }
  }
  return AddCitation(AdoptField(std::move(field)));
}

bool TCitationManager::FindCitation(const WideString& fieldUID, TCitation*& found) {
  // Enumerating may rebuild the list, so citation pointers obtained before this call should not be
  // used after it. The lookup by reference UID does not enumerate.
  Env()->Enumerate(false);
  for (auto& citation : FCitations) {
    if (citation->Field()->ID() == fieldUID) {
      found = citation.get();
      return true;
    }
  }
  found = nullptr;
  return false;
}

TCitation* TCitationManager::FindCitation(const ::qz::TGUID& refUID) {
  for (auto& citation : FCitations) {
    if (citation->HasReference(refUID)) return citation.get();
  }
  return nullptr;
}

void TCitationManager::DeleteCitation(TCitation* citation) {
  // Also without instant formatting: a group left behind would name the freed citation.
  Env()->DeleteCitationGroups(citation);
  const int32_t index = IndexOf(citation);
  // Erasing frees the citation; the caller's pointer is dead from here on.
  if (index >= 0) FCitations.erase(FCitations.begin() + index);
}

void TCitationManager::DeleteCitation(const WideString& fieldUID) {
  TCitation* citation = nullptr;
  if (FindCitation(fieldUID, citation)) DeleteCitation(citation);
}

TCitation* TCitationManager::InsertCitation(::qz::TReferences& references, WideString& fieldID,
                                            const WideString& param) {
  TCitation* citation = nullptr;
  {
    Env()->SetCitationUpdating(true);
    // The guard clears the updating flag even when making the citation throws.
    const auto updated = ::qz::OnScopeExit([this] { Env()->SetCitationUpdating(false); });
    std::unique_ptr<TQZOleField> current = OleDoc()->CurrentField();
    citation = current->FieldType() == ::qz::oftNone ? NewCitation() : GetCurrentCitation(current);
  }
  if (!citation) return nullptr;
  BeforeInsertReferences(references);
  citation->SetParam(param);
  fieldID = citation->Field()->ID();
  // A new citation is appended, so just the last one can be out of place. With A, B, C listed and
  // N inserted after A in the text, A, B, C, N becomes A, N, B, C.
  if (!FCitations.empty() && FCitations.back().get() == citation) {
    // The positions read before the new field was made may have moved.
    GetFormatFields().CitationFields().InvalidateIndexes();
    ::qz::wordstore::MoveLastToDocumentOrder(FCitations, [](const TCitation& cited) {
      return ::qz::wordstore::TDocumentPlace::Of(cited.Field()->FieldStory(),
                                                 cited.Field()->Index());
    });
  }
  GetAddinRefs()->Add(references);
  Env()->InsertCitationGroups(citation);
  // SaveData does nothing for a citation without groups, so it has to follow InsertCitationGroups.
  citation->SaveData();
  citation->Format();
  return citation;
}

bool TCitationManager::CheckFiledValid() {
  oleaddin::TQZOleFields& bibs = GetFormatFields().BibFields();
  if (bibs.Count() > 0 && bibs.Last() && !bibs.Last()->Validate()) return false;
  for (auto& citation : FCitations) {
    if (!citation->Field()->Validate()) return false;
  }
  return true;
}

void TCitationManager::CitationChanged(TCitation* citation) {
  // The place is noted before formatting, which may replace the citation objects; afterwards the
  // pointer is not used again.
  const int32_t position = IndexOf(citation);
  FormatRelativeAsNeeded(citation);
  if (position >= 0 && position < Count()) FCitations[position]->Field()->MoveCursor();
}

void TCitationManager::SaveAllData() {
  for (auto& citation : FCitations) citation->SaveData();
}

bool TCitationManager::DoFormat() {
  PrepareFormat();
  for (int32_t i = 0; i < Count(); ++i) {
    FCitations[i]->DoFormatEx();
    CitationFormatted(i);
  }
  return true;
}

void TCitationManager::DoOutput() {
  for (auto& citation : FCitations) citation->DoOutputEx();
}

}  // namespace qzw::wa::addin
