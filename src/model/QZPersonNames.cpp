#include "model/QZPersonNames.h"

#include <algorithm>
#include <utility>

#include "base/QZBuildProfile.h"
#include "foundation/text/HashMaps_Impl.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/text/QZXUnicode.h"
#include "foundation/text/QZXUtils.h"
#include "foundation/text/WideStrings.h"
#include "model/QZCfgTermList.h"

namespace qz {

QZ_PUBLISH(TPersonName);
QZ_PUBLISH(TPersonNames);

namespace {

// The ELF hash continued from H over the bytes of S (each unit low byte, then high byte).
uint32_t ElfHashFrom(uint32_t H, WideStringView S) noexcept {
  for (WideChar c : S) {
    H = ElfHashByte(H, static_cast<uint8_t>(c & 0xFF));
    H = ElfHashByte(H, static_cast<uint8_t>(c >> 8));
  }
  return H;
}

// ElfHashFrom over the upper case of S: a text in ASCII is folded as it is hashed, in one walk
// and without the copy that the upper case of any other text needs (a unit beyond ASCII starts
// over on such a copy).
uint32_t ElfHashUpperFrom(uint32_t H, WideStringView S) {
  uint32_t h = H;
  for (WideChar c : S) {
    if (c >= 0x80) return ElfHashFrom(H, WideUpperCase(S));
    if (c >= u'a' && c <= u'z') c = static_cast<WideChar>(c - 32);
    h = ElfHashByte(h, static_cast<uint8_t>(c));
    h = ElfHashByte(h, 0);
  }
  return h;
}

WideString JoinBlank(const WideString& Front, const WideString& Back) {
  if (Front.empty()) return Back;
  if (Back.empty()) return Front;
  return Front + u' ' + Back;
}

WideStringView TrimNameBlanks(WideStringView S) {
  size_t b = 0;
  size_t e = S.size();
  while (b < e && IsNameBlank(S[b])) ++b;
  while (e > b && IsNameBlank(S[e - 1])) --e;
  return S.substr(b, e - b);
}

WideChar FoldAZ(WideChar C) noexcept {
  return (C >= u'a' && C <= u'z') ? static_cast<WideChar>(C - (u'a' - u'A')) : C;
}

}  // namespace

bool IsGivenNameInitial(WideStringView GivenName) noexcept {
  if (GivenName.size() != 1) return false;
  return IsX86Profile() ? GivenName[0] < 0x0100 : GivenName[0] <= 0xF8F5;
}

// ---------------------------------------------------------------------------------------------
// TNameParser
// ---------------------------------------------------------------------------------------------

const TCfgTermList& TNameParser::Titles() const {
  return FTitles != nullptr ? *FTitles : GetNameTitles();
}

const TNameParticles& TNameParser::Particles() const {
  return FParticles != nullptr ? *FParticles : GetNameParticles();
}

void TNameParser::Clear() {
  FGivenNames.clear();
  FParticle.clear();
  FSurname.clear();
  FNameTitle.clear();
  FIsReserved = false;
  FIsCJK = false;
}

void TNameParser::LeadingTitles() {
  const TCfgTermList& titles = Titles();
  while (!FGivenNames.empty()) {
    const int32_t index = titles.IndexOf(FGivenNames.front());
    if (index < 0) break;
    FNameTitle = JoinBlank(FNameTitle, titles.GetItems(index));
    FGivenNames.erase(FGivenNames.begin());
  }
}

void TNameParser::TrailingTitles() {
  const TCfgTermList& titles = Titles();
  while (!FGivenNames.empty()) {
    const int32_t index = titles.IndexOf(FGivenNames.back());
    if (index < 0) break;
    FNameTitle = JoinBlank(titles.GetItems(index), FNameTitle);
    FGivenNames.pop_back();
  }
}

void TNameParser::SurnameFrom(int32_t P, int32_t N) {
  const auto size = static_cast<int32_t>(FGivenNames.size());
  int32_t pos = P < 0 ? size - 1 : P;
  if (pos < 0 || pos >= size) return;
  N = std::min({N, size, pos + 1});
  for (int32_t k = 0; k < N; ++k, --pos) {
    FSurname = JoinBlank(FGivenNames[static_cast<size_t>(pos)], FSurname);
    FGivenNames.erase(FGivenNames.begin() + pos);
  }
}

int32_t TNameParser::TakeParticles(bool Skipping) {
  const TNameParticles& particles = Particles();
  size_t i = 0;
  while (i < FGivenNames.size()) {
    int32_t len = 0;
    if (particles.GreedyIndexOf(FGivenNames, static_cast<int32_t>(i), len) >= 0) {
      const size_t end = std::min(FGivenNames.size(), i + static_cast<size_t>(len));
      for (size_t k = i; k < end; ++k) FParticle = JoinBlank(FParticle, FGivenNames[k]);
      FGivenNames.erase(FGivenNames.begin() + static_cast<std::ptrdiff_t>(i),
                        FGivenNames.begin() + static_cast<std::ptrdiff_t>(end));
    } else if (!Skipping) {
      break;
    } else if (!FParticle.empty()) {
      return static_cast<int32_t>(FGivenNames.size() - i);
    } else {
      ++i;
    }
  }
  return 0;
}

bool TNameParser::Execute(WideStringView Value, bool ForceSurnameFirst) {
  Clear();
  const WideStringView text = TrimNameBlanks(Value);
  if (text.empty()) return false;

  if (text.size() >= 3 && text.front() == u'"' && text.back() == u'"') {
    FIsReserved = true;
    FSurname = WideString(text.substr(1, text.size() - 2));
    FIsCJK = IsCJKText(FSurname, false);
    return true;
  }

  // Words begin at a letter and run over word characters, taking one full stop after them.
  // The comma index is the position of the last word before the first comma.
  const size_t comma = text.find(u',');
  // The parser's own vector, emptied: its room serves every name after the first.
  std::vector<WideString>& words = FWords;
  words.clear();
  words.reserve(8);  // names rarely have more words: one allocation instead of a growing few
  int64_t commaIndex = -1;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsNameLetter(text[i])) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && IsNameWordChar(text[j])) ++j;
    if (j < text.size() && text[j] == u'.') ++j;
    if (comma != WideStringView::npos && i > comma && commaIndex < 0) {
      commaIndex = static_cast<int64_t>(words.size()) - 1;
    }
    words.emplace_back(text.substr(i, j - i));
    i = j;
  }
  if (words.empty()) return false;
  const auto count = static_cast<int64_t>(words.size());
  if (comma != WideStringView::npos && commaIndex < 0) commaIndex = count;
  const auto all = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));

  // The words are taken over, not copied: the vectors trade their room.
  if (comma == WideStringView::npos) {
    FGivenNames.swap(words);
    LeadingTitles();
    TrailingTitles();
    if (!ForceSurnameFirst) {
      SurnameFrom(-1, 1);
      const int32_t rest = TakeParticles(true);
      if (rest > 0) SurnameFrom(-1, rest);
    } else {
      TakeParticles(false);
      SurnameFrom(0, 1);
    }
  } else if (commaIndex < count) {
    const auto c = static_cast<size_t>(commaIndex);
    const auto at = [&words](size_t k) {
      return std::make_move_iterator(words.begin() + static_cast<std::ptrdiff_t>(k));
    };
    FSurname = std::move(words[c]);
    FGivenNames.assign(at(0), at(c));
    LeadingTitles();
    TakeParticles(false);
    SurnameFrom(-1, all);
    FGivenNames.insert(FGivenNames.end(), at(c + 1), std::make_move_iterator(words.end()));
    TrailingTitles();
  } else {
    FGivenNames.swap(words);
    LeadingTitles();
    TakeParticles(false);
    SurnameFrom(-1, all);
  }

  // An initial written with its full stop keeps only the letter.
  for (WideString& name : FGivenNames) {
    if (name.size() == 2 && name[1] == u'.') name.resize(1);
  }
  FIsCJK = IsCJKText(FSurname, true);
  // A CJK name written without a separator gets a one-character surname.
  if (FIsCJK && FGivenNames.empty() && FSurname.size() > 1) {
    FGivenNames.push_back(FSurname.substr(1));
    FSurname.resize(1);
  }
  return true;
}

