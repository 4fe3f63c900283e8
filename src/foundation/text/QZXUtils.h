// Small helpers the data model and the add-ins share: integer scanning, splitting of
// multi-value texts into a string list, GUIDs in value and text form, and method identity.
#pragma once

#include <cstdint>
#include <functional>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"

namespace qz {

class TWideStringList;

// A GUID in its usual layout; in memory order the first three fields are little-endian.
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};

  friend bool operator==(const TGUID&, const TGUID&) = default;
};

// The 16 bytes of a GUID in memory order (D1, D2, D3 little-endian, then D4).
void GUIDToBytes(const TGUID& G, uint8_t (&Bytes)[16]) noexcept;

// Reads a decimal integer out of a NUL-terminated text: skips to the first digit, takes a "-"
// just before it as the sign and reads digits in 32-bit arithmetic that wraps; 0 for nullptr or
// a text without digits ("abc-12x" gives -12).
int32_t ScanInteger(const WideChar* P) noexcept;

// Splits a NUL-terminated multi-value text into items at the terminator, LF, CR, ";" and the
// full-width semicolon; leading units up to U+0020 are skipped and trailing units up to U+0020
// and separators trimmed; empty items are dropped. Each item is added with AddObject(item, Obj)
// inside one update of Strings. Answers the number of items added (0 for nullptr, an empty text
// or no list).
int32_t SplitWideText(const WideChar* P, TWideStringList* Strings, TObject* Obj);
// SplitWideText of a copy of S in which curly double quotation marks became straight ones.
int32_t SplitWideTextQuoted(const WideString& S, TWideStringList* Strings, TObject* Obj);
// The items SplitWideTextQuoted would add (the text ends at its end or at a NUL), each handed
// to Item in turn, in a buffer that is reused; answers their number. For readers that take the
// items one by one: no list and no copy of the whole text.
int32_t ForEachWideTextItemQuoted(WideStringView S,
                                  const std::function<void(const WideString& Item)>& Item);

namespace detail {
inline bool IsWideTextItemEnd(WideChar c) noexcept {
  return c == 0 || c == u'\n' || c == u'\r' || c == u';' || c == 0xFF1B;
}
inline bool IsWideTextTrimmedAtEnd(WideChar c) noexcept {
  return c <= 0x20 || c == u';' || c == 0xFF1B;
}
}  // namespace detail

// The same items, each handed to Item (called as Item(WideStringView)) as a view that is valid
// during the call only: a part of S itself, or, for an item with curly double quotation marks,
// of a buffer in which they became straight ones. A text without such marks is split without
// any allocation: for readers that take every item apart at once (name lists).
template <class F>
int32_t ForEachWideTextItemQuotedView(WideStringView S, F&& Item) {
  WideString straight;
  int32_t count = 0;
  const size_t n = S.size();
  size_t i = 0;
  while (true) {
    while (i < n && S[i] >= 0x0001 && S[i] <= 0x0020) ++i;
    const size_t start = i;
    // Whether the item holds a curly double quotation mark (U+201C or U+201D), told on the way.
    bool curly = false;
    while (i < n && !detail::IsWideTextItemEnd(S[i])) {
      curly = curly || (S[i] | 1) == 0x201D;
      ++i;
    }
    size_t end = i;
    while (end > start && detail::IsWideTextTrimmedAtEnd(S[end - 1])) --end;
    if (end > start) {
      WideStringView item = S.substr(start, end - start);
      if (curly) {
        straight.assign(item);
        for (WideChar& c : straight) {
          if (c == 0x201C || c == 0x201D) c = u'"';
        }
        item = straight;
      }
      Item(item);
      ++count;
    }
    if (i >= n || S[i] == 0) break;
    ++i;
  }
  return count;
}

bool IsEmptyGUID(const TGUID& G) noexcept;
bool SameGUID(const TGUID& A, const TGUID& B) noexcept;
// Fills G with a new random (version 4) GUID and answers it.
TGUID& CreateGUIDValue(TGUID& G);
WideString CreateGUIDString();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case hexadecimal digits.
WideString GUIDToWideString(const TGUID& G);
// The GUID of a braced 38-character text (digits of either case); any other text raises
// EConvertError "'%s' is not a valid GUID value".
TGUID WideStringToGUID(WideStringView S);

// True when S has at least two units and begins and ends with U+0022.
bool IsDoubleQuoted(WideStringView S) noexcept;

// A handler bound to an object: the code and the object it runs on. Two handlers are the same
// when both parts are.
struct TMethod {
  const void* Code = nullptr;
  const void* Data = nullptr;
};
bool SameMethod(const TMethod& A, const TMethod& B) noexcept;

}  // namespace qz
