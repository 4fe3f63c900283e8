// Journal lists: for each journal its full name, up to three abbreviations and a few descriptive
// columns, from the system list "JournalListNew.dat" and the user list "JournalListUser.dat" of
// the configuration folder. The bibliography formatter looks a reference's journal up by any of
// its names and writes the full name or an abbreviation instead.
//
// Journals are shared: a list holds each of its journals, and so does every caller that looked
// one up. A reload or a deletion takes a journal out of its list (it then has no owner) but
// never frees it under a caller that still holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/text/HashMapIWStr.h"
#include "base/QZXBase.h"
#include "foundation/config/QZXObservers.h"

namespace qz {

class TJournalManager;

// "Journal %s duplicated: %s": a name already stands for another journal of the list.
QZ_DECLARE_EXCEPTION(EJournalDuplicated, Exception);
// "Filename for journal data not assigned!"
QZ_DECLARE_EXCEPTION(EJournalFileNoAssigned, Exception);

class TJournalItem : public std::enable_shared_from_this<TJournalItem> {
 public:
  // A journal of AOwner (or of none) that no list holds yet: AddJournal lists it.
  static std::shared_ptr<TJournalItem> Create(TJournalManager* AOwner, const WideString& AFullName);
  TJournalItem(const TJournalItem&) = delete;
  TJournalItem& operator=(const TJournalItem&) = delete;

  const WideString& FullName() const { return FFullName; }
  // Not empty (internal error). For a listed journal, a name that stands for another journal of
  // the list raises EJournalDuplicated ("Full name").
  void SetFullName(const WideString& Value);
  const WideString& Abbrev1() const { return FAbbrev[0]; }
  const WideString& Abbrev2() const { return FAbbrev[1]; }
  const WideString& Abbrev3() const { return FAbbrev[2]; }
  // For a listed journal, a value that stands for another journal of the list raises
  // EJournalDuplicated ("Abbreviation 1" to "Abbreviation 3").
  void SetAbbrev1(const WideString& Value) { SetAbbrev(0, Value); }
  void SetAbbrev2(const WideString& Value) { SetAbbrev(1, Value); }
  void SetAbbrev3(const WideString& Value) { SetAbbrev(2, Value); }
  const WideString& Categories() const { return FCategories; }
  void SetCategories(const WideString& Value) { FCategories = Value; }
  const WideString& Comment() const { return FComment; }
  // Tabs, line feeds and carriage returns become blanks.
  void SetComment(const WideString& Value);
  const WideString& ImpactFactor() const { return FImpactFactor; }
  void SetImpactFactor(const WideString& Value) { FImpactFactor = Value; }
  const WideString& IndexingBy() const { return FIndexingBy; }
  void SetIndexingBy(const WideString& Value) { FIndexingBy = Value; }
  const WideString& Issn() const { return FIssn; }
  void SetIssn(const WideString& Value) { FIssn = Value; }
  const WideString& TransName() const { return FTransName; }
  void SetTransName(const WideString& Value) { FTransName = Value; }

  // The list that holds the journal, or nullptr.
  TJournalManager* Owner() const { return FOwner; }
  // Moves the journal to AOwner (nullptr: out of every list). Its full name and abbreviations
  // must be free in the new list (EJournalDuplicated otherwise, and nothing moves).
  void SetOwner(TJournalManager* AOwner);

  // Abbrev with a period after each of its words that abbreviates a word of the full name
  // ("J Am Chem Soc" gives "J. Am. Chem. Soc.").
  WideString GetAbbrevWithPeriod(const WideString& Abbrev) const;

 private:
  friend class TJournalManager;
  TJournalItem(TJournalManager* AOwner, const WideString& AFullName)
      : FFullName(AFullName), FOwner(AOwner) {}
  void SetAbbrev(int Index, const WideString& Value);
  // True when FOwner lists this journal.
  bool IsListed() const;

  WideString FFullName;
  WideString FAbbrev[3];
  WideString FCategories;
  WideString FComment;
  WideString FImpactFactor;
  WideString FIndexingBy;
  WideString FIssn;
  WideString FTransName;
  TJournalManager* FOwner = nullptr;
};

using TJournalItemPtr = std::shared_ptr<TJournalItem>;

// The journal with no owner and empty texts that every failed lookup answers.
const TJournalItemPtr& GetNullJournal();

class TJournalManager {
 public:
  TJournalManager();
  ~TJournalManager();
  TJournalManager(const TJournalManager&) = delete;
  TJournalManager& operator=(const TJournalManager&) = delete;