TNameParser& GetNameParser() {
  thread_local TNameParser parser;
  return parser;
}

// ---------------------------------------------------------------------------------------------
// TPersonName
// ---------------------------------------------------------------------------------------------

TPersonName::TPersonName(TPersonName&& Other) noexcept { *this = std::move(Other); }

TPersonName& TPersonName::operator=(TPersonName&& Other) noexcept {
  FGivenNameCount = Other.FGivenNameCount;
  FHashSurname = Other.FHashSurname;
  FHashGivenNames = Other.FHashGivenNames;
  FIsCJK = Other.FIsCJK;
  FIsReserved = Other.FIsReserved;
  FSurname = std::move(Other.FSurname);
  FGiven0 = std::move(Other.FGiven0);
  FRare = std::move(Other.FRare);
  return *this;
}

const WideString& TPersonName::NoText() noexcept {
  static const WideString kNone;
  return kNone;
}

TPersonName::TRareParts& TPersonName::Rare() {
  if (!FRare) FRare = std::make_unique<TRareParts>();
  return *FRare;
}

void TPersonName::SetGiven(size_t K, const WideString& Value) {
  if (K == 0) {
    FGiven0 = Value;
  } else if (FRare || !Value.empty()) {
    Rare().MoreGiven[K - 1] = Value;
  }
}

