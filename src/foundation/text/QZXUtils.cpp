#include "foundation/text/QZXUtils.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "base/QZScopeGuard.h"
#include "foundation/text/WideStrings.h"

namespace qz {

void GUIDToBytes(const TGUID& G, uint8_t (&Bytes)[16]) noexcept {
  for (int i = 0; i < 4; ++i) Bytes[i] = static_cast<uint8_t>(G.D1 >> (8 * i));
  for (int i = 0; i < 2; ++i) Bytes[4 + i] = static_cast<uint8_t>(G.D2 >> (8 * i));
  for (int i = 0; i < 2; ++i) Bytes[6 + i] = static_cast<uint8_t>(G.D3 >> (8 * i));
  std::memcpy(Bytes + 8, G.D4, 8);
}

int32_t ScanInteger(const WideChar* P) noexcept {
  if (P == nullptr) return 0;
  const WideChar* start = P;
  while (*P != 0 && !(*P >= u'0' && *P <= u'9')) ++P;
  const bool negative = P != start && P[-1] == u'-';
  // Unsigned arithmetic: the value wraps on overflow as a 32-bit register would.
  uint32_t value = 0;
  for (; *P >= u'0' && *P <= u'9'; ++P) value = value * 10u + static_cast<uint32_t>(*P - u'0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

namespace {

inline bool IsItemEnd(WideChar c) noexcept { return detail::IsWideTextItemEnd(c); }
inline bool IsTrimmedAtEnd(WideChar c) noexcept { return detail::IsWideTextTrimmedAtEnd(c); }

}  // namespace

int32_t SplitWideText(const WideChar* P, TWideStringList* Strings, TObject* Obj) {
  if (P == nullptr || *P == 0 || Strings == nullptr) return 0;
  int32_t added = 0;
  Strings->BeginUpdate();
  auto endUpdate = OnScopeExit([Strings] { Strings->EndUpdate(); });
  while (true) {
    while (*P >= 0x0001 && *P <= 0x0020) ++P;
    const WideChar* itemStart = P;
    while (!IsItemEnd(*P)) ++P;
    const WideChar* itemEnd = P;
    while (itemEnd > itemStart && IsTrimmedAtEnd(itemEnd[-1])) --itemEnd;
    if (itemEnd > itemStart) {
      Strings->AddObject(WideString(itemStart, itemEnd), Obj);
      ++added;
    }
    if (*P == 0) break;
    ++P;
  }
  return added;
}

int32_t SplitWideTextQuoted(const WideString& S, TWideStringList* Strings, TObject* Obj) {
  WideString copy = S;
  for (WideChar& c : copy) {
    if (c == 0x201C || c == 0x201D) c = u'"';
  }
  return SplitWideText(copy.c_str(), Strings, Obj);
}

int32_t ForEachWideTextItemQuoted(WideStringView S,
                                  const std::function<void(const WideString& Item)>& Item) {
  WideString item;
  return ForEachWideTextItemQuotedView(S, [&](WideStringView View) {
    item.assign(View);
    Item(item);
  });
}

bool IsEmptyGUID(const TGUID& G) noexcept { return G == TGUID{}; }

bool SameGUID(const TGUID& A, const TGUID& B) noexcept { return A == B; }

TGUID& CreateGUIDValue(TGUID& G) {
  uint8_t bytes[16];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n > 0) {
      filled += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // The kernel source is gone (very old kernel, seccomp): the library's device still serves.
      std::random_device device;
      for (; filled < sizeof bytes; ++filled) bytes[filled] = static_cast<uint8_t>(device());
    }
  }
  bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4: D3's high nibble
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10xx
  G.D1 = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  G.D2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
  G.D3 = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
  std::memcpy(G.D4, bytes + 8, 8);
  return G;
}

WideString CreateGUIDString() {
  TGUID g;
  return GUIDToWideString(CreateGUIDValue(g));
}

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

void AppendHex(WideString& out, uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 0xF];
}

int HexValue(WideChar c) noexcept {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

WideString GUIDToWideString(const TGUID& G) {
  WideString out;
  out.reserve(38);
  out += u'{';
  AppendHex(out, G.D1, 8);
  out += u'-';
  AppendHex(out, G.D2, 4);
  out += u'-';
  AppendHex(out, G.D3, 4);
  out += u'-';
  AppendHex(out, G.D4[0], 2);
  AppendHex(out, G.D4[1], 2);
  out += u'-';
  for (int i = 2; i < 8; ++i) AppendHex(out, G.D4[i], 2);
  out += u'}';
  return out;
}

TGUID WideStringToGUID(WideStringView S) {
  auto fail = [&]() -> TGUID {
    throw EConvertError(Format(Translate(u"'%s' is not a valid GUID value"), {S}));
  };
  if (S.size() != 38 || S[0] != u'{' || S[37] != u'}') return fail();
  size_t pos = 1;
  // Reads `digits` hexadecimal digits at pos.
  auto hex = [&](int digits, uint32_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i, ++pos) {
      const int v = HexValue(S[pos]);
      if (v < 0) return false;
      value = value << 4 | static_cast<uint32_t>(v);
    }
    return true;
  };
  auto dash = [&]() { return S[pos++] == u'-'; };
  TGUID g;
  uint32_t v = 0;
  if (!hex(8, v)) return fail();
  g.D1 = v;
  if (!dash() || !hex(4, v)) return fail();
  g.D2 = static_cast<uint16_t>(v);
  if (!dash() || !hex(4, v)) return fail();
  g.D3 = static_cast<uint16_t>(v);
  if (!dash()) return fail();
  for (int i = 0; i < 8; ++i) {
    if (i == 2 && !dash()) return fail();
    if (!hex(2, v)) return fail();
    g.D4[i] = static_cast<uint8_t>(v);
  }
  return g;
}

bool IsDoubleQuoted(WideStringView S) noexcept {
  return S.size() >= 2 && S.front() == u'"' && S.back() == u'"';
}

bool SameMethod(const TMethod& A, const TMethod& B) noexcept {
  return A.Code == B.Code && A.Data == B.Data;
}

}  // namespace qz
