#include "formatter/QZFontCharsets.h"

#include <algorithm>
#include <utility>

#include "base/QZProcessObject.h"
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
  for (const char16_t* face :
       {u"宋体", u"新宋体", u"黑体", u"楷体", u"仿宋", u"微软雅黑", u"等线", u"SimSun", u"NSimSun",
        u"SimHei", u"KaiTi", u"FangSong", u"Microsoft YaHei", u"DengXian"}) {
    table->Add(face, 134);
  }
  for (const char16_t* face :
       {u"Times New Roman", u"Arial", u"Courier New", u"Calibri", u"Cambria", u"Georgia",
        u"Verdana", u"Tahoma", u"Helvetica", u"Liberation Serif", u"Liberation Sans",
        u"Liberation Mono", u"DejaVu Serif", u"DejaVu Sans", u"DejaVu Sans Mono"}) {
    table->Add(face, 0);
  }
  return table;
}

namespace {

// Units from the space to the tilde.
bool IsPrintableAscii(WideStringView S) noexcept {
  return std::all_of(S.begin(), S.end(), [](WideChar c) { return c >= 0x20 && c <= 0x7E; });
}

// Whether the text holds a CJK unified ideograph (U+4E00 to U+9FFF).
bool HasIdeograph(WideStringView S) noexcept {
  return std::any_of(S.begin(), S.end(), [](WideChar c) { return c >= 0x4E00 && c <= 0x9FFF; });
}

bool SameAsciiText(WideStringView A, WideStringView B) noexcept {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    WideChar a = A[i];
    WideChar b = B[i];
    if (a >= u'a' && a <= u'z') a = static_cast<WideChar>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<WideChar>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// A face as the lines are searched for it: the collation that compares names, which tells
// letter case apart only at its last level, answers for two names of printable ASCII what
// folding "a" to "z" answers (every such character has a weight of its own at the first level),
// and never takes a name of printable ASCII for one that holds an ideograph (whose first-level
// weights no ASCII character has). Only the other pairs go to the collation.
class TFaceQuery {
 public:
  explicit TFaceQuery(WideStringView Face)
      : FFace(Face), FAscii(IsPrintableAscii(Face)), FIdeograph(!FAscii && HasIdeograph(Face)) {}

  bool Matches(WideStringView Name) const {
    if (Name == FFace) return true;
    const bool ascii = IsPrintableAscii(Name);
    if (FAscii && ascii) return SameAsciiText(FFace, Name);
    if ((FAscii && HasIdeograph(Name)) || (ascii && FIdeograph)) return false;
    return WideSameText(FFace, Name);
  }

 private:
  WideStringView FFace;
  bool FAscii;
  bool FIdeograph;
};

}  // namespace

std::optional<int32_t> TFontCharsetTable::CharsetOf(WideStringView Face) {
  int32_t index = -1;
  if (FLines.CaseSensitive()) {
    index = FLines.IndexOfName(Face);
  } else {
    // The list's own search (IndexOfName) answers the same, with the collation for every line.
    const TFaceQuery query(Face);
    for (int32_t i = 0; i < FLines.Count(); ++i) {
      const WideStringView line = FLines.Strings(i);
      const size_t sep = line.find(u'=');
      if (sep != WideStringView::npos && query.Matches(line.substr(0, sep))) {
        index = i;
        break;
      }
    }
  }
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
