// The list box that draws each item in several columns through a handler and can indent its
// items: the step list of the paper-template wizard. Painting itself is the user-interface
// service's; this is what a paint of one item asks of the handler and where it draws.
#pragma once

#include <functional>
#include <vector>

#include "base/QZXBase.h"
#include "hosts/UserInterface.h"

namespace qz::addin {

using qz::hosts::TRect;

// The rectangles of an item's columns. Column c of columnCount (at least 1) is the c-th of that
// many equal slices of the item's width (integer division: a remainder is left to no column),
// counted from the left, or from the right when reading
// right to left. Each is narrowed by inset + indent on the side where reading starts (left,
// or right for right to left); a rectangle never turns inside out.
std::vector<TRect> ColumnRects(const TRect& item, int columnCount, int indent, bool rightToLeft,
                               int inset);

class TSpTBXListBoxEx {
 public:
  // The handler gets the item's index, the column, the text to draw (the item's text for
  // column 0, empty for the others) and the column's rectangle; it may change both.
  using TDrawItemExEvent = std::function<void(int index, int column, WideString& text, TRect& rect)>;

  struct TDrawnText {
    WideString Text;
    TRect Rect;
    friend bool operator==(const TDrawnText&, const TDrawnText&) = default;
  };

  int ColumnCount() const noexcept { return FColumnCount; }
  // A new value (below 1 counts as 1) repaints the control.
  void SetColumnCount(int value);
  bool HideSelectionBg() const noexcept { return FHideSelectionBg; }
  // A new value repaints the control.
  void SetHideSelectionBg(bool value);
  int Indent() const noexcept { return FIndent; }
  void SetIndent(int value) noexcept { FIndent = value; }
  bool RightToLeft() const noexcept { return FRightToLeft; }
  void SetRightToLeft(bool value) noexcept { FRightToLeft = value; }
  // How often the control was asked to repaint.
  int Repaints() const noexcept { return FRepaints; }

  TDrawItemExEvent OnDrawItemEx;
  std::vector<WideString> Items;
  // Virtual list styles keep no texts: column 0 then starts empty too.
  bool Virtual = false;

  // What painting item index in rect draws. Without a handler: the item's text in the rectangle
  // narrowed by Indent (the ordinary drawing). With one: the handler is called for columns 0 to
  // ColumnCount - 1 in order, with the rectangles of ColumnRects (inset 2 for the text margin);
  // each non-empty text the handler leaves is drawn as a centred single line, no prefix.
  std::vector<TDrawnText> DrawItem(int index, const TRect& rect) const;
  // True when the item's background is painted as a plain item, hiding the selection colour:
  // HideSelectionBg set, no background handler, the item selected and not focused.
  bool PaintsPlainBackground(bool selected, bool focused, bool backgroundHandler) const noexcept;

 private:
  int FColumnCount = 1;
  bool FHideSelectionBg = false;
  int FIndent = 0;
  bool FRightToLeft = false;
  int FRepaints = 0;
};

}  // namespace qz::addin