void TPersonName::SetParticle(const WideString& Value) {
  if (FRare || !Value.empty()) Rare().Particle = Value;
}

void TPersonName::SetTitle(const WideString& Value) {
  if (FRare || !Value.empty()) Rare().Title = Value;
}

void TPersonName::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TPersonName*>(&Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  Assign(*source);
}

void TPersonName::Assign(const TPersonName& Source) {
  const TPersonName* source = &Source;
  if (source == this) return;
  FGivenNameCount = source->FGivenNameCount;
  FHashSurname = source->FHashSurname;
  FHashGivenNames = source->FHashGivenNames;
  FIsCJK = source->FIsCJK;
  FIsReserved = source->FIsReserved;
  FSurname = source->FSurname;
  FGiven0 = source->FGiven0;
  if (source->FRare) {
    Rare() = *source->FRare;
  } else {
    FRare.reset();
  }
}

bool TPersonName::Parse(WideStringView AName, bool ForceSurnameFirst) {
  TNameParser& parser = GetNameParser();
  const bool result = parser.Execute(AName, ForceSurnameFirst);
  // The parts are moved out of the parser, which makes them new for every name.
  FSurname = std::move(parser.TakeSurname());
  SetParticle(parser.Particle());
  SetTitle(parser.NameTitle());
  FIsReserved = parser.IsReserved();
  FIsCJK = parser.IsCJK();
  std::vector<WideString>& given = parser.TakeGivenNames();
  FGivenNameCount = static_cast<int32_t>(std::min(given.size(), kGivenSlots));
  FGiven0 = given.empty() ? WideString() : std::move(given[0]);
  for (size_t i = 1; i < kGivenSlots; ++i) SetGiven(i, i < given.size() ? given[i] : NoText());
  FHashSurname = ElfHashUpperFrom(0, FSurname);
  FHashGivenNames = 0;
  for (int32_t i = 0; i < FGivenNameCount; ++i) {
    FHashGivenNames = ElfHashUpperFrom(FHashGivenNames, Given(static_cast<size_t>(i)));
  }
  return result;
}

bool TPersonName::GivenNameAdd(const WideString& AGivenName) {
  if (FGivenNameCount >= static_cast<int32_t>(kGivenSlots)) return false;
  SetGiven(static_cast<size_t>(FGivenNameCount++), AGivenName);
  return true;
}

WideString TPersonName::GivenNames(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(kGivenSlots)) return {};
  return Given(static_cast<size_t>(Index));
}

