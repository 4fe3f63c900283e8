#include "foundation/xml/QZXPublished.h"

#include <algorithm>

#include "base/QZScopeGuard.h"

namespace qz {

// ----- enumerations and sets -------------------------------------------------------------------

WideStringView TEnumInfo::Name(int ordinal) const noexcept {
  if (ordinal < 0 || ordinal >= Count()) return {};
  return Names[static_cast<std::size_t>(ordinal)];
}

int TEnumInfo::Ordinal(WideStringView name) const noexcept {
  for (int i = 0; i < Count(); ++i) {
    if (SameText(Names[static_cast<std::size_t>(i)], name)) return i;
  }
  return -1;
}

WideString SetToString(const TEnumInfo& info, uint32_t bits) {
  WideString result = u"[";
  bool first = true;
  for (int i = 0; i < info.Count() && i < 32; ++i) {
    if ((bits & (uint32_t{1} << i)) == 0) continue;
    if (!first) result += u',';
    result += info.Name(i);
    first = false;
  }
  result += u']';
  return result;
}

void RaiseInvalidPropertyElement(WideStringView element) {
  throw EPropertyConvertError(Format(Translate(u"Invalid property element: %s"), {element}));
}

uint32_t StringToSet(const TEnumInfo& info, WideStringView text) {
  // Words end at ",", a blank, "]" or the end; the separators after a word are skipped.
  std::size_t p = 0;
  while (p < text.size() && (text[p] == u'[' || text[p] == u' ')) ++p;
  uint32_t bits = 0;
  for (;;) {
    std::size_t start = p;
    while (p < text.size() && text[p] != u',' && text[p] != u' ' && text[p] != u']') ++p;
    WideStringView word = text.substr(start, p - start);
    while (p < text.size() && (text[p] == u',' || text[p] == u' ')) ++p;
    if (word.empty()) break;
    const int ordinal = info.Ordinal(word);
    if (ordinal < 0 || ordinal >= 32) RaiseInvalidPropertyElement(word);
    bits |= uint32_t{1} << ordinal;
  }
  return bits;
}

// ----- string lists ----------------------------------------------------------------------------

namespace {

using WideLines = std::vector<WideString>;

const WideLines& Lines(const void* list) { return *static_cast<const WideLines*>(list); }
WideLines& Lines(void* list) { return *static_cast<WideLines*>(list); }

}  // namespace

const TStringListOps TStringListTraits<std::vector<WideString>>::Ops = {
    [](const void* list) { return static_cast<int>(Lines(list).size()); },
    [](const void* list, int index) { return Lines(list).at(static_cast<std::size_t>(index)); },
    [](void* list) { Lines(list).clear(); },
    [](void* list, int count) { Lines(list).resize(Lines(list).size() + count); },
    [](void* list, int index, WideString value) {
      Lines(list).at(static_cast<std::size_t>(index)) = std::move(value);
    },
};

namespace {

const TWideStringList& List(const void* list) { return *static_cast<const TWideStringList*>(list); }
TWideStringList& List(void* list) { return *static_cast<TWideStringList*>(list); }

}  // namespace

// Through the list's virtual operations, so that derived lists keep their own rules.
const TStringListOps TWideStringListOps::Ops = {
    [](const void* list) { return static_cast<int>(List(list).Count()); },
    [](const void* list, int index) { return WideString(List(list).Strings(index)); },
    [](void* list) { List(list).Clear(); },
    [](void* list, int count) {
      TWideStringList& l = List(list);
      l.BeginUpdate();
      auto endUpdate = OnScopeExit([&l] { l.EndUpdate(); });
      for (int i = 0; i < count; ++i) l.Add(WideString());
    },
    [](void* list, int index, WideString value) { List(list).Put(index, value); },
};

// ----- class information -----------------------------------------------------------------------

TClassInfo::TClassInfo(WideStringView className, const TClassInfo* parent,
                       std::initializer_list<TPropInfo> own)
    : FClassName(className), FParent(parent) {
  if (parent != nullptr) FProps.assign(parent->FProps.begin(), parent->FProps.end());
  for (const TPropInfo& p : own) {
    auto same = std::find_if(FProps.begin(), FProps.end(),
                             [&](const TPropInfo& q) { return q.Name == p.Name; });
    if (same != FProps.end()) {
      *same = p;
    } else {
      FProps.push_back(p);
    }
  }
}

const TPropInfo* TClassInfo::Find(WideStringView name) const noexcept {
  for (const TPropInfo& p : FProps) {
    if (p.Name == name) return &p;
  }
  return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const noexcept {
  for (const TClassInfo* c = this; c != nullptr; c = c->FParent) {
    if (c == &other) return true;
  }
  return false;
}

// ----- persistent base -------------------------------------------------------------------------

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo info(u"TPersistent", nullptr, {});
  return info;
}

void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const { dest.AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  const WideString sourceName = source != nullptr ? source->ClassName() : WideString(u"nil");
  throw EConvertError(Format(Translate(u"Cannot assign a %s to a %s"), {sourceName, ClassName()}));
}

// ----- collections -----------------------------------------------------------------------------

QZ_PUBLISH(TCollectionItem);
QZ_PUBLISH(TCollection);

int TCollectionItem::Index() const noexcept {
  return FCollection != nullptr ? FCollection->IndexOf(this) : -1;
}

void TCollectionItem::SetIndex(int index) {
  const int current = Index();
  if (current >= 0 && current != index) FCollection->Move(current, index);
}

void TCollection::CheckIndex(int index) const { CheckListIndex(index, Count()); }

TCollectionItem& TCollection::GetItem(int index) const {
  CheckIndex(index);
  return *FItems[static_cast<std::size_t>(index)];
}

TCollectionItem& TCollection::AddItem() { return InsertItem(Count()); }

TCollectionItem& TCollection::InsertItem(int index) {
  CheckListIndex(index, Count() + 1);
  std::unique_ptr<TCollectionItem> item = NewItem();
  QZ_CHECK(item != nullptr);
  item->FCollection = this;
  TCollectionItem& ref = *item;
  FItems.insert(FItems.begin() + index, std::move(item));
  Added(ref);
  return ref;
}

void TCollection::Delete(int index) {
  CheckIndex(index);
  FItems.erase(FItems.begin() + index);
}

void TCollection::Clear() { FItems.clear(); }

void TCollection::Move(int curIndex, int newIndex) {
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  auto item = std::move(FItems[static_cast<std::size_t>(curIndex)]);
  FItems.erase(FItems.begin() + curIndex);
  FItems.insert(FItems.begin() + newIndex, std::move(item));
}

std::vector<TCollectionItem*> TCollection::Rearrange(const std::vector<int>& layout) {
  std::vector<bool> named(FItems.size(), false);
  std::vector<std::unique_ptr<TCollectionItem>> made;
  for (const int index : layout) {
    if (index == -1) {
      made.push_back(NewItem());
      QZ_CHECK(made.back() != nullptr);
      made.back()->FCollection = this;
      continue;
    }
    CheckIndex(index);
    QZ_CHECK(!named[static_cast<std::size_t>(index)]);
    named[static_cast<std::size_t>(index)] = true;
  }
  std::vector<TCollectionItem*> added;
  added.reserve(made.size());
  std::vector<std::unique_ptr<TCollectionItem>> items;
  items.reserve(layout.size());
  auto next = made.begin();
  for (const int index : layout) {
    if (index == -1) {
      added.push_back(next->get());
      items.push_back(std::move(*next++));
    } else {
      items.push_back(std::move(FItems[static_cast<std::size_t>(index)]));
    }
  }
  FItems = std::move(items);
  for (TCollectionItem* item : added) Added(*item);
  return added;
}

int TCollection::IndexOf(const TCollectionItem* item) const noexcept {
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

void TCollection::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCollection*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  Clear();
  for (const auto& item : other->FItems) AddItem().Assign(*item);
}

}  // namespace qz
