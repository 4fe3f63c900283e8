#include "foundation/encoding/QZXIconv.h"

#include <unicode/ucnv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "base/QZProcessObject.h"

namespace qz {

// ----- UTF-8 ----------------------------------------------------------------------------------

namespace {

// Copies the units from the start that are below 0x80 as bytes and answers how many there were.
// Stored data and field codes are mostly ASCII: sixteen units are tested and narrowed at a time.
size_t NarrowAscii(const WideChar* units, size_t size, char* out) noexcept {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
    const __m128i over = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, zero)) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
#endif
  for (; i < size && units[i] < 0x80; ++i) out[i] = static_cast<char>(units[i]);
  return i;
}

// Copies the bytes from the start that are below 0x80 as units and answers how many there were,
// sixteen at a time.
size_t WidenAscii(const uint8_t* bytes, size_t size, WideChar* out) noexcept {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (_mm_movemask_epi8(v) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
  }
#endif
  for (; i < size && bytes[i] < 0x80; ++i) out[i] = bytes[i];
  return i;
}

// Length of a sequence by its lead byte. 0x80..0xBF count as one byte of their own value.
constexpr size_t SequenceLength(uint8_t lead) noexcept {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

// What the marker bits of a sequence of each length add up to once its bytes are summed with a
// shift of 6 between them; subtracting it leaves the payload bits (modulo 2^32).
constexpr uint32_t kSequenceOffset[7] = {0, 0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};

}  // namespace

