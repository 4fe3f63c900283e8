#include "model/QZMetaData.h"

#include <algorithm>

#include "base/QZProcessObject.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/text/kdFixedRecSort.h"
#include "foundation/xml/QZXXml.h"

namespace qz {

QZ_PUBLISH(TMetaFlagsAdapter);
QZ_PUBLISH(TMetaFlagsAdapterUser);
QZ_PUBLISH(TMetaFlagsAdapterRelations);
QZ_PUBLISH(TMetaField);
QZ_PUBLISH(TMetaFieldDef);
QZ_PUBLISH(TMetaFieldTmpl);
QZ_PUBLISH(TMetaFieldDefs);
QZ_PUBLISH(TMetaTemplate);
QZ_PUBLISH(TMetaTemplates);
QZ_PUBLISH(TItemMetaDataManager);

namespace {

// Moves the element at CurIndex to NewIndex, shifting those between.
template <typename T>
void MoveInVector(std::vector<T>& List, int32_t CurIndex, int32_t NewIndex) {
  const auto count = static_cast<int32_t>(List.size());
  if (CurIndex == NewIndex) return;
  CheckListIndex(CurIndex, count);
  CheckListIndex(NewIndex, count);
  const auto cur = List.begin() + CurIndex;
  const auto dest = List.begin() + NewIndex;
  if (CurIndex < NewIndex) {
    std::rotate(cur, cur + 1, dest + 1);
  } else {
    std::rotate(dest, cur, cur + 1);
  }
}

// Position of an object in an owning list, or -1.
template <typename T>
int32_t IndexOfPtr(const std::vector<std::unique_ptr<T>>& List, const T* Item) {
  for (size_t i = 0; i < List.size(); ++i) {
    if (List[i].get() == Item) return static_cast<int32_t>(i);
  }
  return -1;
}

// The lists below own their objects and index them by name; a name may stand twice, and the
// index then finds the later object.
template <typename T>
using TNameIndex = HashMapWStr::TCustomHashMap<T*>;

// Puts a new object at Index of an owning list; an empty name is entered in the index only
// when IndexEmptyName says so.
template <typename T>
T* InsertNamed(std::vector<std::unique_ptr<T>>& List, TNameIndex<T>& Hashes, int32_t Index,
               std::unique_ptr<T> Item, bool IndexEmptyName) {
  T* result = Item.get();
  List.insert(List.begin() + Index, std::move(Item));
  if (IndexEmptyName || !result->Name().empty()) Hashes.Add(result->Name(), result);
  return result;
}

// Takes Name out of the index when the index pointed at Removed (already gone from the list);
// another object of that name, the last one in the list, stays findable.
template <typename T>
void UnindexName(const std::vector<std::unique_ptr<T>>& List, TNameIndex<T>& Hashes,
                 const WideString& Name, const T* Removed) {
  T* indexed = nullptr;
  if (!Hashes.Find(Name, indexed) || indexed != Removed) return;
  Hashes.Delete(Name);
  for (auto it = List.rbegin(); it != List.rend(); ++it) {
    if ((*it)->Name() == Name) {
      Hashes.Add(Name, it->get());
      break;
    }
  }
}

// Removes and frees the object at AIndex, keeping the name index true.
template <typename T>
void DeleteNamed(std::vector<std::unique_ptr<T>>& List, TNameIndex<T>& Hashes, int32_t AIndex) {
  CheckListIndex(AIndex, static_cast<int64_t>(List.size()));
  const std::unique_ptr<T> item = std::move(List[static_cast<size_t>(AIndex)]);
  List.erase(List.begin() + AIndex);
  UnindexName(List, Hashes, item->Name(), item.get());
}

// Replaces the objects of a list by copies of Source's, in order and under the same names.
template <typename TList, typename T>
void AssignNamed(TList& Dest, const std::vector<std::unique_ptr<T>>& Source) {
  Dest.Clear();
  for (const auto& item : Source) Dest.Add(item->Name())->Assign(*item);
}

// Reorders an owning list by a stable sort of its pointers.
template <typename T, typename Compare>
void StableSortOwned(std::vector<std::unique_ptr<T>>& List, Compare Less) {
  if (List.size() < 2) return;
  TM3Array arr;
  arr.SetCapacity(static_cast<int32_t>(List.size()));
  for (auto& item : List) arr.Add(item.get());
  arr.MergeSort([&Less](void* A, void* B) -> int32_t {
    const T& a = *static_cast<const T*>(A);
    const T& b = *static_cast<const T*>(B);
    if (Less(a, b)) return -1;
    return Less(b, a) ? 1 : 0;
  });
  // Nothing below allocates or raises: ownership moves over in one piece.
  for (auto& item : List) static_cast<void>(item.release());
  for (size_t i = 0; i < List.size(); ++i) {
    List[i].reset(static_cast<T*>(arr.Get(static_cast<int32_t>(i))));
  }
}

// An integer attribute, or Default when it is missing or no integer.
int32_t ReadIntAttribute(TXmlNode Node, WideStringView Name, int32_t Default) {
  int32_t index = -1;
  if (!XmlNodeFindAttribute(Node, Name, index)) return Default;
  int32_t value = 0;
  return TryStrToInt(XmlNodeGetAttributeValue(Node, index), value) ? value : Default;
}

bool HasAttribute(TXmlNode Node, WideStringView Name) {
  int32_t index = -1;
  return XmlNodeFindAttribute(Node, Name, index);
}

// The field type whose value name matches the text without regard to case.
bool FieldTypeFromText(WideStringView Text, TFieldType& Value) {
  for (int i = 0; i < FieldTypeCount; ++i) {
    if (SameText(Text, FieldTypeNames[static_cast<size_t>(i)])) {
      Value = static_cast<TFieldType>(i);
      return true;
    }
  }
  return false;
}

bool Contains(WideStringView Text, WideChar C) { return Text.find(C) != WideStringView::npos; }

// The child elements of a list element, in document order, whatever their names.
template <typename Fn>
void ForEachChild(TXmlNode Node, Fn&& Visit) {
  if (!Node) return;
  for (TXmlNode child = Node.FirstElement(); child; child = child.NextElement()) Visit(child);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Flag adapters
// ---------------------------------------------------------------------------------------------

bool TMetaFlagsAdapter::Add(const WideString& FlagText) {
  if (FReadonly) return false;
  FTexts.push_back(FlagText);
  FFlagsMax = std::min(FFlagsMax * 2, FlagsMaxLimit);
  return true;
}

bool TMetaFlagsAdapter::Clear() {
  if (FReadonly) return false;
  FTexts.clear();
  FFlagsMax = 1;
  return true;
}

const WideString& TMetaFlagsAdapter::Texts(int32_t Index) const {
  CheckListIndex(Index, Count());
  return FTexts[static_cast<size_t>(Index)];
}

WideString TMetaFlagsAdapter::GetText(int32_t FlagsValue) const {
  const auto flags = static_cast<uint32_t>(GetFlags(FlagsValue));
  WideString result;
  if (flags == 0) return result;
  const int32_t count = std::min(Count(), 32);
  for (int32_t i = 0; i < count; ++i) {
    if ((flags & (uint32_t{1} << i)) == 0) continue;
    if (!result.empty()) result += u", ";
    result += FTexts[static_cast<size_t>(i)];
  }
  if (!result.empty()) result = u"[" + result + u"]";
  return result;
}

int32_t TMetaFlagsAdapterUser::GetFlags(int32_t FlagsValue) const {
  return FlagsValue >= 0 && FlagsValue < FFlagsMax ? FlagsValue : 0;
}

std::unique_ptr<TMetaFlagsAdapter> TMetaFlagsAdapterUser::Create(
    const TMetaFieldDef* AFieldDef) const {
  return std::make_unique<TMetaFlagsAdapterUser>(AFieldDef);
}

TMetaFlagsAdapterRelations::TMetaFlagsAdapterRelations(const TMetaFieldDef* AFieldDef)
    : TMetaFlagsAdapter(AFieldDef) {
  FTexts = {Translate(u"Files"), Translate(u"Notes"), Translate(u"References"),
            Translate(u"Directories")};
  FFlagsMax = 16;
  FReadonly = true;
}

int32_t TMetaFlagsAdapterRelations::GetFlags(int32_t FlagsValue) const {
  const auto v = static_cast<uint32_t>(FlagsValue);
  int32_t result = 0;
  if (v & 0x40000000u) result |= 1;  // files
  if (v & 0x10000000u) result |= 2;  // notes
  if (v & 0x04000000u) result |= 4;  // references
  if (v & 0x01000000u) result |= 8;  // directories
  return result;
}

std::unique_ptr<TMetaFlagsAdapter> TMetaFlagsAdapterRelations::Create(
    const TMetaFieldDef* AFieldDef) const {
  return std::make_unique<TMetaFlagsAdapterRelations>(AFieldDef);
}

// ---------------------------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------------------------

void TMetaField::Assign(const TPersistent& Source) {
  if (const auto* src = dynamic_cast<const TMetaField*>(&Source)) {
    FFieldType = src->FFieldType;
    FFlags = src->FFlags;
    FName = src->FName;
    return;
  }
  TPersistent::Assign(Source);
}

bool TMetaField::FieldIsMasterField(WideStringView AFieldName) noexcept {
  return AFieldName.size() >= 2 && AFieldName[0] != u'_';
}

bool TMetaField::FieldIsUserField(WideStringView AFieldName) noexcept {
  return AFieldName.size() < 2 || (AFieldName[0] == u'_' && AFieldName[1] == u'_');
}

bool TMetaField::IsMasterFieldForSearch() const {
  return !IsMPField() && IsMasterField() && FName != u"content";
}

bool TMetaField::IsDetailFieldForSearch() const {
  return !IsMPField() && !IsMasterField() && FName != u"content";
}

void TMetaField::SaveToXMLSys(TXmlNode Node) const { XmlNodeAddAttribute(Node, u"Name", FName); }

void TMetaField::SaveToXMLUser(TXmlNode Node) const { XmlNodeAddAttribute(Node, u"Name", FName); }

void TMetaField::SetEditable(bool) { RaiseInternalError(); }

void TMetaField::SetViewable(bool) { RaiseInternalError(); }

void TMetaField::SetFlag(TFieldFlag Flag, bool Value) noexcept {
  if (Value) {
    FFlags.Include(Flag);
  } else {
    FFlags.Exclude(Flag);
  }
}

std::unique_ptr<TMetaFlagsAdapter> TMetaFieldDef::FlagsAdapter() const {
  if (FFieldType != ftFlags) return std::make_unique<TMetaFlagsAdapterUser>(nullptr);
  if (FName == u"rel_flags") return std::make_unique<TMetaFlagsAdapterRelations>(this);
  return std::make_unique<TMetaFlagsAdapterUser>(this);
}

void TMetaFieldDef::LoadFromXMLSys(TXmlNode Node) {
  const WideString flags = XmlNodeGetAttribute(Node, u"Flags");
  SetFlag(ffEditable, !Contains(flags, u'E'));
  SetFlag(ffViewable, !Contains(flags, u'W'));
  TFieldType type = ftString;
  FieldTypeFromText(XmlNodeGetAttribute(Node, u"FieldType"), type);
  FFieldType = type;
}

void TMetaFieldDef::LoadFromXMLUser(TXmlNode Node) {
  TFieldType type = FFieldType;
  if (FieldTypeFromText(XmlNodeGetAttribute(Node, u"FieldType"), type)) FFieldType = type;
}

void TMetaFieldDef::SaveToXMLSys(TXmlNode Node) const {
  TMetaField::SaveToXMLSys(Node);
  if (!Editable() || !Viewable()) {
    WideString flags;
    if (!Editable()) flags += u'E';
    if (!Viewable()) flags += u'W';
    XmlNodeAddAttribute(Node, u"Flags", flags);
  }
  XmlNodeAddAttribute(Node, u"FieldType", FieldTypeNames[FFieldType]);
}

void TMetaFieldDef::SaveToXMLUser(TXmlNode Node) const {
  TMetaField::SaveToXMLUser(Node);
  XmlNodeAddAttribute(Node, u"FieldType", FieldTypeNames[FFieldType]);
}

void TMetaFieldTmpl::Assign(const TPersistent& Source) {
  TMetaField::Assign(Source);
  if (const auto* src = dynamic_cast<const TMetaFieldTmpl*>(&Source)) {
    FGroup = src->FGroup;
    FIndex = src->FIndex;
    FTitle = src->FTitle;
  }
}

int32_t TMetaFieldTmpl::Index() const { return FOwner ? FOwner->IndexOfField(this) : -1; }

void TMetaFieldTmpl::SetIndex(int32_t Value) {
  if (Value == Index() || FOwner == nullptr) return;
  if (FOwner->UpdatingFieldIndex()) {
    FIndex = Value;
  } else {
    FOwner->Move(Index(), Value);
  }
}

bool TMetaFieldTmpl::SameTo(const TMetaFieldTmpl& AField) const {
  if (Index() != AField.Index() || FFieldType != AField.FFieldType || FName != AField.FName ||
      FGroup != AField.FGroup) {
    return false;
  }
  const bool anyDefault =
      (FOwner && FOwner->IsDefaultTmpl()) || (AField.FOwner && AField.FOwner->IsDefaultTmpl());
  return anyDefault || (FTitle == AField.FTitle && Visible() == AField.Visible());
}

const TMetaFieldTmpl& TMetaFieldTmpl::SystemTwin() const {
  if (FOwner == nullptr || FOwner->Owner() == nullptr) return *NullFieldTmpl();
  return *FOwner->SystemTwin().GetFields(FName);
}

bool TMetaFieldTmpl::IsUserData() const { return IsUserField() || !SameTo(SystemTwin()); }

void TMetaFieldTmpl::LoadFromXMLSys(TXmlNode Node) {
  // The name was read by the template, which indexes the field under it.
  FGroup = XmlNodeGetAttribute(Node, u"Group");
  FTitle = XmlNodeGetAttribute(Node, u"Title");
  SetVisible(!Contains(XmlNodeGetAttribute(Node, u"Flags"), u'V'));
}

void TMetaFieldTmpl::LoadFromXMLUser(TXmlNode Node) {
  if (HasAttribute(Node, u"Group")) FGroup = XmlNodeGetAttribute(Node, u"Group");
  if (HasAttribute(Node, u"Index")) FIndex = ReadIntAttribute(Node, u"Index", MetaSortKeyLast);
  if (HasAttribute(Node, u"Title")) FTitle = XmlNodeGetAttribute(Node, u"Title");
  if (Contains(XmlNodeGetAttribute(Node, u"Flags"), u'V')) SetVisible(false);
}

void TMetaFieldTmpl::SaveToXMLSys(TXmlNode Node) const {
  TMetaField::SaveToXMLSys(Node);
  if (!FGroup.empty()) XmlNodeAddAttribute(Node, u"Group", FGroup);
  XmlNodeAddAttribute(Node, u"Title", FTitle);
  if (!Visible()) XmlNodeAddAttribute(Node, u"Flags", u"V");
}

void TMetaFieldTmpl::SaveToXMLUser(TXmlNode Node) const {
  TMetaField::SaveToXMLUser(Node);
  const TMetaFieldTmpl& twin = SystemTwin();
  const bool user = IsUserField();
  if ((user && !FGroup.empty()) || FGroup != twin.FGroup) {
    XmlNodeAddAttribute(Node, u"Group", FGroup);
  }
  if (user || Index() != twin.Index()) XmlNodeAddIntAttribute(Node, u"Index", FIndexForSave);
  const bool defaultTmpl = FOwner && FOwner->IsDefaultTmpl();
  if (!user && defaultTmpl) return;
  if (user || FTitle != twin.FTitle) XmlNodeAddAttribute(Node, u"Title", FTitle);
  if (!Visible()) XmlNodeAddAttribute(Node, u"Flags", u"V");
}

// ---------------------------------------------------------------------------------------------
// Definition list
// ---------------------------------------------------------------------------------------------

TMetaFieldDef* TMetaFieldDefs::Add(const WideString& AFieldName) {
  return Insert(AFieldName, Count());
}

TMetaFieldDef* TMetaFieldDefs::Insert(const WideString& AFieldName, int32_t Index) {
  CheckListIndex(Index, Count() + 1);
  return InsertNamed(FList, FNameHashes, Index, std::make_unique<TMetaFieldDef>(AFieldName),
                     /*IndexEmptyName=*/true);
}

void TMetaFieldDefs::Delete(int32_t AIndex) { DeleteNamed(FList, FNameHashes, AIndex); }

void TMetaFieldDefs::Clear() {
  FNameHashes.Clear();
  FList.clear();
}

void TMetaFieldDefs::Assign(const TPersistent& Source) {
  if (const auto* src = dynamic_cast<const TMetaFieldDefs*>(&Source)) {
    if (src == this) return;
    AssignNamed(*this, src->FList);
    return;
  }
  TPersistent::Assign(Source);
}

TMetaFieldDef* TMetaFieldDefs::GetFields(WideStringView AFieldName) const {
  TMetaFieldDef* def = nullptr;
  return FNameHashes.Find(AFieldName, def) ? def : NullFieldDef();
}

TMetaFieldDef* TMetaFieldDefs::GetFieldByIndex(int32_t AIndex) const {
  CheckListIndex(AIndex, Count());
  return FList[static_cast<size_t>(AIndex)].get();
}

int32_t TMetaFieldDefs::IndexOfField(WideStringView AFieldName) const {
  TMetaFieldDef* def = nullptr;
  return FNameHashes.Find(AFieldName, def) ? IndexOfPtr(FList, def) : -1;
}

// ---------------------------------------------------------------------------------------------
// Template
// ---------------------------------------------------------------------------------------------

TMetaFieldTmpl* TMetaTemplate::NewField(const WideString& AName, int32_t Index) {
  CheckListIndex(Index, Count() + 1);
  return InsertNamed(FList, FNameHashes, Index, std::make_unique<TMetaFieldTmpl>(this, AName),
                     /*IndexEmptyName=*/false);
}

TMetaFieldTmpl* TMetaTemplate::Add(const WideString& AName) { return NewField(AName, Count()); }

TMetaFieldTmpl* TMetaTemplate::Insert(const WideString& AName, int32_t Index) {
  return NewField(AName, Index);
}

void TMetaTemplate::Delete(int32_t AIndex) { DeleteNamed(FList, FNameHashes, AIndex); }

void TMetaTemplate::Clear() {
  FNameHashes.Clear();
  FList.clear();
}

void TMetaTemplate::Assign(const TPersistent& Source) {
  if (const auto* src = dynamic_cast<const TMetaTemplate*>(&Source)) {
    if (src == this) return;
    FImageIndex = src->FImageIndex;
    FTitle = src->FTitle;
    FVisible = src->FVisible;
    AssignNamed(*this, src->FList);
    return;
  }
  TPersistent::Assign(Source);
}

void TMetaTemplate::CheckPos(int32_t APos) const { CheckListIndex(APos, Count()); }

TMetaFieldTmpl* TMetaTemplate::GetFields(WideStringView AFieldName) const {
  TMetaFieldTmpl* field = nullptr;
  return FNameHashes.Find(AFieldName, field) ? field : NullFieldTmpl();
}

int32_t TMetaTemplate::IndexOf(WideStringView AFieldName) const {
  TMetaFieldTmpl* field = nullptr;
  return FNameHashes.Find(AFieldName, field) ? IndexOfPtr(FList, field) : -1;
}

int32_t TMetaTemplate::IndexOfField(const TMetaFieldTmpl* AField) const {
  return IndexOfPtr(FList, AField);
}

TMetaFieldTmpl* TMetaTemplate::GetFieldByIndex(int32_t APos) const {
  CheckPos(APos);
  return FList[static_cast<size_t>(APos)].get();
}

TMetaFieldTmpl* TMetaTemplate::GetFieldByTitle(WideStringView ATitle) const {
  for (const auto& field : FList) {
    if (field->Title() == ATitle) return field.get();
  }
  return NullFieldTmpl();
}

int32_t TMetaTemplate::IndexOfTitle(WideStringView ATitle) const {
  for (size_t i = 0; i < FList.size(); ++i) {
    if (WideSameText(FList[i]->Title(), ATitle)) return static_cast<int32_t>(i);
  }
  return -1;
}

bool TMetaTemplate::IsUserTemplate() const noexcept { return FName.size() < 2 || FName[0] == u'_'; }

const TMetaTemplate& TMetaTemplate::SystemTwin() const {
  if (FOwner == nullptr) return *NullTemplate();
  return *GetItemMetaDataManagerSys()->GetTemplates(FOwner->ItemType())->FindTemplate(FName);
}

bool TMetaTemplate::IsUserData() const { return FOwner == nullptr || !SameTo(SystemTwin()); }

bool TMetaTemplate::SameTo(const TMetaTemplate& ATemplate) const {
  if (Count() != ATemplate.Count()) return false;
  if (!FIsDefaultTmpl && !ATemplate.FIsDefaultTmpl) {
    if (Index() != ATemplate.Index() || FImageIndex != ATemplate.FImageIndex ||
        FName != ATemplate.FName || FTitle != ATemplate.FTitle || FVisible != ATemplate.FVisible) {
      return false;
    }
  }
  for (size_t i = 0; i < FList.size(); ++i) {
    if (!FList[i]->SameTo(*ATemplate.FList[i])) return false;
  }
  return true;
}

void TMetaTemplate::Move(int32_t CurIndex, int32_t NewIndex) {
  MoveInVector(FList, CurIndex, NewIndex);
}

void TMetaTemplate::EndUpdateFieldIndex() {
  FUpdatingFieldIndex = false;
  SortFields();
}

void TMetaTemplate::SortFields() {
  std::vector<const WideString*> groups;
  for (auto& field : FList) {
    size_t idx = 0;
    while (idx < groups.size() && !WideSameText(*groups[idx], field->FGroup)) ++idx;
    if (idx == groups.size()) groups.push_back(&field->FGroup);
    field->FGroupIdx = static_cast<int32_t>(idx);
  }
  StableSortOwned(FList, [](const TMetaFieldTmpl& a, const TMetaFieldTmpl& b) {
    if (a.FGroupIdx != b.FGroupIdx) return a.FGroupIdx < b.FGroupIdx;
    return a.FIndex < b.FIndex;
  });
}

void TMetaTemplate::SynchronizeFields(const TMetaFieldDefs& FieldDefs) {
  for (auto& field : FList) {
    const TMetaFieldDef* def = FieldDefs.GetFields(field->Name());
    field->FFieldType = def->FieldType();
    field->FFlags = TFieldFlags::FromBits(field->FFlags.Bits() & def->Flags().Bits());
  }
}

int32_t TMetaTemplate::Index() const { return FOwner ? FOwner->IndexOfTemplate(this) : -1; }

void TMetaTemplate::SetIndex(int32_t Value) {
  if (Value == Index() || FOwner == nullptr) return;
  if (FOwner->UpdatingTemplateIndex()) {
    FIndex = Value;
  } else {
    FOwner->Move(Index(), Value);
  }
}

TQZCateItemType TMetaTemplate::ItemType() const {
  QZ_CHECK(FOwner != nullptr);
  return FOwner->ItemType();
}

void TMetaTemplate::SetName(const WideString& Value) {
  if (FOwner != nullptr) {
    FOwner->Rename(*this, Value);
  } else {
    FName = Value;
  }
}

void TMetaTemplate::LoadFromXMLSys(TXmlNode Node) {
  FImageIndex = ReadIntAttribute(Node, u"ImageIndex", -1);
  FIndex = ReadIntAttribute(Node, u"Index", MetaSortKeyLast);
  FTitle = XmlNodeGetAttribute(Node, u"Title");
  FVisible = ReadIntAttribute(Node, u"Visible", 1) != 0;
  int32_t position = 0;
  ForEachChild(Node, [&](TXmlNode child) {
    TMetaFieldTmpl* field = Add(XmlNodeGetAttribute(child, u"Name"));
    field->LoadFromXMLSys(child);
    field->FIndex = position++;
  });
}

void TMetaTemplate::LoadFromXMLUser(TXmlNode Node) {
  if (HasAttribute(Node, u"ImageIndex")) FImageIndex = ReadIntAttribute(Node, u"ImageIndex", -1);
  if (HasAttribute(Node, u"Index")) FIndex = ReadIntAttribute(Node, u"Index", MetaSortKeyLast);
  if (HasAttribute(Node, u"Title")) FTitle = XmlNodeGetAttribute(Node, u"Title");
  if (HasAttribute(Node, u"Visible")) FVisible = ReadIntAttribute(Node, u"Visible", 1) != 0;
  ForEachChild(Node, [&](TXmlNode child) {
    const WideString name = XmlNodeGetAttribute(child, u"Name");
    TMetaFieldTmpl* field = GetFields(name);
    if (field->IsNull()) field = Add(name);
    field->LoadFromXMLUser(child);
  });
}

void TMetaTemplate::SaveToXMLSys(TXmlNode Node) const {
  XmlNodeAddIntAttribute(Node, u"ImageIndex", FImageIndex);
  XmlNodeAddIntAttribute(Node, u"Index", Index());
  XmlNodeAddAttribute(Node, u"Name", FName);
  XmlNodeAddAttribute(Node, u"Title", FTitle);
  if (!FVisible) XmlNodeAddAttribute(Node, u"Visible", u"0");
  for (const auto& field : FList) {
    if (!field->IsUserField()) field->SaveToXMLSys(XmlNodeAddChild(Node, u"Field"));
  }
}

void TMetaTemplate::SaveToXMLUser(TXmlNode Node) {
  XmlNodeAddAttribute(Node, u"Name", FName);
  if (!FIsDefaultTmpl) {
    const TMetaTemplate& twin = SystemTwin();
    if (FImageIndex != twin.FImageIndex) XmlNodeAddIntAttribute(Node, u"ImageIndex", FImageIndex);
    if (Index() != twin.Index()) XmlNodeAddIntAttribute(Node, u"Index", Index());
    if (FTitle != twin.FTitle) XmlNodeAddAttribute(Node, u"Title", FTitle);
    if (FVisible != twin.FVisible) XmlNodeAddAttribute(Node, u"Visible", FVisible ? u"1" : u"0");
  }
  for (size_t i = 0; i < FList.size(); ++i) FList[i]->FIndexForSave = static_cast<int32_t>(i);
  for (const auto& field : FList) {
    if (field->IsUserData()) field->SaveToXMLUser(XmlNodeAddChild(Node, u"Field"));
  }
}

// ---------------------------------------------------------------------------------------------
// Template list
// ---------------------------------------------------------------------------------------------

TMetaTemplate* TMetaTemplates::NewTemplate(const WideString& AName, int32_t Index) {
  CheckListIndex(Index, Count() + 1);
  return InsertNamed(FList, FNameHashes, Index, std::make_unique<TMetaTemplate>(this, AName),
                     /*IndexEmptyName=*/false);
}

TMetaTemplate* TMetaTemplates::Add(const WideString& AName) { return NewTemplate(AName, Count()); }

TMetaTemplate* TMetaTemplates::Insert(const WideString& AName, int32_t Index) {
  return NewTemplate(AName, Index);
}

void TMetaTemplates::Delete(int32_t AIndex) { DeleteNamed(FList, FNameHashes, AIndex); }

void TMetaTemplates::Rename(TMetaTemplate& ATemplate, const WideString& NewName) {
  if (ATemplate.FName == NewName) return;
  const WideString oldName = ATemplate.FName;
  ATemplate.FName = NewName;
  if (!oldName.empty()) UnindexName(FList, FNameHashes, oldName, &ATemplate);
  if (!NewName.empty()) FNameHashes.Add(NewName, &ATemplate);
}

void TMetaTemplates::Clear() {
  FNameHashes.Clear();
  FList.clear();
}

void TMetaTemplates::Assign(const TPersistent& Source) {
  if (const auto* src = dynamic_cast<const TMetaTemplates*>(&Source)) {
    if (src == this) return;
    AssignNamed(*this, src->FList);
    return;
  }
  TPersistent::Assign(Source);
}

TMetaTemplate* TMetaTemplates::GetTemplates(WideStringView Name) const {
  TMetaTemplate* tmpl = nullptr;
  if (!Name.empty() && FNameHashes.Find(Name, tmpl)) return tmpl;
  return FList.empty() ? NullTemplate() : FList.front().get();
}

TMetaTemplate* TMetaTemplates::FindTemplate(WideStringView Name) const {
  TMetaTemplate* tmpl = nullptr;
  if (!Name.empty() && FNameHashes.Find(Name, tmpl)) return tmpl;
  return NullTemplate();
}

TMetaTemplate* TMetaTemplates::GetTemplateByIndex(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return NullTemplate();
  return FList[static_cast<size_t>(AIndex)].get();
}

TMetaTemplate* TMetaTemplates::GetTemplateByVisibleIndex(int32_t AIndex) const {
  if (AIndex < 0) return NullTemplate();
  for (const auto& tmpl : FList) {
    if (tmpl->Visible() && AIndex-- == 0) return tmpl.get();
  }
  return NullTemplate();
}

int32_t TMetaTemplates::IndexOf(WideStringView AName) const {
  TMetaTemplate* tmpl = nullptr;
  if (AName.empty() || !FNameHashes.Find(AName, tmpl)) return -1;
  return IndexOfPtr(FList, tmpl);
}

int32_t TMetaTemplates::IndexOfTemplate(const TMetaTemplate* AItem) const {
  return IndexOfPtr(FList, AItem);
}

void TMetaTemplates::Move(int32_t CurIndex, int32_t NewIndex) {
  MoveInVector(FList, CurIndex, NewIndex);
}

void TMetaTemplates::EndUpdateTemplateIndex() {
  FUpdatingTemplateIndex = false;
  SortTemplates();
}

void TMetaTemplates::SortTemplates() {
  StableSortOwned(
      FList, [](const TMetaTemplate& a, const TMetaTemplate& b) { return a.FIndex < b.FIndex; });
}

bool TMetaTemplates::SameTo(const TMetaTemplates& ATemplates) const {
  if (FItemType != ATemplates.FItemType || Count() != ATemplates.Count()) return false;
  for (size_t i = 0; i < FList.size(); ++i) {
    if (!FList[i]->SameTo(*ATemplates.FList[i])) return false;
  }
  return true;
}

void TMetaTemplates::SynchronizeFields(const TMetaFieldDefs& FieldDefs) {
  for (auto& tmpl : FList) tmpl->SynchronizeFields(FieldDefs);
}

// ---------------------------------------------------------------------------------------------
// Null objects
// ---------------------------------------------------------------------------------------------

const TMetaFlagsAdapter& NullFlagsAdapter() {
  static const TMetaFlagsAdapterUser adapter(nullptr);
  return adapter;
}

TMetaFieldDef* NullFieldDef() {
  static TMetaFieldDef def(u"");
  return &def;
}

TMetaFieldTmpl* NullFieldTmpl() {
  static TMetaFieldTmpl field(nullptr, u"");
  return &field;
}

TMetaFieldDefs* NullFieldDefs() {
  static TMetaFieldDefs defs(itRef);
  return &defs;
}

TMetaTemplate* NullTemplate() {
  static TMetaTemplate tmpl(nullptr, u"");
  return &tmpl;
}

TMetaTemplates* NullTemplates() {
  static TMetaTemplates templates(itRef);
  return &templates;
}

// ---------------------------------------------------------------------------------------------
// Manager
// ---------------------------------------------------------------------------------------------

TItemMetaDataManager::TItemMetaDataManager()
    : FFieldsNote(std::make_unique<TMetaFieldDefs>(itNote)),
      FFieldsRef(std::make_unique<TMetaFieldDefs>(itRef)),
      FTemplatesNote(std::make_unique<TMetaTemplates>(itNote)),
      FTemplatesRef(std::make_unique<TMetaTemplates>(itRef)) {
  FTemplatesNote->SetFieldDefs(FFieldsNote.get());
  FTemplatesRef->SetFieldDefs(FFieldsRef.get());
}

TMetaFieldDefs* TItemMetaDataManager::GetFieldDefs(TQZItemType ItemType) const {
  switch (ItemType) {
    case itNote:
      return FFieldsNote.get();
    case itRef:
      return FFieldsRef.get();
    default:
      return NullFieldDefs();
  }
}

TMetaTemplates* TItemMetaDataManager::GetTemplates(TQZItemType ItemType) const {
  switch (ItemType) {
    case itNote:
      return FTemplatesNote.get();
    case itRef:
      return FTemplatesRef.get();
    default:
      return NullTemplates();
  }
}

void TItemMetaDataManager::Clear() {
  FFieldsNote->Clear();
  FFieldsRef->Clear();
  FTemplatesNote->Clear();
  FTemplatesRef->Clear();
}

void TItemMetaDataManager::Assign(const TPersistent& Source) {
  if (const auto* src = dynamic_cast<const TItemMetaDataManager*>(&Source)) {
    FFieldsNote->Assign(*src->FFieldsNote);
    FFieldsRef->Assign(*src->FFieldsRef);
    FTemplatesNote->Assign(*src->FTemplatesNote);
    FTemplatesRef->Assign(*src->FTemplatesRef);
    return;
  }
  TPersistent::Assign(Source);
}

bool TItemMetaDataManager::Load() {
  if (!LoadFileSys()) return false;
  LoadFileUser();
  AfterLoad();
  return true;
}

bool TItemMetaDataManager::LoadFileSys() {
  return LoadFromFileSys(GetConfigFileName(FieldDefsSysFileName));
}

bool TItemMetaDataManager::LoadFileUser() {
  return LoadFromFileUser(GetConfigFileName(FieldDefsUserFileName));
}

bool TItemMetaDataManager::LoadFromFileSys(WideStringView FileName) {
  Clear();
  TNativeXml doc;
  if (!XmlLoadFromFile(doc, FileName, true)) return false;
  LoadFromXMLSys(doc.Root());
  return true;
}

bool TItemMetaDataManager::LoadFromFileUser(WideStringView FileName) {
  TNativeXml doc;
  if (!XmlLoadFromFile(doc, FileName, true)) return false;
  LoadFromXMLUser(doc.Root());
  return true;
}

bool TItemMetaDataManager::Save() {
  if (!SaveFileSys()) return false;
  SaveFileUser();
  AfterSave();
  return true;
}

bool TItemMetaDataManager::SaveFileSys() {
  return SaveToFileSys(GetConfigFileName(FieldDefsSysFileName));
}

bool TItemMetaDataManager::SaveFileUser() {
  return SaveToFileUser(GetConfigFileName(FieldDefsUserFileName));
}

bool TItemMetaDataManager::SaveToFileSys(WideStringView FileName) {
  std::unique_ptr<TNativeXml> doc = CreateXmlDocument(u"MetaData");
  SaveToXMLSys(doc->Root());
  return XmlSaveToFile(*doc, FileName, true);
}

bool TItemMetaDataManager::SaveToFileUser(WideStringView FileName) {
  std::unique_ptr<TNativeXml> doc = CreateXmlDocument(u"MetaData");
  SaveToXMLUser(doc->Root());
  return XmlSaveToFile(*doc, FileName, true);
}

void TItemMetaDataManager::LoadFromXMLSys(TXmlNode Root) {
  if (!Root) return;
  auto readDefs = [&](WideStringView listName, TMetaFieldDefs& defs) {
    defs.Clear();
    ForEachChild(XmlNodeFindChild(Root, listName), [&](TXmlNode child) {
      const WideString name = XmlNodeGetAttribute(child, u"Name");
      if (TMetaField::FieldIsUserField(name)) return;
      defs.Add(name)->LoadFromXMLSys(child);
    });
  };
  auto readTemplates = [&](WideStringView listName, TMetaTemplates& templates) {
    templates.Clear();
    ForEachChild(XmlNodeFindChild(Root, listName), [&](TXmlNode child) {
      templates.Add(XmlNodeGetAttribute(child, u"Name"))->LoadFromXMLSys(child);
    });
  };
  readDefs(u"FieldsNote", *FFieldsNote);
  readDefs(u"FieldsRef", *FFieldsRef);
  readTemplates(u"TemplatesNote", *FTemplatesNote);
  readTemplates(u"TemplatesRef", *FTemplatesRef);
  SynchronizeFields();
  SortAll();
}

void TItemMetaDataManager::LoadFromXMLUser(TXmlNode Root) {
  if (!Root) return;
  auto readDefs = [&](WideStringView listName, TMetaFieldDefs& defs) {
    ForEachChild(XmlNodeFindChild(Root, listName), [&](TXmlNode child) {
      const WideString name = XmlNodeGetAttribute(child, u"Name");
      if (!TMetaField::FieldIsUserField(name) || !defs.GetFields(name)->IsNull()) return;
      // The empty name is a user field too, but it cannot be told from a failed lookup.
      if (name.empty()) return;
      defs.Add(name)->LoadFromXMLUser(child);
    });
  };
  auto readTemplates = [&](WideStringView listName, TMetaTemplates& templates) {
    ForEachChild(XmlNodeFindChild(Root, listName), [&](TXmlNode child) {
      const WideString name = XmlNodeGetAttribute(child, u"Name");
      TMetaTemplate* tmpl = templates.FindTemplate(name);
      if (tmpl->Owner() != &templates) tmpl = templates.Add(name);
      tmpl->LoadFromXMLUser(child);
    });
  };
  readDefs(u"FieldsNote", *FFieldsNote);
  readDefs(u"FieldsRef", *FFieldsRef);
  readTemplates(u"TemplatesNote", *FTemplatesNote);
  readTemplates(u"TemplatesRef", *FTemplatesRef);
  SynchronizeFields();
  SortAll();
}

void TItemMetaDataManager::SaveToXMLSys(TXmlNode Root) const {
  auto writeDefs = [&](WideStringView listName, const TMetaFieldDefs& defs) {
    TXmlNode list = XmlNodeAddChild(Root, listName);
    for (int32_t i = 0; i < defs.Count(); ++i) {
      const TMetaFieldDef* def = defs.GetFieldByIndex(i);
      if (!def->IsUserField()) def->SaveToXMLSys(XmlNodeAddChild(list, u"Field"));
    }
  };
  auto writeTemplates = [&](WideStringView listName, const TMetaTemplates& templates) {
    TXmlNode list = XmlNodeAddChild(Root, listName);
    for (int32_t i = 0; i < templates.Count(); ++i) {
      const TMetaTemplate* tmpl = templates.GetTemplateByIndex(i);
      if (!tmpl->IsUserTemplate()) tmpl->SaveToXMLSys(XmlNodeAddChild(list, u"Template"));
    }
  };
  writeDefs(u"FieldsRef", *FFieldsRef);
  writeTemplates(u"TemplatesRef", *FTemplatesRef);
  writeDefs(u"FieldsNote", *FFieldsNote);
  writeTemplates(u"TemplatesNote", *FTemplatesNote);
}

void TItemMetaDataManager::SaveToXMLUser(TXmlNode Root) {
  auto writeDefs = [&](WideStringView listName, const TMetaFieldDefs& defs) {
    TXmlNode list = XmlNodeAddChild(Root, listName);
    for (int32_t i = 0; i < defs.Count(); ++i) {
      const TMetaFieldDef* def = defs.GetFieldByIndex(i);
      if (def->IsUserData()) def->SaveToXMLUser(XmlNodeAddChild(list, u"Field"));
    }
  };
  auto writeTemplates = [&](WideStringView listName, TMetaTemplates& templates,
                            WideStringView defaultName) {
    TXmlNode list = XmlNodeAddChild(Root, listName);
    for (int32_t i = 0; i < templates.Count(); ++i) {
      TMetaTemplate* tmpl = templates.GetTemplateByIndex(i);
      tmpl->SetIsDefaultTmpl(tmpl->Name() == defaultName);
      if (tmpl->IsUserData()) tmpl->SaveToXMLUser(XmlNodeAddChild(list, u"Template"));
    }
  };
  writeDefs(u"FieldsNote", *FFieldsNote);
  writeDefs(u"FieldsRef", *FFieldsRef);
  writeTemplates(u"TemplatesNote", *FTemplatesNote, DefaultNoteTemplateName);
  writeTemplates(u"TemplatesRef", *FTemplatesRef, DefaultRefTemplateName);
}

void TItemMetaDataManager::SynchronizeFields() {
  FTemplatesNote->SynchronizeFields(*FFieldsNote);
  FTemplatesRef->SynchronizeFields(*FFieldsRef);
}

void TItemMetaDataManager::SortAll() {
  for (TMetaTemplates* templates : {FTemplatesNote.get(), FTemplatesRef.get()}) {
    for (int32_t i = 0; i < templates->Count(); ++i) templates->GetTemplateByIndex(i)->SortFields();
    templates->SortTemplates();
  }
}

// ---------------------------------------------------------------------------------------------
// Process-wide managers
// ---------------------------------------------------------------------------------------------

std::unique_ptr<TItemMetaDataManager> CreateItemMetaDataManager() {
  return std::make_unique<TItemMetaDataManager>();
}

TItemMetaDataManagerClass ItemMetaDataManagerClass = &CreateItemMetaDataManager;

namespace {

std::unique_ptr<TItemMetaDataManager> MakeManager() {
  std::unique_ptr<TItemMetaDataManager> manager;
  if (ItemMetaDataManagerClass != nullptr) manager = ItemMetaDataManagerClass();
  return manager ? std::move(manager) : CreateItemMetaDataManager();
}

// Loaded after they are kept: a load that raises leaves the manager as far as it got.
constinit TProcessObject<TItemMetaDataManager> gManager(&MakeManager,
                                                        [](TItemMetaDataManager& manager) {
                                                          manager.Load();
                                                        });
constinit TProcessObject<TItemMetaDataManager> gManagerSys(&MakeManager,
                                                           [](TItemMetaDataManager& manager) {
                                                             manager.LoadFileSys();
                                                           });

}  // namespace

TItemMetaDataManager* GetItemMetaDataManager() { return &gManager.Get(); }

TItemMetaDataManager* GetItemMetaDataManagerSys() { return &gManagerSys.Get(); }

TMetaTemplates* GetReferenceTemplates() { return GetItemMetaDataManager()->GetTemplates(itRef); }

void TMetaField::LoadFromXMLSys(TXmlNode) {}
void TMetaField::LoadFromXMLUser(TXmlNode) {}

}  // namespace qz