void TPersonName::SetGivenNames(int32_t Index, const WideString& Value) {
  if (Index < 0 || Index >= static_cast<int32_t>(kGivenSlots)) return;
  SetGiven(static_cast<size_t>(Index), Value);
}

WideString TPersonName::SurnameWithParts(const WideString& S) const {
  if (S.empty()) return S;
  WideString result = S;
  if (!Particle().empty()) result = Particle() + u' ' + result;
  if (!Title().empty()) result = Title() + u' ' + result;
  return result;
}

WideString TPersonName::ComposeSurname(bool NeedTitle) const {
  if (FSurname.empty()) return {};
  WideString result = FSurname;
  if (!Particle().empty()) result = Particle() + u' ' + result;
  if (NeedTitle && !Title().empty()) result = Title() + u' ' + result;
  return result;
}

WideString TPersonName::ComposeGivenNames(bool NeedAbbrevDot) const {
  if (FIsCJK) return FGivenNameCount > 0 ? Given(0) : WideString();
  WideString result;
  for (int32_t i = 0; i < FGivenNameCount; ++i) {
    const WideString& name = Given(static_cast<size_t>(i));
    if (i > 0) result += u' ';
    result += name;
    if (NeedAbbrevDot && IsGivenNameInitial(name)) result += u'.';
  }
  return result;
}

WideString TPersonName::ComposeGivenNames(const WideString& Sep) const {
  if (FIsCJK) return FGivenNameCount > 0 ? Given(0) : WideString();
  WideString result;
  for (int32_t i = 0; i < FGivenNameCount; ++i) {
    if (i > 0) result += Sep;
    result += Given(static_cast<size_t>(i));
  }
  return result;
}

WideString TPersonName::ComposeGivenNamesAbbrev(const WideString& Sep) const {
  if (FGivenNameCount == 0) return {};
  if (FIsCJK) return Given(0);
  WideString result;
  for (int32_t i = 0; i < FGivenNameCount; ++i) {
    const WideString& name = Given(static_cast<size_t>(i));
    if (name.empty()) throw ERangeError(Translate(u"Range check error"));
    result += FoldAZ(name[0]);
    result += Sep;
  }
  if (!Sep.empty()) {
    while (!result.empty() && (result.back() == u'-' || result.back() <= 0x20)) result.pop_back();
  }
  return result;
}

WideString TPersonName::ComposeGivenNamePinyin() const {
  WideString joined;
  for (int32_t i = 0; i < FGivenNameCount; ++i) joined += Given(static_cast<size_t>(i));
  joined = WideLowerCase(joined);
  if (joined.empty()) return joined;
  return WideUpperCase(WideStringView(joined).substr(0, 1)) + joined.substr(1);
}

WideString TPersonName::ComposeAll() const {
  WideString result = SurnameWithParts(FSurname);
  if (FIsCJK) {
    for (int32_t i = 0; i < FGivenNameCount; ++i) result += Given(static_cast<size_t>(i));
    return result;
  }
  for (int32_t i = 0; i < FGivenNameCount; ++i) {
    const WideString& name = Given(static_cast<size_t>(i));
    result += i == 0 ? u", " : u" ";
    result += name;
    if (IsGivenNameInitial(name)) result += u'.';
  }
  return result;
}

WideString TPersonName::FormatInternal() {
  if (FIsReserved) return u'"' + FSurname + u'"';
  if (FIsCJK) return ComposeAll();

  WideString s = FSurname;
  if (!s.empty()) {
    if (IsLowerChar(s[0])) s[0] = WideUpCaseChar(s[0]);
    for (size_t k = 1; k < s.size(); ++k) {
      if (s[k - 1] == u' ' && IsLowerChar(s[k])) s[k] = WideUpCaseChar(s[k]);
    }
    const size_t apostrophe = s.find(u'\'');
    if (apostrophe != WideString::npos && apostrophe + 1 < s.size() &&
        IsLowerChar(s[apostrophe + 1])) {
      s[apostrophe + 1] = WideUpCaseChar(s[apostrophe + 1]);
    }
    s = SurnameWithParts(s);
  }
  for (int32_t i = 0; i < FGivenNameCount; ++i) {
    const auto k = static_cast<size_t>(i);
    if (!Given(k).empty() && IsLowerChar(Given(k)[0])) {
      WideString& name = EditGiven(k);
      name[0] = WideUpCaseChar(name[0]);
    }
  }
  const WideString g = ComposeGivenNames(false);
  WideString result = g.empty() ? s : s + u", " + g;
  if (FGivenNameCount == 0 && s.find(u' ') != WideString::npos) result = u'"' + result + u'"';
  return result;
}

