#include "foundation/text/HashListWStr.h"

#include <algorithm>
#include <cstring>

#include "foundation/text/QZWideStrUtils.h"

namespace qz {

namespace {

constexpr WideChar FoldAscii(WideChar C, bool Fold) noexcept {
  return Fold && C >= u'a' && C <= u'z' ? static_cast<WideChar>(C - 32) : C;
}

bool IsAscii(WideStringView S) noexcept {
  return std::all_of(S.begin(), S.end(), [](WideChar c) { return c < 0x80; });
}

// A line's text before its first "=" (the whole line without one: no name, but no harm in
// counting it as one here).
WideStringView NameOf(WideStringView Line) noexcept { return Line.substr(0, Line.find(u'=')); }

// Lists of up to this many lines (an item's detail lines) are searched line by line, from the
// last line back, which answers as the map does (the last of equal keys): building a map of
// nodes for a few lines, again after every change, costs more than it saves.
constexpr int32_t kLinesSearchedInOrder = 16;

}  // namespace

THashedWideStringList::TKeyText::operator WideString() const {
  WideString key(Text);
  if (Fold) {
    for (WideChar& c : key) c = FoldAscii(c, true);
  }
  return key;
}

uint32_t THashedWideStringList::TKeyHash::operator()(const TKeyText& Key) const noexcept {
  uint32_t h = 0;
  for (const WideChar raw : Key.Text) {
    const WideChar c = FoldAscii(raw, Key.Fold);
    h = ElfHashByte(h, static_cast<uint8_t>(c & 0xFF));
    h = ElfHashByte(h, static_cast<uint8_t>(c >> 8));
  }
  return h;
}

bool THashedWideStringList::TKeyEqual::operator()(const WideString& Stored,
                                                  const TKeyText& Key) const noexcept {
  if (Stored.size() != Key.Text.size()) return false;
  if (!Key.Fold) return Stored == Key.Text;
  for (size_t i = 0; i < Stored.size(); ++i) {
    if (Stored[i] != FoldAscii(Key.Text[i], true)) return false;
  }
  return true;
}

THashedWideStringList::TIndexMap& THashedWideStringList::PrepareMap(
    std::unique_ptr<TIndexMap>& Map) {
  QZ_CHECK(FHashSize > 0);
  if (Map) {
    Map->Clear();
  } else {
    Map = std::make_unique<TIndexMap>(static_cast<uint32_t>(FHashSize));
  }
  return *Map;
}

// Stored keys are upper-cased whole (ASCII by folding, any other text by the full mapping), so
// that a folded ASCII lookup and an upper-cased copy of any other text compare with them alike.
void THashedWideStringList::AddKey(TIndexMap& Map, WideStringView Key, int32_t Index) {
  if (CaseSensitive()) {
    Map.Add(TKeyText{Key, false}, Index);
  } else if (IsAscii(Key)) {
    Map.Add(TKeyText{Key, true}, Index);
  } else {
    const WideString upper = WideUpperCase(Key);
    Map.Add(TKeyText{upper, false}, Index);
  }
}

int32_t THashedWideStringList::FindKey(const TIndexMap& Map, WideStringView Key) const {
  int32_t index = -1;
  if (CaseSensitive()) return Map.Find(TKeyText{Key, false}, index) ? index : -1;
  if (IsAscii(Key)) return Map.Find(TKeyText{Key, true}, index) ? index : -1;
  const WideString upper = WideUpperCase(Key);
  return Map.Find(TKeyText{upper, false}, index) ? index : -1;
}

void THashedWideStringList::UpdateValueHash() {
  if (FValueHashValid) return;
  TIndexMap& map = PrepareMap(FValueHash);
  for (int32_t i = 0; i < Count(); ++i) AddKey(map, Strings(i), i);
  FValueHashValid = true;
}

void THashedWideStringList::UpdateNameHash() {
  if (FNameHashValid) return;
  TIndexMap& map = PrepareMap(FNameHash);
  for (int32_t i = 0; i < Count(); ++i) {
    const WideStringView line = Strings(i);
    const size_t sep = line.find(u'=');
    if (sep != WideStringView::npos) AddKey(map, line.substr(0, sep), i);
  }
  FNameHashValid = true;
}

THashedWideStringList::TLookup::TLookup(WideStringView AKey, bool ACaseSensitive) {
  if (ACaseSensitive) {
    FKey = TKeyText{AKey, false};
  } else if (IsAscii(AKey)) {
    FKey = TKeyText{AKey, true};
  } else {
    FUpper = WideUpperCase(AKey);
    FKey = TKeyText{FUpper, false};
  }
}

// The map's comparison of a line's key, stored as AddKey stores it, with a looked-up key. The
// ASCII start of the line's key compares folded, one unit after the other: the upper case of
// what follows never changes it, so most keys differ within a unit or two, without a copy.
bool THashedWideStringList::KeyMatches(WideStringView LineKey, const TLookup& Lookup) const {
  const TKeyText& key = Lookup.Key();
  if (CaseSensitive()) return LineKey == key.Text;
  size_t i = 0;
  for (; i < LineKey.size() && LineKey[i] < 0x80; ++i) {
    if (i >= key.Text.size() || FoldAscii(LineKey[i], true) != FoldAscii(key.Text[i], key.Fold)) {
      return false;
    }
  }
  if (i == LineKey.size()) return i == key.Text.size();
  return TKeyEqual()(WideUpperCase(LineKey), key);
}

int32_t THashedWideStringList::IndexOf(const WideString& S) {
  QZ_CHECK(FHashSize > 0);
  if (Count() > kLinesSearchedInOrder) {
    UpdateValueHash();
    return FindKey(*FValueHash, S);
  }
  const TLookup lookup(S, CaseSensitive());
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (KeyMatches(Strings(i), lookup)) return i;
  }
  return -1;
}

