// Configuration lists: the catalogue of the configuration files of one kind in one folder, one
// light item per file carrying the file's description values, so that dialogs can show, group
// and find files without loading them. A list is kept in the index file "index.dat" beside the
// files (ini text that the main application reads too); without an index the folder is scanned
// and each file's "Desc" element is read without parsing the whole file.
//
// Ownership: a list holds its items through std::shared_ptr. Clearing, deleting, replacing or
// reloading takes an item out of the list and detaches it (its Owner becomes none), but a caller
// that still holds it keeps a valid object. Callers that need the current item look it up again.
//
// Names: an item's Name is a file name without folder and extension and may reach a path. Names
// that IsValidConfigFileName refuses (a path separator, NUL, "." or "..") are refused wherever
// they come from outside (the index file, a folder, a lookup): such an item does not exist. Two
// items whose names differ only in letter case (possible on Linux) never stand in one list: the
// later one replaces the earlier.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/config/QZXConfigFile.h"
#include "foundation/xml/QZXXmlFwd.h"
#include "foundation/text/WideStrings.h"

namespace qz {

class TIndependentConfigList;

// One section of the index text: lines of the form key=value, keys compared with case.
class TQZConfigListMemIniSection {
 public:
  void Add(WideString line) { FLines.push_back(std::move(line)); }
  int Count() const { return static_cast<int>(FLines.size()); }
  const WideString& Strings(int index) const { return FLines.at(index); }
  // The text after the first "=" of the first line whose key equals the key exactly; empty when
  // there is none.
  WideString Values(WideStringView key) const;

 private:
  std::vector<WideString> FLines;
};

// The index text: sections of key=value lines, read from and written to "index.dat".
class TQZConfigListMemIni {
 public:
  void Clear() { FSections.clear(); }
  TQZConfigListMemIniSection& AddSection();
  int Count() const { return static_cast<int>(FSections.size()); }
  const TQZConfigListMemIniSection& GetSections(int index) const { return *FSections.at(index); }

  // Reads and decrypts the file. False when it cannot be read, or when its text is neither empty
  // nor begins with "[" (the sections are then untouched); EDecodeFileError when it does not
  // decrypt.
  bool LoadFromFile(const WideString& fileName);
  // Writes the text encrypted; false when the write failed.
  bool SaveToFile(const WideString& fileName) const;
  // The same on the plain text.
  bool LoadFromText(WideStringView text);
  WideString SaveToText() const;

 private:
  std::vector<std::unique_ptr<TQZConfigListMemIniSection>> FSections;
};

// The description values of one configuration file.
class TIndependentConfigItem : public TPersistent {
  QZ_PUBLISHED(TIndependentConfigItem, TPersistent);

 public:
  explicit TIndependentConfigItem(TIndependentConfigList* owner);
  ~TIndependentConfigItem() override;

  // From another item: every value but Owner. Any other source: the persistent base's error.
  void Assign(const TPersistent& source) override;
  // Takes the description values of a loaded file; answers this item.
  TIndependentConfigItem& Synchronize(const TIndependentConfigFile& file);
  // The keys "Creator" .. "Subject" from an index section or from the attributes of an element
  // of the older XML index; dates default to now, the version to 200.
  void ReadFromIni(const TQZConfigListMemIniSection& section);
  void ReadFromXml(TXmlNode node);
  // Appends the item's lines; values never carry a line break (CR and LF become blanks).
  void WriteToIni(TQZConfigListMemIniSection& section) const;

  TIndependentConfigList* Owner() const { return FOwner; }
  bool IsGroupHeader() const { return FIsGroupHeader; }
  void SetIsGroupHeader(bool value) { FIsGroupHeader = value; }
  const WideString& Category() const { return FCategory; }
  const WideString& Creator() const { return FCreator; }
  const WideString& Data() const { return FData; }
  TDateTime DateCreated() const { return FDateCreated; }
  TDateTime DateModified() const { return FDateModified; }
  // The file name without folder and extension: the item's key. The list's name map does not
  // follow a change made here.
  const WideString& Name() const { return FName; }
  void SetName(const WideString& value) { FName = value; }
  const WideString& Source() const { return FSource; }
  const WideString& Title() const { return FTitle; }
  void SetTitle(const WideString& value) { FTitle = value; }
  int32_t Version() const { return FVersion; }
  const WideString& Subject() const { return FSubject; }
  void SetSubject(const WideString& value) { FSubject = value; }

 private:
  friend class TIndependentConfigList;
  void ReadValues(const std::function<WideString(WideStringView key)>& get);

