#include "foundation/config/QZXCustomConfigList.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/QZProcessObject.h"
#include "base/QZScopeGuard.h"
#include "foundation/app/Common.h"
#include "foundation/xml/NativeXMLUtils.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/xml/QZXXmlUtils.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

QZ_PUBLISH(TQZCustomConfigFile);
QZ_PUBLISH(TQZCustomConfigItem);
QZ_PUBLISH(TQZCustomConfigItemData);
QZ_PUBLISH(TQZCustomConfigListData);
QZ_PUBLISH(TQZCustomConfigList);

namespace {

TGlobalAtomLookup GAtomLookup = nullptr;

// The process-wide objects of one kind.
struct TKindInstances {
  TQZCustomConfigListDataPtr Data;
  std::shared_ptr<TQZCustomConfigList> Sys;
  std::shared_ptr<TQZCustomConfigList> User;
};

struct TInstanceTable {
  std::array<TKindInstances, ConfigFileTypeCount> Rows;
  // Kind by kind: the per-user data, then the system list, then the user list.
  ~TInstanceTable() {
    for (TKindInstances& row : Rows) {
      row.Data.reset();
      row.Sys.reset();
      row.User.reset();
    }
  }
};

constinit TProcessObject<TInstanceTable> gInstances;

TKindInstances& RowOf(const TQZConfigListClass& cls) {
  const int kind = cls.FileClass.CfgFileType;
  QZ_CHECK(kind >= 0 && kind < ConfigFileTypeCount);
  return gInstances.Get().Rows[kind];
}

}  // namespace

void SetGlobalAtomLookup(TGlobalAtomLookup lookup) noexcept { GAtomLookup = lookup; }

// ---------------------------------------------------------------------------------------------
// TQZCustomConfigFile
// ---------------------------------------------------------------------------------------------

TQZCustomConfigFile::TQZCustomConfigFile() = default;

TQZCustomConfigFile::~TQZCustomConfigFile() = default;

void TQZCustomConfigFile::Reload(const WideString& fileName) { LoadFromFile(fileName); }

WideString TQZCustomConfigFile::GetDisplayTitle() const {
  if (Name().empty()) return Title();
  return Name() + CfgFileInfoMatrices.at(CfgFileType())->FileExt();
}

bool TQZCustomConfigFile::CheckRoot(TXmlNode root) { return XmlNodeGetName(root) == RootName(); }

void TQZCustomConfigFile::PrepareRoot(TXmlNode root) { XmlNodeSetName(root, RootName()); }

void TQZCustomConfigFile::AfterFileIO(const WideString& fileName) {
  // The watcher comes with the first file: a constructor cannot ask the class's kind yet.
  if (!WatchForReload()) return;
  if (!FObserver) {
    FObserver = std::make_unique<TQZCfgFileObserver>(
        [this](void*) { Reload(WideString(FObserver->FileName())); }, CfgFileType());
  }
  FObserver->SetFileName(fileName);
}

void TQZCustomConfigFile::AfterFileSaved(const WideString&) {
  if (FObserver) FObserver->UpdateWriteTime();
}

void TQZCustomConfigFile::EnsureDependedModuleExists() const {
  if (DependedModule().empty()) return;
  const WideString atom = u"Bibrix_Module_" + DependedModule();
  if (GAtomLookup == nullptr || !GAtomLookup(atom)) RaiseDependedModuleError(Title());
}

// ---------------------------------------------------------------------------------------------
// TQZCustomConfigItem
// ---------------------------------------------------------------------------------------------

TQZCustomConfigItem::TQZCustomConfigItem(TIndependentConfigList* owner)
    : TIndependentConfigItem(owner) {
  QZ_CHECK(owner == nullptr || dynamic_cast<TQZCustomConfigList*>(owner) != nullptr);
}

TQZCustomConfigList* TQZCustomConfigItem::Owner() const {
  return dynamic_cast<TQZCustomConfigList*>(TIndependentConfigItem::Owner());
}

TQZCustomConfigListDataPtr TQZCustomConfigItem::OwnerData() const {
  TQZCustomConfigList* owner = Owner();
  if (owner == nullptr) return nullptr;
  return TQZCustomConfigList::InstanceDataOf(owner->GetListClass());
}

bool TQZCustomConfigItem::Favorite() const {
  const auto data = OwnerData();
  return data ? data->GetItems(Name())->Favorite() : false;
}

void TQZCustomConfigItem::SetFavorite(bool value) {
  if (const auto data = OwnerData()) data->Add(Name())->SetFavorite(value);
}

TDateTime TQZCustomConfigItem::LastUse() const {
  const auto data = OwnerData();
  return data ? data->GetItems(Name())->LastUse() : 0;
}

