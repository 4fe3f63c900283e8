/*
 * Copies a reference's citation settings into a record of the citation and back again; the UID
 * ties the two together, so a record never alters a different reference.
 */
#include "webhost/addin/QZW.WA.Addin.CitationExtraInfo.h"

namespace qzw::wa::addin {

void TCitationExtraInfo::LoadFromItem(const TFmtReference& item) {
  UID = item.UID();
  OmitAuthor = item.CitOmitAuthors();
  OmitYear = item.CitOmitYear();
  Pages = item.CitPages();
  Prefix = item.CitPrefix();
  Suffix = item.CitSuffix();
}

void TCitationExtraInfo::SaveToItem(TFmtReference& item) const {
  if (!(item.UID() == UID)) return;
  item.SetCitOmitAuthors(OmitAuthor);
  item.SetCitOmitYear(OmitYear);
  item.SetCitPages(Pages);
  item.SetCitPrefix(Prefix);
  item.SetCitSuffix(Suffix);
}

}  // namespace qzw::wa::addin
