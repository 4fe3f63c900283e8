/*
 * Works out where the text of a list row goes when the row is split into columns, and what is
 * drawn there. DrawItem gets its rectangles from ColumnRects and lets an optional handler set each
 * column's text. The setters count a repaint only when a value really changes.
 */
#include "addin/wizard/SpAddinsEditors.h"

#include <algorithm>

namespace qz::addin {

std::vector<TRect> ColumnRects(const TRect& item, int columnCount, int indent, bool rightToLeft,
                               int inset) {
  const int count = std::max(columnCount, 1);
  // Division drops the remainder: 100 pixels in 3 columns give 33 each, and the last pixel stays
  // unused at the far end.
  const int width = count == 1 ? item.Width() : item.Width() / count;
  std::vector<TRect> rects;
  rects.reserve(static_cast<size_t>(count));
  for (int c = 0; c < count; ++c) {
    TRect r = item;
    if (rightToLeft) {
      r.Right = item.Right - c * width;
      r.Left = r.Right - width;
      // Inset and indent come off the side where reading starts; the clamp stops a narrow column
      // from turning inside out.
      r.Right = std::max(r.Left, r.Right - inset - indent);
    } else {
      r.Left = item.Left + c * width;
      r.Right = r.Left + width;
      r.Left = std::min(r.Right, r.Left + inset + indent);
    }
    rects.push_back(r);
  }
  return rects;
}

void TSpTBXListBoxEx::SetColumnCount(int value) {
  // Clamping before the comparison means that 0 on a one-column list causes no repaint.
  value = std::max(value, 1);
  if (value == FColumnCount) return;
  FColumnCount = value;
  ++FRepaints;
}

void TSpTBXListBoxEx::SetHideSelectionBg(bool value) {
  if (value == FHideSelectionBg) return;
  FHideSelectionBg = value;
  ++FRepaints;
}

std::vector<TSpTBXListBoxEx::TDrawnText> TSpTBXListBoxEx::DrawItem(int index,
                                                                   const TRect& rect) const {
  const bool inList = index >= 0 && static_cast<size_t>(index) < Items.size();
  const WideString itemText = inList && !Virtual ? Items[static_cast<size_t>(index)] : WideString();
  std::vector<TDrawnText> drawn;
  // Without a handler the row is one column, whatever FColumnCount says.
  if (!OnDrawItemEx) {
    drawn.push_back({itemText, ColumnRects(rect, 1, FIndent, FRightToLeft, 0).front()});
    return drawn;
  }
  const std::vector<TRect> rects = ColumnRects(rect, FColumnCount, FIndent, FRightToLeft, 2);
  for (int c = 0; c < FColumnCount; ++c) {
    // Later columns start empty and are drawn only if the handler supplies text.
    WideString text = c == 0 ? itemText : WideString();
    TRect r = rects[static_cast<size_t>(c)];
    OnDrawItemEx(index, c, text, r);
    if (!text.empty()) drawn.push_back({std::move(text), r});
  }
  return drawn;
}

bool TSpTBXListBoxEx::PaintsPlainBackground(bool selected, bool focused,
                                            bool backgroundHandler) const noexcept {
  return FHideSelectionBg && !backgroundHandler && selected && !focused;
}

}  // namespace qz::addin
