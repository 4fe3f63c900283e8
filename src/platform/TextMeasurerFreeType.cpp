// The measurer that reads the font's own glyph widths: fontconfig finds the face that stands for
// a font name (Windows names included: its substitution rules map them to the faces installed),
// FreeType reads the advance of each glyph in font units. Built when both libraries are found.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>

#include "base/QZXSysPath.h"
#include "platform/TextMeasurer.h"

namespace platform {

namespace {

class TFontTextMeasurer : public ITextMeasurer {
 public:
  // nullptr when FreeType does not start or fontconfig knows no font.
  static std::unique_ptr<TFontTextMeasurer> Create() {
    std::unique_ptr<TFontTextMeasurer> measurer(new TFontTextMeasurer());
    if (FT_Init_FreeType(&measurer->FLibrary) != 0) {
      measurer->FLibrary = nullptr;
      return nullptr;
    }
    measurer->FConfig = FcInitLoadConfigAndFonts();
    if (measurer->FConfig == nullptr) return nullptr;
    const FcFontSet* fonts = FcConfigGetFonts(measurer->FConfig, FcSetSystem);
    if (fonts == nullptr || fonts->nfont == 0) return nullptr;
    return measurer;
  }

  ~TFontTextMeasurer() override {
    for (auto& entry : FFaces) {
      if (entry.second != nullptr) FT_Done_Face(entry.second);
    }
    if (FConfig != nullptr) FcConfigDestroy(FConfig);
    if (FLibrary != nullptr) FT_Done_FreeType(FLibrary);
  }

  double TextWidth(qz::WideStringView Text, const TMeasureFont& Font) override {
    std::lock_guard<std::mutex> lock(FLock);
    const FT_Face face = FaceFor(Font);
    double units = 0;  // thousandths of an em
    for (size_t i = 0; i < Text.size(); ++i) {
      char32_t c = Text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
          Text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
        ++i;
      }
      FT_UInt glyph = face != nullptr ? FT_Get_Char_Index(face, c) : 0;
      FT_Fixed advance = 0;
      if (glyph != 0 && FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) {
        units += 1000.0 * static_cast<double>(advance) / face->units_per_EM;
      } else {
        units += TFixedTextMeasurer::CharWidth(c, Font.Bold);
      }
    }
    return units * Font.Size / 1000.0;
  }

  // The face's ascent and descent; 1.2 em without a face.
  double TextHeight(qz::WideStringView Text, const TMeasureFont& Font) override {
    std::lock_guard<std::mutex> lock(FLock);
    const FT_Face face = FaceFor(Font);
    if (face == nullptr || face->ascender - face->descender <= 0) {
      return ITextMeasurer::TextHeight(Text, Font);
    }
    return static_cast<double>(face->ascender - face->descender) / face->units_per_EM * Font.Size;
  }

 private:
  TFontTextMeasurer() = default;

  // The face for the font's name and style, found once; nullptr when none is usable.
  FT_Face FaceFor(const TMeasureFont& Font) {
    const auto key = std::make_tuple(Font.Name, Font.Bold, Font.Italic);
    if (const auto it = FFaces.find(key); it != FFaces.end()) return it->second;
    FT_Face face = OpenFace(Font);
    FFaces.emplace(key, face);
    return face;
  }

  FT_Face OpenFace(const TMeasureFont& Font) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return nullptr;
    if (!Font.Name.empty()) {
      const std::string family = qz::WideToSysPath(Font.Name);
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, Font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, Font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(FConfig, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(FConfig, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return nullptr;
    FT_Face face = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      if (FT_New_Face(FLibrary, reinterpret_cast<const char*>(file), index, &face) != 0) {
        face = nullptr;
      }
    }
    FcPatternDestroy(match);
    // Only outline faces give widths at every size.
    if (face != nullptr && (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)) {
      FT_Done_Face(face);
      face = nullptr;
    }
    return face;
  }

  FT_Library FLibrary = nullptr;
  FcConfig* FConfig = nullptr;
  std::mutex FLock;
  std::map<std::tuple<qz::WideString, bool, bool>, FT_Face> FFaces;
};

}  // namespace

std::unique_ptr<ITextMeasurer> CreateFontTextMeasurer() { return TFontTextMeasurer::Create(); }

}  // namespace platform
