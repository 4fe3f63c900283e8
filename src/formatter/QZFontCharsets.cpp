#include "formatter/QZFontCharsets.h"

#include <algorithm>
#include <utility>

#include "base/QZProcessObject.h"
#include "foundation/encoding/QZRtfFaces.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZWideStrUtils.h"

namespace qz {

int32_t CharsetOfCodePage(int32_t CodePage) noexcept {
  switch (CodePage) {
    case 874:
      return 222;  // Thai
    case 932:
      return 128;  // Shift-JIS
    case 936:
      return 134;  // GB2312
    case 949:
      return 129;  // Hangul
    case 950:
      return 136;  // Big5
    case 1250:
      return 238;  // Eastern European
    case 1251:
      return 204;  // Cyrillic
    case 1253:
      return 161;  // Greek
    case 1254:
      return 162;  // Turkish
    case 1255:
      return 177;  // Hebrew
    case 1256:
      return 178;  // Arabic
    case 1257:
      return 186;  // Baltic
    case 1258:
      return 163;  // Vietnamese
    case 1361:
      return 130;  // Johab
    default:
      return 0;  // ANSI
  }
}

std::unique_ptr<TFontCharsetTable> TFontCharsetTable::CreateDefault() {
  auto table = std::make_unique<TFontCharsetTable>();
  for (const char16_t* face : SimplifiedChineseFaces()) table->Add(face, 134);
  for (const char16_t* face :
       {u"Times New Roman", u"Arial", u"Courier New", u"Calibri", u"Cambria", u"Georgia",
        u"Verdana", u"Tahoma", u"Helvetica", u"Liberation Serif", u"Liberation Sans",
        u"Liberation Mono", u"DejaVu Serif", u"DejaVu Sans", u"DejaVu Sans Mono"}) {
    table->Add(face, 0);
  }
  return table;
}

std::optional<int32_t> TFontCharsetTable::CharsetOf(WideStringView Face) {
  const int32_t index = FLines.IndexOfName(Face);
  int32_t charset = 0;
  if (index < 0 || !TryStrToInt(FLines.ValueViewFromIndex(index), charset)) return std::nullopt;
  return charset;
}

int32_t TFontCharsetTable::SystemCharset() {
  if (const auto charset = CharsetOf(u"System")) return *charset;
  return CharsetOfCodePage(GetSystemAnsiCodePage());
}

void TFontCharsetTable::Add(const WideString& Face, int32_t Charset) {
  FLines.Add(Face + u"=" + IntToStr(Charset));
}

constinit TProcessObject<IFontCharsetMap> ProcessFontCharsetMap(
    []() -> std::unique_ptr<IFontCharsetMap> { return TFontCharsetTable::CreateDefault(); });

}  // namespace qz
