#include "hosts/word/WordText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qz::hosts::word {
namespace {

std::vector<TWordCell> Cells(std::u16string_view text) {
  std::vector<TWordCell> cells;
  for (const char16_t c : text) cells.push_back({c, 0, 0, 0});
  return cells;
}

TEST(WordText, AnchorsFollowAnInsertionAtTheirPositionByTheirKind) {
  struct Case {
    const char* Name;
    int32_t Start;  // the range's ends, or the anchor's position (Start) for Char and Point
    int32_t End;
    TWordAnchorKind Kind;
    int32_t InsertAt;
    int32_t WantStart;
    int32_t WantEnd;
  };
  // The text is "abcdef"; three units go in.
  const Case cases[] = {
      {"range, text at its start goes before it", 2, 4, TWordAnchorKind::Start, 2, 5, 7},
      {"range, text at its end goes after it", 2, 4, TWordAnchorKind::Start, 4, 2, 4},
      {"range, text inside it", 2, 4, TWordAnchorKind::Start, 3, 2, 7},
      {"range, text before it", 2, 4, TWordAnchorKind::Start, 1, 5, 7},
      {"collapsed range, text goes after it", 3, 3, TWordAnchorKind::Start, 3, 3, 3},
      {"collapsed range at the end of the text", 6, 6, TWordAnchorKind::Start, 6, 6, 6},
      {"char anchor moves with its unit", 3, 3, TWordAnchorKind::Char, 3, 6, 6},
      {"char anchor, text after it", 3, 3, TWordAnchorKind::Char, 4, 3, 3},
      {"point anchor stays", 3, 3, TWordAnchorKind::Point, 3, 3, 3},
      {"point anchor, text before it", 3, 3, TWordAnchorKind::Point, 2, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWordText text;
    text.Insert(0, Cells(u"abcdef"));
    if (c.Kind == TWordAnchorKind::Start) {
      TWordSpan span(text, c.Start, c.End);
      text.Insert(c.InsertAt, Cells(u"XYZ"));
      EXPECT_EQ(span.Start(), c.WantStart);
      EXPECT_EQ(span.End(), c.WantEnd);
    } else {
      TWordAnchor anchor(text, c.Start, c.Kind);
      text.Insert(c.InsertAt, Cells(u"XYZ"));
      EXPECT_EQ(anchor.Position(), c.WantStart);
    }
  }
}

TEST(WordText, ErasedTextMovesAnchorsToItsStart) {
  TWordText text;
  text.Insert(0, Cells(u"0123456789"));
  TWordSpan around(text, 2, 8);
  TWordSpan inside(text, 4, 5);
  TWordAnchor after(text, 7, TWordAnchorKind::Char);
  text.Erase(3, 6);
  EXPECT_EQ(text.Read(0, text.Length()), u"0126789");
  EXPECT_EQ(around.Start(), 2);
  EXPECT_EQ(around.End(), 5);
  EXPECT_EQ(inside.Start(), 3);
  EXPECT_EQ(inside.End(), 3);
  EXPECT_EQ(after.Position(), 4);
  EXPECT_EQ(text.CellAt(after.Position()).Ch, u'7');
}

// Many random edits against a plain string and positions moved by the rules above: blocks
// split, shrink and merge underneath, and nothing may drift.
TEST(WordText, RandomEditsKeepTextCountsAndAnchorsExact) {
  std::mt19937 random(17);
  TWordText text;
  std::u16string model;
  struct Tracked {
    std::unique_ptr<TWordSpan> Span;
    int32_t Start;
    int32_t End;
  };
  std::vector<Tracked> spans;
  for (int round = 0; round < 3000; ++round) {
    const auto length = static_cast<int32_t>(model.size());
    const int op = static_cast<int>(random() % 10);
    if (op < 6 || length < 10) {
      const int32_t at = length == 0 ? 0 : static_cast<int32_t>(random() % (length + 1));
      std::u16string piece;
      const int n = 1 + static_cast<int>(random() % (round % 50 == 0 ? 3000 : 40));
      for (int i = 0; i < n; ++i) {
        const int kind = static_cast<int>(random() % 20);
        piece += kind == 0   ? u'\r'
                 : kind == 1 ? char16_t(0x13)
                 : kind == 2 ? u'\f'
                             : char16_t(u'a' + kind);
      }
      text.Insert(at, Cells(piece));
      model.insert(at, piece);
      for (auto& s : spans) {
        const bool collapsed = s.Start == s.End;
        if (s.Start > at || (s.Start == at && !collapsed)) s.Start += n;
        if (s.End > at) s.End += n;
      }
    } else if (op < 9) {
      const int32_t a = static_cast<int32_t>(random() % length);
      const int32_t b = std::min(length, a + 1 + static_cast<int32_t>(random() % 2500));
      text.Erase(a, b);
      model.erase(a, b - a);
      for (auto& s : spans) {
        for (int32_t* p : {&s.Start, &s.End}) {
          if (*p > b) {
            *p -= b - a;
          } else if (*p > a) {
            *p = a;
          }
        }
      }
    } else {
      const int32_t a = static_cast<int32_t>(random() % (length + 1));
      const int32_t b = a + static_cast<int32_t>(random() % (length - a + 1));
      spans.push_back({std::make_unique<TWordSpan>(text, a, b), a, b});
    }
    ASSERT_EQ(text.Length(), static_cast<int32_t>(model.size()));
    if (round % 97 == 0) {
      ASSERT_EQ(text.Read(0, text.Length()), model);
      int32_t paragraphs = 0;
      for (int32_t p = 0; p < text.Length(); ++p) {
        if (model[p] == u'\r') {
          ASSERT_EQ(text.FindNth(wsParagraph, paragraphs), p);
          ++paragraphs;
        }
      }
      ASSERT_EQ(text.FindNth(wsParagraph, paragraphs), -1);
      const int32_t probe = text.Length() / 2;
      ASSERT_EQ(text.CountBefore(wsFieldBegin, probe),
                std::count(model.begin(), model.begin() + probe, char16_t(0x13)));
      for (const auto& s : spans) {
        ASSERT_EQ(s.Span->Start(), s.Start) << "round " << round;
        ASSERT_EQ(s.Span->End(), s.End) << "round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace qz::hosts::word
