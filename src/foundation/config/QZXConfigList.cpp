#include "foundation/config/QZXConfigList.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

QZ_PUBLISH(TIndependentConfigItem);
QZ_PUBLISH(TIndependentConfigList);

namespace {

// A value on one line of the index: the index is line-based text, so CR and LF become blanks.
WideString OneLine(const WideString& value) {
  WideString result = value;
  std::replace_if(
      result.begin(), result.end(), [](WideChar c) { return c == u'\r' || c == u'\n'; }, u' ');
  return result;
}

void AddLine(TQZConfigListMemIniSection& section, WideStringView key, const WideString& value) {
  WideString line(key);
  line += u'=';
  line += OneLine(value);
  section.Add(std::move(line));
}

void AddLineIfNotEmpty(TQZConfigListMemIniSection& section, WideStringView key,
                       const WideString& value) {
  if (!value.empty()) AddLine(section, key, value);
}

// The key of the name map.
WideString NameKey(WideStringView name) { return WideLowerCase(name); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQZConfigListMemIni
// ---------------------------------------------------------------------------------------------

WideString TQZConfigListMemIniSection::Values(WideStringView key) const {
  for (const WideString& line : FLines) {
    const size_t eq = line.find(u'=');
    if (eq != WideString::npos && WideStringView(line).substr(0, eq) == key) {
      return line.substr(eq + 1);
    }
  }
  return WideString();
}

TQZConfigListMemIniSection& TQZConfigListMemIni::AddSection() {
  FSections.push_back(std::make_unique<TQZConfigListMemIniSection>());
  return *FSections.back();
}

bool TQZConfigListMemIni::LoadFromText(WideStringView text) {
  if (!text.empty() && text.front() != u'[') return false;
  Clear();
  TQZConfigListMemIniSection* section = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == WideStringView::npos) end = text.size();
    const WideString line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[' && line.back() == u']') {
      section = &AddSection();
    } else if (section != nullptr) {
      section->Add(line);
    }
  }
  return true;
}

WideString TQZConfigListMemIni::SaveToText() const {
  WideString text;
  for (const auto& section : FSections) {
    text += u"[Item]\r\n";
    for (int i = 0; i < section->Count(); ++i) {
      text += section->Strings(i);
      text += u"\r\n";
    }
    text += u"\r\n";
  }
  return text;
}

bool TQZConfigListMemIni::LoadFromFile(const WideString& fileName) {
  WideString text;
  if (!LoadUTF8File(fileName, text, true)) return false;
  return LoadFromText(text);
}

bool TQZConfigListMemIni::SaveToFile(const WideString& fileName) const {
  return SaveUTF8File(fileName, SaveToText(), true);
}

// ---------------------------------------------------------------------------------------------
// TIndependentConfigItem
// ---------------------------------------------------------------------------------------------

TIndependentConfigItem::TIndependentConfigItem(TIndependentConfigList* owner) : FOwner(owner) {}

TIndependentConfigItem::~TIndependentConfigItem() = default;

void TIndependentConfigItem::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TIndependentConfigItem*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  FCreator = other->FCreator;
  FCategory = other->FCategory;
  FData = other->FData;
  FDateCreated = other->FDateCreated;
  FDateModified = other->FDateModified;
  FIsGroupHeader = other->FIsGroupHeader;
  FName = other->FName;
  FSource = other->FSource;
  FTitle = other->FTitle;
  FVersion = other->FVersion;
  FSubject = other->FSubject;
}

TIndependentConfigItem& TIndependentConfigItem::Synchronize(const TIndependentConfigFile& file) {
  FCreator = file.Creator();
  FCategory = file.Category();
  FData = file.Data();
  FDateCreated = file.DateCreated();
  FDateModified = file.DateModified();
  FName = file.Name();
  FSource = file.Source();
  FTitle = file.Title();
  FVersion = file.Version();
  FSubject = file.Subject();
  return *this;
}

