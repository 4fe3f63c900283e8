#include "platform/TextMeasurer.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TMeasureFont MeasureFont(const char16_t* Name, double Size, bool Bold = false,
                         bool Italic = false) {
  TMeasureFont font;
  font.Name = Name;
  font.Size = Size;
  font.Bold = Bold;
  font.Italic = Italic;
  return font;
}

TEST(TextMeasurer, TheFixedTableMeasuresByCharacterAndSize) {
  struct Case {
    const char* Name;
    qz::WideString Text;
    TMeasureFont Font;
    double Width;
  };
  const Case cases[] = {
      {"nothing", u"", MeasureFont(u"Times New Roman", 10), 0},
      {"brackets and digits", u"[12]", MeasureFont(u"Times New Roman", 10), 3.33 + 5 + 5 + 3.33},
      {"twice the size", u"[12]", MeasureFont(u"Arial", 20), 2 * (3.33 + 5 + 5 + 3.33)},
      {"bold a twentieth wider", u"00", MeasureFont(u"", 10, true), 10.5},
      {"wide characters one em", u"文献", MeasureFont(u"SimSun", 12), 24},
      {"a surrogate pair is one wide character", u"\U00020000", MeasureFont(u"", 10), 10},
      {"other characters half an em", u"éß", MeasureFont(u"", 10), 10},
  };
  TFixedTextMeasurer measurer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_NEAR(measurer.TextWidth(c.Text, c.Font), c.Width, 1e-9);
  }
}

TEST(TextMeasurer, ALinesHeightGrowsWithTheSizeAlone) {
  TFixedTextMeasurer measurer;
  EXPECT_NEAR(measurer.TextHeight(u"MW", MeasureFont(u"Verdana", 8)), 9.6, 1e-9);
  EXPECT_NEAR(measurer.TextHeight(u"", MeasureFont(u"Verdana", 8)), 9.6, 1e-9);
  EXPECT_NEAR(measurer.TextHeight(u"MW", MeasureFont(u"Arial", 16, true)), 19.2, 1e-9);
}

// With a font library the widths are the faces' own: they differ by character, grow with the
// size, and a name the system does not know still gets a face.
TEST(TextMeasurer, TheFontMeasurerReadsTheFacesWidths) {
  std::unique_ptr<ITextMeasurer> measurer = CreateFontTextMeasurer();
  if (!measurer) GTEST_SKIP() << "built without a font library, or no font installed";
  const double wide = measurer->TextWidth(u"WWWW", MeasureFont(u"Times New Roman", 10));
  const double narrow = measurer->TextWidth(u"iiii", MeasureFont(u"Times New Roman", 10));
  EXPECT_GT(wide, narrow);
  EXPECT_GT(narrow, 0);
  EXPECT_NEAR(measurer->TextWidth(u"WWWW", MeasureFont(u"Times New Roman", 20)), 2 * wide, 1e-6);
  EXPECT_GE(measurer->TextWidth(u"Wide", MeasureFont(u"Times New Roman", 10, true)),
            measurer->TextWidth(u"Wide", MeasureFont(u"Times New Roman", 10)));
  EXPECT_GT(measurer->TextWidth(u"12", MeasureFont(u"No Such Face Anywhere", 10)), 0);
  EXPECT_EQ(measurer->TextWidth(u"", MeasureFont(u"", 10)), 0);
  // A line is about an em high, whatever it holds, and twice as high at twice the size.
  const double line = measurer->TextHeight(u"MW", MeasureFont(u"Verdana", 10));
  EXPECT_GT(line, 8);
  EXPECT_LT(line, 16);
  EXPECT_NEAR(measurer->TextHeight(u"", MeasureFont(u"Verdana", 20)), 2 * line, 1e-6);
  // Characters the face lacks count as the fixed table has them, never as nothing.
  EXPECT_GT(measurer->TextWidth(u"\U0010FFFD", MeasureFont(u"Times New Roman", 10)), 0);
}

TEST(TextMeasurer, TheProcessMeasurerIsTheFontMeasurerOrTheTable) {
  EXPECT_GT(TextMeasurer().TextWidth(u"[1]", MeasureFont(u"Times New Roman", 10)), 0);
}

}  // namespace
}  // namespace platform
