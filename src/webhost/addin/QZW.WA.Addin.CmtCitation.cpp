/*
 * Stores a comment's single reference directly under the XML root and writes the typed text into
 * the field once.
 */
#include "webhost/addin/QZW.WA.Addin.CmtCitation.h"

#include "wordstore/StoredReferences.h"

namespace qzw::wa::addin {

void TCmtCitation::LoadFromNode(::qz::TXmlNode root) {
  LoadGroupReferences(TFmtRefGroup::New(), root);
  // The check relies on the pool's record of newly added references, so it must directly follow
  // the load.
  QZ_CHECK_MSG(Container()->GetAddinRefs()->NewlyAddedRefs().Count() == 1,
               u"A comment holds exactly one reference");
}

void TCmtCitation::SaveToNode(::qz::TXmlNode root) {
  if (Groups().Count() == 0) return;
  ::qz::wordstore::SaveStoredReferences(Groups().Items(0)->References(), root);
}

WideString TCmtCitation::OutputCitation() {
  if (Param().empty()) return {};
  Field()->WriteResult(Param(), false);
  SetOutputText(Param());
  // Emptying the parameter is what makes later output passes return early and keep the text in the
  // field.
  SetParam({});
  return OutputText();
}

bool TCmtCitation::GetHandleMirrorGroups() {
  const ::qz::TStyleConfigFile* style = Container()->GetStyle();
  if (!style || style->Layers().Count() == 0) return false;
  const ::qz::TQZStyleLayer& layer = style->DefaultLayer();
  // With footnotes, mirror groups are handled when the comment notes omit consecutive repeats;
  // without them, when comments generate a list.
  if (layer.References().GenFootnotes()) {
    return layer.Comments().Footnotes().Repeated().ConsecutiveRef() == ::qz::scfcrOmit;
  }
  return layer.Comments().GenBib();
}

}  // namespace qzw::wa::addin
