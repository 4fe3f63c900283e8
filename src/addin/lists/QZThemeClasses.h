// Themes: a named look of the user interface (form and text colours, the main font, the font of
// tree lists, and a toolbar skin given as the skin's text). Themes are configuration files of
// the theme kind (".qzm" in "Themes/", root "Theme"). Controls read CurrentTheme and apply it
// again when the hub delivers niThemeChanged; nothing in the add-in switches themes, so it shows
// the built-in default theme.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/config/QZXCustomConfigList.h"
#include "foundation/text/WideStrings.h"
#include "foundation/xml/QZXPublished.h"

namespace qz::addin {

// Colours as the system stores them: 0x00BBGGRR, or a system colour (high byte 0xFF, the low
// byte its index), kept as signed values as the files hold them.
using TThemeColor = int32_t;
inline constexpr TThemeColor SystemThemeColor(uint32_t index) {
  return static_cast<TThemeColor>(0xFF000000u | index);
}
inline constexpr TThemeColor clBlack = 0;
inline constexpr TThemeColor clWindow = SystemThemeColor(5);
inline constexpr TThemeColor clWindowText = SystemThemeColor(8);
inline constexpr TThemeColor clHighlight = SystemThemeColor(13);
inline constexpr TThemeColor clHighlightText = SystemThemeColor(14);
inline constexpr TThemeColor clBtnFace = SystemThemeColor(15);

class TThemeConfigFile;

class TThemeColors : public TPersistent {
  QZ_PUBLISHED(TThemeColors, TPersistent);

 public:
  explicit TThemeColors(TThemeConfigFile* ATheme) : FTheme(ATheme) {}
  void Assign(const TPersistent& Source) override;

  TThemeColor ColorForm() const noexcept { return FColorForm; }
  void SetColorForm(TThemeColor Value);
  TThemeColor ColorText() const noexcept { return FColorText; }
  void SetColorText(TThemeColor Value);
  TThemeConfigFile* Theme() const noexcept { return FTheme; }

 private:
  TThemeConfigFile* FTheme;
  TThemeColor FColorForm = clBtnFace;
  TThemeColor FColorText = clWindowText;
};

class TThemeFonts : public TPersistent {
  QZ_PUBLISHED(TThemeFonts, TPersistent);

 public:
  explicit TThemeFonts(TThemeConfigFile* ATheme) : FTheme(ATheme) {}
  void Assign(const TPersistent& Source) override;

  const WideString& Name() const noexcept { return FName; }
  void SetName(const WideString& Value);
  int32_t Size() const noexcept { return FSize; }
  void SetSize(int32_t Value);
  TThemeConfigFile* Theme() const noexcept { return FTheme; }

 private:
  TThemeConfigFile* FTheme;
  WideString FName;
  int32_t FSize = 8;
};

class TThemeConfigFile : public TQZCustomConfigFile {
  QZ_PUBLISHED(TThemeConfigFile, TQZCustomConfigFile);

 public:
  TThemeConfigFile();
  ~TThemeConfigFile() override;

  static TQZConfigFileType ClassCfgFileType() { return cftTheme; }
  TQZConfigFileType CfgFileType() const override { return ClassCfgFileType(); }
  WideString RootName() const override { return u"Theme"; }

  // The framework's values, then both colours, both fonts and the skin, from another theme.
  void Assign(const TPersistent& Source) override;
  // True while the theme has no skin.
  bool GetIsEmpty() const override;
  void ReadDef(TXmlNode Node) override;
  void WriteDef(TXmlNode Node) override;
  // Renames the skin with the file: its "Name" entry follows the new name.
  void SetNameFromFile(const WideString& AName) override;

