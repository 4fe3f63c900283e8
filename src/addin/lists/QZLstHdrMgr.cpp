/*
 * Edits list headers and their columns in memory and turns them into an XML document and back.
 * Loading goes through ReadDocument, which rebuilds the headers from the parsed document, and
 * saving goes through WriteDocument, which builds a new document from the headers instead of
 * patching the loaded one. Methods that add, move, delete or assign leave the dirty flag alone, so
 * whoever changes a header must call Changed on the manager. Pointers handed out for headers and
 * columns stay owned by their containers and die with Clear, Delete or a load.
 */
#include "addin/lists/QZLstHdrMgr.h"

#include <algorithm>

#include "base/QZProcessObject.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/WideStrings.h"
#include "model/QZItemClasses.h"
#include "model/QZMetaData.h"

namespace qz::addin {

QZ_PUBLISH(TQZListColumn);
QZ_PUBLISH(TQZListHeader);
QZ_PUBLISH(TQZListHeaderManager);

namespace {

constexpr uint32_t ColumnFieldsHashSize = 11;

// "1", "true", "yes" and any other non-zero number; everything else is false.
bool ReadBoolText(const WideString& Text) {
  if (SameText(Text, u"true") || SameText(Text, u"yes")) return true;
  int32_t value = 0;
  // The parse result is tested first, so text that is no number gives false: "-1" gives true, "0"
  // and "on" give false.
  return TryStrToInt(Text, value) && value != 0;
}

// The range is checked before the cast, so a number from a file that lies outside itUnknown to
// itFile becomes itUnknown.
TQZItemType ItemTypeOfOrdinal(int32_t Value) {
  return Value >= itUnknown && Value <= itFile ? static_cast<TQZItemType>(Value) : itUnknown;
}

}  // namespace

// ----- TQZListColumn -------------------------------------------------------------------------

TQZListColumn::TQZListColumn(TQZListHeader* AOwner, WideString ADefaultField)
    : FOwner(AOwner), FDefaultField(std::move(ADefaultField)) {}

void TQZListColumn::AddField(const WideString& ATemplateName, const WideString& AField) {
  // The map is made with the first template field, and its mere existence is what HasMultiField
  // and ColumnType test.
  if (!FFields) FFields = std::make_unique<HashMapWStrWStr::TCustomHashMap>(ColumnFieldsHashSize);
  FFields->Add(ATemplateName, AField);
}

void TQZListColumn::DeleteField(const WideString& ATemplateName) {
  if (!FFields) return;
  FFields->Delete(ATemplateName);
  // An empty map left here would still make the column report lctMultiField and be found by
  // IndexOfMultiFieldTitle.
  if (FFields->Count() == 0) FFields.reset();
}

void TQZListColumn::ClearFields() noexcept { FFields.reset(); }

WideString TQZListColumn::Field(const WideString& ATemplateName) const {
  WideString field;
  // An empty template name skips the map, so the default field is the answer even for a
  // multi-field column.
  if (FFields && !ATemplateName.empty() && FFields->Find(ATemplateName, field)) return field;
  return FDefaultField;
}

void TQZListColumn::GetFieldTemplates(std::vector<WideString>& AList) const {
  AList.clear();
  if (!FFields) return;
  FFields->Iterate([&AList](const WideString& Name, WideString&, void*) {
    AList.push_back(Name);
    return true;
  });
}

// FOwner is not copied: a column assigned from another header still belongs to its own.
void TQZListColumn::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TQZListColumn*>(&Source);
  if (source == nullptr) return TPersistent::Assign(Source);
  // Assigning a column to itself would otherwise drop its template fields at the reset below
  // before they were read.
  if (source == this) return;
  FDefaultField = source->FDefaultField;
  FFields.reset();
  if (source->FFields) {
    std::vector<WideString> templates;
    source->GetFieldTemplates(templates);
    // Added in reverse so that the buckets' lists keep the source's order.
    for (auto it = templates.rbegin(); it != templates.rend(); ++it) {
      AddField(*it, source->Field(*it));
    }
  }
  FTitle = source->FTitle;
  FWidth = source->FWidth;
}

// ----- TQZListHeader -------------------------------------------------------------------------

TQZListHeader::TQZListHeader(TQZListHeaderManager* AManager, WideString AID, TQZItemType AItemType)
    : FManager(AManager),
      FID(std::move(AID)),
      FItemType(AItemType),
      FGroupParams(std::make_unique<TQZListGroupParams>()),
      FSortParams(std::make_unique<TQZItemSortParams>()) {}

