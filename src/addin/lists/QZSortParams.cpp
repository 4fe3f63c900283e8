/*
 * Copies and clears a set of sort keys and converts it to and from text. The text is positional:
 * the first group ended by a semicolon is key 1, the next key 2, so an unused key still takes a
 * group when written. Reading looks up the type of each named key in the definitions passed in.
 */
#include "addin/lists/QZSortParams.h"

#include "model/QZMetaData.h"

namespace qz::addin {

QZ_PUBLISH(TQZItemSortParams);

void TQZItemSortParams::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TQZItemSortParams*>(&Source);
  if (source == nullptr) return TPersistent::Assign(Source);
  Fld = source->Fld;
  Dsc = source->Dsc;
  Typ = source->Typ;
}

void TQZItemSortParams::Clear(bool ClearFld0) {
  for (int k = ClearFld0 ? 0 : 1; k < SortKeyCount; ++k) Fld[k].clear();
}

void TQZItemSortParams::SaveToString(WideString& Text) const {
  Text.clear();
  for (int k = 1; k < SortKeyCount; ++k) {
    Text += Dsc[k] ? u'-' : u'+';
    Text += Fld[k];
    Text += u';';
  }
}

WideString TQZItemSortParams::SaveToString() const {
  WideString text;
  SaveToString(text);
  return text;
}

void TQZItemSortParams::LoadFromString(WideStringView Text, const TMetaFieldDefs& FieldDefs) {
  for (int k = 1; k < SortKeyCount; ++k) Fld[k].clear();
  size_t pos = 0;
  for (int k = 1; k < SortKeyCount && pos < Text.size(); ++k) {
    // Any sign other than '-' reads as ascending and is skipped, so "xtitle;" gives the name
    // "title".
    Dsc[k] = Text[pos] == u'-';
    ++pos;
    const size_t semi = Text.find(u';', pos);
    const size_t end = semi == WideStringView::npos ? Text.size() : semi;
    const WideString name(Text.substr(pos, end - pos));
    // An empty group such as "-;" sets the direction but leaves Typ[k] as it was.
    if (!name.empty()) {
      Fld[k] = name;
      const TMetaFieldDef* def = FieldDefs.GetFields(name);
      Typ[k] = def->IsNull() ? ftUnknown : def->FieldType();
    }
    if (semi == WideStringView::npos) break;
    pos = semi + 1;
  }
}

}  // namespace qz::addin
