#include "platform/TextMeasurer.h"

namespace platform {

namespace {

// Advance widths of the characters U+0020 to U+007E of a common serif face, in thousandths of
// an em.
constexpr short kSerifWidths[95] = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278,  // sp to /
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444,  // 0 to ?
    921, 722, 667, 667, 722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,  // @ to O
    556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611, 333, 278, 333, 469, 500,  // P to _
    333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500,  // ` to o
    500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541,       // p to ~
};

// Characters that East Asian text sets one em wide: the CJK blocks, Hangul, the full-width
// forms and their punctuation.
bool IsWide(char32_t C) noexcept {
  return (C >= 0x1100 && C <= 0x115F) || (C >= 0x2E80 && C <= 0xA4CF) ||
         (C >= 0xAC00 && C <= 0xD7A3) || (C >= 0xF900 && C <= 0xFAFF) ||
         (C >= 0xFE30 && C <= 0xFE4F) || (C >= 0xFF00 && C <= 0xFF60) ||
         (C >= 0xFFE0 && C <= 0xFFE6) || (C >= 0x20000 && C <= 0x3FFFD);
}

}  // namespace

int TFixedTextMeasurer::CharWidth(char32_t C, bool Bold) noexcept {
  int width = 500;
  if (C >= 0x20 && C <= 0x7E) {
    width = kSerifWidths[C - 0x20];
  } else if (IsWide(C)) {
    return 1000;
  }
  return Bold ? width + width / 20 : width;
}

double TFixedTextMeasurer::TextWidth(qz::WideStringView Text, const TMeasureFont& Font) {
  long total = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    char32_t c = Text[i];
    // A surrogate pair is one character.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    }
    total += CharWidth(c, Font.Bold);
  }
  return static_cast<double>(total) * Font.Size / 1000.0;
}

std::unique_ptr<ITextMeasurer> CreateLinuxTextMeasurer() {
  if (auto measurer = CreateFontTextMeasurer()) return measurer;
  return std::make_unique<TFixedTextMeasurer>();
}

constinit qz::TProcessObject<ITextMeasurer> ProcessTextMeasurer(&CreateLinuxTextMeasurer);

}  // namespace platform
