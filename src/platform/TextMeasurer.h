// How wide a text stands on the page in a given font: the reference list measures the column of
// its entry numbers with it, so that continuation lines hang under the entry's text.
//
// Two measurers: one that reads the advance widths of the font's own glyphs (FreeType, with the
// font found by fontconfig; present when the build found both libraries), and a fixed table of
// widths for when no font can be read. Kerning is not applied, as the word processor's own
// extent of a run does not apply it either.
#pragma once

#include <memory>

#include "base/QZProcessObject.h"
#include "base/QZXBase.h"

namespace platform {

// What a width depends on.
struct TMeasureFont {
  qz::WideString Name;
  double Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;  // no effect on widths; part of the font all the same
};

class ITextMeasurer {
 public:
  virtual ~ITextMeasurer() = default;
  // The advance width of Text in Font, in points; 0 for an empty text. Characters that the font
  // lacks count with the fixed table's width.
  virtual double TextWidth(qz::WideStringView Text, const TMeasureFont& Font) = 0;
  // The height of a line of Text in Font, in points, whatever the text holds: the font's line
  // height, taken as 1.2 em unless a measurer reads the font's own.
  virtual double TextHeight(qz::WideStringView Text, const TMeasureFont& Font) {
    static_cast<void>(Text);
    return Font.Size * 1.2;
  }
};

// Widths from a fixed table, whatever the font's name: the printable ASCII characters with the
// widths of a common serif face (bold ones a twentieth wider), the wide characters of East Asian
// scripts one em, every other character half an em.
class TFixedTextMeasurer : public ITextMeasurer {
 public:
  double TextWidth(qz::WideStringView Text, const TMeasureFont& Font) override;
  // One character's width in thousandths of an em.
  static int CharWidth(char32_t C, bool Bold) noexcept;
};

// A measurer that reads the widths of the font's glyphs, or nullptr when the build has no font
// library or the library finds no font at all.
std::unique_ptr<ITextMeasurer> CreateFontTextMeasurer();
// The font measurer when there is one, else the fixed table.
std::unique_ptr<ITextMeasurer> CreateLinuxTextMeasurer();

// The measurer in force, made on first use; tests lend their own with TScopedProcessObject.
extern constinit qz::TProcessObject<ITextMeasurer> ProcessTextMeasurer;
inline ITextMeasurer& TextMeasurer() { return ProcessTextMeasurer.Get(); }

}  // namespace platform