TQZListColumn* TQZListHeader::Add(const WideString& AField) {
  FColumns.push_back(std::make_unique<TQZListColumn>(this, AField));
  // The pointer survives later calls of Add, because a growing vector moves the unique_ptrs and
  // not the columns they own.
  return FColumns.back().get();
}

void TQZListHeader::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TQZListHeader*>(&Source);
  if (source == nullptr) return TPersistent::Assign(Source);
  // Without this return, self-assignment would clear the very columns it is about to copy.
  if (source == this) return;
  // Stored directly, since SetAutoSize would check against the columns this header holds before
  // the copy: a header still without columns would refuse 2.
  FAutoSize = source->FAutoSize;
  FCustomizable = source->FCustomizable;
  FColumns.clear();
  for (const auto& column : source->FColumns) Add(column->DefaultField())->Assign(*column);
  FGroupParams->Assign(*source->FGroupParams);
  FItemType = source->FItemType;
  FSortParams->Assign(*source->FSortParams);
}

// FAutoSize keeps its value, so ValidAutoSize answers -1 until enough columns exist again.
void TQZListHeader::Clear() noexcept { FColumns.clear(); }

void TQZListHeader::Delete(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) return;
  FColumns.erase(FColumns.begin() + AIndex);
}

void TQZListHeader::Move(int32_t ASource, int32_t ADest) {
  if (ASource < 0 || ASource >= Count() || ADest < 0 || ADest >= Count()) return;
  auto column = std::move(FColumns[ASource]);
  FColumns.erase(FColumns.begin() + ASource);
  // ADest counts in the list without the moved column, which therefore ends up exactly at ADest.
  // Moving 0 to 2 in A B C D first leaves B C D, then gives B C A D; the last index appends.
  FColumns.insert(FColumns.begin() + ADest, std::move(column));
}

int32_t TQZListHeader::IndexOfField(WideStringView AField) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FColumns[i]->DefaultField() == AField) return i;
  }
  return -1;
}

int32_t TQZListHeader::IndexOfMultiFieldTitle(WideStringView ATitle) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FColumns[i]->HasMultiField() && FColumns[i]->Title() == ATitle) return i;
  }
  return -1;
}

TQZListColumn* TQZListHeader::GetColumns(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return EmptyListColumn();
  return FColumns[AIndex].get();
}

void TQZListHeader::SetAutoSize(int32_t Value) noexcept {
  // A value out of range is ignored and the old one stays. With 3 columns, -1 to 2 are taken, so
  // the columns must be added before this is called.
  if (Value >= -1 && Value < Count()) FAutoSize = Value;
}

int32_t TQZListHeader::ValidAutoSize() const noexcept {
  // The stored index can lie past the columns, because reading and assigning do not check it and
  // removing columns does not adjust it. An AutoSize of 5 on four columns gives -1.
  return FAutoSize >= 0 && FAutoSize < Count() ? FAutoSize : -1;
}

// ----- TQZListHeaderManager ------------------------------------------------------------------

TQZListHeaderManager::TQZListHeaderManager() : FDoc(std::make_unique<TNativeXml>()) {}

TQZListHeaderManager::~TQZListHeaderManager() = default;

TQZListHeader* TQZListHeaderManager::Add(const WideString& AID, TQZItemType AItemType) {
  return Insert(Count(), AID, AItemType);
}

TQZListHeader* TQZListHeaderManager::Insert(int32_t AIndex, const WideString& AID,
                                            TQZItemType AItemType) {
  // The limit is one above Count because inserting at Count appends, as Add does: with 3 headers,
  // 0 to 3 fit.
  CheckListIndex(AIndex, Count() + 1);
  auto header = std::make_unique<TQZListHeader>(this, AID, AItemType);
  // Taken before the move below, which leaves the local unique_ptr empty.
  TQZListHeader* made = header.get();
  FHeaders.insert(FHeaders.begin() + AIndex, std::move(header));
  return made;
}

void TQZListHeaderManager::Delete(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) return;
  FHeaders.erase(FHeaders.begin() + AIndex);
}

void TQZListHeaderManager::Clear() noexcept { FHeaders.clear(); }

TQZListHeader* TQZListHeaderManager::GetHeaderByIndex(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return EmptyListHeader();
  return FHeaders[AIndex].get();
}

