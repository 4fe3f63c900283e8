#include "wordstore/StoredReferences.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "base/QZScopeGuard.h"
#include "foundation/config/QZConsts.h"
#include "foundation/encoding/QZXIconv.h"

namespace qz::wordstore {

namespace {

// The GUID of an item's "UID" element. A GUID's text is short and plain ASCII: it is widened on
// the stack rather than converted into a new string; any other text takes the general way.
TGUID ReadUID(TXmlNode node) {
  const std::string_view text = node.ValueAsString();
  std::array<WideChar, 64> units;
  if (text.size() > units.size()) return WideStringToGUID(XmlNodeGetValue(node));
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) return WideStringToGUID(XmlNodeGetValue(node));
    units[i] = byte;
  }
  return WideStringToGUID(WideStringView(units.data(), text.size()));
}

}  // namespace

void ReadStoredReferences(TXmlNode refsNode, const TPooledTest& pooled, TFmtReferences& read) {
  ReadStoredReferences(refsNode, pooled, read, nullptr);
}

void SaveStoredReferences(const TFmtReferences& references, TXmlNode node) {
  static const std::vector<std::string> dropped = [] {
    std::vector<std::string> names;
    for (WideStringView name : FormatDroppedDetailFields) names.push_back(WideToUTF8(name));
    return names;
  }();
  TXmlNode list = XmlNodeAddChild(node, u"References");
  references.SaveToXML(list);
  for (TXmlNode item = list.FirstElement(); item; item = item.NextElement()) {
    TXmlNode details = item.NodeByName("Details");
    if (!details) continue;
    for (const std::string& name : dropped) {
      while (TXmlNode value = details.NodeByName(name)) details.NodeRemove(value);
    }
  }
}

std::vector<WideStringView> PrintedHugeItems(const TStyleConfigFile& style) {
  const auto prints = [](const TQZStyleTemplateFields& fields, WideStringView name) {
    return fields.IndexOfField(name, scftField) >= 0;
  };
  std::vector<WideStringView> printed;
  for (WideStringView name : FormatDroppedDetailFields) {
    bool found = false;
    for (int l = 0; !found && l < style.Layers().Count(); ++l) {
      const TQZStyleBibliography& list = style.Layers().Items(l).References().Bibliography();
      found = prints(list.PrefixFields(), name) || prints(list.SuffixFields(), name);
      for (int32_t t = 0; !found && t < list.Templates().Count(); ++t) {
        found = prints(list.Templates().Items(t).Fields(), name);
      }
    }
    if (found) printed.push_back(name);
  }
  return printed;
}

bool FetchPrintedHugeItems(const TStyleConfigFile& style, const TFmtReferences& references,
                           const TReferenceFieldOf& fieldOf, bool onlyMissing) {
  const std::vector<WideStringView> printed = PrintedHugeItems(style);
  if (printed.empty()) return false;
  bool asked = false;
  for (int32_t i = 0; i < references.Count(); ++i) {
    TFmtReference& ref = *references.GetItems(i);
    if (onlyMissing && ref.HugeItemsFetched()) continue;
    for (WideStringView name : printed) {
      const WideString field(name);
      ref.SetValues(field, fieldOf(ref, field));
    }
    ref.MarkHugeItemsFetched();
    asked = true;
  }
  return asked;
}

namespace {

constexpr int kItemParts = 10;  // ID, UID, ..., details, extra values

// The first parts of an item, as many as there are up to kItemParts.
int ItemParts(TXmlNode item, std::array<TXmlNode, kItemParts>& parts) {
  int count = 0;
  for (TXmlNode c = item.FirstElement(); c && count < kItemParts; c = c.NextElement()) {
    parts[static_cast<size_t>(count++)] = c;
  }
  return count;
}

bool IsReferencesNode(TXmlNode node) {
  return node && node.ElementType() == xeNormal && node.Name() == "References";
}

}  // namespace