void TIndependentConfigItem::ReadValues(const std::function<WideString(WideStringView key)>& get) {
  FCreator = get(u"Creator");
  FCategory = get(u"Category");
  FData = get(u"Data");
  const TDateTime now = Now();
  FDateCreated = StrToDateTimeDef(get(u"DateCreated"), now);
  FDateModified = StrToDateTimeDef(get(u"DateModified"), now);
  FName = get(u"Name");
  FSource = get(u"Source");
  FTitle = get(u"Title");
  FVersion = StrToIntDef(get(u"Version"), 200);
  FSubject = get(u"Subject");
}

void TIndependentConfigItem::ReadFromIni(const TQZConfigListMemIniSection& section) {
  ReadValues([&section](WideStringView key) { return section.Values(key); });
}

void TIndependentConfigItem::ReadFromXml(TXmlNode node) {
  ReadValues([node](WideStringView key) { return XmlNodeGetAttribute(node, key); });
}

void TIndependentConfigItem::WriteToIni(TQZConfigListMemIniSection& section) const {
  AddLineIfNotEmpty(section, u"Creator", FCreator);
  AddLineIfNotEmpty(section, u"Category", FCategory);
  AddLineIfNotEmpty(section, u"Data", FData);
  AddLine(section, u"DateCreated", DateTimeToStrISO(FDateCreated));
  AddLine(section, u"DateModified", DateTimeToStrISO(FDateModified));
  AddLine(section, u"Name", FName);
  AddLineIfNotEmpty(section, u"Source", FSource);
  AddLine(section, u"Title", FTitle);
  AddLine(section, u"Version", IntToStr(FVersion));
  AddLineIfNotEmpty(section, u"Subject", FSubject);
}

// ---------------------------------------------------------------------------------------------
// TIndependentConfigList
// ---------------------------------------------------------------------------------------------

TIndependentConfigList::TIndependentConfigList() = default;

TIndependentConfigList::~TIndependentConfigList() {
  for (const auto& item : FItems) Detach(item);
}

void TIndependentConfigList::Detach(const TIndependentConfigItemPtr& item) {
  if (item && item->FOwner == this) item->FOwner = nullptr;
}

void TIndependentConfigList::SetItems(int index, TIndependentConfigItemPtr item) {
  QZ_CHECK(item != nullptr);
  TIndependentConfigItemPtr& slot = FItems.at(index);
  if (slot != item) Detach(slot);
  const auto oldName = FNameMap.find(NameKey(slot->Name()));
  if (oldName != FNameMap.end() && oldName->second == index) FNameMap.erase(oldName);
  slot = std::move(item);
  slot->FOwner = this;
  // Names are one item each: another item of the new name leaves the list.
  WideString key = NameKey(slot->Name());
  const auto other = FNameMap.find(key);
  if (other != FNameMap.end()) {
    if (other->second < index) --index;
    Remove(other);
  }
  FNameMap.emplace(std::move(key), index);
}

TIndependentConfigItemPtr TIndependentConfigList::Add(TIndependentConfigItemPtr item) {
  QZ_CHECK(item != nullptr);
  WideString key = NameKey(item->Name());
  const auto found = FNameMap.find(key);
  if (found != FNameMap.end()) {
    // Names that differ only in letter case are one item: the later one takes the place.
    TIndependentConfigItemPtr& slot = FItems.at(found->second);
    if (slot != item) Detach(slot);
    slot = item;
  } else {
    FNameMap.emplace(std::move(key), static_cast<int>(FItems.size()));
    FItems.push_back(item);
  }
  item->FOwner = this;
  FIsDirty = true;
  return item;
}

TIndependentConfigItemPtr TIndependentConfigList::AddNewFrom(const TIndependentConfigItem& item) {
  TIndependentConfigItemPtr copy = New();
  copy->Assign(item);
  return Add(std::move(copy));
}

TIndependentConfigItemPtr TIndependentConfigList::FindByName(WideStringView name) const {
  if (!IsValidConfigFileName(name)) return nullptr;
  const auto found = FNameMap.find(NameKey(name));
  if (found == FNameMap.end()) return nullptr;
  return FItems.at(found->second);
}

void TIndependentConfigList::Delete(const TIndependentConfigItem& item) {
  Delete(WideString(item.Name()));
}