bool TPersonName::SameTo(const TPersonName& AName) const {
  if (FHashSurname != AName.FHashSurname || FHashGivenNames != AName.FHashGivenNames ||
      FGivenNameCount != AName.FGivenNameCount) {
    return false;
  }
  if (!WideSameText(FSurname, AName.FSurname) || !WideSameText(Particle(), AName.Particle())) {
    return false;
  }
  for (int32_t i = 0; i < FGivenNameCount; ++i) {
    const auto k = static_cast<size_t>(i);
    if (!WideSameText(Given(k), AName.Given(k))) return false;
  }
  return true;
}

bool TPersonName::ReservedMatch(const TPersonName& R, const TPersonName& O, int32_t InitialLen) {
  const WideString& t = R.FSurname;
  if (O.FIsReserved) return R.FHashSurname == O.FHashSurname && WideSameText(t, O.FSurname);
  switch (InitialLen) {
    case 0:
      if (O.FIsCJK) {
        if (O.FGivenNameCount == 0) {
          return R.FHashSurname == O.FHashSurname && WideSameText(t, O.FSurname);
        }
        return WideSameText(t, O.FSurname + O.ComposeGivenNames(false));
      }
      return WideSameText(t, O.ComposeSurname(false));
    case 1:
    case 3: {
      const WideString s = O.ComposeSurname(false);
      const size_t b = s.size();
      const size_t comma = t.find(u',');
      const WideStringView tv = t;
      const bool surnamePart = comma != WideString::npos
                                   ? comma == b && SameText(tv.substr(0, b), s)
                                   : t.size() >= b && SameText(tv.substr(t.size() - b), s);
      if (!surnamePart) return false;
      if (O.FGivenNameCount == 0) return true;
      const WideString g =
          InitialLen == 1 ? O.ComposeGivenNamesAbbrev(u". ") : O.ComposeGivenNames(true);
      if (comma != WideString::npos) {
        size_t k = comma + 1;
        while (k < t.size() && IsWhiteSpaceChar(t[k])) ++k;
        return t.size() - k == g.size() && SameText(tv.substr(k), g);
      }
      size_t j = t.size() - b;
      if (j != 0 && !IsWhiteSpaceChar(t[j - 1])) return false;
      while (j > 0 && IsWhiteSpaceChar(t[j - 1])) --j;
      return j == g.size() && SameText(tv.substr(0, j), g);
    }
    case 2:
      return R.FHashSurname == O.FHashSurname && WideSameText(t, O.FSurname);
    default:
      return false;
  }
}

bool TPersonName::Match(const TPersonName& A, const TPersonName& B, int32_t InitialLen) {
  if (A.FIsReserved) return ReservedMatch(A, B, InitialLen);
  if (B.FIsReserved) return ReservedMatch(B, A, InitialLen);
  if (A.FHashSurname != B.FHashSurname || !WideSameText(A.FSurname, B.FSurname) ||
      !WideSameText(A.Particle(), B.Particle())) {
    return false;
  }
  switch (InitialLen) {
    case 0:
      if (!A.FIsCJK) return true;
      return A.FGivenNameCount == B.FGivenNameCount &&
             (A.FGivenNameCount == 0 ||
              (A.FHashGivenNames == B.FHashGivenNames && A.Given(0) == B.Given(0)));
    case 1:
      if (A.FGivenNameCount != B.FGivenNameCount) return false;
      for (int32_t i = 0; i < A.FGivenNameCount; ++i) {
        const WideString& a = A.Given(static_cast<size_t>(i));
        const WideString& b = B.Given(static_cast<size_t>(i));
        if (a.empty() || b.empty()) {
          if (a.empty() != b.empty()) return false;
          continue;
        }
        if (FoldAZ(a[0]) != FoldAZ(b[0])) return false;
      }
      return true;
    case 3:
      if (A.FGivenNameCount != B.FGivenNameCount || A.FHashGivenNames != B.FHashGivenNames) {
        return false;
      }
      for (int32_t i = 0; i < A.FGivenNameCount; ++i) {
        const auto k = static_cast<size_t>(i);
        if (!WideSameText(A.Given(k), B.Given(k))) return false;
      }
      return true;
    default:
      return true;
  }
}

