/*
 * Adapts the general citation handling to comments: it trims an insertion to one reference, works
 * on the document's comment fields, and refreshes the comment list after a change when the style
 * places comments as endnotes.
 */
#include "webhost/addin/QZW.WA.Addin.CmtCitationManager.h"

#include "formatter/QZFootnoteFormater.h"
#include "webhost/addin/QZW.WA.Addin.CmtCitation.h"

namespace qzw::wa::addin {

TCmtCitationManager::TCmtCitationManager(IFormatManagerEnvironment* env) : TCitationManager(env) {
  env->GetFootnoteFormater()->Results().SetAutoNumbering(true);
}

void TCmtCitationManager::BeforeInsertReferences(::qz::TReferences& references) {
  while (references.Count() > 1) references.Delete(references.Count() - 1);
}

std::unique_ptr<TCitation> TCmtCitationManager::CreateCitation(TQZOleField* field) {
  return std::make_unique<TCmtCitation>(this, field);
}

TCitation* TCmtCitationManager::GetCurrentCitation(std::unique_ptr<TQZOleField>& field) {
  // A cursor in a comment field starts another comment instead of reopening that one, and the
  // field object stays with the caller. Other field kinds give nullptr, which ends the insertion.
  return field->FieldType() == ::qz::oftComment ? NewCitation() : nullptr;
}

oleaddin::TQZOleFieldsOfDocument& TCmtCitationManager::GetFormatFields() {
  return OleDoc()->CommentFields();
}

void TCmtCitationManager::FormatRelativeAsNeeded(TCitation*) {
  const ::qz::TStyleConfigFile* style = Style();
  if (!Env()->GetLiveFormat() || !style || style->Layers().Count() == 0) return;
  if (style->DefaultLayer().Comments().Position() == ::qz::scfpEndnote) Env()->FormatBib(true);
}

}  // namespace qzw::wa::addin
