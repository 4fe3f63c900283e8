// The product's configuration files and lists: every file knows its kind, names its root element
// and reloads itself when its file changes on disk; every kind has one system list (the files in
// the per-user application-data folder of the kind), one user list (the user's own files in the
// documents folder of the kind) and one per-user data file "user.dat" with the favourite mark,
// the last use and the use count of each configuration name. The lists and the per-user data are
// process-wide objects per kind, made on first use.
//
// Lifetime (the formatter and the add-ins build on it):
// - Configuration files, list items and per-user entries are shared: std::shared_ptr. A reload
//   of a list (NotifyAll, LoadFromFile, Load) replaces its items; an item or file that a caller
//   still holds stays valid but is detached from the list (Owner none: its favourite mark, last
//   use and use count then read false, 0 and 0 and are not written). Callers that need current
//   data look the item up again (FindByName, FindByNameAll).
// - A file watches its own file from its first load or save on; a system list watches its index.
//   A watcher that is destroyed (its file or list freed, for example by another reload) is never
//   called again, also not by the notification that is running (see QZXObservers.h).
// - After a file or a list saved the file it watches, it takes the new write time, so that the
//   next NotifyAll does not reload what it wrote itself.
// - The process-wide lists are made by the first call of InstanceSys, InstanceUser or
//   InstanceData, and only a list that loaded without error is kept: a failed load raises, and
//   the next call tries again. They are one process object: freed at module stop and by
//   ResetProcessObjects().
//
// A file class of a kind answers its kind twice, as a class and as an object:
//   static TQZConfigFileType ClassCfgFileType() { return cftStyle; }
//   TQZConfigFileType CfgFileType() const override { return ClassCfgFileType(); }
// (ConfigFileClassOf checks that the two agree).
//
// A list class of a kind is written as
//   class TStyleConfigList : public TQZConfigListClassOps<TStyleConfigList, TStyleConfigFile> {
//    public:
//     using TQZConfigListClassOps::TQZConfigListClassOps;
//   };
// which gives it the class operations TStyleConfigList::InstanceSys(), InstanceUser(),
// InstanceData(), FindByNameAll(name) and FillRecentConfigTitles(...).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/config/QZConsts.h"
#include "foundation/config/QZXConfigFile.h"
#include "foundation/config/QZXConfigList.h"
#include "foundation/config/QZXObservers.h"
#include "foundation/text/WideStrings.h"

namespace qz {

class TQZCustomConfigFile;
class TQZCustomConfigList;
class TQZCustomConfigListData;

// The class reference of a configuration-file class: its kind and how to make one.
struct TQZConfigFileClass {
  TQZConfigFileType CfgFileType = cftUnknown;
  std::shared_ptr<TQZCustomConfigFile> (*Create)() = nullptr;
};

template <class TFile>
TQZConfigFileClass ConfigFileClassOf() {
  static const bool agree = TFile().CfgFileType() == TFile::ClassCfgFileType();
  QZ_CHECK_MSG(agree, u"A configuration-file class answers two kinds");
  return TQZConfigFileClass{
      TFile::ClassCfgFileType(),
      [] { return std::shared_ptr<TQZCustomConfigFile>(std::make_shared<TFile>()); }};
}

// A process-wide test of a module atom ("Bibrix_Module_" + name); none is found unless a host
// installs a lookup.
using TGlobalAtomLookup = bool (*)(WideStringView atomName);
void SetGlobalAtomLookup(TGlobalAtomLookup lookup) noexcept;

class TQZCustomConfigFile : public TIndependentConfigFile {
  QZ_PUBLISHED(TQZCustomConfigFile, TIndependentConfigFile);

 public:
  TQZCustomConfigFile();
  ~TQZCustomConfigFile() override;

  // The kind of this class.
  static TQZConfigFileType ClassCfgFileType() { return cftUnknown; }

  virtual WideString RootName() const { return u"QZConfigFile"; }
  virtual bool WatchForReload() const { return true; }
  virtual void Reload(const WideString& fileName);
  virtual TQZConfigFileType CfgFileType() const { return ClassCfgFileType(); }