void TIndependentConfigList::Delete(const WideString& name) {
  const auto found = FNameMap.find(NameKey(name));
  if (found == FNameMap.end()) return;
  Remove(found);
  FIsDirty = true;
  QZ_CHECK(FNameMap.size() == FItems.size());
}

void TIndependentConfigList::Remove(TNameMap::iterator entry) {
  const int position = entry->second;
  FNameMap.erase(entry);
  Detach(FItems.at(position));
  FItems.erase(FItems.begin() + position);
  for (auto& other : FNameMap) {
    if (other.second > position) --other.second;
  }
}

void TIndependentConfigList::Clear() {
  for (const auto& item : FItems) Detach(item);
  FNameMap.clear();
  FItems.clear();
}

void TIndependentConfigList::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TIndependentConfigList*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  Clear();
  for (const auto& item : other->FItems) AddNewFrom(*item);
  AfterSort();
}

void TIndependentConfigList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    return WideCompareText(a->Name(), b->Name()) < 0;
  });
  AfterSort();
}

void TIndependentConfigList::AfterSort() {
  FNameMap.clear();
  for (size_t i = 0; i < FItems.size(); ++i) {
    FNameMap.insert_or_assign(NameKey(FItems[i]->Name()), static_cast<int>(i));
  }
}

void TIndependentConfigList::GetCategories(TWideStringList* list) const {
  QZ_CHECK(list != nullptr);
  list->SetSorted(true);
  list->SetDuplicates(TDuplicates::dupIgnore);
  for (const auto& item : FItems) list->Add(item->Category());
}

namespace {

// The description element of a document that is the quick read's fragment: the document must be
// one empty element named "Desc" and nothing else.
TXmlNode FragmentDesc(const TNativeXml& document) {
  const TXmlNode root = document.Root();
  if (!root || root.NextElement() || !XmlNodeIsElement(root, u"Desc") || root.FirstElement()) {
    return {};
  }
  return root;
}

// The description element of a whole configuration file: the first element in its root, named
// "Desc" and empty.
TXmlNode FileDesc(const TNativeXml& document) {
  const TXmlNode desc = document.Root().FirstElement();
  if (!desc || !XmlNodeIsElement(desc, u"Desc") || desc.FirstElement()) return {};
  return desc;
}

}  // namespace

TIndependentConfigItemPtr TIndependentConfigList::LoadFileDescText(WideStringView text,
                                                                   const WideString& name,
                                                                   TNativeXml& document) {
  // The description is written first and closes with the first "/>" of the file.
  const size_t start = text.find(u"<Desc ");
  const size_t end = text.find(u"/>");
  if (start == WideStringView::npos || end == WideStringView::npos || start >= end) {
    return nullptr;
  }
  TXmlNode desc;
  try {
    XmlLoadFromWideString(document, WideString(text.substr(start, end + 2 - start)));
    desc = FragmentDesc(document);
  } catch (const EXmlParseError&) {
    // Files written before ">" was escaped in attribute values may hold "/>" inside a value of
    // the description, where the fragment then ends: such a file's description is read from the
    // whole file.
    try {
      XmlLoadFromWideString(document, text);
      desc = FileDesc(document);
    } catch (const EXmlParseError&) {
      return nullptr;  // an unreadable description gives no item; the scan goes on
    }
  }
  if (!desc) return nullptr;
  TIndependentConfigItemPtr item = New();
  item->ReadFromXml(desc);
  item->SetName(name);
  return item;
}

TIndependentConfigItemPtr TIndependentConfigList::LoadFileDesc(const WideString& fileName,
                                                               TNativeXml& document) {
  WideString text;
  if (!LoadUTF8File(fileName, text, true)) return nullptr;
  return LoadFileDescText(text, WideExtractFileBaseName(fileName), document);
}

void TIndependentConfigList::BeforeLoadFiles(const std::vector<WideString>&) { Clear(); }

bool TIndependentConfigList::AcceptItem(const TIndependentConfigItemPtr& item) {
  return item != nullptr;
}

