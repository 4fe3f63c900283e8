/*
 * Pins the geometry and the drawing decisions of the column list box without a real control. The
 * column rectangles are checked first as a pure function, then through DrawItem, once with a
 * recording handler and once without. The last test covers which setter calls ask for a repaint
 * and when the background is painted plain. Each test that needs a list box builds its own, so no
 * state carries over.
 */
#include "addin/wizard/SpAddinsEditors.h"

#include <gtest/gtest.h>

namespace qz::addin {
namespace {

TEST(ColumnListTest, ColumnRectangles) {
  // The left edge is 10 rather than 0, so slices measured from the wrong origin would show.
  const TRect item{10, 0, 310, 24};
  struct Case {
    int Columns;
    int Indent;
    // When set, column 0 is the rightmost slice: of three, 210 to 310 loses 4 + 2 on the right and
    // ends at 304.
    bool RightToLeft;
    int Inset;
    std::vector<TRect> Rects;
  } cases[] = {
      {1, 0, false, 0, {{10, 0, 310, 24}}},
      {1, 4, false, 0, {{14, 0, 310, 24}}},
      {1, 4, true, 0, {{10, 0, 306, 24}}},
      {1, 4, false, 2, {{16, 0, 310, 24}}},
      {3, 0, false, 2, {{12, 0, 110, 24}, {112, 0, 210, 24}, {212, 0, 310, 24}}},
      {3, 4, false, 2, {{16, 0, 110, 24}, {116, 0, 210, 24}, {216, 0, 310, 24}}},
      {3, 4, true, 2, {{210, 0, 304, 24}, {110, 0, 204, 24}, {10, 0, 104, 24}}},
      // Integer division: 300 / 7 = 42, the remainder belongs to no column.
      {7, 0, false, 0, {{10, 0, 52, 24}, {52, 0, 94, 24}, {94, 0, 136, 24}, {136, 0, 178, 24},
                        {178, 0, 220, 24}, {220, 0, 262, 24}, {262, 0, 304, 24}}},
      // A column narrower than its indent collapses instead of turning inside out.
      {3, 200, false, 0, {{110, 0, 110, 24}, {210, 0, 210, 24}, {310, 0, 310, 24}}},
      {0, 0, false, 0, {{10, 0, 310, 24}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnRects(item, c.Columns, c.Indent, c.RightToLeft, c.Inset), c.Rects)
        << c.Columns << " columns, indent " << c.Indent << (c.RightToLeft ? " rtl" : "");
  }
}

struct HandlerCall {
  int Index;
  int Column;
  WideString Text;
  TRect Rect;
  friend bool operator==(const HandlerCall&, const HandlerCall&) = default;
};

TEST(ColumnListTest, HandlerIsCalledOncePerColumnAndMayChangeTextAndRectangle) {
  TSpTBXListBoxEx list;
  list.Items = {u"Title", u"Authors"};
  list.SetColumnCount(3);
  list.SetIndent(4);
  std::vector<HandlerCall> calls;
  list.OnDrawItemEx = [&](int index, int column, WideString& text, TRect& rect) {
    // Recorded before the changes below, so calls holds what DrawItem passed in and drawn what the
    // handler left.
    calls.push_back({index, column, text, rect});
    if (column == 1) text = u"step 2";
    if (column == 2) rect.Top += 3;  // moved, but left empty: not drawn
  };
  const auto drawn = list.DrawItem(1, {0, 24, 300, 48});
  // 6 is the indent of 4 plus the text margin of 2; each slice is 300 / 3 = 100 wide.
  EXPECT_EQ(calls, (std::vector<HandlerCall>{{1, 0, u"Authors", {6, 24, 100, 48}},
                                             {1, 1, u"", {106, 24, 200, 48}},
                                             {1, 2, u"", {206, 24, 300, 48}}}));
  EXPECT_EQ(drawn, (std::vector<TSpTBXListBoxEx::TDrawnText>{{u"Authors", {6, 24, 100, 48}},
                                                            {u"step 2", {106, 24, 200, 48}}}));
  // Virtual lists keep no texts.
  list.Virtual = true;
  calls.clear();
  list.DrawItem(0, {0, 0, 300, 24});
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Text, u"");
}

TEST(ColumnListTest, WithoutHandlerTheItemIsIndented) {
  TSpTBXListBoxEx list;
  list.Items = {u"Title"};
  list.SetIndent(4);
  list.SetColumnCount(3);  // columns need a handler
  // Only the indent of 4 is taken off; the margin of 2 belongs to drawing through a handler.
  EXPECT_EQ(list.DrawItem(0, {0, 0, 120, 24}),
            (std::vector<TSpTBXListBoxEx::TDrawnText>{{u"Title", {4, 0, 120, 24}}}));
  list.SetRightToLeft(true);
  EXPECT_EQ(list.DrawItem(0, {0, 0, 120, 24}),
            (std::vector<TSpTBXListBoxEx::TDrawnText>{{u"Title", {0, 0, 116, 24}}}));
  // An index past the end still yields one entry, with empty text, so front() is valid.
  EXPECT_EQ(list.DrawItem(5, {0, 0, 120, 24}).front().Text, u"");
}

TEST(ColumnListTest, RepaintsOnlyOnChangeAndHidesTheSelectionBackground) {
  TSpTBXListBoxEx list;
  // Both calls set the values a new list box starts with, so neither counts.
  list.SetColumnCount(1);
  list.SetHideSelectionBg(false);
  EXPECT_EQ(list.Repaints(), 0);
  list.SetColumnCount(2);
  list.SetHideSelectionBg(true);
  list.SetHideSelectionBg(true);
  EXPECT_EQ(list.Repaints(), 2);

  // The cases after this one each break a single condition.
  EXPECT_TRUE(list.PaintsPlainBackground(true, false, false));
  EXPECT_FALSE(list.PaintsPlainBackground(true, true, false));
  EXPECT_FALSE(list.PaintsPlainBackground(false, false, false));
  EXPECT_FALSE(list.PaintsPlainBackground(true, false, true));
  list.SetHideSelectionBg(false);
  EXPECT_FALSE(list.PaintsPlainBackground(true, false, false));
}

}  // namespace
}  // namespace qz::addin