void TQZCustomConfigItem::SetLastUse(TDateTime value) {
  if (const auto data = OwnerData()) data->Add(Name())->SetLastUse(value);
}

int32_t TQZCustomConfigItem::UsedCount() const {
  const auto data = OwnerData();
  return data ? data->GetItems(Name())->UsedCount() : 0;
}

void TQZCustomConfigItem::SetUsedCount(int32_t value) {
  if (const auto data = OwnerData()) data->Add(Name())->SetUsedCount(value);
}

// ---------------------------------------------------------------------------------------------
// TQZCustomConfigItemData
// ---------------------------------------------------------------------------------------------

TQZCustomConfigItemData::TQZCustomConfigItemData(TQZCustomConfigListData* owner) : FOwner(owner) {}

TQZCustomConfigItemData::TQZCustomConfigItemData(TNullTag) : FNullData(true) {}

const TQZCustomConfigItemDataPtr& TQZCustomConfigItemData::Null() {
  static const TQZCustomConfigItemDataPtr null(new TQZCustomConfigItemData(TNullTag{}));
  return null;
}

void TQZCustomConfigItemData::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZCustomConfigItemData*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  SetFavorite(other->FFavorite);
  SetLastUse(other->FLastUse);
  SetUsedCount(other->FUsedCount);
}

void TQZCustomConfigItemData::MarkDirty() {
  if (FOwner != nullptr) FOwner->FIsDirty = true;
}

void TQZCustomConfigItemData::SetFavorite(bool value) {
  if (FNullData || FFavorite == value) return;
  FFavorite = value;
  MarkDirty();
}

void TQZCustomConfigItemData::SetUsedCount(int32_t value) {
  if (FNullData || FUsedCount == value) return;
  FUsedCount = value;
  MarkDirty();
}

void TQZCustomConfigItemData::SetLastUse(TDateTime value) {
  if (FNullData || FLastUse == value) return;
  FLastUse = value;
  MarkDirty();
}

bool TQZCustomConfigItemData::IsEmpty() const {
  if (FNullData) return true;
  if (FFavorite || FUsedCount != 0) return false;
  return FLastUse == 0;
}

// ---------------------------------------------------------------------------------------------
// TQZCustomConfigListData
// ---------------------------------------------------------------------------------------------

TQZCustomConfigListData::TQZCustomConfigListData(TQZCustomConfigList* owner)
    : FOwner(owner), FDocument(CreateXmlDocument(u"QZConfigData")) {}

TQZCustomConfigListData::TQZCustomConfigListData(std::shared_ptr<TQZCustomConfigList> owner)
    : TQZCustomConfigListData(owner.get()) {
  FOwnerRef = std::move(owner);
}

TQZCustomConfigListData::~TQZCustomConfigListData() {
  for (const TEntry& entry : FItems) Detach(entry.Data);
}

void TQZCustomConfigListData::Detach(const TQZCustomConfigItemDataPtr& data) {
  if (data && data->FOwner == this) data->FOwner = nullptr;
}

bool TQZCustomConfigListData::Find(WideStringView name, size_t& index) const {
  size_t low = 0;
  size_t high = FItems.size();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    const int c = WideCompareText(FItems[mid].Name, name);
    if (c < 0) {
      low = mid + 1;
    } else if (c > 0) {
      high = mid;
    } else {
      index = mid;
      return true;
    }
  }
  index = low;
  return false;
}

TQZCustomConfigItemDataPtr TQZCustomConfigListData::Add(const WideString& name) {
  size_t index = 0;
  if (Find(name, index)) return FItems[index].Data;
  auto data = std::make_shared<TQZCustomConfigItemData>(this);
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(index), TEntry{name, data});
  FIsDirty = true;
  return data;
}

TQZCustomConfigItemDataPtr TQZCustomConfigListData::GetItems(WideStringView name) const {
  size_t index = 0;
  return Find(name, index) ? FItems[index].Data : TQZCustomConfigItemData::Null();
}

TQZCustomConfigItemDataPtr TQZCustomConfigListData::GetItemFromIndex(int index) const {
  if (index < 0 || index >= Count()) return TQZCustomConfigItemData::Null();
  return FItems[static_cast<size_t>(index)].Data;
}

void TQZCustomConfigListData::Delete(WideStringView name) {
  size_t index = 0;
  if (!Find(name, index)) return;
  Detach(FItems[index].Data);
  FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index));
  FIsDirty = true;
}

void TQZCustomConfigListData::Clear() {
  for (const TEntry& entry : FItems) Detach(entry.Data);
  FItems.clear();
}