  // Name followed by the kind's extension; Title while the file has no name.
  WideString GetDisplayTitle() const override;
  bool CheckRoot(TXmlNode root) override;
  void PrepareRoot(TXmlNode root) override;
  void AfterFileIO(const WideString& fileName) override;

  // Raises the depended-module error with Title when DependedModule names a module whose atom
  // is not registered.
  void EnsureDependedModuleExists() const;

  // The watcher of the file; none before the first load or save, or when WatchForReload is false.
  const TQZCfgFileObserver* Observer() const { return FObserver.get(); }

 protected:
  void AfterFileSaved(const WideString& fileName) override;

 private:
  std::unique_ptr<TQZCfgFileObserver> FObserver;
};

using TQZCustomConfigFilePtr = std::shared_ptr<TQZCustomConfigFile>;

// An item of a product list: keeps the file loaded for it, and reaches the per-user data of its
// kind by its name.
class TQZCustomConfigItem : public TIndependentConfigItem {
  QZ_PUBLISHED(TQZCustomConfigItem, TIndependentConfigItem);

 public:
  // An owner, when given, is a product list (internal error otherwise).
  explicit TQZCustomConfigItem(TIndependentConfigList* owner);

  TQZCustomConfigList* Owner() const;
  const TQZCustomConfigFilePtr& CfgFile() const { return FCfgFile; }
  void SetCfgFile(TQZCustomConfigFilePtr file) { FCfgFile = std::move(file); }

  // From the entry of Name in the per-user data of the owner's kind; false, 0 and 0 without an
  // owner or an entry. Setting one makes the entry when there is none and marks the per-user
  // data dirty; without an owner it is ignored.
  bool Favorite() const;
  void SetFavorite(bool value);
  TDateTime LastUse() const;
  void SetLastUse(TDateTime value);
  int32_t UsedCount() const;
  void SetUsedCount(int32_t value);

 private:
  std::shared_ptr<TQZCustomConfigListData> OwnerData() const;
  TQZCustomConfigFilePtr FCfgFile;
};

using TQZCustomConfigItemPtr = std::shared_ptr<TQZCustomConfigItem>;

// The per-user data of one configuration name.
class TQZCustomConfigItemData : public TPersistent {
  QZ_PUBLISHED(TQZCustomConfigItemData, TPersistent);

 public:
  explicit TQZCustomConfigItemData(TQZCustomConfigListData* owner);
  // The shared empty entry that every lookup of a name without entry answers; writes to it are
  // ignored.
  static const std::shared_ptr<TQZCustomConfigItemData>& Null();

  void Assign(const TPersistent& source) override;

  bool Favorite() const { return FFavorite; }
  void SetFavorite(bool value);
  int32_t UsedCount() const { return FUsedCount; }
  void SetUsedCount(int32_t value);
  TDateTime LastUse() const { return FLastUse; }
  void SetLastUse(TDateTime value);
  TQZCustomConfigListData* Owner() const { return FOwner; }
  // True for the shared empty entry and for an entry that holds nothing worth keeping.
  bool IsEmpty() const;
  bool IsNull() const { return FNullData; }

 private:
  friend class TQZCustomConfigListData;
  struct TNullTag {};
  explicit TQZCustomConfigItemData(TNullTag);
  void MarkDirty();

  bool FFavorite = false;
  bool FNullData = false;
  TQZCustomConfigListData* FOwner = nullptr;
  int32_t FUsedCount = 0;
  TDateTime FLastUse = 0;
};

using TQZCustomConfigItemDataPtr = std::shared_ptr<TQZCustomConfigItemData>;

// The per-user data of one kind, kept in "user.dat" of the kind's data folder.
class TQZCustomConfigListData : public TPersistent {
  QZ_PUBLISHED(TQZCustomConfigListData, TPersistent);

 public:
  // The owner is the kind's user list; it must outlive this object, unless it is given shared,
  // as the process-wide data of a kind has it.
  explicit TQZCustomConfigListData(TQZCustomConfigList* owner);
  explicit TQZCustomConfigListData(std::shared_ptr<TQZCustomConfigList> owner);
  ~TQZCustomConfigListData() override;

