#include "foundation/text/WideStrings.h"

#include <algorithm>
#include <numeric>
#include <typeinfo>
#include <utility>

#include "base/QZScopeGuard.h"
#include "foundation/text/QZWideStrUtils.h"

namespace qz {

namespace {

[[noreturn]] void SortedListError() {
  throw EStringListError(Translate(u"Operation not allowed on sorted list"));
}

constexpr WideChar kNameValueSeparator = u'=';

}  // namespace

TWideStringList::~TWideStringList() {
  // No notification while the list goes away: the handlers may belong to objects already gone.
  if (FOwnsObjects) {
    for (auto& item : FList) FreeObject(std::exchange(item.FObject, nullptr));
  }
}

void TWideStringList::CheckIndex(int32_t Index) const {
  CheckListIndex<EStringListError>(Index, Count());
}

void TWideStringList::FreeObject(TObject* AObject) const {
  if (FOwnsObjects) delete AObject;
}

void TWideStringList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < Count()) {
    throw EStringListError(Format(Translate(u"List capacity out of bounds (%d)"), {NewCapacity}));
  }
  FList.reserve(static_cast<size_t>(NewCapacity));
}

WideString TWideStringList::Get(int32_t Index) const { return Strings(Index); }

const WideString& TWideStringList::Strings(int32_t Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FString;
}

void TWideStringList::Put(int32_t Index, const WideString& S) {
  if (FSorted) SortedListError();
  CheckIndex(Index);
  Changing();
  FList[static_cast<size_t>(Index)].FString = S;
  Changed();
}

TObject* TWideStringList::Objects(int32_t Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FObject;
}

void TWideStringList::PutObject(int32_t Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  TObject* old = std::exchange(FList[static_cast<size_t>(Index)].FObject, AObject);
  if (old != AObject) FreeObject(old);
  Changed();
}

int32_t TWideStringList::Add(const WideString& S) { return AddObject(S, nullptr); }

int32_t TWideStringList::AddObject(const WideString& S, TObject* AObject) {
  int32_t index = Count();
  if (FSorted && Find(S, index)) {
    switch (FDuplicates) {
      case TDuplicates::dupIgnore:
        FreeObject(AObject);
        return index;
      case TDuplicates::dupError:
        FreeObject(AObject);
        throw EStringListError(Translate(u"String list does not allow duplicates"));
      case TDuplicates::dupAccept:
        break;
    }
  }
  InsertItem(index, S, AObject);
  return index;
}

void TWideStringList::AddStrings(const TWideStringList& Strings) {
  BeginUpdate();
  auto endUpdate = OnScopeExit([this] { EndUpdate(); });
  for (const auto& item : Strings.FList) AddObject(item.FString, item.FObject);
}

void TWideStringList::Assign(const TWideStringList& Source) {
  if (&Source == this) return;
  BeginUpdate();
  auto endUpdate = OnScopeExit([this] { EndUpdate(); });
  Clear();
  AddStrings(Source);
}

void TWideStringList::Insert(int32_t Index, const WideString& S) {
  InsertObject(Index, S, nullptr);
}

void TWideStringList::InsertObject(int32_t Index, const WideString& S, TObject* AObject) {
  if (FSorted) SortedListError();
  CheckListIndex<EStringListError>(Index, Count() + 1);
  InsertItem(Index, S, AObject);
}

void TWideStringList::InsertItem(int32_t Index, const WideString& S, TObject* AObject) {
  Changing();
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TWideStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  Changing();
  TObject* obj = FList[static_cast<size_t>(Index)].FObject;
  FList.erase(FList.begin() + Index);
  FreeObject(obj);
  Changed();
}

void TWideStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  std::vector<TStringItem> old;
  old.swap(FList);
  for (auto& item : old) FreeObject(item.FObject);
  Changed();
}

void TWideStringList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  // Checked before anything moves, so a refused move loses no line.
  if (FSorted) SortedListError();
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  Changing();
  auto first = FList.begin();
  if (CurIndex < NewIndex) {
    std::rotate(first + CurIndex, first + CurIndex + 1, first + NewIndex + 1);
  } else {
    std::rotate(first + NewIndex, first + CurIndex, first + CurIndex + 1);
  }
  Changed();
}

void TWideStringList::Exchange(int32_t Index1, int32_t Index2) {
  if (FSorted) SortedListError();
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
  Changed();
}

int32_t TWideStringList::IndexOf(const WideString& S) {
  if (FSorted) {
    int32_t index = 0;
    return Find(S, index) ? index : -1;
  }
  for (int32_t i = 0; i < Count(); ++i) {
    if (CompareStrings(FList[static_cast<size_t>(i)].FString, S) == 0) return i;
  }
  return -1;
}

int32_t TWideStringList::IndexOfName(WideStringView Name) {
  // A plain list compares by the text rules, which answer some pairs without the collation:
  // case-sensitively only identical texts are equal; without case, printable ASCII names by
  // folding, and a name holding an ideograph is not a printable ASCII key. A derived list may
  // compare otherwise and is always asked.
  const bool plain = typeid(*this) == typeid(TWideStringList);
  const bool identical = plain && FCaseSensitive;
  const bool asciiName = plain && !FCaseSensitive && IsPrintableAscii(Name);
  WideString name;  // the key as CompareStrings takes it, made at its first use
  bool haveName = false;
  WideString key;  // one buffer for every line's name
  for (int32_t i = 0; i < Count(); ++i) {
    const WideString& line = FList[static_cast<size_t>(i)].FString;
    const size_t sep = line.find(kNameValueSeparator);
    if (sep == WideString::npos) continue;
    const WideStringView lineName(line.data(), sep);
    if (identical) {
      if (lineName == Name) return i;
      continue;
    }
    if (asciiName) {
      if (IsPrintableAscii(lineName)) {
        if (SameFoldedAscii(lineName, Name)) return i;
        continue;
      }
      if (HoldsIdeograph(lineName)) continue;
    }
    if (!haveName) {
      name.assign(Name);
      haveName = true;
    }
    key.assign(line, 0, sep);
    if (CompareStrings(key, name) == 0) return i;
  }
  return -1;
}

