#include "model/QZItemClasses.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/QZBuildProfile.h"
#include "base/QZScopeGuard.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZExceptionLog.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

QZ_PUBLISH(TQZItem);
QZ_PUBLISH(TQZRelationItem);
QZ_PUBLISH(TQZRelationItems);
QZ_PUBLISH(TCategorizedItem);
QZ_PUBLISH(TNote);
QZ_PUBLISH(TReference);
QZ_PUBLISH(TCategorizedItems);
QZ_PUBLISH(TReferences);

namespace {

constexpr WideStringView kAuthorName = u"author";

// The number of children an item element must have.
constexpr int kItemChildCount = 10;

TMetaFieldDef* FieldDefOf(TObject* Object) { return dynamic_cast<TMetaFieldDef*>(Object); }

// Integer text, or Default.
int32_t IntOrDefault(WideStringView Text, int32_t Default) {
  int32_t value = 0;
  return TryStrToInt(Text, value) ? value : Default;
}

// Appends the UTF-16 form of UTF-8 bytes as UTF8ToWide makes it: bytes in ASCII unit by unit
// (each stands for itself), any other text through the decoder.
void AppendUTF8(WideString& Text, std::string_view Bytes) {
  if (std::all_of(Bytes.begin(), Bytes.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    const size_t at = Text.size();
    Text.resize(at + Bytes.size());
    std::copy(Bytes.begin(), Bytes.end(), Text.begin() + static_cast<std::ptrdiff_t>(at));
  } else {
    Text += UTF8ToWide(Bytes);
  }
}

void LogSkippedName(WideStringView What, WideStringView Name) {
  LogExceptionText(
      Format(u"Items XML: the %s \"%s\" is no XML element name and was not written", {What, Name}));
}

bool IsNameStartUnit(char32_t C) noexcept {
  return C == u':' || C == u'_' || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') ||
         (C >= 0xC0 && C <= 0xD6) || (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) ||
         (C >= 0x370 && C <= 0x37D) || (C >= 0x37F && C <= 0x1FFF) ||
         (C >= 0x200C && C <= 0x200D) || (C >= 0x2070 && C <= 0x218F) ||
         (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) ||
         (C >= 0xF900 && C <= 0xFDCF) || (C >= 0xFDF0 && C <= 0xFFFD) ||
         (C >= 0x10000 && C <= 0xEFFFF);
}

bool IsNameUnit(char32_t C) noexcept {
  return IsNameStartUnit(C) || C == u'-' || C == u'.' || (C >= u'0' && C <= u'9') || C == 0xB7 ||
         (C >= 0x300 && C <= 0x36F) || (C >= 0x203F && C <= 0x2040);
}

}  // namespace

uint32_t RelationFlagOfItemType(TQZItemType ItemType) noexcept {
  switch (ItemType) {
    case itNote:
      return 0x10000000u;
    case itRef:
      return 0x04000000u;
    case itDir:
      return 0x01000000u;
    case itFile:
      return 0x40000000u;
    default:
      return 0;
  }
}

bool IsValidXmlElementName(WideStringView Name) noexcept {
  if (Name.empty()) return false;
  bool first = true;
  for (size_t i = 0; i < Name.size(); ++i) {
    char32_t c = Name[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= Name.size() || Name[i + 1] < 0xDC00 || Name[i + 1] > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (Name[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (first ? !IsNameStartUnit(c) : !IsNameUnit(c)) return false;
    first = false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TQZItem
// ---------------------------------------------------------------------------------------------

TQZItem::~TQZItem() = default;

void TQZItem::Release() noexcept {
  if (--FRefCount < 1) delete this;
}

void TQZItem::Assign(const TPersistent& Source) {
  const auto* src = dynamic_cast<const TQZItem*>(&Source);
  if (src == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  FID = src->FID;
  if (FLoader == nullptr) FLoader = src->FLoader;
  if (src->FRelations) {
    SetRelations(*src->FRelations);
  } else {
    FRelations.reset();
  }
  FTitle = src->FTitle;
  FTemp = src->FTemp;
  ClearDirtyFlags();
}

void TQZItem::AssignDirtyFlags(const TQZItem& Source) { FIsDirty = Source.FIsDirty; }

void TQZItem::ClearDirtyFlags() { FIsDirty = false; }

TItemPtr<TQZItem> TQZItem::Create() const { return MakeItem<TQZItem>(FItemType); }

void TQZItem::LoadAll() { Relations(); }

void TQZItem::MakeNew(bool ClearRelations) {
  FID = -1;
  FIsDirty = true;
  FLoader = nullptr;
  if (ClearRelations) Relations().Clear(false);
}

void TQZItem::ReloadRelations() noexcept { FRelations.reset(); }

bool TQZItem::IsRelationsDirty() const { return FRelations && FRelations->IsDirty(); }

void TQZItem::SetOwnsRelations(bool Value) noexcept {
  if (Value != FOwnsRelations && !FRelations) FOwnsRelations = Value;
}

TQZRelationItems& TQZItem::Relations() {
  if (!FRelations) {
    FRelations = std::make_unique<TQZRelationItems>(this, FOwnsRelations);
    if (FID != -1 && FLoader != nullptr) FLoader->LoadRelations(*this);
  }
  return *FRelations;
}

void TQZItem::SetRelations(const TQZRelationItems& Value) {
  if (!FRelations) FRelations = std::make_unique<TQZRelationItems>(this, FOwnsRelations);
  FRelations->Assign(Value);
}

void TQZItem::SetTitle(const WideString& Value) {
  if (Value == FTitle) return;
  FTitle = Value;
  MarkDirty();
}

// ---------------------------------------------------------------------------------------------
// Relations
// ---------------------------------------------------------------------------------------------

TQZRelationItem::TQZRelationItem(TQZRelationItems* AOwner, TQZItem* AItem)
    : FQZItem(AItem), FOwner(AOwner) {
  if (HoldsItem() && FQZItem) FQZItem->AddRef();
}

TQZRelationItem::~TQZRelationItem() {
  if (HoldsItem() && FQZItem) FQZItem->Release();
}

bool TQZRelationItem::HoldsItem() const noexcept { return FOwner && FOwner->OwnsItems(); }

void TQZRelationItem::SetQZItem(TQZItem* Value) noexcept {
  if (Value == FQZItem) return;
  if (HoldsItem()) {
    if (Value) Value->AddRef();
    if (FQZItem) FQZItem->Release();
  }
  FQZItem = Value;
}

WideString TQZRelationItem::TypeName() const {
  const TWideStringList* names = FOwner ? FOwner->TypeNames() : nullptr;
  if (names == nullptr || FTypeIndex < 0 || FTypeIndex >= names->Count()) return WideString();
  return names->Strings(FTypeIndex);
}

TQZRelationItems::~TQZRelationItems() {
  // Each entry releases its item as it goes.
  FItemsDeleted.clear();
  FItemsValid.clear();
}

TQZRelationItem* TQZRelationItems::Add(const TItemPtr<TQZItem>& Item) {
  FItemsValid.push_back(std::make_unique<TQZRelationItem>(this, Item.get()));
  return FItemsValid.back().get();
}

void TQZRelationItems::Delete(int32_t Index, bool AddToDeleted) {
  CheckListIndex(Index, Count());
  const TQZRelationItem& entry = *FItemsValid[static_cast<size_t>(Index)];
  if (entry.State() != rsNew && AddToDeleted) {
    auto copy = std::make_unique<TQZRelationItem>(this, entry.QZItem());
    copy->SetDirection(entry.Direction());
    copy->SetState(entry.State());
    copy->SetTypeIndex(entry.TypeIndex());
    FItemsDeleted.push_back(std::move(copy));
  }
  // The entry releases its item when the list owns it.
  FItemsValid.erase(FItemsValid.begin() + Index);
}

void TQZRelationItems::Clear(bool AddToDeleted) {
  for (int32_t i = Count() - 1; i >= 0; --i) Delete(i, AddToDeleted);
}

void TQZRelationItems::Unchanged() {
  for (auto& entry : FItemsValid) entry->SetState(rsNormal);
  FItemsDeleted.clear();
}

void TQZRelationItems::Assign(const TPersistent& Source) {
  const auto* src = dynamic_cast<const TQZRelationItems*>(&Source);
  if (src == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  FItemsDeleted.clear();
  FItemsValid.clear();
  CopyList(src->FItemsDeleted, FItemsDeleted);
  CopyList(src->FItemsValid, FItemsValid);
}

void TQZRelationItems::CopyList(const TEntries& Source, TEntries& Target) {
  Target.reserve(Source.size());
  for (const auto& entry : Source) {
    TItemPtr<TQZItem> item(entry->QZItem());
    if (FOwnsItems && item) {
      // An owning list keeps copies of its own.
      TItemPtr<TQZItem> copy = item->Create();
      copy->Assign(*item);
      item = std::move(copy);
    }
    auto target = std::make_unique<TQZRelationItem>(this, item.get());
    target->SetDirection(entry->Direction());
    target->SetState(entry->State());
    target->SetTypeIndex(entry->TypeIndex());
    Target.push_back(std::move(target));
  }
}

TQZRelationItem* TQZRelationItems::GetItems(int32_t Index) const {
  CheckListIndex(Index, Count());
  return FItemsValid[static_cast<size_t>(Index)].get();
}

TQZRelationItem* TQZRelationItems::GetItemsDeleted(int32_t Index) const {
  CheckListIndex(Index, DeletedCount());
  return FItemsDeleted[static_cast<size_t>(Index)].get();
}

bool TQZRelationItems::IsDirty() const {
  if (!FItemsDeleted.empty()) return true;
  return std::any_of(FItemsValid.begin(), FItemsValid.end(),
                     [](const auto& entry) { return entry->State() != rsNormal; });
}

// ---------------------------------------------------------------------------------------------
// TCategorizedItem
// ---------------------------------------------------------------------------------------------

namespace {

// The list of changed multi-part field names: sorted, without duplicates.
std::unique_ptr<TWideStringList> NewMPFieldNameList() {
  auto list = std::make_unique<TWideStringList>();
  list->SetDuplicates(TDuplicates::dupIgnore);
  list->SetSorted(true);
  return list;
}

}  // namespace

TCategorizedItem::TCategorizedItem(TQZCateItemType AItemType) : TQZItem(AItemType) {
  FMetaTemplate = GetItemMetaDataManager()->GetTemplates(AItemType)->GetTemplates(u"");
  FMetaTemplateName = FMetaTemplate->Name();
}

TCategorizedItem::~TCategorizedItem() = default;

bool TCategorizedItem::DoGetValue(WideStringView, WideString&) { return false; }
const WideString* TCategorizedItem::HeldValue(WideStringView) const noexcept { return nullptr; }

bool TCategorizedItem::DoSetValue(const WideString&, const WideString&) { return false; }

TWideStringList* TCategorizedItem::GetMPList(TMPFieldType) { return nullptr; }

void TCategorizedItem::MPFieldsChanged(TMPFieldTypes FieldTypes, int32_t, bool) {
  FMPFieldTypesChanged = TMPFieldTypes::FromBits(FMPFieldTypesChanged.Bits() | FieldTypes.Bits());
}

void TCategorizedItem::Assign(const TPersistent& Source) {
  TQZItem::Assign(Source);
  const auto* src = dynamic_cast<const TCategorizedItem*>(&Source);
  if (src == nullptr || src == this) return;
  if (src->FDetails) {
    ShareDetails(*src);
  } else {
    FDetails.reset();
    FDetailsBorrowed = false;
  }
  FMetaTemplate = src->FMetaTemplate;
  FMetaTemplateName = src->FMetaTemplateName;
  TouchValues();
  FRelationFlags = src->FRelationFlags;
  FStar = src->FStar;
  FTag = src->FTag;
  FUID = src->FUID;
  FNumCategory = src->FNumCategory;
  FIsRead = src->FIsRead;
  FIsClearRefFields = src->FIsClearRefFields;
  ClearDirtyFlags();
}

void TCategorizedItem::AssignDirtyFlags(const TQZItem& Source) {
  TQZItem::AssignDirtyFlags(Source);
  const auto* src = dynamic_cast<const TCategorizedItem*>(&Source);
  if (src == nullptr || src == this) return;
  FIsDetailsDirty = src->FIsDetailsDirty;
  FMPFieldTypesChanged = src->FMPFieldTypesChanged;
  if (src->FMPFieldNamesChanged) {
    if (!FMPFieldNamesChanged) FMPFieldNamesChanged = NewMPFieldNameList();
    FMPFieldNamesChanged->Assign(*src->FMPFieldNamesChanged);
  } else if (FMPFieldNamesChanged) {
    FMPFieldNamesChanged->Clear();
  }
}

void TCategorizedItem::ClearDirtyFlags() {
  TQZItem::ClearDirtyFlags();
  FIsDetailsDirty = false;
  FMPFieldTypesChanged = TMPFieldTypes();
  FMPFieldNamesChanged.reset();
}

const TWideStringList& TCategorizedItem::MPFieldNamesChanged() const noexcept {
  static const TWideStringList kNone;
  return FMPFieldNamesChanged ? *FMPFieldNamesChanged : kNone;
}

TItemPtr<TQZItem> TCategorizedItem::Create() const {
  return MakeItem<TCategorizedItem>(ItemType());
}

void TCategorizedItem::LoadAll() {
  TQZItem::LoadAll();
  Details();
}

void TCategorizedItem::MakeNew(bool ClearRelations) {
  TQZItem::MakeNew(ClearRelations);
  SetUID(TGUID{});
  FNumCategory = 0;
  FIsDetailsDirty = true;
  FMPFieldTypesChanged = AllMPFieldTypes;
}

namespace {

// An empty detail list of an item type, without a handler.
std::shared_ptr<TItemDetailStringList> NewDetailList(TQZItemType ItemType) {
  const bool webHost = GetBuildProfile() == TBuildProfile::bpWebHost ||
                       GetBuildProfile() == TBuildProfile::bpWebHostWPS;
  return std::make_shared<TItemDetailStringList>(webHost ? 271 : 31,
                                                 GetItemMetaDataManager()->GetFieldDefs(ItemType));
}

}  // namespace

TItemDetailStringList& TCategorizedItem::MakeDetails() {
  FDetails = NewDetailList(ItemType());
  FDetailsBorrowed = false;
  TouchValues();
  FDetails->SetNotify([this](int32_t Index, bool Deleted) { DetailChanged(Index, Deleted); });
  return *FDetails;
}

TItemDetailStringList& TCategorizedItem::ReadDetails() {
  if (!FDetails) {
    MakeDetails();
    if (ID() != -1 && State() != isLoading && Loader() != nullptr) Loader()->LoadDetails(*this);
  }
  return *FDetails;
}

TItemDetailStringList& TCategorizedItem::Details() {
  ReadDetails();
  OwnDetails();
  return *FDetails;
}

void TCategorizedItem::OwnDetails() {
  if (!FDetails || (!FDetailsBorrowed && FDetails.use_count() == 1)) return;
  const std::shared_ptr<TItemDetailStringList> shared = std::move(FDetails);
  std::shared_ptr<TItemDetailStringList> own = NewDetailList(ItemType());
  // The lines keep their definitions: the list has no handler yet to look them up again.
  own->SetCaseSensitive(shared->CaseSensitive());
  own->SetDuplicates(shared->Duplicates());
  own->SetCapacity(shared->Count());
  for (int32_t i = 0; i < shared->Count(); ++i) {
    own->AddObject(shared->Strings(i), shared->Objects(i));
  }
  if (shared->Sorted()) own->SetSorted(true);
  own->SetNotify([this](int32_t Index, bool Deleted) { DetailChanged(Index, Deleted); });
  FDetails = std::move(own);
  FDetailsBorrowed = false;
  TouchValues();
}

void TCategorizedItem::ShareDetails(const TCategorizedItem& Source) {
  // Lines of another item type carry other definitions: those are copied line by line.
  if (Source.ItemType() != ItemType() || Source.FDetails->UpdateCount() > 0) {
    SetDetails(Source.FDetails.get());
    return;
  }
  if (FDetails) CollectMPFieldNames();
  FDetails = Source.FDetails;
  FDetailsBorrowed = true;
  TouchValues();
  // What copying the lines reports: every line changed, every split list to be made again.
  FIsDetailsDirty = true;
  CollectMPFieldNames();
  MPFieldsChanged(AllMPFieldTypes, -1, false);
}

void TCategorizedItem::SetDetails(const TWideStringList* Value) {
  // The lines given may be those of the list about to be copied: they stay alive meanwhile.
  const std::shared_ptr<TItemDetailStringList> before = FDetails;
  if (!FDetails) MakeDetails();
  OwnDetails();
  // A list given its own lines must not lose them to the clearing below.
  std::unique_ptr<TWideStringList> copy;
  if (Value == FDetails.get()) {
    copy = std::make_unique<TWideStringList>();
    copy->Assign(*Value);
    Value = copy.get();
  }
  const TQZItemState oldState = State();
  SetState(isLoading);
  FDetails->BeginUpdate();
  // Whatever happens, the update ends, the state comes back and the split lists are rebuilt.
  auto finish = OnScopeExit([&] {
    FDetails->EndUpdate();
    SetState(oldState);
    MPFieldsChanged(AllMPFieldTypes, -1, false);
  });
  CollectMPFieldNames();
  FDetails->Clear();
  if (Value != nullptr) {
    FDetails->SetCapacity(Value->GetCapacity());
    for (int32_t i = 0; i < Value->Count(); ++i) {
      FDetails->AddObject(Value->Strings(i), Value->Objects(i));
    }
    CollectMPFieldNames();
  }
}

void TCategorizedItem::DetailChanged(int32_t Index, bool Deleted) {
  MarkDirty();
  FIsDetailsDirty = true;
  if (State() == isLoading) return;
  if (Index < 0) {
    MPFieldsChanged(AllMPFieldTypes, Index, Deleted);
    CollectMPFieldNames();
    return;
  }
  TMetaFieldDef* def = FieldDefOf(FDetails->Objects(Index));
  if (def == nullptr || !def->IsMPField()) return;
  MPFieldsChanged(TMPFieldTypes{def->FieldType()}, Index, Deleted);
  AddMPFieldNameChanged(def->Name(), def);
}

void TCategorizedItem::CollectMPFieldNames() {
  QZ_CHECK(FDetails != nullptr);
  for (int32_t i = 0; i < FDetails->Count(); ++i) {
    TMetaFieldDef* def = FieldDefOf(FDetails->Objects(i));
    if (def != nullptr && def->IsMPField()) AddMPFieldNameChanged(def->Name(), def);
  }
}

void TCategorizedItem::AddMPFieldNameChanged(const WideString& Name, TMetaFieldDef* Def) {
  if (!FMPFieldNamesChanged) FMPFieldNamesChanged = NewMPFieldNameList();
  FMPFieldNamesChanged->AddObject(Name, Def);
}

TFieldType TCategorizedItem::TemplateFieldType(WideStringView Name) const {
  return FMetaTemplate->GetFields(Name)->FieldType();
}

WideString TCategorizedItem::GetValues(WideStringView Name) {
  WideString buffer;
  const WideStringView value = ValueView(Name, buffer);
  if (value.data() == buffer.data()) return buffer;
  return WideString(value);
}

WideStringView TCategorizedItem::ValueView(WideStringView Name, WideString& Buffer) {
  auto made = [&Buffer](WideString Value) -> WideStringView {
    Buffer = std::move(Value);
    return Buffer;
  };
  if (Name.empty()) return {};
  if (const WideString* held = HeldValue(Name)) return *held;
  if (DoGetValue(Name, Buffer)) return Buffer;
  // The names of the item's own properties; a detail's name starts with "_".
  if (Name.front() == u'_') return DetailView(Name, Buffer);
  if (Name == u"id") return made(IntToStr(ID()));
  if (Name == u"title") return Title();
  if (Name == u"temp") return Temp();
  if (Name == u"template") {
    return made(GetItemMetaDataManager()
                    ->GetTemplates(ItemType())
                    ->GetTemplates(FMetaTemplateName)
                    ->Name());
  }
  if (Name == u"rel_flags") return made(IntToStr(FRelationFlags));
  if (Name == u"star") return made(IntToStr(FStar));
  if (Name == u"tag") return made(IntToStr(FTag));
  if (Name == u"uid") return made(GUIDToWideString(FUID));
  if (Name == u"is_read") return FIsRead ? u"1" : u"0";
  return DetailView(Name, Buffer);
}

WideStringView TCategorizedItem::DetailView(WideStringView Name, WideString& Buffer) {
  auto made = [&Buffer](WideString Value) -> WideStringView {
    Buffer = std::move(Value);
    return Buffer;
  };
  const WideStringView value = ReadDetails().ValueView(Name);
  // Most values asked for are empty or no count of minutes (a date is stored as one): those
  // stay as they are without the type's lookup.
  if (value.empty()) return {};
  const TDateTime d = MinutesStrToDateTime(value);
  if (d == MinutesOrigin) return value;
  const TFieldType type = TemplateFieldType(Name);
  if (type == ftDate || type == ftDateTime) {
    return made(type == ftDate ? DateToStrISO(d) : DateTimeToStrISO(d));
  }
  return value;
}

void TCategorizedItem::SetValues(const WideString& Name, const WideString& Value) {
  if (Name.empty()) return;
  if (DoSetValue(Name, Value)) return;
  int32_t number = 0;
  if (Name == u"id") {
    if (TryStrToInt(Value, number)) SetID(number);
  } else if (Name == u"title") {
    SetTitle(Value);
  } else if (Name == u"temp") {
    SetTemp(Value);
  } else if (Name == u"template") {
    SetMetaTemplateName(Value);
  } else if (Name == u"rel_flags") {
    if (TryStrToInt(Value, number)) SetRelationFlags(number);
  } else if (Name == u"star") {
    if (TryStrToInt(Value, number)) SetStar(number);
  } else if (Name == u"tag") {
    if (TryStrToInt(Value, number)) SetTag(number);
  } else if (Name == u"uid") {
    SetUID(WideStringToGUID(Value));
  } else if (Name == u"is_read") {
    if (TryStrToInt(Value, number)) SetIsRead(number != 0);
  } else {
    const TFieldType type = TemplateFieldType(Name);
    if (type == ftDate || type == ftDateTime) {
      const TDateTime d = StrToDateTimeDef(Trim(Value), 0);
      Details().SetValues(Name, d != 0 ? DateTimeToMinutesStr(d) : WideString());
    } else {
      Details().SetValues(Name, Value);
    }
  }
}

void TCategorizedItem::AcceptDefaultValues(const TWideStringList& DefValues, bool Overwrite) {
  for (int32_t i = 0; i < DefValues.Count(); ++i) {
    const WideString value = DefValues.ValueFromIndex(i);
    if (value.empty()) continue;
    const WideString name = DefValues.Names(i);
    if (!Overwrite && !GetValues(name).empty()) continue;
    SetValues(name, value);
  }
}

void TCategorizedItem::ResetRelationFlags() {
  if (!IsRelationsLoaded()) return;
  TQZRelationItems& relations = Relations();
  uint32_t flags = 0;
  for (int32_t i = 0; i < relations.Count(); ++i) {
    if (const TQZItem* item = relations.GetItems(i)->QZItem()) {
      flags |= RelationFlagOfItemType(item->ItemType());
    }
  }
  SetRelationFlags(static_cast<int32_t>(flags));
}

void TCategorizedItem::ReloadDetails() noexcept {
  FDetails.reset();
  FDetailsBorrowed = false;
  TouchValues();
}

TDateTime TCategorizedItem::GetDateDetail(WideStringView Name) {
  return MinutesStrToDateTime(ReadDetails().ValueView(Name));
}

void TCategorizedItem::SetDateDetail(WideStringView Name, TDateTime Value) {
  Details().SetValues(WideString(Name), DateTimeToMinutesStr(Value));
}

TDateTime TCategorizedItem::DateAccessed() { return GetDateDetail(DetailNameAccessed); }
void TCategorizedItem::SetDateAccessed(TDateTime Value) {
  SetDateDetail(DetailNameAccessed, Value);
}
TDateTime TCategorizedItem::DateCreated() { return GetDateDetail(DetailNameCreated); }
void TCategorizedItem::SetDateCreated(TDateTime Value) { SetDateDetail(DetailNameCreated, Value); }
TDateTime TCategorizedItem::DateModified() { return GetDateDetail(DetailNameModified); }
void TCategorizedItem::SetDateModified(TDateTime Value) {
  SetDateDetail(DetailNameModified, Value);
}

WideString TCategorizedItem::Keywords() { return ReadDetails().Values(DetailNameKeywords); }

void TCategorizedItem::SetKeywords(const WideString& Value) {
  Details().SetValues(WideString(DetailNameKeywords), Value);
}

void TCategorizedItem::SetMetaTemplate(TMetaTemplate* Value) {
  if (Value == nullptr) Value = NullTemplate();
  if (Value->Name() == FMetaTemplateName) return;
  FMetaTemplate = Value;
  FMetaTemplateName = Value->Name();
  TouchValues();
  MarkDirty();
}

void TCategorizedItem::SetMetaTemplateName(const WideString& Value) {
  if (Value == FMetaTemplateName) return;
  StoreMetaTemplateName(Value);
  MarkDirty();
}

void TCategorizedItem::StoreMetaTemplateName(const WideString& Value) {
  FMetaTemplateName = Value;
  FMetaTemplate = GetItemMetaDataManager()->GetTemplates(ItemType())->GetTemplates(Value);
  TouchValues();
}

void TCategorizedItem::SetNumCategoryNormal(uint16_t Value) noexcept {
  FNumCategory = (FNumCategory & 0xFFFF0000u) | Value;
}

void TCategorizedItem::SetNumCategoryRecycler(uint16_t Value) noexcept {
  FNumCategory = (FNumCategory & 0x0000FFFFu) | (uint32_t{Value} << 16);
}

void TCategorizedItem::SetRelationFlags(int32_t Value) noexcept {
  if (Value == FRelationFlags) return;
  FRelationFlags = Value;
  MarkDirty();
}

void TCategorizedItem::SetStar(int32_t Value) noexcept {
  if (Value == FStar) return;
  FStar = Value;
  MarkDirty();
}

void TCategorizedItem::SetTag(int32_t Value) noexcept {
  if (Value == FTag) return;
  FTag = Value;
  MarkDirty();
}

void TCategorizedItem::SetUID(const TGUID& Value) noexcept {
  if (Value == FUID) return;
  FUID = Value;
  MarkDirty();
}

void TCategorizedItem::SetIsRead(bool Value) noexcept {
  if (Value == FIsRead) return;
  FIsRead = Value;
  MarkDirty();
}

// ---------------------------------------------------------------------------------------------
// TNote
// ---------------------------------------------------------------------------------------------

TNote::TNote() : TCategorizedItem(itNote) {}

TNote::~TNote() = default;

void TNote::Assign(const TPersistent& Source) {
  TCategorizedItem::Assign(Source);
  const auto* src = dynamic_cast<const TNote*>(&Source);
  if (src == nullptr || src == this) return;
  FAuthor = src->FAuthor;
  TouchValues();
  if (src->FContent) {
    auto content = std::make_unique<TFastStringStream>();
    if (src->FContent->Size() > 0) content->Write(src->FContent->Memory(), src->FContent->Size());
    content->SetPosition(0);
    FContent = std::move(content);
  } else {
    FContent.reset();
  }
  FPlainText = src->FPlainText;
  ClearDirtyFlags();
}

void TNote::AssignDirtyFlags(const TQZItem& Source) {
  TCategorizedItem::AssignDirtyFlags(Source);
  if (const auto* src = dynamic_cast<const TNote*>(&Source)) FIsContentDirty = src->FIsContentDirty;
}

void TNote::ClearDirtyFlags() {
  TCategorizedItem::ClearDirtyFlags();
  FIsContentDirty = false;
}

TItemPtr<TQZItem> TNote::Create() const { return MakeItem<TNote>(); }

void TNote::LoadAll() {
  TCategorizedItem::LoadAll();
  Content();
}

bool TNote::DoGetValue(WideStringView Name, WideString& Value) {
  if (Name != u"author") return TCategorizedItem::DoGetValue(Name, Value);
  Value = FAuthor;
  return true;
}

const WideString* TNote::HeldValue(WideStringView Name) const noexcept {
  return Name == kAuthorName ? &FAuthor : nullptr;
}

bool TNote::DoSetValue(const WideString& Name, const WideString& Value) {
  if (Name != u"author") return TCategorizedItem::DoSetValue(Name, Value);
  SetAuthor(Value);
  return true;
}

TWideStringList* TNote::GetMPList(TMPFieldType FieldType) {
  return FieldType == ftCate ? &FMPCates : nullptr;
}

void TNote::MPFieldsChanged(TMPFieldTypes FieldTypes, int32_t Index, bool Deleted) {
  TCategorizedItem::MPFieldsChanged(FieldTypes, Index, Deleted);
  if (!FieldTypes.Contains(ftCate)) return;
  FMPCates.Clear();
  if (Deleted && Index < 0) return;
  TItemDetailStringList* details = DetailsIfLoaded();
  if (details == nullptr) return;
  for (int32_t i = 0; i < details->Count(); ++i) {
    if (Deleted && i == Index) continue;
    TMetaFieldDef* def = FieldDefOf(details->Objects(i));
    if (def == nullptr || def->FieldType() != ftCate) continue;
    SplitWideText(details->ValueFromIndex(i).c_str(), &FMPCates, def);
  }
}

void TNote::SetAuthor(const WideString& Value) {
  if (Value == FAuthor) return;
  FAuthor = Value;
  TouchValues();
  MarkDirty();
}

TFastStringStream& TNote::Content() {
  if (!FContent) {
    FContent = std::make_unique<TFastStringStream>();
    if (ID() != -1 && Loader() != nullptr) Loader()->LoadExtraData(*this);
  }
  return *FContent;
}

void TNote::SetContent(TStream& Value) {
  if (!FContent) FContent = std::make_unique<TFastStringStream>();
  if (&Value == FContent.get()) return;
  FContent->LoadFromStream(Value);
}

// ---------------------------------------------------------------------------------------------
// TReference
// ---------------------------------------------------------------------------------------------

TReference::TReference() : TCategorizedItem(itRef) {}

TReference::~TReference() = default;

void TReference::Assign(const TPersistent& Source) {
  TCategorizedItem::Assign(Source);
  const auto* src = dynamic_cast<const TReference*>(&Source);
  if (src == nullptr || src == this) return;
  SetAuthor(src->FAuthor);
  FYear = src->FYear;
  TouchValues();
  ClearDirtyFlags();
}

TItemPtr<TQZItem> TReference::Create() const { return MakeItem<TReference>(); }

namespace {
const WideString& NoWebValue() noexcept {
  static const WideString kNone;
  return kNone;
}
}  // namespace

const WideString& TReference::SeqNo() const noexcept {
  return FWebValues ? FWebValues->SeqNo : NoWebValue();
}

void TReference::SetSeqNo(const WideString& Value) {
  if (!FWebValues && Value.empty()) return;
  if (!FWebValues) FWebValues = std::make_unique<TWebValues>();
  FWebValues->SeqNo = Value;
}

const WideString& TReference::UserSubjectId() const noexcept {
  return FWebValues ? FWebValues->UserSubjectId : NoWebValue();
}

void TReference::SetUserSubjectId(const WideString& Value) {
  if (!FWebValues && Value.empty()) return;
  if (!FWebValues) FWebValues = std::make_unique<TWebValues>();
  FWebValues->UserSubjectId = Value;
}

bool TReference::DoGetValue(WideStringView Name, WideString& Value) {
  if (Name == kAuthorName) {
    Value = FAuthor;
    return true;
  }
  if (Name == WideStringView(u"year")) {
    Value = FYear != 0 ? IntToStr(FYear) : WideString();
    return true;
  }
  return TCategorizedItem::DoGetValue(Name, Value);
}

const WideString* TReference::HeldValue(WideStringView Name) const noexcept {
  return Name == kAuthorName ? &FAuthor : nullptr;
}

bool TReference::DoSetValue(const WideString& Name, const WideString& Value) {
  if (Name == u"author") {
    SetAuthor(Value);
    return true;
  }
  if (Name == u"year") {
    SetYear(Value.empty() ? 0 : ScanInteger(Value.c_str()));
    return true;
  }
  if (Name == u"_date" && FYear == 0 && !Value.empty()) {
    // A value no reading can give: the mark of a text that is no date.
    constexpr TDateTime kNoDate = -1.0e9;
    const TDateTime d = StrToDateTimeDef(Value, kNoDate);
    if (d != kNoDate) {
      int32_t year = 0, month = 0, day = 0;
      DecodeDate(d, year, month, day);
      SetYear(year);
    }
  }
  return TCategorizedItem::DoSetValue(Name, Value);
}

TWideStringList& TReference::MPListOf(TMPFieldType FieldType) {
  if (!FMPLists) FMPLists = std::make_unique<TMPLists>();
  return FieldType == ftName   ? FMPLists->Names
         : FieldType == ftCate ? FMPLists->Cates
                               : FMPLists->MultiParts;
}

TWideStringList* TReference::GetMPList(TMPFieldType FieldType) {
  if (FieldType != ftName && FieldType != ftCate && FieldType != ftMultiple) return nullptr;
  TWideStringList* list = &MPListOf(FieldType);
  if (FMPListsStale.Contains(FieldType)) {
    RebuildMPList(FieldType);
    FMPListsStale.Exclude(FieldType);
  }
  return list;
}

void TReference::MPFieldsChanged(TMPFieldTypes FieldTypes, int32_t Index, bool Deleted) {
  TCategorizedItem::MPFieldsChanged(FieldTypes, Index, Deleted);
  // Split again when next read: loading or copying a reference changes its fields one after the
  // other, and most references are never asked for their split lists. A line about to be
  // deleted is gone by then.
  for (TMPFieldType type : {ftName, ftCate, ftMultiple}) {
    if (FieldTypes.Contains(type)) FMPListsStale.Include(type);
  }
}

void TReference::RebuildMPList(TMPFieldType FieldType) {
  TWideStringList& list = MPListOf(FieldType);
  list.BeginUpdate();
  auto endUpdate = OnScopeExit([&list] { list.EndUpdate(); });
  list.Clear();
  if (FieldType == ftName) {
    SplitWideTextQuoted(FAuthor, &list,
                        GetItemMetaDataManager()->GetFieldDefs(itRef)->GetFields(u"author"));
  }
  if (TItemDetailStringList* details = DetailsIfLoaded()) {
    for (int32_t i = 0; i < details->Count(); ++i) {
      TMetaFieldDef* def = FieldDefOf(details->Objects(i));
      if (def == nullptr || def->FieldType() != FieldType) continue;
      if (FieldType == ftName) {
        SplitWideTextQuoted(details->ValueFromIndex(i), &list, def);
      } else {
        SplitWideText(details->ValueFromIndex(i).c_str(), &list, def);
      }
    }
  }
}

void TReference::SetAuthor(const WideString& Value) {
  if (Value == FAuthor) return;
  FAuthor = Value;
  TouchValues();
  if (State() != isLoading) {
    MPFieldsChanged(TMPFieldTypes{ftName}, -1, false);
    AddMPFieldNameChanged(u"author",
                          GetItemMetaDataManager()->GetFieldDefs(itRef)->GetFields(u"author"));
  }
  MarkDirty();
}

void TReference::SetYear(int32_t Value) noexcept {
  if (Value == FYear) return;
  FYear = Value;
  TouchValues();
  MarkDirty();
}

void TReference::LoadFromNode(TXmlNode Node) {
  std::array<TXmlNode, kItemChildCount> child;
  int count = 0;
  for (TXmlNode c = Node.FirstElement(); c && count < kItemChildCount; c = c.NextElement()) {
    child[static_cast<size_t>(count++)] = c;
  }
  QZ_CHECK(count == kItemChildCount);
  // Texts read only on the way (numbers, the UID, the template's name) share one buffer.
  WideString text;
  auto textOf = [&text](TXmlNode Child) -> const WideString& {
    text.clear();
    AppendUTF8(text, Child.ValueAsString());
    return text;
  };
  SetID(IntOrDefault(textOf(child[0]), -1));
  StoreUID(WideStringToGUID(textOf(child[1])));
  StoreTitle(XmlNodeGetValue(child[2]));
  StoreMetaTemplateName(textOf(child[3]));
  StoreStar(IntOrDefault(textOf(child[4]), 0));
  StoreTag(IntOrDefault(textOf(child[5]), 0));
  SetAuthor(XmlNodeGetValue(child[6]));
  FYear = IntOrDefault(textOf(child[7]), 0);
  TouchValues();
  TItemDetailStringList& details = Details();
  int32_t lines = 0;
  for (TXmlNode d = child[8].FirstElement(); d; d = d.NextElement()) ++lines;
  details.SetCapacity(details.Count() + lines);
  // Each line is made in one buffer, straight from the element's bytes, and copied once into
  // the list. Bytes that are not empty never decode to an empty text.
  for (TXmlNode d = child[8].FirstElement(); d; d = d.NextElement()) {
    const std::string_view value = d.ValueAsString();
    if (value.empty()) continue;
    text.clear();
    AppendUTF8(text, d.Name());
    text += u'=';
    AppendUTF8(text, value);
    details.Add(text);
  }
  for (TXmlNode e = child[9].FirstElement(); e; e = e.NextElement()) {
    SetExtraValue(XmlNodeGetName(e), XmlNodeGetValue(e));
  }
  MarkDirty();
  AfterLoadFromNode();
}

void TReference::SaveToNode(TXmlNode Node) {
  BeforeSaveToNode(Node);
  XmlNodeSetValue(XmlNodeAddChild(Node, u"ID"), IntToStr(ID()));
  XmlNodeSetValue(XmlNodeAddChild(Node, u"UID"), GUIDToWideString(UID()));
  XmlNodeSetValue(XmlNodeAddChild(Node, u"Title"), Title());
  XmlNodeSetValue(XmlNodeAddChild(Node, u"Template"), MetaTemplateName());
  XmlNodeSetValue(XmlNodeAddChild(Node, u"Star"), IntToStr(Star()));
  XmlNodeSetValue(XmlNodeAddChild(Node, u"Tag"), IntToStr(Tag()));
  XmlNodeSetValue(XmlNodeAddChild(Node, u"Author"), FAuthor);
  XmlNodeSetValue(XmlNodeAddChild(Node, u"Year"), IntToStr(FYear));
  auto writeLines = [](TXmlNode List, const TWideStringList& Lines, WideStringView What) {
    for (int32_t i = 0; i < Lines.Count(); ++i) {
      const WideString name = Lines.Names(i);
      if (!IsValidXmlElementName(name)) {
        LogSkippedName(What, name.empty() ? Lines.Strings(i) : name);
        continue;
      }
      XmlNodeSetValue(XmlNodeAddChild(List, name), Lines.ValueFromIndex(i));
    }
  };
  writeLines(XmlNodeAddChild(Node, u"Details"), ReadDetails(), u"detail field");
  TWideStringList extras;
  GetExtraValues(extras);
  writeLines(XmlNodeAddChild(Node, u"Extra"), extras, u"extra value");
}

// ---------------------------------------------------------------------------------------------
// Item lists
// ---------------------------------------------------------------------------------------------

bool TCategorizedItemEnumerator::MoveNext() {
  if (FIndex >= FList->Count() - 1) return false;
  ++FIndex;
  return true;
}

TCategorizedItem* TCategorizedItemEnumerator::Current() const { return FList->GetItems(FIndex); }

TCategorizedItems::TCategorizedItems(bool AOwnsItems, bool AHash, TQZItemType AItemType)
    : FItemType(AItemType), FOwnsItems(AOwnsItems) {
  if (AHash) FHash = std::make_unique<HashMapInt::TCustomHashMap<TCategorizedItem*>>(IDHashSize);
}

TCategorizedItems::~TCategorizedItems() { Clear(); }

std::unique_ptr<TCategorizedItems> TCategorizedItems::Create(bool AOwnsItems, bool AHash) const {
  return std::make_unique<TCategorizedItems>(AOwnsItems, AHash);
}

void TCategorizedItems::HashItem(TCategorizedItem* Item) {
  if (FHash && Item->ID() != -1) FHash->Add(Item->ID(), Item);
}

void TCategorizedItems::UnhashItem(TCategorizedItem* Item) {
  if (!FHash || Item->ID() == -1) return;
  TCategorizedItem* hashed = nullptr;
  if (FHash->Find(Item->ID(), hashed) && hashed == Item) FHash->Delete(Item->ID());
}

void TCategorizedItems::AppendItem(TCategorizedItem* Item, bool EnterInHash) {
  QZ_CHECK(Item != nullptr);
  FItems.push_back(Item);
  if (FOwnsItems) Item->AddRef();
  if (EnterInHash) HashItem(Item);
}

TCategorizedItem* TCategorizedItems::AddItem(const TItemPtr<TCategorizedItem>& Item) {
  AppendItem(Item.get(), true);
  return Item.get();
}

TCategorizedItems& TCategorizedItems::AddItems(const TCategorizedItems& AItems) {
  // Index-based, so that a list given itself copies only what it held at the start.
  const int32_t count = AItems.Count();
  FItems.reserve(FItems.size() + static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TCategorizedItem* source = AItems.FItems[static_cast<size_t>(i)];
    if (FOwnsItems) {
      TItemPtr<TCategorizedItem> copy = DynamicItemCast<TCategorizedItem>(source->Create());
      copy->SetOwnsRelations(FOwnsRelations);
      copy->Assign(*source);
      AppendItem(copy.get(), true);
    } else {
      AppendItem(source, true);
    }
  }
  return *this;
}

void TCategorizedItems::Assign(const TPersistent& Source) {
  const auto* src = dynamic_cast<const TCategorizedItems*>(&Source);
  if (src == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  Clear();
  AddItems(*src);
}

void TCategorizedItems::Clear() {
  std::vector<TCategorizedItem*> items;
  items.swap(FItems);
  if (FHash) FHash->Clear();
  if (FOwnsItems) {
    for (TCategorizedItem* item : items) item->Release();
  }
}

void TCategorizedItems::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  TCategorizedItem* item = FItems[static_cast<size_t>(Index)];
  UnhashItem(item);
  FItems.erase(FItems.begin() + Index);
  if (FOwnsItems) item->Release();
}

void TCategorizedItems::Delete(const TCategorizedItem* Item) { Delete(IndexOf(Item)); }

void TCategorizedItems::DeleteItems(const TCategorizedItems& AItems) {
  std::vector<int32_t> ids;
  ids.reserve(AItems.FItems.size());
  for (const TCategorizedItem* item : AItems.FItems) ids.push_back(item->ID());
  for (int32_t id : ids) {
    const auto it = std::find_if(FItems.begin(), FItems.end(),
                                 [id](const TCategorizedItem* item) { return item->ID() == id; });
    if (it != FItems.end()) Delete(static_cast<int32_t>(it - FItems.begin()));
  }
}

TCategorizedItem* TCategorizedItems::FindByID(int32_t ID) const {
  if (FHash) {
    TCategorizedItem* item = nullptr;
    return FHash->Find(ID, item) ? item : nullptr;
  }
  for (TCategorizedItem* item : FItems) {
    if (item->ID() == ID) return item;
  }
  return nullptr;
}

TCategorizedItem* TCategorizedItems::FindByUID(const TGUID& UID) const {
  for (TCategorizedItem* item : FItems) {
    if (item->UID() == UID) return item;
  }
  return nullptr;
}

int32_t TCategorizedItems::IndexOf(const TCategorizedItem* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

TCategorizedItem* TCategorizedItems::GetItems(int32_t Index) const {
  CheckListIndex(Index, Count());
  return FItems[static_cast<size_t>(Index)];
}

void TCategorizedItems::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckListIndex(CurIndex, Count());
  CheckListIndex(NewIndex, Count());
  TCategorizedItem* item = FItems[static_cast<size_t>(CurIndex)];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, item);
}

void TCategorizedItems::Reorder(const std::vector<TCategorizedItem*>& NewOrder) {
  std::vector<TCategorizedItem*> mine = FItems;
  std::vector<TCategorizedItem*> theirs = NewOrder;
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  QZ_CHECK(mine == theirs);
  FItems = NewOrder;
}

void TCategorizedItems::Move(const TCategorizedItem* Item, int32_t NewIndex) {
  QZ_CHECK(Item != nullptr);
  Move(IndexOf(Item), NewIndex);
}

void TCategorizedItems::Rehash() {
  if (!FHash) return;
  FHash->Clear();
  for (TCategorizedItem* item : FItems) HashItem(item);
}

bool TCategorizedItems::IsDirty() const {
  return std::any_of(FItems.begin(), FItems.end(), [](const TCategorizedItem* item) {
    return item->IsDirty() || item->IsDetailsDirty() || item->IsRelationsDirty();
  });
}

void TCategorizedItems::AcceptDefaultValues(const TWideStringList& DefValues, bool Overwrite) {
  bool any = false;
  for (int32_t i = 0; i < DefValues.Count() && !any; ++i) {
    any = !DefValues.ValueFromIndex(i).empty();
  }
  if (!any) return;
  for (TCategorizedItem* item : FItems) item->AcceptDefaultValues(DefValues, Overwrite);
}

// ---------------------------------------------------------------------------------------------
// TReferences and the items XML
// ---------------------------------------------------------------------------------------------

std::unique_ptr<TCategorizedItems> TReferences::Create(bool AOwnsItems, bool AHash) const {
  return std::make_unique<TReferences>(AOwnsItems, AHash);
}

TItemPtr<TReference> TReferences::CreateItem() const { return MakeItem<TReference>(); }

void TReferences::LoadFromXML(WideStringView XML, bool Append) {
  if (!Append) Clear();
  if (XML.empty()) return;
  TNativeXml doc;
  XmlLoadFromWideString(doc, XML);
  TXmlNode root = doc.Root();
  if (root && XmlNodeIsElement(root, u"References")) ReadChildren(root);
}

void TReferences::LoadFromXML(TXmlNode Node) {
  Clear();
  if (Node && XmlNodeIsElement(Node, u"References")) ReadChildren(Node);
}

void TReferences::ReadChildren(TXmlNode Node) {
  // The list is the only holder of the items it reads; a plain list would lose them at once.
  QZ_CHECK_MSG(OwnsItems(), u"Items XML read into a list that does not own its items");
  for (TXmlNode child = Node.FirstElement(); child; child = child.NextElement()) {
    TItemPtr<TReference> item = CreateItem();
    AppendItem(item.get(), false);
    auto drop = OnScopeExit([this] { Delete(Count() - 1); });
    item->LoadFromNode(child);
    drop.Release();
    HashItem(item.get());
  }
}

void TReferences::SaveToXML(WideString& XML) const {
  std::unique_ptr<TNativeXml> doc = CreateXmlDocument(u"References");
  SaveToXML(doc->Root());
  XML = XmlSaveToWideString(*doc);
}

void TReferences::SaveToXML(TXmlNode Node) const {
  XmlNodeSetName(Node, u"References");
  for (TCategorizedItem* item : List()) {
    if (auto* ref = dynamic_cast<TReference*>(item))
      ref->SaveToNode(XmlNodeAddChild(Node, u"Item"));
  }
}

void TReference::BeforeSaveToNode(TXmlNode) {}

}  // namespace qz