RawByteString WideToUTF8(WideStringView text) {
  const WideChar* units = text.data();
  const size_t size = text.size();
  // One byte a unit while the text is ASCII; room for three a unit from the first that is not.
  RawByteString out(size, '\0');
  bool roomForAll = false;
  size_t n = 0;
  size_t i = 0;
  while (i < size) {
    const size_t run = NarrowAscii(units + i, size - i, out.data() + n);
    n += run;
    i += run;
    if (i == size) break;
    if (!roomForAll) {
      out.resize(n + (size - i) * 3);
      roomForAll = true;
    }
    char* bytes = out.data();
    const WideChar u = units[i++];
    if (u < 0x800) {
      bytes[n++] = static_cast<char>(0xC0 | (u >> 6));
      bytes[n++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      bytes[n++] = static_cast<char>(0xE0 | (u >> 12));
      bytes[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  out.resize(n);
  return out;
}

WideString UTF8ToWide(std::string_view bytes) {
  WideString out(bytes.size(), u'\0');
  WideChar* units = out.data();
  size_t n = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t i = 0;
  while (i < size) {
    if (p[i] < 0x80) {
      const size_t run = WidenAscii(p + i, size - i, units + n);
      n += run;
      i += run;
      continue;
    }
    const size_t len = SequenceLength(p[i]);
    if (len > size - i) {
      // The input ends inside the sequence: nothing past the end is read.
      out[n++] = 0xFFFD;
      break;
    }
    uint32_t v = p[i];
    for (size_t k = 1; k < len; ++k) v = (v << 6) + p[i + k];
    v -= kSequenceOffset[len];
    i += len;
    if (v <= 0xFFFF) {
      out[n++] = static_cast<WideChar>(v);
    } else if (v <= 0x10FFFF) {
      v -= 0x10000;
      out[n++] = static_cast<WideChar>(0xD800 + (v >> 10));
      out[n++] = static_cast<WideChar>(0xDC00 + (v & 0x3FF));
    } else {
      out[n++] = 0xFFFD;
    }
  }
  out.resize(n);
  return out;
}

// ----- byte order -----------------------------------------------------------------------------

void SwapWideByteOrder(WideChar* units, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) {
    units[i] = static_cast<WideChar>((units[i] << 8) | (units[i] >> 8));
  }
}

WideString& SwapWideByteOrder(WideString& text) noexcept {
  SwapWideByteOrder(text.data(), text.size());
  return text;
}

// ----- code pages -----------------------------------------------------------------------------

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Windows code pages that ICU knows by a name other than "windows-N", "cpN" or "ibm-N".
constexpr std::pair<int32_t, const char*> kCodePageNames[] = {
    {65001, "UTF-8"},  {20932, "EUC-JP"}, {51932, "EUC-JP"},
    {51936, "EUC-CN"}, {51949, "EUC-KR"}, {50220, "ISO-2022-JP"},
    {52936, "HZ"},     {20866, "KOI8-R"}, {21866, "KOI8-U"},
};

ConverterPtr OpenConverter(const std::string& name) {
  UErrorCode err = U_ZERO_ERROR;
  ConverterPtr conv(ucnv_open(name.c_str(), &err));
  return U_SUCCESS(err) ? std::move(conv) : nullptr;
}

// The ICU converter of a Windows code page, or none.
ConverterPtr OpenCodePage(int32_t codePage) {
  if (codePage >= 28591 && codePage <= 28605) {
    return OpenConverter("iso-8859-" + std::to_string(codePage - 28590));
  }
  for (const auto& [number, name] : kCodePageNames) {
    if (number == codePage) return OpenConverter(name);
  }
  const std::string n = std::to_string(codePage);
  for (const char* prefix : {"windows-", "cp", "ibm-"}) {
    if (ConverterPtr conv = OpenConverter(prefix + n)) return conv;
  }
  return nullptr;
}

WideString Utf16UnitsOf(const void* bytes, int32_t count) {
  WideString out(static_cast<size_t>(count) / 2, u'\0');
  std::memcpy(out.data(), bytes, out.size() * sizeof(WideChar));
  return out;
}

}  // namespace

bool IsConvertibleCodePage(int32_t codePage) {
  return codePage == 1200 || codePage == 1201 || OpenCodePage(codePage) != nullptr;
}

WideString CodePageToWide(const void* bytes, int32_t count, int32_t codePage) {
  if (bytes == nullptr || count <= 0) return {};
  if (codePage == 1200) return Utf16UnitsOf(bytes, count);
  if (codePage == 1201) {
    WideString text = Utf16UnitsOf(bytes, count);
    return SwapWideByteOrder(text);
  }
  ConverterPtr conv = OpenCodePage(codePage);
  if (!conv) return {};
  const char* src = static_cast<const char*>(bytes);
  // No Windows code page yields more units than bytes; a converter that does is asked again.
  WideString out(static_cast<size_t>(count), u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t len =
      ucnv_toUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), src, count, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(len), u'\0');
    err = U_ZERO_ERROR;
    len = ucnv_toUChars(conv.get(), out.data(), len, src, count, &err);
  }
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<size_t>(std::max(len, 0)));
  return out;
}

namespace {

// Code pages whose converter writes printable ASCII, tab, CR and LF as the same single bytes:
// the Windows ANSI code pages and UTF-8. RTF is mostly such text, so a paste need not go through
// the converter unit by unit.
bool KeepsAsciiBytes(int32_t codePage) noexcept {
  return (codePage >= 1250 && codePage <= 1258) || codePage == 874 || codePage == 936 ||
         codePage == 949 || codePage == 950 || codePage == 65001;
}

bool IsPlainAscii(WideStringView text) noexcept {
  return std::all_of(text.begin(), text.end(), [](WideChar c) {
    return (c >= 0x20 && c < 0x7F) || c == u'\t' || c == u'\r' || c == u'\n';
  });
}

// Writes the text's units as bytes to out (text.size() of them) in one pass, looking at each
// chunk as it goes: false, with out partly written, when a unit is not plain ASCII. The chunk's
// test needs no branch per unit, so the compiler does it many units at a time; only a chunk with
// a unit outside the printable range (a tab, CR or LF, or text to convert) is looked at again.
bool NarrowPlainAscii(WideStringView text, char* out) noexcept {
  constexpr size_t kChunk = 64;
  const size_t size = text.size();
  const WideChar* in = text.data();
  size_t i = 0;
  for (; i + kChunk <= size; i += kChunk) {
    bool outside = false;
    for (size_t k = 0; k < kChunk; ++k) {
      const WideChar c = in[i + k];
      out[i + k] = static_cast<char>(c);
      outside |= static_cast<uint16_t>(c - 0x20) >= 0x5F;
    }
    if (outside && !IsPlainAscii(text.substr(i, kChunk))) return false;
  }
  const WideStringView rest = text.substr(i);
  if (!IsPlainAscii(rest)) return false;
  for (const WideChar c : rest) out[i++] = static_cast<char>(c);
  return true;
}

}  // namespace