// Insert does not refuse an ID already present; of two headers with the same ID, the first is
// found.
int32_t TQZListHeaderManager::IndexOfHeader(WideStringView AID) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FHeaders[i]->ID() == AID) return i;
  }
  return -1;
}

TQZListHeader* TQZListHeaderManager::GetHeaders(WideStringView AID) const {
  // An unknown ID arrives as -1, which GetHeaderByIndex turns into the shared empty header.
  return GetHeaderByIndex(IndexOfHeader(AID));
}

void TQZListHeaderManager::GetItemHeaders(TQZItemType AItemType, TWideStringList& AList) const {
  AList.Clear();
  for (const auto& header : FHeaders) {
    if (header->ItemType() == AItemType && header->Customizable()) {
      // The list receives plain pointers to headers owned here, so it must not be used after
      // Clear, Delete or a load has destroyed them.
      AList.AddObject(header->ID(), header.get());
    }
  }
}

void TQZListHeaderManager::Assign(const TPersistent& Source) {
  const auto* source = dynamic_cast<const TQZListHeaderManager*>(&Source);
  if (source == nullptr) return TPersistent::Assign(Source);
  if (source == this) return;
  Clear();
  for (const auto& header : source->FHeaders) {
    // The ID is passed to Add because the header's own Assign leaves it alone; Add also makes this
    // manager the owner of the copy.
    Add(header->ID(), header->ItemType())->Assign(*header);
  }
}

void TQZListHeaderManager::Load() { LoadFromFile(GetConfigFileName(ListHeadersFileName)); }

bool TQZListHeaderManager::Save() { return SaveToFile(GetConfigFileName(ListHeadersFileName)); }

void TQZListHeaderManager::LoadFromFile(WideStringView AFileName) {
  const WideString fileName(AFileName);
  if (!WideFileExists(fileName)) {
    // Views fall back on the empty header and their default column.
    Clear();
    FDoc = std::make_unique<TNativeXml>();
    FIsDirty = false;
    return;
  }
  // The present headers are cleared only in ReadDocument, so an error raised while reading the
  // file leaves them in place.
  XmlLoadFromFile(*FDoc, fileName, true);
  ReadDocument();
}

void TQZListHeaderManager::LoadFromString(WideStringView AXml) {
  XmlLoadFromWideString(*FDoc, AXml);
  ReadDocument();
}

void TQZListHeaderManager::ReadDocument() {
  Clear();
  const TXmlNode root = FDoc->Root();
  if (!XmlNodeIsElement(root, ListHeadersRootName)) {
    throw EListHeaderError(Format(Translate(u"Invalid list header file: the root element is "
                                            u"\"%s\", not \"%s\""),
                                  {XmlNodeGetName(root), WideString(ListHeadersRootName)}));
  }
  // Fetched once, at the first header with sort parameters; a document without them does not ask
  // for the metadata at all.
  TItemMetaDataManager* meta = nullptr;
  for (TXmlNode node = root.FirstElement(); node; node = node.NextElement()) {
    TQZListHeader* header =
        Add(XmlNodeGetName(node),
            ItemTypeOfOrdinal(StrToIntDef(XmlNodeGetAttribute(node, u"Type"), itUnknown)));
    // Written to the field directly: no column has been read yet, so SetAutoSize would refuse
    // every index from 0 up.
    header->FAutoSize = StrToIntDef(XmlNodeGetAttribute(node, u"AutoSize"), -1);
    // A header made in code starts customizable, but one read without this attribute is not.
    // WriteDocument relies on that and writes the attribute only when it is set.
    header->FCustomizable = ReadBoolText(XmlNodeGetAttribute(node, u"Customizable"));
    header->FGroupParams->LoadFromString(XmlNodeGetAttribute(node, u"GroupParams"));
    const WideString sort = XmlNodeGetAttribute(node, u"SortParams");
    if (!sort.empty()) {
      if (meta == nullptr) meta = GetItemMetaDataManager();
      // Sort parameters are read against the field definitions of the header's item type, so the
      // type must be known by now.
      header->FSortParams->LoadFromString(sort, *meta->GetFieldDefs(header->ItemType()));
    }
    for (TXmlNode item = node.FirstElement(); item; item = item.NextElement()) {
      TQZListColumn* column = header->Add(XmlNodeGetAttribute(item, u"Field"));
      column->SetTitle(XmlNodeGetAttribute(item, u"Title"));
      column->SetWidth(StrToIntDef(XmlNodeGetAttribute(item, u"Width"), ListColumnDefaultWidth));
      for (TXmlNode field = item.FirstElement(); field; field = field.NextElement()) {
        // The first nested element makes this a multi-field column; an item without any stays a
        // plain one.
        column->AddField(XmlNodeGetAttribute(field, u"Type"), XmlNodeGetAttribute(field, u"Field"));
      }
    }
  }
  FIsDirty = false;
}

