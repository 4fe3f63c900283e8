// A citation's stored references, read the same way by both add-ins.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formatter/QZFmtReferences.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZStyleClasses.h"

namespace qz::wordstore {

// Whether the document's reference pool already holds the reference of that UID.
using TPooledTest = std::function<bool(const TGUID&)>;

// Reads the items under a citation's "References" node into read, in their order (nothing for a
// missing node or one of another name). A reference the pool already holds is read only for its
// UID and what this citation gives it (its extra values): the pool keeps its first reading, so
// the rest of the item would be read and dropped. Items the short reading cannot take (too few
// parts) go through the whole item reader, which refuses them as it always has.
void ReadStoredReferences(TXmlNode refsNode, const TPooledTest& pooled, TFmtReferences& read);

// Writes the references into a new "References" child of node as citation data keep them:
// without the large detail values ("_abstract", "_notes", "_ref_cite") that only the
// bibliography's formatting fetches, whatever the references hold.
void SaveStoredReferences(const TFmtReferences& references, TXmlNode node);

// Asks the main application for the value of one field of a reference.
using TReferenceFieldOf =
    std::function<WideString(const TFmtReference& ref, const WideString& fieldName)>;

// The large detail values that some layer of the style prints in its references' bibliography
// (a field element of a template, of the prefix or of the suffix), in their list's order.
std::vector<WideStringView> PrintedHugeItems(const TStyleConfigFile& style);
// Each reference of the list takes the main application's value of every large detail value
// the style prints; with onlyMissing, only a reference that does not hold them since it was
// read or last changed (TFmtReference::HugeItemsFetched). True when any reference was asked.
bool FetchPrintedHugeItems(const TStyleConfigFile& style, const TFmtReferences& references,
                           const TReferenceFieldOf& fieldOf, bool onlyMissing);

class TStoredDataRead;

// The same, taking the items that ahead read whole (TStoredDataRead::Take) in place of reading
// them again; ahead may be nullptr.
void ReadStoredReferences(TXmlNode refsNode, const TPooledTest& pooled, TFmtReferences& read,
                          TStoredDataRead* ahead);

// One citation's stored data as read ahead: the document its text parses into, and each item
// under a group's "References" node that a whole reading takes, read whole. Which of the items
// are kept is decided later, in the citations' order, by the pool.
class TStoredDataRead {
 public:
  TStoredDataRead();
  ~TStoredDataRead();
  TStoredDataRead(const TStoredDataRead&) = delete;
  TStoredDataRead& operator=(const TStoredDataRead&) = delete;

  // The document's root element; nil when the text held none.
  TXmlNode Root() const noexcept;
  // The item read whole from the "Item" node, which the caller takes over; nullptr when that
  // node was not read ahead (or was taken already, or failed to read: the caller's own reading
  // meets the fault again). The items are asked for in document order, and those passed over
  // go with the reading.
  TItemPtr<TReference> Take(TXmlNode item);
  // An item taken and not kept (the pool holds its UID already): it goes with the reading.
  void GiveBack(TItemPtr<TReference> item);

 private:
  friend class TStoredDataReadAhead;
  struct TItemRead {
    TXmlNode Node;
    TItemPtr<TReference> Item;
  };
  // Parses text and, when its root element is rootName, reads its items whole with make. Text
  // that does not parse raises, as the caller's own parsing would.
  void Read(const WideString& text, std::string_view rootName,
            const std::function<TItemPtr<TReference>()>& make);

  std::unique_ptr<TNativeXml> FDocument;
  std::vector<TItemRead> FItems;
  size_t FNext = 0;
  std::vector<TItemPtr<TReference>> FGivenBack;
};

// The stored data of many citations read on worker threads while the caller reads the next
// citations' data from the document and makes the citations in their order. Reading a reference
// whole (its details, its names parsed and translated) is most of the work of making a
// document's citations; the readings are independent of each other, and the caller only picks
// what the pool keeps, so the outcome is the same as reading the texts one after the other. The
// workers touch no word-processor object: they see only the texts handed to them, which must
// stay unchanged until the read-ahead goes. A fault met ahead is not reported: the caller's own
// reading meets it again.
class TStoredDataReadAhead {
 public:
  using TMakeItem = std::function<TItemPtr<TReference>()>;

  // How many threads would read the stored data of that many citations on this machine: 1
  // (read on the caller's thread alone) when they are too few to be worth another thread.
  static int WorkersFor(size_t citations) noexcept;

  // Starts workers - 1 threads that read count texts in their order as they are handed over;
  // the caller's thread reads too while it waits in Take. A text whose root element is not
  // rootName (UTF-8) is parsed but its items are not read. make gives each item read a new
  // reference of the class its reader would make, and is called on the workers. alongside, when
  // given, is a job the first worker left without a text to read does (freeing what the caller
  // let go, say); it must not throw. The destructor does it when no worker did.
  TStoredDataReadAhead(size_t count, std::string_view rootName, TMakeItem make, int workers,
                       std::function<void()> alongside = {});
  // Stops the workers after the texts they are reading; texts never handed over read as none.
  ~TStoredDataReadAhead();
  TStoredDataReadAhead(const TStoredDataReadAhead&) = delete;
  TStoredDataReadAhead& operator=(const TStoredDataReadAhead&) = delete;

  // Hands the next text over (nullptr: none); at most count of them.
  void Add(const WideString* text);
  // The reading of the index-th text, once it is done, which the caller takes over (and frees
  // once its citation is made); nullptr for an empty text, one that does not parse, one taken
  // already, or one not handed over.
  std::unique_ptr<TStoredDataRead> Take(size_t index);
  // Hands the index-th reading back (nullptr too) once its citation is made, the readings in
  // their order: a worker with nothing left to read frees it (freed on the caller's thread, it
  // would go back to the allocator of the worker that made it, in contention with the workers).
  // A reading the caller made itself, one handed back out of order, or any without workers, is
  // freed here.
  void Return(size_t index, std::unique_ptr<TStoredDataRead> read);

 private:
  struct TSlot {
    const WideString* Text = nullptr;
    std::unique_ptr<TStoredDataRead> Read;
    std::atomic<bool> Done{false};
    bool ByCaller = false;  // read on the caller's thread
    // Handed back to be freed: apart from Read, which a worker may still be writing when the
    // read-ahead goes and the freeing worker sweeps every slot.
    std::unique_ptr<TStoredDataRead> Returned;
  };
  // A worker's step: reads the next text nobody reads yet, once it is handed over; false when
  // none is left.
  bool ReadNext();
  // The caller's step: the same, only when that text is handed over already.
  bool ReadNextAdded();
  void Read(size_t index);
  // No more texts: those not handed over count as none.
  void Close();
  // The alongside job, unless it was done.
  void DoAlongside() noexcept;
  // Frees the readings handed back as they come, until every one is or the read-ahead goes; one
  // worker does it.
  void FreeReturned() noexcept;

  const size_t FCount;
  std::string FRootName;
  TMakeItem FMake;
  std::unique_ptr<TSlot[]> FSlots;
  std::atomic<size_t> FNext{0};
  std::atomic<size_t> FAdded{0};
  std::function<void()> FAlongside;
  std::atomic<bool> FAlongsideTaken{false};
  std::atomic<size_t> FReturned{0};  // readings handed back, in order; FCount: no more
  std::atomic<bool> FFreeing{false};
  std::vector<std::thread> FThreads;
};

}  // namespace qz::wordstore
