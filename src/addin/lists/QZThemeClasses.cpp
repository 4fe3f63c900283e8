/*
 * Holds the values of a theme, finds and loads themes by name, and hands the skin of the chosen
 * one to a skin manager. The setters for colours, fonts and the skin class name pass through
 * SetThemeValue, which tells the owning theme about real changes. SwitchTheme gets its theme from
 * GetTheme, which keeps a loaded file in its list item, so switching back to a name reuses the
 * same object. CurrentTheme reads the manager's choice and falls back on a default built in code.
 */
#include "addin/lists/QZThemeClasses.h"

#include "base/QZProcessObject.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/xml/QZXXml.h"

namespace qz::addin {

QZ_PUBLISH(TThemeColors, QZ_PROP_RW(ColorForm, FColorForm, SetColorForm),
           QZ_PROP_RW(ColorText, FColorText, SetColorText));
QZ_PUBLISH(TThemeFonts, QZ_PROP_RW(Name, FName, SetName), QZ_PROP_RW(Size, FSize, SetSize));
// The colour, font and skin-text objects are published without a setter: the theme keeps the ones
// it created, and their contents change in place.
QZ_PUBLISH(TThemeConfigFile, QZ_PROP(Colors, FColors), QZ_PROP(FontsMain, FFontsMain),
           QZ_PROP(FontsTree, FFontsTree),
           QZ_PROP_RW(SpSkinClassName, FSpSkinClassName, SetSpSkinClassName),
           QZ_PROP(SpSkinIniStrings, FSpSkinIniStrings));

namespace {
// Marks the owning theme changed when a value really changes.
template <class T>
void SetThemeValue(TThemeConfigFile* Theme, T& Field, const T& Value) {
  // Setting size 8 over size 8 ends here, so an unchanged value does not mark the theme dirty.
  if (Field == Value) return;
  Field = Value;
  if (Theme != nullptr) Theme->Changed();
}
}  // namespace

// ----- Colours and fonts -----------------------------------------------------------------------

void TThemeColors::Assign(const TPersistent& Source) {
  // A source of another type goes to the base class. FTheme is not copied, since it names the
  // owner of this object, and the setters report changes to that owner.
  const auto* source = dynamic_cast<const TThemeColors*>(&Source);
  if (source == nullptr) return TPersistent::Assign(Source);
  SetColorForm(source->FColorForm);
  SetColorText(source->FColorText);
}

void TThemeColors::SetColorForm(TThemeColor Value) { SetThemeValue(FTheme, FColorForm, Value); }
void TThemeColors::SetColorText(TThemeColor Value) { SetThemeValue(FTheme, FColorText, Value); }

void TThemeFonts::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TThemeFonts*>(&Source);
  if (source == nullptr) return TPersistent::Assign(Source);
  SetName(source->FName);
  SetSize(source->FSize);
}

void TThemeFonts::SetName(const WideString& Value) { SetThemeValue(FTheme, FName, Value); }
void TThemeFonts::SetSize(int32_t Value) { SetThemeValue(FTheme, FSize, Value); }

// ----- The theme file --------------------------------------------------------------------------

TThemeConfigFile::TThemeConfigFile()
    : FColors(std::make_unique<TThemeColors>(this)),
      FFontsMain(std::make_unique<TThemeFonts>(this)),
      FFontsTree(std::make_unique<TThemeFonts>(this)),
      FSpSkinIniStrings(std::make_unique<TWideStringList>()) {}

TThemeConfigFile::~TThemeConfigFile() = default;

void TThemeConfigFile::Assign(const TPersistent& Source) {
  TQZCustomConfigFile::Assign(Source);
  const auto* source = dynamic_cast<const TThemeConfigFile*>(&Source);
  // The base class has had its turn by now; a source that is no theme, or is this theme itself,
  // has nothing more to give.
  if (source == nullptr || source == this) return;
  // Values are copied into the existing sub-objects, so the two themes share none and references
  // handed out by Colors() or FontsMain() stay valid.
  FColors->Assign(*source->FColors);
  FFontsMain->Assign(*source->FFontsMain);
  FFontsTree->Assign(*source->FFontsTree);
  FSpSkinClassName = source->FSpSkinClassName;
  FSpSkinIniStrings->Assign(*source->FSpSkinIniStrings);
}

bool TThemeConfigFile::GetIsEmpty() const { return FSpSkinIniStrings->Count() == 0; }

void TThemeConfigFile::ReadDef(TXmlNode Node) {
  XmlNodeReadObject(Node, *this, false);
  // Filling in values can mark the theme changed, so the flag is reset last: a theme just read has
  // nothing to save.
  SetIsDirty(false);
}

void TThemeConfigFile::WriteDef(TXmlNode Node) { XmlNodeWriteObject(Node, *this, false); }

