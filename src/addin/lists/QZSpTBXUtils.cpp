/*
 * Pushes the current theme into a tree of controls. ApplyThemeToFrame first settles the shared
 * toolbar font and the frame's own colour and font, then walks the descendants depth first, and
 * marks everything for repainting last, when all values are in place.
 */
#include "addin/lists/QZSpTBXUtils.h"

namespace qz::addin {

namespace {

void ApplyToChildren(TThemedControl& Control) {
  for (const auto& child : Control.Children) {
    // ApplyThemeToControl handles a single control, so the descent happens here.
    ApplyThemeToControl(*child);
    ApplyToChildren(*child);
  }
}

void Invalidate(TThemedControl& Control) {
  ++Control.InvalidateCount;
  for (const auto& child : Control.Children) Invalidate(*child);
}

}  // namespace

void ApplyThemeToControl(TThemedControl& Control) {
  const TThemeConfigFile& theme = CurrentTheme();
  switch (Control.Kind) {
    case tckToolbar:
      if (Control.NeedsRefresh) ++Control.RefreshCount;
      break;
    case tckTabControl:
      ++Control.TabLayoutCount;
      break;
    case tckLabel:
      if (Control.ParentFont) Control.Font.Color = theme.Colors().ColorText();
      break;
    default:
      break;
  }
}

void ApplyThemeToFrame(TThemedControl& Frame) {
  const TThemeConfigFile& theme = CurrentTheme();
  const TThemeFonts& main = theme.FontsMain();
  ISkinManager& skins = ThemeManager().SkinManager();
  // Comparing first spares the skin manager a call for a value it already has.
  if (skins.ToolbarFontSize() != main.Size()) skins.SetToolbarFontSize(main.Size());
  if (skins.ToolbarFontName() != main.Name()) skins.SetToolbarFontName(main.Name());
  Frame.Color = theme.Colors().ColorForm();
  Frame.Font.Size = main.Size();
  Frame.Font.Name = main.Name();
  ApplyToChildren(Frame);
  Invalidate(Frame);
}

}  // namespace qz::addin