  TIndependentConfigList* FOwner;
  bool FIsGroupHeader = false;
  WideString FCategory;
  WideString FCreator;
  WideString FData;
  TDateTime FDateCreated = 0;
  TDateTime FDateModified = 0;
  WideString FName;
  WideString FSource;
  WideString FTitle;
  int32_t FVersion = 200;
  WideString FSubject;
};

using TIndependentConfigItemPtr = std::shared_ptr<TIndependentConfigItem>;

class TIndependentConfigList : public TPersistent {
  QZ_PUBLISHED(TIndependentConfigList, TPersistent);

 public:
  TIndependentConfigList();
  ~TIndependentConfigList() override;
  TIndependentConfigList(const TIndependentConfigList&) = delete;
  TIndependentConfigList& operator=(const TIndependentConfigList&) = delete;

  bool IsDirty() const { return FIsDirty; }
  void SetIsDirty(bool value) { FIsDirty = value; }
  int Count() const { return static_cast<int>(FItems.size()); }
  const TIndependentConfigItemPtr& Items(int index) const { return FItems.at(index); }
  // Puts another item at a position; the item there leaves the list and the name lookup finds
  // the new one. Another item of the same name, letter case aside, leaves the list too (the
  // positions after it move up by one).
  void SetItems(int index, TIndependentConfigItemPtr item);

  // Appends the item (an item of the same name, letter case aside, is replaced in its place),
  // makes this list its owner and sets IsDirty; answers the item.
  TIndependentConfigItemPtr Add(TIndependentConfigItemPtr item);
  // New, Assign from the given item, Add.
  TIndependentConfigItemPtr AddNewFrom(const TIndependentConfigItem& item);
  TIndependentConfigItemPtr New() { return NewItem(); }
  // The item of that name, letter case aside; none for an unknown or refused name.
  TIndependentConfigItemPtr FindByName(WideStringView name) const;
  void Delete(const TIndependentConfigItem& item);
  void Delete(const WideString& name);
  // Removes every item; IsDirty is unchanged.
  void Clear();
  // From another list: Clear, then a copy of every item in its order. Any other source: the
  // persistent base's error.
  void Assign(const TPersistent& source) override;
  // Sorts by Name with the locale's case-insensitive comparison, stably.
  void Sort();
  // Rebuilds the name map.
  void AfterSort();
  // Adds every item's category to the list, which becomes sorted, without duplicates and
  // without regard to case. The list must be given.
  void GetCategories(TWideStringList* list) const;

  // The quick description read of one file: none when the file cannot be read or has no
  // readable "Desc" first in it; EDecodeFileError when it does not decrypt. The description is
  // parsed alone up to the first "/>"; when that text does not parse (a file written before ">"
  // was escaped in attribute values may hold "/>" inside one), from the whole file.
  TIndependentConfigItemPtr LoadFileDesc(const WideString& fileName, TNativeXml& document);
  // The same on the decrypted text of a file named name.
  TIndependentConfigItemPtr LoadFileDescText(WideStringView text, const WideString& name,
                                             TNativeXml& document);

  // Loads the index file (ini text, or the older XML form, which is then rewritten as ini). A
  // file that cannot be read, or an XML index whose root is rejected, raises the load error
  // naming the file; one that does not decrypt raises EDecodeFileError; text that is neither
  // form raises the XML parse error.
  void LoadFromFile(const WideString& fileName);
  // The same on the decrypted text of the index file fileName.
  void LoadFromIndexText(WideStringView text, const WideString& fileName);
  // Writes the index file; a failed write raises the save error naming the file.
  void SaveToFile(const WideString& fileName);
  // The index text of the items.
  WideString SaveToText();

  virtual void BeforeLoadFiles(const std::vector<WideString>& fileNames);
  virtual bool AcceptItem(const TIndependentConfigItemPtr& item);
  virtual TIndependentConfigItemPtr NewItem();
  virtual bool CheckXmlRoot(TXmlNode root);
  virtual void PrepareXmlRoot(TXmlNode root);
  virtual void AfterFileIO(const WideString& fileName);

 protected:
  // After SaveToFile wrote the index (and after AfterFileIO).
  virtual void AfterFileSaved(const WideString& fileName);
  // Scans the folder (with trailing separator) for its files with the extension (with dot),
  // loads their descriptions and sorts; an empty result clears the list.
  void LoadFolder(const WideString& folder, const WideString& ext);
  // Loads the descriptions of the files in the given order.
  void LoadFiles(const std::vector<WideString>& fileNames);

 private:
  // Lower-cased name to position.
  using TNameMap = std::unordered_map<WideString, int>;

  void FillIni();
  void Detach(const TIndependentConfigItemPtr& item);
  // Takes the item of the map entry out of the list and the map; later positions move up.
  void Remove(TNameMap::iterator entry);

  bool FIsDirty = false;
  TNameMap FNameMap;
  TQZConfigListMemIni FIni;
  std::vector<TIndependentConfigItemPtr> FItems;
};

}  // namespace qz
