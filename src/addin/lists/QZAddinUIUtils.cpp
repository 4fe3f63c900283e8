/*
 * Supplies the add-in's list dialogs with a process-wide list-header manager and with template
 * icons for a field that has none. The other functions build what the sample files hold: a
 * reference list header, a theme and field images. Both functions that assign icons take them from
 * dmImages(), which reads its pictures at its first use, so the add-in's data folder has to be set
 * before either runs.
 */
#include "addin/lists/QZAddinUIUtils.h"

#include "addin/lists/QZDmImg.h"
#include "addin/lists/QZMetaDataGraphics.h"
#include "addin/lists/QZThemeClasses.h"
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
  // A list that exists but holds no images counts as none. Images the field already has are kept.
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

void FillSampleTheme(TThemeConfigFile& ATheme) {
  ATheme.SetTitle(u"Sample");
  ATheme.Colors().SetColorForm(0x00FFFFFF);
  ATheme.Colors().SetColorText(clWindowText);
  ATheme.FontsMain().SetName(u"Arial");
  ATheme.FontsMain().SetSize(9);
  ATheme.FontsTree().SetName(u"Verdana");
  ATheme.FontsTree().SetSize(9);
  // Without this, filling a theme that already has skin lines would append a second [Skin] section
  // behind the old one.
  ATheme.SpSkinIniStrings().Clear();
  ATheme.SpSkinIniStrings().Add(u"[Skin]");
  ATheme.SpSkinIniStrings().Add(u"Name=Sample");
}

void FillSampleFieldImages(TItemMetaDataManager& AManager) {
  TMetaFieldDefs& defs = *AManager.GetFieldDefs(itRef);
  // Finds the named definition or adds it. A missing name comes back as a null object, not a null
  // pointer, hence IsNull(). The type is set just on a definition added here; an existing one
  // keeps its own.
  const auto field = [&defs](const char16_t* name, TFieldType type) -> TMetaFieldDef& {
    TMetaFieldDef* def = defs.GetFields(name);
    if (def->IsNull()) {
      def = defs.Add(name);
      def->SetFieldType(type);
    }
    return *def;
  };
  AssignFieldImages(field(u"template", ftImage), dmImages().ilListViewTemplateRef);
  AssignFieldImages(field(u"rel_flags", ftFlags), dmImages().ilListViewRelations);
}

}  // namespace qz::addin