  TThemeColors& Colors() const noexcept { return *FColors; }
  TThemeFonts& FontsMain() const noexcept { return *FFontsMain; }
  TThemeFonts& FontsTree() const noexcept { return *FFontsTree; }
  const WideString& SpSkinClassName() const noexcept { return FSpSkinClassName; }
  void SetSpSkinClassName(const WideString& Value);
  // The skin in the toolbar pack's text form, one line per entry.
  TWideStringList& SpSkinIniStrings() const noexcept { return *FSpSkinIniStrings; }

 private:
  std::unique_ptr<TThemeColors> FColors;
  std::unique_ptr<TThemeFonts> FFontsMain;
  std::unique_ptr<TThemeFonts> FFontsTree;
  WideString FSpSkinClassName;
  std::unique_ptr<TWideStringList> FSpSkinIniStrings;
};

using TThemeConfigFilePtr = std::shared_ptr<TThemeConfigFile>;

class TThemeConfigList : public TQZConfigListClassOps<TThemeConfigList, TThemeConfigFile> {
 public:
  using TQZConfigListClassOps::TQZConfigListClassOps;
  WideString XmlRootName() const override { return u"ThemeList"; }

  // The theme of that name from the user list, else from the system list, loaded from its file
  // on first need and kept in its item; nullptr for an unknown name.
  static TThemeConfigFilePtr GetTheme(const WideString& ATheme);
};

// The toolbar pack's skin manager, as far as themes use it. The toolkit binds the real one; the
// stand-in records what it was given.
class ISkinManager {
 public:
  virtual ~ISkinManager() = default;
  virtual void ClearSkins() = 0;
  // Adds a skin from its text form.
  virtual void AddSkin(const TWideStringList& Skin) = 0;
  virtual void SelectSkin(const WideString& Name) = 0;
  // The toolbars' shared font.
  virtual const WideString& ToolbarFontName() const = 0;
  virtual int32_t ToolbarFontSize() const = 0;
  virtual void SetToolbarFontName(const WideString& Value) = 0;
  virtual void SetToolbarFontSize(int32_t Value) = 0;
};

class TRecordingSkinManager : public ISkinManager {
 public:
  void ClearSkins() override;
  void AddSkin(const TWideStringList& Skin) override;
  void SelectSkin(const WideString& Name) override;
  const WideString& ToolbarFontName() const override { return FToolbarFontName; }
  int32_t ToolbarFontSize() const override { return FToolbarFontSize; }
  void SetToolbarFontName(const WideString& Value) override;
  void SetToolbarFontSize(int32_t Value) override;

  // Each skin's text, in order; the selected name; every call in order ("Clear", "Add <name>",
  // "Select <name>", "FontName <name>", "FontSize <n>").
  std::vector<std::vector<WideString>> Skins;
  WideString Selected;
  std::vector<WideString> Calls;

 private:
  WideString FToolbarFontName = u"Tahoma";
  int32_t FToolbarFontSize = 8;
};

class TQZThemeManager {
 public:
  TQZThemeManager();
  // The skin manager in use (a recording one until the toolkit sets its own; not owned then).
  ISkinManager& SkinManager() const noexcept { return *FSkinManager; }
  void SetSkinManager(ISkinManager* Value) noexcept;

  // Empties the skin list, makes the named theme current (none when unknown), gives its skin to
  // the skin manager and selects it. Answers whether the theme was found. Nothing is notified:
  // whoever switches sends niThemeChanged.
  bool SwitchTheme(const WideString& ThemeName);
  // The theme switched to; nullptr when none.
  const TThemeConfigFilePtr& CurrTheme() const noexcept { return FCurrTheme; }

 private:
  TThemeConfigFilePtr FCurrTheme;
  TRecordingSkinManager FRecording;
  ISkinManager* FSkinManager;
};

// The one theme manager of the process (a process object).
TQZThemeManager& ThemeManager();
// The theme switched to, else the built-in default theme: form colour button face, text colour
// window text, main font Tahoma 8, tree font Verdana 8.
TThemeConfigFile& CurrentTheme();

}  // namespace qz::addin