void TQZListHeaderManager::WriteDocument() {
  // All IDs are checked before anything is built, so a refused ID leaves the document and the
  // dirty flag as they were.
  for (const auto& header : FHeaders) {
    if (!IsValidXmlElementName(header->ID())) {
      throw EListHeaderError(
          Format(Translate(u"A list header ID must be an XML name: \"%s\""), {header->ID()}));
    }
  }
  auto doc = CreateXmlDocument(ListHeadersRootName);
  const TXmlNode root = doc->Root();
  for (const auto& header : FHeaders) {
    const TXmlNode node = XmlNodeAddChild(root, header->ID());
    XmlNodeAddIntAttribute(node, u"Type", header->ItemType());
    // The raw value is written, not ValidAutoSize, so an index out of range comes through a load
    // and save unchanged.
    XmlNodeAddIntAttribute(node, u"AutoSize", header->AutoSize());
    if (header->Customizable()) XmlNodeAddAttribute(node, u"Customizable", u"1");
    XmlNodeAddAttribute(node, u"GroupParams", header->GroupParams().SaveToString());
    XmlNodeAddAttribute(node, u"SortParams", header->SortParams().SaveToString());
    for (const auto& column : header->FColumns) {
      const TXmlNode item = XmlNodeAddChild(node, u"Item");
      XmlNodeAddAttribute(item, u"Field", column->DefaultField());
      XmlNodeAddAttribute(item, u"Title", column->Title());
      XmlNodeAddIntAttribute(item, u"Width", column->Width());
      std::vector<WideString> templates;
      column->GetFieldTemplates(templates);
      // In reverse, so that the map read back from the file holds its entries in the same order
      // and the next save writes the same text.
      for (auto it = templates.rbegin(); it != templates.rend(); ++it) {
        const WideString& name = *it;
        const TXmlNode field = XmlNodeAddChild(item, u"Item");
        XmlNodeAddAttribute(field, u"Type", name);
        XmlNodeAddAttribute(field, u"Field", column->Field(name));
      }
    }
  }
  // The new document replaces the old one only when complete; an exception during building leaves
  // FDoc untouched.
  FDoc = std::move(doc);
  // Saving to a string passes here too and so clears the flag just as saving to a file does.
  FIsDirty = false;
}

bool TQZListHeaderManager::SaveToFile(WideStringView AFileName) {
  WriteDocument();
  return XmlSaveToFile(*FDoc, AFileName, true);
}

void TQZListHeaderManager::SaveToString(WideString& AXml) {
  WriteDocument();
  AXml = XmlSaveToWideString(*FDoc);
}

WideString TQZListHeaderManager::SaveToString() {
  WideString xml;
  SaveToString(xml);
  return xml;
}

// ----- Shared objects ------------------------------------------------------------------------

TQZListHeader* EmptyListHeader() {
  // Made at the first call and not destroyed, so pointers to it stay valid to the end of the
  // process. It is one modifiable object shared by every missed lookup: a sort or group setting
  // written to it would show up in all of them.
  static TQZListHeader* const header = new TQZListHeader(nullptr, WideString(), itRef);
  return header;
}

TQZListColumn* EmptyListColumn() {
  // The empty header is named as owner but does not hold this column, so its Count stays 0.
  static TQZListColumn* const column = new TQZListColumn(EmptyListHeader(), WideString());
  return column;
}

namespace {
// Being constinit, the holder is ready before any dynamic initialiser runs, and no file is read
// until the function is called on first use.
constinit TProcessObject<TQZListHeaderManager> gListHeaderManager([] {
  auto made = std::make_unique<TQZListHeaderManager>();
  made->Load();
  return made;
});
}  // namespace

TQZListHeaderManager& GetListHeaderManager() { return gListHeaderManager.Get(); }

}  // namespace qz::addin