  bool IsDirty() const { return FIsDirty; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TQZCustomConfigList* Owner() const { return FOwner; }

  // The entry of the name, made (and IsDirty set) when there is none.
  TQZCustomConfigItemDataPtr Add(const WideString& name);
  // The entry of the name, or the shared empty entry.
  TQZCustomConfigItemDataPtr GetItems(WideStringView name) const;
  TQZCustomConfigItemDataPtr GetItemFromIndex(int index) const;
  const WideString& GetNameFromIndex(int index) const { return FItems.at(index).Name; }
  void Delete(WideStringView name);
  // Removes every entry; IsDirty unchanged.
  void Clear();
  void Assign(const TPersistent& source) override;

  // "user.dat" of the owner's kind when it exists, else empty.
  void Load();
  // Reads the file; a file that cannot be read or whose content is rejected raises the load
  // error naming it; one that does not decrypt raises EDecodeFileError.
  void LoadFromFile(const WideString& fileName);
  void LoadFromText(const WideString& text, const WideString& fileName);
  // Makes the kind's data folder and writes "user.dat" there; nothing without owner.
  void Save();
  // Drops the empty entries and writes the file; a failed write raises the save error.
  void SaveToFile(const WideString& fileName);
  WideString SaveToText();

 private:
  struct TEntry {
    WideString Name;
    TQZCustomConfigItemDataPtr Data;
  };
  // Position of the name, or of where it would go, letter case aside.
  bool Find(WideStringView name, size_t& index) const;
  void WriteDocument();
  void Detach(const TQZCustomConfigItemDataPtr& data);
  friend class TQZCustomConfigItemData;

  bool FIsDirty = false;
  std::vector<TEntry> FItems;
  TQZCustomConfigList* FOwner;
  std::shared_ptr<TQZCustomConfigList> FOwnerRef;
  std::unique_ptr<TNativeXml> FDocument;
};

using TQZCustomConfigListDataPtr = std::shared_ptr<TQZCustomConfigListData>;

// The class reference of a list class: its file class and how to make one.
struct TQZConfigListClass {
  TQZConfigFileClass FileClass;
  std::shared_ptr<TQZCustomConfigList> (*Create)(bool isUser) = nullptr;
};

class TQZCustomConfigList : public TIndependentConfigList {
  QZ_PUBLISHED(TQZCustomConfigList, TIndependentConfigList);

 public:
  explicit TQZCustomConfigList(
      bool isUser, TQZConfigFileClass cfgFileClass = ConfigFileClassOf<TQZCustomConfigFile>());
  ~TQZCustomConfigList() override;

  static TQZConfigFileClass ClassCfgFileClass() { return ConfigFileClassOf<TQZCustomConfigFile>(); }
  static const TQZConfigListClass& ListClass();
  // The class reference of this object's class.
  virtual const TQZConfigListClass& GetListClass() const { return ListClass(); }

  const TQZConfigFileClass& CfgFileClass() const { return FCfgFileClass; }
  TQZConfigFileType CfgFileType() const { return FCfgFileType; }
  TCfgFileInfoMatrixClass InfoMatrix() const { return FInfoMatrix; }
  bool IsUser() const { return FIsUser; }
  // The index file: the user or system folder of the kind followed by "index.dat".
  WideString DefaultFileName() const;
  // Root name of the older XML index.
  virtual WideString XmlRootName() const { return u"QZConfigList"; }

  TIndependentConfigItemPtr NewItem() override;
  bool CheckXmlRoot(TXmlNode root) override;
  void PrepareXmlRoot(TXmlNode root) override;
  void AfterFileIO(const WideString& fileName) override;

  // The item of that name, letter case aside.
  TQZCustomConfigItemPtr FindByName(WideStringView name) const;
  TQZCustomConfigItemPtr New();
  // The index file when it exists, else a scan of the folder.
  void Load();
  // Scans the folder of the list; writes the index when the list then has items.
  void RefreshCache();
  // Writes the index file.
  void Save();