void ReadStoredReferences(TXmlNode refsNode, const TPooledTest& pooled, TFmtReferences& read,
                          TStoredDataRead* ahead) {
  if (!IsReferencesNode(refsNode)) return;
  for (TXmlNode child = refsNode.FirstElement(); child; child = child.NextElement()) {
    // An item read whole ahead had all its parts and a UID that reads: the one read here.
    TItemPtr<TReference> whole = ahead != nullptr ? ahead->Take(child) : nullptr;
    std::array<TXmlNode, kItemParts> parts;
    int count = kItemParts;
    TGUID uid{};
    if (whole) {
      uid = whole->UID();
    } else {
      count = ItemParts(child, parts);
      if (count == kItemParts) uid = ReadUID(parts[1]);
    }
    TItemPtr<TReference> item;
    if (count == kItemParts && pooled(uid)) {
      if (whole) {
        ItemParts(child, parts);
        ahead->GiveBack(std::move(whole));
      }
      item = read.CreateItem();
      item->SetUID(uid);
      for (TXmlNode e = parts[9].FirstElement(); e; e = e.NextElement()) {
        item->SetExtraValue(XmlNodeGetName(e), XmlNodeGetValue(e));
      }
    } else if (whole) {
      item = std::move(whole);
    } else {
      item = read.CreateItem();
      item->LoadFromNode(child);
    }
    read.AddItem(item);
  }
}

// ----- TStoredDataRead -------------------------------------------------------------------------

TStoredDataRead::TStoredDataRead() = default;
TStoredDataRead::~TStoredDataRead() = default;

TXmlNode TStoredDataRead::Root() const noexcept {
  return FDocument ? FDocument->Root() : TXmlNode();
}

TItemPtr<TReference> TStoredDataRead::Take(TXmlNode item) {
  for (size_t i = FNext; i < FItems.size(); ++i) {
    if (FItems[i].Node != item) continue;
    // What was passed over is not asked for again (the pool holds those references already):
    // it goes with the reading.
    FNext = i + 1;
    return std::move(FItems[i].Item);
  }
  return nullptr;
}

void TStoredDataRead::GiveBack(TItemPtr<TReference> item) {
  if (item) FGivenBack.push_back(std::move(item));
}

void TStoredDataRead::Read(const WideString& text, std::string_view rootName,
                           const std::function<TItemPtr<TReference>()>& make) {
  FDocument = std::make_unique<TNativeXml>(TNativeXml::TEmpty{});
  XmlLoadFromWideString(*FDocument, text);
  const TXmlNode root = FDocument->Root();
  // A text without the root of these citations holds none of their items.
  if (!root || root.Name() != rootName) return;
  for (TXmlNode group = root.FirstElement(); group; group = group.NextElement()) {
    const TXmlNode refs = group.NodeByName("References");
    if (!IsReferencesNode(refs)) continue;
    for (TXmlNode child = refs.FirstElement(); child; child = child.NextElement()) {
      std::array<TXmlNode, kItemParts> parts;
      if (ItemParts(child, parts) != kItemParts) continue;
      // An item that does not read is read again by the caller, who meets its fault there.
      try {
        TItemPtr<TReference> item = make();
        item->LoadFromNode(child);
        FItems.push_back({child, std::move(item)});
      } catch (...) {
      }
    }
  }
}

// ----- TStoredDataReadAhead --------------------------------------------------------------------

int TStoredDataReadAhead::WorkersFor(size_t citations) noexcept {
  // A citation's data take tens of microseconds to read: fewer than this many per thread would
  // not pay for starting it.
  constexpr size_t kCitationsPerWorker = 32;
  constexpr unsigned kMostWorkers = 8;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(
      std::clamp<size_t>(citations / kCitationsPerWorker, 1, std::min(cores, kMostWorkers)));
}

TStoredDataReadAhead::TStoredDataReadAhead(size_t count, std::string_view rootName, TMakeItem make,
                                           int workers, std::function<void()> alongside)
    : FCount(count),
      FRootName(rootName),
      FMake(std::move(make)),
      FSlots(std::make_unique<TSlot[]>(count)),
      FAlongside(std::move(alongside)) {
  for (int k = 1; k < workers; ++k) {
    // A thread that does not start leaves its share to the others.
    try {
      FThreads.emplace_back([this] {
        while (ReadNext()) {
        }
        DoAlongside();
        FreeReturned();
      });
    } catch (...) {
      break;
    }
  }
}