// Whether a line's name matches the lookup's key: compared while its separator is sought, one
// unit after the other, as KeyMatches compares the ASCII start of a name (most lines differ
// within a unit or two); a name that goes on beyond ASCII is compared by KeyMatches whole.
bool THashedWideStringList::NameMatches(WideStringView Line, const TLookup& Lookup) const {
  const TKeyText& key = Lookup.Key();
  const bool fold = !CaseSensitive();
  size_t k = 0;
  for (; k < Line.size(); ++k) {
    const WideChar c = Line[k];
    if (c == u'=') break;
    if (c >= 0x80 && fold) break;
    if (k >= key.Text.size() || FoldAscii(c, fold) != FoldAscii(key.Text[k], key.Fold)) {
      return false;
    }
  }
  if (k == Line.size()) return false;
  if (Line[k] == u'=') return k == key.Text.size();
  const size_t sep = Line.find(u'=');
  return sep != WideStringView::npos && KeyMatches(Line.substr(0, sep), Lookup);
}

int32_t THashedWideStringList::IndexOfName(WideStringView Name) {
  QZ_CHECK(FHashSize > 0);
  if (Count() > kLinesSearchedInOrder) {
    UpdateNameHash();
    return FindKey(*FNameHash, Name);
  }
  const bool fold = !CaseSensitive();
  // Lengths first: a name equal to the key unit for unit (case-sensitive, or folded while every
  // name is ASCII) ends where the key does, so the line holds the separator there. Of the few
  // lines that do, the name is compared as it is spelled first (callers mostly spell it as it is
  // stored), then folded, its last unit first: many names share their starts. A name never
  // holds the separator, so a key that does (met where the line's name ends early) names no
  // line. While every name is ASCII, a folded match also shows the key to be ASCII; a key found
  // nowhere is only then checked: one beyond ASCII may upper-case to a name of another length.
  if (!fold || !FNonAsciiName) {
    const size_t n = Name.size();
    for (int32_t i = Count() - 1; i >= 0; --i) {
      const WideString& line = LineAt(i);
      if (line.size() <= n || line[n] != u'=') continue;
      if (n == 0) return i;
      if (std::memcmp(line.data(), Name.data(), n * sizeof(WideChar)) == 0) {
        // Equal units: the name is the key unless the key holds the separator.
        if (Name.find(u'=') == WideStringView::npos) return i;
        continue;
      }
      if (!fold) continue;
      if (line[n - 1] == u'=' || FoldAscii(line[n - 1], true) != FoldAscii(Name[n - 1], true)) {
        continue;
      }
      size_t k = 0;
      while (k + 1 < n && line[k] != u'=' && FoldAscii(line[k], true) == FoldAscii(Name[k], true)) {
        ++k;
      }
      if (k + 1 >= n) return i;
    }
    if (!fold || IsAscii(Name)) return -1;
  }
  const TLookup lookup(Name, CaseSensitive());
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (NameMatches(LineAt(i), lookup)) return i;
  }
  return -1;
}

void THashedWideStringList::Put(int32_t Index, const WideString& S) {
  TWideStringList::Put(Index, S);
  if (!FNonAsciiName && !IsAscii(NameOf(S))) FNonAsciiName = true;
}

void THashedWideStringList::InsertItem(int32_t Index, const WideString& S, TObject* AObject) {
  TWideStringList::InsertItem(Index, S, AObject);
  if (!FNonAsciiName && !IsAscii(NameOf(S))) FNonAsciiName = true;
}

void THashedWideStringList::Changed() {
  if (Count() == 0) FNonAsciiName = false;
  TWideStringList::Changed();
  FValueHashValid = false;
  FNameHashValid = false;
}

}  // namespace qz