RawByteString WideToCodePage(WideStringView text, int32_t codePage) {
  if (text.empty()) return {};
  if (KeepsAsciiBytes(codePage)) {
    RawByteString out(text.size(), '\0');
    if (NarrowPlainAscii(text, out.data())) return out;
  }
  if (codePage == 1200 || codePage == 1201) {
    RawByteString out(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      const auto hi = static_cast<char>(text[i] >> 8);
      const auto lo = static_cast<char>(text[i] & 0xFF);
      out[2 * i] = codePage == 1200 ? lo : hi;
      out[2 * i + 1] = codePage == 1200 ? hi : lo;
    }
    return out;
  }
  ConverterPtr conv = OpenCodePage(codePage);
  if (!conv) return {};
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setSubstChars(conv.get(), "?", 1, &err);
  err = U_ZERO_ERROR;
  const auto units = static_cast<int32_t>(text.size());
  RawByteString out(
      static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(units, ucnv_getMaxCharSize(conv.get()))),
      '\0');
  const int32_t len = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                                      text.data(), units, &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<size_t>(std::max(len, 0)));
  return out;
}

void AppendWideToCodePage(WideStringView text, int32_t codePage, std::vector<uint8_t>& out) {
  const size_t at = out.size();
  if (KeepsAsciiBytes(codePage)) {
    out.resize(at + text.size());
    if (NarrowPlainAscii(text, reinterpret_cast<char*>(out.data() + at))) return;
    out.resize(at);
  }
  const RawByteString bytes = WideToCodePage(text, codePage);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

bool TryWideToCodePage(WideStringView text, int32_t codePage, RawByteString& bytes) {
  bytes = WideToCodePage(text, codePage);
  if (text.empty()) return true;
  // Whatever the converter substituted or fitted shows when the bytes are read back.
  return CodePageToWide(bytes.data(), static_cast<int32_t>(bytes.size()), codePage) == text;
}

// ----- the system ANSI code page --------------------------------------------------------------

namespace {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int32_t AnsiCodePageOfEnvironment() noexcept {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return AnsiCodePageOfLocale(value);
  }
  return 1252;
}

}  // namespace

int32_t AnsiCodePageOfLocale(std::string_view localeName) noexcept {
  // language[_territory][.codeset][@modifier]
  std::string_view base = localeName.substr(0, localeName.find_first_of(".@"));
  size_t sep = base.find_first_of("_-");
  std::string language = LowerAscii(base.substr(0, sep));
  std::string territory = sep == std::string_view::npos ? "" : LowerAscii(base.substr(sep + 1));
  if (language == "zh") {
    if (territory == "tw" || territory == "hk" || territory == "mo" || territory == "hant") {
      return 950;
    }
    return 936;
  }
  if (language == "ja") return 932;
  if (language == "ko") return 949;
  return 1252;
}

namespace {
constinit TProcessObject<int32_t> gAnsiCodePage([] {
  return std::make_unique<int32_t>(AnsiCodePageOfEnvironment());
});
}  // namespace

int32_t GetSystemAnsiCodePage() noexcept { return gAnsiCodePage.Get(); }

void SetSystemAnsiCodePage(int32_t codePage) noexcept {
  gAnsiCodePage.Set(std::make_unique<int32_t>(codePage));
}

}  // namespace qz