  // Lists a journal whose full name this list does not know yet (internal error otherwise); a
  // journal of another list leaves that list first.
  void AddJournal(const TJournalItemPtr& AJournal);
  void Clear();
  // Nothing for an index outside the list.
  void Delete(int32_t Index);
  void DeleteJournal(const TJournalItem* AJournal);
  int32_t IndexOf(const TJournalItem* AJournal) const;

  // By full name, else by abbreviation (both ignoring case); else the null journal.
  TJournalItemPtr GetJournalByAnyName(const WideString& AJnlName) const;
  TJournalItemPtr GetJournalByFullName(const WideString& AFullName) const;
  // The null journal for a negative index; an index at or beyond Count raises EListError.
  TJournalItemPtr GetJournalFromIndex(int32_t Index) const;
  // True when AJnlName is a full name or an abbreviation of this list.
  bool KnowsName(const WideString& AJnlName) const;

  // Remembers the file name; a missing file changes nothing else. A file that does not decrypt
  // is read as a plain text file. The list is replaced only by a file that could be read, which
  // the list then watches.
  void LoadFromFile(const WideString& AFileName);
  // Adds the journals of a list text (ten tab-separated columns a line); full names already
  // listed are dropped.
  void LoadFromText(WideStringView Text);
  // The list as text: ten columns each followed by a tab, then CR LF, per journal.
  WideString SaveToText() const;
  // Writes the list encrypted, watches the file and remembers its name; a file that cannot be
  // written raises EFCreateError.
  void SaveToFile(const WideString& AFileName);
  // SaveToFile with the remembered name; EJournalFileNoAssigned without one.
  void Save();
  // Writes the same content to another file, without remembering it.
  void ExportToFile(const WideString& AFileName) const;

  int32_t Count() const { return static_cast<int32_t>(FJournals.size()); }
  const WideString& FileName() const { return FFileName; }

 private:
  friend class TJournalItem;
  using TMap = HashMapIWStr::TCustomHashMap<TJournalItem*>;

  // The journal mapped under Name in Map, or nullptr.
  static TJournalItem* Lookup(const TMap& Map, WideStringView Name);
  // Takes a journal out of the list and the maps without freeing it; answers the holder.
  TJournalItemPtr Extract(int32_t Index);
  void MapJournal(TJournalItem& AJournal);
  void UnmapJournal(TJournalItem& AJournal);
  // Removes Name from the abbreviation map when it stands for AJournal there.
  void UnmapAbbrev(WideStringView Name, const TJournalItem& AJournal);
  // Raises EJournalDuplicated when Name stands for a journal other than Except.
  void CheckFree(const WideString& Name, const TJournalItem* Except, WideStringView Label) const;
  void Reload();

  std::vector<TJournalItemPtr> FJournals;
  TMap FFullNameMap{4093};
  TMap FAbbrevMap{4093};
  WideString FFileName;
  std::unique_ptr<TQZCfgFileObserver> FObserver;
};

class TJournalManagerCombined {
 public:
  TJournalManagerCombined();
  TJournalManagerCombined(const TJournalManagerCombined&) = delete;
  TJournalManagerCombined& operator=(const TJournalManagerCombined&) = delete;

  // The system list from "JournalListNew.dat", then the user list from "JournalListUser.dat".
  void Load();
  // The user list to "JournalListUser.dat".
  void Save();
  void AddJournal(const TJournalItemPtr& AJournal);
  void DeleteJournal(const TJournalItem* AJournal);
  // The user list's journal when it has one, else the system list's answer.
  TJournalItemPtr GetJournalByAnyName(const WideString& AJnlName) const;
  bool GetUserJournal(const WideString& AJnlName) const;

  TJournalManager& JournalManagerSys() { return *FJournalManagerSys; }
  TJournalManager& JournalManagerUser() { return *FJournalManagerUser; }

 private:
  std::unique_ptr<TJournalManager> FJournalManagerSys;
  std::unique_ptr<TJournalManager> FJournalManagerUser;
};

// The process-wide lists, created and loaded on first use.
TJournalManagerCombined& GetJournalManager();

}  // namespace qz
