#include "addin/lists/QZAddinUIUtils.h"

#include "addin/lists/QZDmImg.h"
#include "addin/lists/QZMetaDataGraphics.h"
#include "base/QZProcessObject.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "model/QZMetaData.h"

namespace qz::addin {

namespace {
constinit TProcessObject<TQZListHeaderManager> gAddinListHeaderManager([] {
  auto made = std::make_unique<TQZListHeaderManager>();
  made->LoadFromFile(GetConfigFileName(AddinListHeadersFileName));
  return made;
});
}  // namespace

TQZListHeaderManager& GetAddinListHeaderManager() { return gAddinListHeaderManager.Get(); }

void EnsureTemplateIcons() {
  TMetaFieldDef* def = GetItemMetaDataManager()->GetFieldDefs(itRef)->GetFields(u"template");
  if (def->IsNull()) return;
  const TFieldImageList* own = FieldImages(*def);
  if (own == nullptr || own->Count() == 0)
    AssignFieldImages(*def, dmImages().ilListViewTemplateRef);
}

TQZListHeader* AddSampleRefListMain(TQZListHeaderManager& AManager) {
  TQZListHeader* header = AManager.Add(WideString(RefListMainHeaderID), itRef);
  struct {
    const char16_t* Field;
    const char16_t* Title;
    int32_t Width;
  } const columns[] = {
      {u"template", u"", 20},
      {u"year", u"Year", 50},
      {u"author", u"Author", 150},
      {u"title", u"Title", 300},
  };
  for (const auto& c : columns) {
    TQZListColumn* column = header->Add(c.Field);
    column->SetTitle(c.Title);
    column->SetWidth(c.Width);
  }
  header->SetAutoSize(3);
  header->SortParams().Fld[1] = u"year";
  header->SortParams().Typ[1] = ftInteger;
  header->SortParams().Dsc[1] = true;
  return header;
}

}  // namespace qz::addin