// ---------------------------------------------------------------------------------------------
// TPersonNames
// ---------------------------------------------------------------------------------------------

TPersonNames::TNameVector& TPersonNames::Own() {
  if (!FNames) {
    FNames = std::make_shared<TNameVector>();
  } else if (FNames.use_count() > 1) {
    auto own = std::make_shared<TNameVector>();
    own->reserve(FNames->size());
    for (const TPersonName& name : *FNames) own->emplace_back().Assign(name);
    FNames = std::move(own);
  }
  return *FNames;
}

TPersonName* TPersonNames::Add() { return &Own().emplace_back(); }

void TPersonNames::Clear() {
  // A shared list is let go rather than copied to be emptied.
  if (FNames && FNames.use_count() > 1) {
    FNames.reset();
  } else if (FNames) {
    FNames->clear();
  }
}

void TPersonNames::CheckIndex(int32_t Index) const { CheckListIndex(Index, Count()); }

void TPersonNames::Delete(int32_t Index) {
  CheckIndex(Index);
  TNameVector& names = Own();
  names.erase(names.begin() + Index);
}

TPersonName& TPersonNames::Names(int32_t Index) {
  CheckIndex(Index);
  return Own()[static_cast<size_t>(Index)];
}

const TPersonName& TPersonNames::Names(int32_t Index) const {
  CheckIndex(Index);
  return (*FNames)[static_cast<size_t>(Index)];
}

void TPersonNames::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TPersonNames*>(&Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  Assign(*source);
}

void TPersonNames::Assign(const TPersonNames& Source) {
  const TPersonNames* source = &Source;
  if (source == this) return;
  FNames = source->FNames;
}

int32_t TPersonNames::Parse(WideStringView ANames) {
  Clear();
  if (ANames.empty()) return 0;
  // Room for every item at once: each item ends at one of these characters or at the end.
  size_t items = 1;
  for (const WideChar c : ANames) {
    if (c == u';' || c == 0xFF1B || c == u'\n' || c == u'\r') ++items;
  }
  TNameVector& names = Own();
  names.reserve(items);
  ForEachWideTextItemQuotedView(
      ANames, [&names](WideStringView item) { names.emplace_back().Parse(item, false); });
  return Count();
}

WideString TPersonNames::FormatInternal() {
  WideString result;
  if (Count() == 0) return result;
  TNameVector& names = Own();
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) result += u"; ";
    result += names[i].FormatInternal();
  }
  return result;
}

bool TPersonNames::SameTo(const TPersonNames& ANames) const {
  if (Count() != ANames.Count()) return false;
  if (Count() == 0 || FNames == ANames.FNames) return true;
  for (size_t i = 0; i < FNames->size(); ++i) {
    if (!(*FNames)[i].SameTo((*ANames.FNames)[i])) return false;
  }
  return true;
}

bool TPersonNames::Like(const TPersonNames& ANames, int32_t NameCnt, int32_t InitialLen) const {
  if (NameCnt <= 0) return true;
  int32_t n = NameCnt;
  if (Count() < n || ANames.Count() < n) {
    if (Count() != ANames.Count()) return false;
    n = Count();
  }
  for (int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    if (!TPersonName::Match((*FNames)[k], (*ANames.FNames)[k], InitialLen)) return false;
  }
  return true;
}

}  // namespace qz