void TQZCustomConfigListData::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZCustomConfigListData*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  Clear();
  for (const TEntry& entry : other->FItems) Add(entry.Name)->Assign(*entry.Data);
}

void TQZCustomConfigListData::Load() {
  if (FOwner == nullptr) {
    Clear();
    return;
  }
  const WideString fileName = FOwner->InfoMatrix()->FileNameData(u"user.dat");
  if (WideFileExists(fileName)) {
    LoadFromFile(fileName);
  } else {
    Clear();
  }
}

void TQZCustomConfigListData::LoadFromFile(const WideString& fileName) {
  WideString text;
  // A file that does not decrypt raises EDecodeFileError here.
  if (!LoadUTF8File(fileName, text, true)) RaiseLoadConfigFileError(fileName);
  LoadFromText(text, fileName);
}

void TQZCustomConfigListData::LoadFromText(const WideString& text, const WideString& fileName) {
  XmlLoadFromWideString(*FDocument, text);  // parse errors pass through
  try {
    Clear();
    TXmlNode root = FDocument->Root();
    if (!root || XmlNodeGetName(root) != u"QZConfigData") RaiseConfigContentError();
    for (TXmlNode child = root.FirstElement(); child; child = child.NextElement()) {
      if (!XmlNodeIsElement(child, u"Item")) continue;
      const TQZCustomConfigItemDataPtr data = Add(XmlNodeGetAttribute(child, u"Name"));
      data->SetFavorite(XmlNodeReadIntAttribute(child, u"Favorite", 0) != 0);
      TDateTime lastUse = 0;
      if (!TryXmlStrToDateTime(XmlNodeGetAttribute(child, u"LastUse"), lastUse)) lastUse = 0;
      data->SetLastUse(lastUse);
      data->SetUsedCount(XmlNodeReadIntAttribute(child, u"Used", 0));
    }
  } catch (const EQZConfigFile&) {
    RaiseLoadConfigFileError(fileName);
  }
  FIsDirty = false;
}

void TQZCustomConfigListData::Save() {
  if (FOwner == nullptr) return;
  TCfgFileInfoMatrixClass info = FOwner->InfoMatrix();
  info->EnsurePathData();
  SaveToFile(info->FileNameData(u"user.dat"));
}