void TThemeConfigFile::SetNameFromFile(const WideString& AName) {
  TQZCustomConfigFile::SetNameFromFile(AName);
  // A theme without skin lines is left alone, because adding a "Name" line would make GetIsEmpty
  // answer false.
  if (FSpSkinIniStrings->Count() > 0 && FSpSkinIniStrings->Values(u"Name") != AName) {
    FSpSkinIniStrings->SetValues(u"Name", AName);
  }
}

void TThemeConfigFile::SetSpSkinClassName(const WideString& Value) {
  SetThemeValue<WideString>(this, FSpSkinClassName, Value);
}

// ----- The list --------------------------------------------------------------------------------

TThemeConfigFilePtr TThemeConfigList::GetTheme(const WideString& ATheme) {
  // The user list is asked first, so a user theme hides a system theme of the same name. isUser
  // remembers which list matched, because the file path depends on it.
  bool isUser = true;
  TQZCustomConfigItemPtr item = InstanceUser()->FindByName(ATheme);
  if (!item) {
    isUser = false;
    item = InstanceSys()->FindByName(ATheme);
  }
  if (!item) return nullptr;
  if (auto loaded = std::dynamic_pointer_cast<TThemeConfigFile>(item->CfgFile())) return loaded;
  auto theme = std::make_shared<TThemeConfigFile>();
  theme->LoadFromFile(TCfgFileInfoMatrixTheme::Class().FileName(item->Name(), isUser));
  // The item receives the theme only after loading, so an exception while loading leaves no
  // half-read theme in the list.
  item->SetCfgFile(theme);
  return theme;
}

// ----- Skins and the manager -------------------------------------------------------------------

void TRecordingSkinManager::ClearSkins() {
  Skins.clear();
  Selected.clear();
  Calls.push_back(u"Clear");
}

void TRecordingSkinManager::AddSkin(const TWideStringList& Skin) {
  std::vector<WideString> lines;
  for (int32_t i = 0; i < Skin.Count(); ++i) lines.push_back(Skin.Strings(i));
  WideString name;
  for (const WideString& line : lines) {
    // The first "Name=" line wins, and 5 is the length of that prefix. Without such a line the
    // call is recorded as "Add " with an empty name.
    if (line.starts_with(u"Name=")) {
      name = line.substr(5);
      break;
    }
  }
  Skins.push_back(std::move(lines));
  Calls.push_back(u"Add " + name);
}

void TRecordingSkinManager::SelectSkin(const WideString& Name) {
  Selected = Name;
  Calls.push_back(u"Select " + Name);
}

void TRecordingSkinManager::SetToolbarFontName(const WideString& Value) {
  FToolbarFontName = Value;
  Calls.push_back(u"FontName " + Value);
}

void TRecordingSkinManager::SetToolbarFontSize(int32_t Value) {
  FToolbarFontSize = Value;
  Calls.push_back(u"FontSize " + IntToStr(Value));
}

TQZThemeManager::TQZThemeManager() : FSkinManager(&FRecording) {}

void TQZThemeManager::SetSkinManager(ISkinManager* Value) noexcept {
  // Null brings back the built-in recorder, so FSkinManager is never null and is used without a
  // check.
  FSkinManager = Value != nullptr ? Value : &FRecording;
}

bool TQZThemeManager::SwitchTheme(const WideString& ThemeName) {
  // The skins go before the lookup, so an unknown name leaves an empty skin list and no current
  // theme, and CurrentTheme then answers with the default.
  FSkinManager->ClearSkins();
  FCurrTheme = TThemeConfigList::GetTheme(ThemeName);
  if (!FCurrTheme) return false;
  FSkinManager->AddSkin(FCurrTheme->SpSkinIniStrings());
  // The skin must be added before it is selected. It is selected by the theme's name, which its
  // "Name" entry follows through SetNameFromFile.
  FSkinManager->SelectSkin(ThemeName);
  return true;
}

namespace {
constinit TProcessObject<TQZThemeManager> gThemeManager;
constinit TProcessObject<TThemeConfigFile> gDefaultTheme([] {
  auto theme = std::make_unique<TThemeConfigFile>();
  theme->Colors().SetColorForm(clBtnFace);
  theme->Colors().SetColorText(clWindowText);
  theme->FontsMain().SetName(u"Tahoma");
  theme->FontsMain().SetSize(8);
  theme->FontsTree().SetName(u"Verdana");
  theme->FontsTree().SetSize(8);
  // The setters above can mark the new theme changed, for example when "Tahoma" replaces the empty
  // name, so the flag is reset before the theme is handed out.
  theme->SetIsDirty(false);
  return theme;
});
}  // namespace

TQZThemeManager& ThemeManager() { return gThemeManager.Get(); }

TThemeConfigFile& CurrentTheme() {
  // A missing manager and a manager without a theme both lead to the default.
  if (TQZThemeManager* manager = gThemeManager.Find(); manager && manager->CurrTheme()) {
    return *manager->CurrTheme();
  }
  return gDefaultTheme.Get();
}

}  // namespace qz::addin
