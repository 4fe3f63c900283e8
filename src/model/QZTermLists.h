// Term lists: the texts (terms) one field of one item type may take, each with an image number,
// which an item stores as the term's index. A list view shows a term's text and image, and an
// editor narrows the terms while the user types.
//
// The manager keeps the lists of notes and of references by field name; which lists exist, and
// of which class each is, comes from "TermLists.dat" in the configuration folder. Concrete list
// classes are registered in the class registry under their names; an element naming a class
// that is not registered is skipped, and lookups then answer the shared empty list.
//
// Lists are shared: the manager holds each of its lists, and so does every caller that asked
// for one, so a file read again into the manager never frees a list under a caller.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/text/HashListWStr.h"
#include "foundation/config/QZConsts.h"
#include "base/QZXBase.h"
#include "base/QZXClasses.h"
#include "foundation/xml/QZXPublished.h"
#include "foundation/xml/QZXXmlFwd.h"
#include "foundation/text/WideStrings.h"
#include "foundation/text/znRegGroup.h"

namespace qz {

QZ_ENUM(TQZTermListFlag, tlfCanClear, tlfSimpleList, tlfMultiParts, tlfNeedLocalize,
        tlfSuggestionList);
using TQZTermListFlags = TSet<TQZTermListFlag>;

class TQZTermList;
using TQZTermListPtr = std::shared_ptr<TQZTermList>;
// A term-list class as the registry keeps it: made from an item type and a field name.
using TQZTermListClass = TZnClassOf<TQZTermList, TQZCateItemType, WideString>;

class TQZTermList : public std::enable_shared_from_this<TQZTermList> {
 public:
  TQZTermList(TQZCateItemType AItemType, WideString AFieldName);
  virtual ~TQZTermList();
  TQZTermList(const TQZTermList&) = delete;
  TQZTermList& operator=(const TQZTermList&) = delete;

  // The descriptor of this class; every subclass answers its own.
  static const TQZTermListClass& Class();
  virtual const TQZTermListClass& GetClass() const { return Class(); }
  WideString ClassName() const { return GetClass().ClassName(); }

  // The text of the term at Index (base: the stored text).
  virtual WideString GetItemText(int32_t Index) const;
  // Fills the terms when they are first needed (base: nothing).
  virtual void DoLoadItems() {}
  // The list to use with a database (base: this list); ADBManager may be nullptr.
  virtual TQZTermListPtr ForDatabase(TObject* ADBManager);
  // The number of terms; loads them first.
  virtual int32_t GetTotalCount();
  virtual void LoadOptionsFromXML(TXmlNode ANode);
  // Base: adds the attribute "TermListType" with the class name.
  virtual void SaveOptionsToXML(TXmlNode ANode);

  TQZCateItemType ItemType() const { return FItemType; }
  const WideString& FieldName() const { return FFieldName; }
  TQZTermListFlags Flags() const { return FFlags; }
  void SetFlags(TQZTermListFlags Value) { FFlags = Value; }
  bool Sorted() const { return FSorted; }
  int32_t TotalCount() { return GetTotalCount(); }

  // The term's text; "<Undefined Term %d>" for an index outside the terms.
  WideString GetItems(int32_t AIndex);
  // The term's image number; -1 outside the terms and for a term without one.
  int32_t GetImages(int32_t AIndex);
  // Ignored for an index outside the terms.
  void SetImages(int32_t AIndex, int32_t Value);
  // On the first call only: loads the terms and makes all of them the results.
  void LoadItems();

  // Narrows the results to the terms that begin with AKey (InFront) or contain it, ignoring
  // letter case. A key that extends the previous one, in the same kind of search, searches the
  // previous results only; an empty key restores all terms.
  void Lookup(const WideString& AKey, bool InFront);
  int32_t LookupedCount();
  // The text of the result at AIndex; a position outside the results raises EListError.
  WideString GetLookupedItems(int32_t AIndex);