TStoredDataReadAhead::~TStoredDataReadAhead() {
  FNext.store(FCount);
  Close();
  FReturned.store(FCount, std::memory_order_release);
  FReturned.notify_all();
  for (std::thread& thread : FThreads) thread.join();
  DoAlongside();
}

void TStoredDataReadAhead::Return(size_t index, std::unique_ptr<TStoredDataRead> read) {
  // Waking the worker costs a call into the system: it is woken for a batch of readings.
  constexpr size_t kBatch = 32;
  if (FThreads.empty() || index != FReturned.load(std::memory_order_relaxed)) return;
  // What the caller read itself it frees itself: its own allocator takes it back at once, where
  // a worker would contend with the caller for it.
  if (!FSlots[index].ByCaller) FSlots[index].Returned = std::move(read);
  FReturned.store(index + 1, std::memory_order_release);
  if ((index + 1) % kBatch == 0) FReturned.notify_all();
}

void TStoredDataReadAhead::FreeReturned() noexcept {
  if (FFreeing.exchange(true, std::memory_order_relaxed)) return;
  size_t freed = 0;
  for (;;) {
    const size_t returned = FReturned.load(std::memory_order_acquire);
    for (; freed < returned; ++freed) FSlots[freed].Returned.reset();
    if (returned >= FCount) return;
    FReturned.wait(returned, std::memory_order_acquire);
  }
}

void TStoredDataReadAhead::DoAlongside() noexcept {
  if (FAlongside && !FAlongsideTaken.exchange(true, std::memory_order_acq_rel)) FAlongside();
}

void TStoredDataReadAhead::Add(const WideString* text) {
  const size_t added = FAdded.load(std::memory_order_relaxed);
  if (added >= FCount) return;
  FSlots[added].Text = text;
  FAdded.store(added + 1, std::memory_order_release);
  FAdded.notify_all();
}

void TStoredDataReadAhead::Close() {
  FAdded.store(FCount, std::memory_order_release);
  FAdded.notify_all();
}

bool TStoredDataReadAhead::ReadNext() {
  const size_t i = FNext.fetch_add(1, std::memory_order_relaxed);
  if (i >= FCount) return false;
  for (size_t added = FAdded.load(std::memory_order_acquire); added <= i;
       added = FAdded.load(std::memory_order_acquire)) {
    FAdded.wait(added, std::memory_order_acquire);
  }
  Read(i);
  return true;
}

bool TStoredDataReadAhead::ReadNextAdded() {
  size_t next = FNext.load(std::memory_order_relaxed);
  while (next < FAdded.load(std::memory_order_acquire)) {
    if (FNext.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {
      FSlots[next].ByCaller = true;
      Read(next);
      return true;
    }
  }
  return false;
}

void TStoredDataReadAhead::Read(size_t index) {
  TSlot& slot = FSlots[index];
  if (slot.Text != nullptr && !slot.Text->empty()) {
    // A fault read ahead is met again, and reported, when the caller reads that text itself.
    const TUnreportedRaises unreported;
    try {
      auto read = std::make_unique<TStoredDataRead>();
      read->Read(*slot.Text, FRootName, FMake);
      slot.Read = std::move(read);
    } catch (...) {
    }
  }
  slot.Done.store(true, std::memory_order_release);
  slot.Done.notify_all();
}

std::unique_ptr<TStoredDataRead> TStoredDataReadAhead::Take(size_t index) {
  if (index >= FCount) return nullptr;
  // What was not handed over by now never will be.
  if (index >= FAdded.load(std::memory_order_relaxed)) Close();
  TSlot& slot = FSlots[index];
  // Waiting, the caller reads the next texts handed over itself; once none is left, it waits
  // for the one a worker is reading.
  while (!slot.Done.load(std::memory_order_acquire)) {
    if (!ReadNextAdded()) slot.Done.wait(false, std::memory_order_acquire);
  }
  return std::move(slot.Read);
}

}  // namespace qz::wordstore
