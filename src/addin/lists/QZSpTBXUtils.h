// Applying the current theme to a frame and its controls. A frame is seen through a small model
// of its controls: what the toolkit's frame shows is bound to it by the toolkit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "addin/lists/QZThemeClasses.h"

namespace qz::addin {

enum TThemedControlKind : uint8_t {
  tckOther,
  tckFrame,
  tckToolbar,     // a toolbar of the pack: refreshed when its refresh flag is set
  tckTabControl,  // a tab control of the pack: its tabs are placed again
  tckLabel,       // takes ColorText when it takes its parent's font
};

struct TThemedFont {
  WideString Name = u"Tahoma";
  int32_t Size = 8;
  TThemeColor Color = clWindowText;
};

// A control and its children, with what applying a theme changes and counts.
class TThemedControl {
 public:
  explicit TThemedControl(TThemedControlKind AKind = tckOther) : Kind(AKind) {}
  TThemedControl& Add(TThemedControlKind AKind) {
    Children.push_back(std::make_unique<TThemedControl>(AKind));
    return *Children.back();
  }

  TThemedControlKind Kind;
  TThemeColor Color = clBtnFace;
  TThemedFont Font;
  bool ParentFont = true;
  bool NeedsRefresh = false;
  int RefreshCount = 0;
  int TabLayoutCount = 0;
  int InvalidateCount = 0;
  std::vector<std::unique_ptr<TThemedControl>> Children;
};

// The toolbars' shared font takes the main font (size, then name, each only when it differs);
// the frame takes ColorForm and the main font; every control below, parents before children,
// goes through ApplyThemeToControl; then the frame and its children are repainted.
void ApplyThemeToFrame(TThemedControl& Frame);
void ApplyThemeToControl(TThemedControl& Control);

}  // namespace qz::addin
