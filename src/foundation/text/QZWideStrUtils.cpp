#include "foundation/text/QZWideStrUtils.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>

namespace qz {

std::unique_ptr<WideChar[]> WideStrNew(const WideChar* Source) {
  if (Source == nullptr) return nullptr;
  const size_t len = std::char_traits<WideChar>::length(Source);
  auto copy = std::make_unique<WideChar[]>(len + 1);
  std::copy(Source, Source + len + 1, copy.get());
  return copy;
}

namespace {

constexpr WideChar kEmpty[1] = {0};

inline WideChar FoldAsciiLower(WideChar c) noexcept {
  return (c >= u'a' && c <= u'z') ? static_cast<WideChar>(c - (u'a' - u'A')) : c;
}

template <typename Fold>
int BoundedCompare(const WideChar* S1, const WideChar* S2, size_t MaxLen, Fold fold) noexcept {
  if (S1 == nullptr) S1 = kEmpty;
  if (S2 == nullptr) S2 = kEmpty;
  for (size_t i = 0; i < MaxLen; ++i) {
    const int c1 = fold(S1[i]);
    const int c2 = fold(S2[i]);
    if (c1 != c2 || c1 == 0) return c1 - c2;
  }
  return 0;
}

// The root collator at the given strength, opened once per process.
class RootCollator {
 public:
  explicit RootCollator(UCollationStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    FCollator = ucol_open("", &status);
    if (U_FAILURE(status) || FCollator == nullptr) {
      RaiseInternalError(u"The Unicode collation data cannot be opened");
    }
    ucol_setStrength(FCollator, strength);
  }
  ~RootCollator() { ucol_close(FCollator); }
  RootCollator(const RootCollator&) = delete;
  RootCollator& operator=(const RootCollator&) = delete;

  int Compare(WideStringView a, WideStringView b) const {
    switch (ucol_strcoll(FCollator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                         static_cast<int32_t>(b.size()))) {
      case UCOL_LESS:
        return -1;
      case UCOL_GREATER:
        return 1;
      default:
        return 0;
    }
  }

 private:
  UCollator* FCollator = nullptr;
};

const RootCollator& CaseSensitiveCollator() {
  static const RootCollator collator(UCOL_TERTIARY);
  return collator;
}

const RootCollator& CaseInsensitiveCollator() {
  static const RootCollator collator(UCOL_SECONDARY);
  return collator;
}

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

WideString MapCase(WideStringView S, CaseMapper mapper) {
  if (S.empty()) return {};
  WideString result(S.size(), u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = mapper(result.data(), static_cast<int32_t>(result.size()), S.data(),
                               static_cast<int32_t>(S.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.assign(static_cast<size_t>(len), u'\0');
      continue;
    }
    if (U_FAILURE(status)) break;
    result.resize(static_cast<size_t>(len));
    return result;
  }
  // The case mapping of well-formed or ill-formed UTF-16 does not fail; keep the text if it does.
  return WideString(S);
}

}  // namespace

int WideStrLComp(const WideChar* S1, const WideChar* S2, size_t MaxLen) noexcept {
  return BoundedCompare(S1, S2, MaxLen, [](WideChar c) { return c; });
}

int WideStrLIComp(const WideChar* S1, const WideChar* S2, size_t MaxLen) noexcept {
  return BoundedCompare(S1, S2, MaxLen, FoldAsciiLower);
}

int WideCompareStr(WideStringView S1, WideStringView S2) {
  if (S1 == S2) return 0;
  const int result = CaseSensitiveCollator().Compare(S1, S2);
  if (result != 0) return result;
  return S1 < S2 ? -1 : 1;
}

int WideCompareText(WideStringView S1, WideStringView S2) {
  if (S1 == S2) return 0;
  return CaseInsensitiveCollator().Compare(S1, S2);
}

bool IsPrintableAscii(WideStringView S) noexcept {
  return std::all_of(S.begin(), S.end(), [](WideChar c) { return c >= 0x20 && c <= 0x7E; });
}

bool SameFoldedAscii(WideStringView S1, WideStringView S2) noexcept {
  constexpr auto fold = [](WideChar c) {
    return c >= u'a' && c <= u'z' ? static_cast<WideChar>(c - 32) : c;
  };
  return S1.size() == S2.size() &&
         std::equal(S1.begin(), S1.end(), S2.begin(),
                    [&](WideChar a, WideChar b) { return fold(a) == fold(b); });
}

bool HoldsIdeograph(WideStringView S) noexcept {
  return std::any_of(S.begin(), S.end(), [](WideChar c) { return c >= 0x4E00 && c <= 0x9FFF; });
}

bool WideSameText(WideStringView S1, WideStringView S2) {
  if (S1 == S2) return true;
  const bool ascii1 = IsPrintableAscii(S1);
  const bool ascii2 = IsPrintableAscii(S2);
  if (ascii1 && ascii2) return SameFoldedAscii(S1, S2);
  if ((ascii1 && HoldsIdeograph(S2)) || (ascii2 && HoldsIdeograph(S1))) return false;
  return WideCompareText(S1, S2) == 0;
}

// Keys of the detail lists and the hash maps are mostly ASCII, and every lookup maps its key:
// ASCII text maps by the ASCII table, where the root locale's mapping agrees with it, without
// a trip through the library.
namespace {
bool MapAscii(WideStringView S, bool Upper, WideString& Result) {
  for (const WideChar c : S) {
    if (c >= 0x80) return false;
  }
  Result.assign(S);
  const WideChar from = Upper ? u'a' : u'A';
  const WideChar to = Upper ? u'z' : u'Z';
  for (WideChar& c : Result) {
    if (c >= from && c <= to) c = static_cast<WideChar>(Upper ? c - 32 : c + 32);
  }
  return true;
}
}  // namespace

WideString WideUpperCase(WideStringView S) {
  WideString result;
  return MapAscii(S, true, result) ? result : MapCase(S, u_strToUpper);
}

WideString WideLowerCase(WideStringView S) {
  WideString result;
  return MapAscii(S, false, result) ? result : MapCase(S, u_strToLower);
}

}  // namespace qz