int32_t TWideStringList::IndexOfObject(const TObject* AObject) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FList[static_cast<size_t>(i)].FObject == AObject) return i;
  }
  return -1;
}

bool TWideStringList::Find(const WideString& S, int32_t& Index) {
  bool found = false;
  int32_t low = 0;
  int32_t high = Count() - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int c = CompareStrings(FList[static_cast<size_t>(mid)].FString, S);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        if (FDuplicates != TDuplicates::dupAccept) low = mid;
      }
    }
  }
  Index = low;
  return found;
}

WideString TWideStringList::Names(int32_t Index) const {
  const WideString& line = Strings(Index);
  const size_t sep = line.find(kNameValueSeparator);
  return sep == WideString::npos ? WideString() : line.substr(0, sep);
}

WideString TWideStringList::ValueFromIndex(int32_t Index) const {
  return WideString(ValueViewFromIndex(Index));
}

WideStringView TWideStringList::ValueViewFromIndex(int32_t Index) const {
  const WideStringView line = Strings(Index);
  const size_t sep = line.find(kNameValueSeparator);
  return sep == WideStringView::npos ? WideStringView() : line.substr(sep + 1);
}

void TWideStringList::SetValueFromIndex(int32_t Index, const WideString& Value) {
  if (Value.empty()) {
    Delete(Index);
  } else {
    Put(Index, Names(Index) + kNameValueSeparator + Value);
  }
}

WideString TWideStringList::Values(WideStringView Name) { return WideString(ValueView(Name)); }

WideStringView TWideStringList::ValueView(WideStringView Name) {
  const int32_t index = IndexOfName(Name);
  return index >= 0 ? ValueViewFromIndex(index) : WideStringView();
}

void TWideStringList::SetValues(const WideString& Name, const WideString& Value) {
  const int32_t index = IndexOfName(Name);
  if (!Value.empty()) {
    const WideString line = Name + kNameValueSeparator + Value;
    if (index < 0) {
      Add(line);
    } else {
      Put(index, line);
    }
  } else if (index >= 0) {
    Delete(index);
  }
}

WideString TWideStringList::Text() const {
  size_t size = 0;
  for (const auto& item : FList) size += item.FString.size() + 2;
  WideString result;
  result.reserve(size);
  for (const auto& item : FList) {
    result += item.FString;
    result += u"\r\n";
  }
  return result;
}

void TWideStringList::SetText(WideStringView Value) {
  BeginUpdate();
  auto endUpdate = OnScopeExit([this] { EndUpdate(); });
  Clear();
  size_t pos = 0;
  while (pos < Value.size()) {
    size_t end = pos;
    while (end < Value.size() && Value[end] != u'\r' && Value[end] != u'\n') ++end;
    Add(WideString(Value.substr(pos, end - pos)));
    if (end < Value.size() && Value[end] == u'\r') ++end;
    if (end < Value.size() && Value[end] == u'\n') ++end;
    pos = end;
  }
}

void TWideStringList::BeginUpdate() {
  if (FUpdateCount == 0) Changing();
  ++FUpdateCount;
}

void TWideStringList::EndUpdate() {
  if (FUpdateCount <= 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) Changed();
}

void TWideStringList::Changing() {
  if (FUpdateCount == 0 && OnChanging) OnChanging();
}

void TWideStringList::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange();
}

void TWideStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  if (Value) {
    SortItems([this](const TStringItem& a, const TStringItem& b) {
      return CompareStrings(a.FString, b.FString);
    });
  }
  FSorted = Value;
}

void TWideStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  Changing();
  FCaseSensitive = Value;
  if (FSorted) {
    SortItems([this](const TStringItem& a, const TStringItem& b) {
      return CompareStrings(a.FString, b.FString);
    });
  }
  // Lists that look lines up through their own indexes rebuild them under the new rule.
  Changed();
}

void TWideStringList::Sort() {
  if (FSorted) return;
  SortItems([this](const TStringItem& a, const TStringItem& b) {
    return CompareStrings(a.FString, b.FString);
  });
}

void TWideStringList::CustomSort(const TWideStringListSortCompare& Compare) {
  if (FSorted || Count() < 2) return;
  std::vector<int32_t> order(FList.size());
  std::iota(order.begin(), order.end(), 0);
  // The lines stay in place while the comparison runs, so it may read them by position.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return Compare(*this, a, b) < 0; });
  Changing();
  std::vector<TStringItem> sorted;
  sorted.reserve(FList.size());
  for (int32_t i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
  FList.swap(sorted);
  Changed();
}

void TWideStringList::SortItems(
    const std::function<int(const TStringItem&, const TStringItem&)>& Compare) {
  if (Count() < 2) return;
  Changing();
  std::stable_sort(FList.begin(), FList.end(),
                   [&](const TStringItem& a, const TStringItem& b) { return Compare(a, b) < 0; });
  Changed();
}

int TWideStringList::CompareStrings(const WideString& S1, const WideString& S2) {
  return FCaseSensitive ? WideCompareStr(S1, S2) : WideCompareText(S1, S2);
}

}  // namespace qz