  // The process-wide objects of the kind of a list class.
  static std::shared_ptr<TQZCustomConfigList> InstanceSysOf(const TQZConfigListClass& cls);
  static std::shared_ptr<TQZCustomConfigList> InstanceUserOf(const TQZConfigListClass& cls);
  static TQZCustomConfigListDataPtr InstanceDataOf(const TQZConfigListClass& cls);
  // The item of that name in the system list, else in the user list: a system file hides a user
  // file of the same name.
  static TQZCustomConfigItemPtr FindByNameAllOf(const TQZConfigListClass& cls, WideStringView name);
  // Fills the titles of the names that the lists know (dropping the others from the names), and
  // puts firstEntry in front of the titles when it is not empty.
  static void FillRecentConfigTitlesOf(const TQZConfigListClass& cls, TWideStringList& names,
                                       TWideStringList& titles, const WideString& firstEntry);

  // The class operations of this class (the kind cftUnknown).
  static std::shared_ptr<TQZCustomConfigList> InstanceSys() { return InstanceSysOf(ListClass()); }
  static std::shared_ptr<TQZCustomConfigList> InstanceUser() { return InstanceUserOf(ListClass()); }
  static TQZCustomConfigListDataPtr InstanceData() { return InstanceDataOf(ListClass()); }
  static TQZCustomConfigItemPtr FindByNameAll(WideStringView name) {
    return FindByNameAllOf(ListClass(), name);
  }
  static void FillRecentConfigTitles(TWideStringList& names, TWideStringList& titles,
                                     const WideString& firstEntry) {
    FillRecentConfigTitlesOf(ListClass(), names, titles, firstEntry);
  }

 protected:
  void AfterFileSaved(const WideString& fileName) override;

 private:
  TQZConfigFileClass FCfgFileClass;
  TQZConfigFileType FCfgFileType;
  TCfgFileInfoMatrixClass FInfoMatrix;
  bool FIsUser;
  std::unique_ptr<TQZCfgFileObserver> FObserver;
};

// The class operations of a list class TList whose files are of class TFile.
template <class TList, class TFile, class TBase = TQZCustomConfigList>
class TQZConfigListClassOps : public TBase {
 public:
  explicit TQZConfigListClassOps(bool isUser) : TBase(isUser, ClassCfgFileClass()) {}

  static TQZConfigFileClass ClassCfgFileClass() { return ConfigFileClassOf<TFile>(); }
  const TQZConfigListClass& GetListClass() const override { return ListClass(); }
  static const TQZConfigListClass& ListClass() {
    static const TQZConfigListClass cls{
        ClassCfgFileClass(), [](bool isUser) {
          return std::shared_ptr<TQZCustomConfigList>(std::make_shared<TList>(isUser));
        }};
    return cls;
  }
  static std::shared_ptr<TList> InstanceSys() {
    return Cast(TQZCustomConfigList::InstanceSysOf(ListClass()));
  }
  static std::shared_ptr<TList> InstanceUser() {
    return Cast(TQZCustomConfigList::InstanceUserOf(ListClass()));
  }
  static TQZCustomConfigListDataPtr InstanceData() {
    return TQZCustomConfigList::InstanceDataOf(ListClass());
  }
  static TQZCustomConfigItemPtr FindByNameAll(WideStringView name) {
    return TQZCustomConfigList::FindByNameAllOf(ListClass(), name);
  }
  static void FillRecentConfigTitles(TWideStringList& names, TWideStringList& titles,
                                     const WideString& firstEntry) {
    TQZCustomConfigList::FillRecentConfigTitlesOf(ListClass(), names, titles, firstEntry);
  }

 private:
  static std::shared_ptr<TList> Cast(const std::shared_ptr<TQZCustomConfigList>& list) {
    auto result = std::dynamic_pointer_cast<TList>(list);
    QZ_CHECK_MSG(result != nullptr || list == nullptr,
                 u"Two list classes share one configuration-file kind");
    return result;
  }
};

}  // namespace qz
