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