  // Replaces the content of AList by the terms' texts (the image numbers are for GetImages).
  void SaveItems(TWideStringList& AList);

 protected:
  void SetSorted(bool Value) { FSorted = Value; }
  // For DoLoadItems: appends a term with an image number (-1: none).
  void AddTerm(const WideString& AText, int32_t AImage = -1);
  void ClearTerms();
  int32_t TermCount() const { return static_cast<int32_t>(FTerms.size()); }

 private:
  struct TTerm {
    WideString Text;
    int32_t Image = 0;  // the image number plus 1; 0 for none
  };
  struct TResult {
    int32_t Index;
    int32_t Position;  // 1-based position of the key in the term
  };

  void ResetResults();
  const WideString& LowerText(int32_t Index);

  TQZCateItemType FItemType;
  WideString FFieldName;
  TQZTermListFlags FFlags;
  std::vector<TTerm> FTerms;
  bool FLoaded = false;
  bool FSorted = false;
  std::vector<TResult> FResults;
  std::vector<WideString> FLowerTexts;
  WideString FLastKey;
  bool FLastInFront = false;
};

// The empty list that failed lookups answer: no terms, item type itRef, no field name.
class TQZNullTermList : public TQZTermList {
 public:
  TQZNullTermList() : TQZTermList(itRef, WideString()) {}
  static const TQZTermListClass& Class();
  const TQZTermListClass& GetClass() const override { return Class(); }
  WideString GetItemText(int32_t Index) const override { return {}; }
  int32_t GetTotalCount() override { return 0; }
};

const TQZTermListPtr& GetNullTermList();

class TQZTermListManager {
 public:
  TQZTermListManager();
  ~TQZTermListManager();
  TQZTermListManager(const TQZTermListManager&) = delete;
  TQZTermListManager& operator=(const TQZTermListManager&) = delete;

  // Holds AList under its field name among the lists of its item type and answers it.
  TQZTermListPtr Add(TQZTermListPtr AList);
  void Clear(TQZCateItemType AItemType);
  int32_t GetCount(TQZCateItemType AItemType) const;
  TQZTermListPtr GetTermLists(TQZCateItemType AItemType, const WideString& AFieldName);
  // The list's ForDatabase answer; the shared empty list for an item type other than notes and
  // references or a field without a list.
  TQZTermListPtr GetTermListsEx(TQZCateItemType AItemType, const WideString& AFieldName,
                                TObject* ADBManager);

  // LoadFromFile of the configuration folder's "TermLists.dat"; the manager counts as loaded
  // afterwards, also when the file is missing.
  void Load();
  // Reads the lists of a (encrypted) file; a missing file changes nothing. A file that does not
  // decrypt or is no XML raises the XML layer's error.
  void LoadFromFile(const WideString& AFileName);
  void LoadFromXML(TXmlNode ARoot);
  void Save();
  // Writes the lists encrypted; a file that cannot be written raises EFCreateError.
  void SaveToFile(const WideString& AFileName);
  void SaveToXML(TXmlNode ARoot);
  bool Loaded() const { return FLoaded; }

  // Registers AClass in the class registry unless a class of its name is registered already.
  static void RegisterTermListClass(const TQZTermListClass& AClass);

 private:
  // The lists of a type: field name (letter case ignored) to list; nullptr for other types.
  THashedWideStringList* ListsOf(TQZCateItemType AItemType) const;
  static TQZTermListPtr ListAt(const THashedWideStringList& Lists, int32_t Index);

  bool FLoaded = false;
  std::unique_ptr<THashedWideStringList> FNoteLists;
  std::unique_ptr<THashedWideStringList> FRefLists;
  std::unique_ptr<TNativeXml> FXmlDoc;
};

// The process-wide manager, created on first use and, with ALoad, loaded once.
TQZTermListManager& GetTermListManager(bool ALoad = true);

}  // namespace qz