TIndependentConfigItemPtr TIndependentConfigList::NewItem() {
  return std::make_shared<TIndependentConfigItem>(this);
}

bool TIndependentConfigList::CheckXmlRoot(TXmlNode) { return true; }
void TIndependentConfigList::PrepareXmlRoot(TXmlNode) {}
void TIndependentConfigList::AfterFileIO(const WideString&) {}
void TIndependentConfigList::AfterFileSaved(const WideString&) {}

void TIndependentConfigList::LoadFiles(const std::vector<WideString>& fileNames) {
  BeforeLoadFiles(fileNames);
  const std::unique_ptr<TNativeXml> document = CreateXmlDocument(u"");
  for (const WideString& fileName : fileNames) {
    TIndependentConfigItemPtr item = LoadFileDesc(fileName, *document);
    if (item == nullptr || !IsValidConfigFileName(item->Name())) continue;
    if (AcceptItem(item)) Add(std::move(item));
  }
}

void TIndependentConfigList::LoadFolder(const WideString& folder, const WideString& ext) {
  namespace fs = std::filesystem;
  std::vector<WideString> fileNames;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    WideString name;
    try {
      name = it->path().filename().u16string();
    } catch (const std::exception&) {
      continue;  // a name that is no valid text names no configuration file
    }
    // File names count letter case here: the rest of the system builds them with this
    // extension, so only files that carry it exactly can be found again.
    if (name.size() < ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) {
      continue;
    }
    fileNames.push_back(folder + name);
  }
  if (fileNames.empty()) {
    Clear();
    return;
  }
  // The folder's own order differs between file systems; a fixed one keeps scans repeatable.
  std::sort(fileNames.begin(), fileNames.end());
  LoadFiles(fileNames);
  Sort();
}

void TIndependentConfigList::FillIni() {
  FIni.Clear();
  for (const auto& item : FItems) item->WriteToIni(FIni.AddSection());
}

WideString TIndependentConfigList::SaveToText() {
  FillIni();
  return FIni.SaveToText();
}

void TIndependentConfigList::LoadFromFile(const WideString& fileName) {
  WideString text;
  // A file that does not decrypt raises EDecodeFileError here.
  if (!LoadUTF8File(fileName, text, true)) RaiseLoadConfigFileError(fileName);
  LoadFromIndexText(text, fileName);
}

void TIndependentConfigList::LoadFromIndexText(WideStringView text, const WideString& fileName) {
  if (FIni.LoadFromText(text)) {
    Clear();
    for (int i = 0; i < FIni.Count(); ++i) {
      TIndependentConfigItemPtr item = New();
      item->ReadFromIni(FIni.GetSections(i));
      if (IsValidConfigFileName(item->Name())) Add(std::move(item));
    }
    FIsDirty = false;
    AfterFileIO(fileName);
    return;
  }
  // The older form: an XML document, read once and rewritten as ini text. Parse errors pass.
  const std::unique_ptr<TNativeXml> document = CreateXmlDocument(u"");
  XmlLoadFromWideString(*document, text);
  try {
    Clear();
    TXmlNode root = document->Root();
    if (!root || !CheckXmlRoot(root)) RaiseConfigContentError();
    for (TXmlNode child = root.FirstElement(); child; child = child.NextElement()) {
      if (!XmlNodeIsElement(child, u"Item")) continue;
      TIndependentConfigItemPtr item = New();
      item->ReadFromXml(child);
      if (IsValidConfigFileName(item->Name())) Add(std::move(item));
    }
    FIsDirty = false;
  } catch (const EQZConfigFile&) {
    RaiseLoadConfigFileError(fileName);
  }
  FillIni();
  const bool rewritten = FIni.SaveToFile(fileName);  // a failed write-back is ignored
  AfterFileIO(fileName);
  if (rewritten) AfterFileSaved(fileName);
}

void TIndependentConfigList::SaveToFile(const WideString& fileName) {
  FillIni();
  if (!FIni.SaveToFile(fileName)) RaiseSaveConfigFileError(fileName, errno);
  AfterFileIO(fileName);
  AfterFileSaved(fileName);
}

}  // namespace qz