void TQZCustomConfigListData::WriteDocument() {
  // Entries that hold nothing are not kept.
  for (size_t i = FItems.size(); i-- > 0;) {
    if (FItems[i].Data->IsEmpty()) {
      Detach(FItems[i].Data);
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  FDocument = CreateXmlDocument(u"QZConfigData");
  TXmlNode root = FDocument->Root();
  for (const TEntry& entry : FItems) {
    TXmlNode node = XmlNodeAddChild(root, u"Item");
    XmlNodeAddAttribute(node, u"Name", entry.Name);
    const TQZCustomConfigItemData& data = *entry.Data;
    if (data.Favorite()) XmlNodeAddAttribute(node, u"Favorite", u"1");
    if (data.LastUse() != 0)
      XmlNodeAddAttribute(node, u"LastUse", DateTimeToXmlStr(data.LastUse()));
    if (data.UsedCount() != 0) XmlNodeAddAttribute(node, u"Used", IntToStr(data.UsedCount()));
  }
}

void TQZCustomConfigListData::SaveToFile(const WideString& fileName) {
  WriteDocument();
  if (!XmlSaveToFile(*FDocument, fileName, true)) RaiseSaveConfigFileError(fileName, errno);
  FIsDirty = false;
}

WideString TQZCustomConfigListData::SaveToText() {
  WriteDocument();
  return XmlSaveToWideString(*FDocument);
}

// ---------------------------------------------------------------------------------------------
// TQZCustomConfigList
// ---------------------------------------------------------------------------------------------

TQZCustomConfigList::TQZCustomConfigList(bool isUser, TQZConfigFileClass cfgFileClass)
    : FCfgFileClass(cfgFileClass),
      FCfgFileType(cfgFileClass.CfgFileType),
      FInfoMatrix(CfgFileInfoMatrices.at(cfgFileClass.CfgFileType)),
      FIsUser(isUser) {
  // The system list watches its index, which the main application may rewrite.
  if (!isUser) {
    FObserver = std::make_unique<TQZCfgFileObserver>(
        [this](void*) {
          QZ_CHECK(FObserver != nullptr);
          LoadFromFile(WideString(FObserver->FileName()));
        },
        FCfgFileType);
  }
}

TQZCustomConfigList::~TQZCustomConfigList() = default;

const TQZConfigListClass& TQZCustomConfigList::ListClass() {
  static const TQZConfigListClass cls{ClassCfgFileClass(), [](bool isUser) {
                                        return std::make_shared<TQZCustomConfigList>(isUser);
                                      }};
  return cls;
}

WideString TQZCustomConfigList::DefaultFileName() const {
  return (FIsUser ? FInfoMatrix->PathUser() : FInfoMatrix->PathSys()) + u"index.dat";
}

TIndependentConfigItemPtr TQZCustomConfigList::NewItem() {
  return std::make_shared<TQZCustomConfigItem>(this);
}

bool TQZCustomConfigList::CheckXmlRoot(TXmlNode root) {
  return XmlNodeGetName(root) == XmlRootName();
}

void TQZCustomConfigList::PrepareXmlRoot(TXmlNode root) { XmlNodeSetName(root, XmlRootName()); }

void TQZCustomConfigList::AfterFileIO(const WideString& fileName) {
  if (FObserver) FObserver->SetFileName(fileName);
}

void TQZCustomConfigList::AfterFileSaved(const WideString&) {
  if (FObserver) FObserver->UpdateWriteTime();
}

TQZCustomConfigItemPtr TQZCustomConfigList::FindByName(WideStringView name) const {
  return std::dynamic_pointer_cast<TQZCustomConfigItem>(TIndependentConfigList::FindByName(name));
}

TQZCustomConfigItemPtr TQZCustomConfigList::New() {
  return std::dynamic_pointer_cast<TQZCustomConfigItem>(NewItem());
}

void TQZCustomConfigList::Load() {
  const WideString index = DefaultFileName();
  if (WideFileExists(index)) {
    LoadFromFile(index);
    return;
  }
  // A scan decrypts every file of the folder: the user sees the hourglass meanwhile.
  const platform::TCursor previous = BeginWaitCursor();
  auto restore = OnScopeExit([previous] { EndWaitCursor(previous); });
  RefreshCache();
}

void TQZCustomConfigList::RefreshCache() {
  // A scan replaces the list, also for kinds whose loading of files merges into it.
  Clear();
  LoadFolder(FIsUser ? FInfoMatrix->PathUser() : FInfoMatrix->PathSys(), FInfoMatrix->FileExt());
  // An empty result writes no index, so that the next Load scans again.
  if (Count() > 0) Save();
}

void TQZCustomConfigList::Save() { SaveToFile(DefaultFileName()); }

std::shared_ptr<TQZCustomConfigList> TQZCustomConfigList::InstanceSysOf(
    const TQZConfigListClass& cls) {
  TKindInstances& row = RowOf(cls);
  if (!row.Sys) {
    // Kept only once it loaded: a failed load raises now and is tried again next time.
    std::shared_ptr<TQZCustomConfigList> list = cls.Create(false);
    list->Load();
    row.Sys = std::move(list);
  }
  return row.Sys;
}

std::shared_ptr<TQZCustomConfigList> TQZCustomConfigList::InstanceUserOf(
    const TQZConfigListClass& cls) {
  TKindInstances& row = RowOf(cls);
  if (!row.User) {
    std::shared_ptr<TQZCustomConfigList> list = cls.Create(true);
    list->Load();
    row.User = std::move(list);
  }
  return row.User;
}

TQZCustomConfigListDataPtr TQZCustomConfigList::InstanceDataOf(const TQZConfigListClass& cls) {
  TKindInstances& row = RowOf(cls);
  if (!row.Data) {
    std::shared_ptr<TQZCustomConfigList> user = InstanceUserOf(cls);
    auto data = std::make_shared<TQZCustomConfigListData>(std::move(user));
    data->Load();
    row.Data = std::move(data);
  }
  return row.Data;
}

TQZCustomConfigItemPtr TQZCustomConfigList::FindByNameAllOf(const TQZConfigListClass& cls,
                                                            WideStringView name) {
  if (TQZCustomConfigItemPtr item = InstanceSysOf(cls)->FindByName(name)) return item;
  return InstanceUserOf(cls)->FindByName(name);
}

void TQZCustomConfigList::FillRecentConfigTitlesOf(const TQZConfigListClass& cls,
                                                   TWideStringList& names, TWideStringList& titles,
                                                   const WideString& firstEntry) {
  titles.Clear();
  for (int32_t i = names.Count() - 1; i >= 0; --i) {
    if (TQZCustomConfigItemPtr item = FindByNameAllOf(cls, names.Strings(i))) {
      titles.Insert(0, item->Title());
    } else {
      names.Delete(i);
    }
  }
  if (!firstEntry.empty()) titles.Insert(0, firstEntry);
}

}  // namespace qz
