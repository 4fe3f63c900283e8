// Library items as the add-ins and the formatter hold them: the base item with identity, title,
// dirty tracking, lazily made relations and a shared reference count; categorized items (notes
// and references) with GUID, rating, colour tag, template and open detail fields; the lists
// that hold categorized items; and the items XML in which the main application hands
// references over and documents store them.
//
// Items are shared: an item may sit in several lists at once, and each holder owns one
// reference. Items live on the heap only and are destroyed by the release of their last
// reference, never by delete: TItemPtr holds one reference, and owning lists hold one per
// entry.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/config/QZConsts.h"
#include "foundation/text/HashMapInt.h"
#include "foundation/text/QZXDateTimeUtils.h"
#include "foundation/text/QZXUtils.h"
#include "foundation/text/WideStrings.h"
#include "foundation/text/znFastStream.h"
#include "foundation/xml/QZXPublished.h"
#include "foundation/xml/QZXXmlFwd.h"
#include "model/QZItemDetailStrings.h"
#include "model/QZMetaData.h"

namespace qz {

class TQZItem;
class TQZRelationItems;

enum TQZItemState : uint8_t { isNormal, isLoading };
enum TQZRelationDirection : uint8_t { rdForward, rdBackward };
enum TQZRelationState : uint8_t {
  rsNew,     // not yet stored
  rsNormal,  // stored and unchanged
  rsModified,
};

// The relation flag bit of an item type (0 for itUnknown).
uint32_t RelationFlagOfItemType(TQZItemType ItemType) noexcept;

// ---------------------------------------------------------------------------------------------
// Shared ownership
// ---------------------------------------------------------------------------------------------

// Holds one reference to an item. A new item starts with one reference, which MakeItem (or
// Adopt) hands to the pointer it returns.
template <class T>
class TItemPtr {
 public:
  TItemPtr() noexcept = default;
  TItemPtr(std::nullptr_t) noexcept {}
  // Shares P: adds a reference of its own.
  explicit TItemPtr(T* P) noexcept : FPtr(P) {
    if (FPtr) FPtr->AddRef();
  }
  TItemPtr(const TItemPtr& Other) noexcept : TItemPtr(Other.FPtr) {}
  TItemPtr(TItemPtr&& Other) noexcept : FPtr(std::exchange(Other.FPtr, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TItemPtr(const TItemPtr<U>& Other) noexcept : TItemPtr(Other.get()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TItemPtr(TItemPtr<U>&& Other) noexcept : FPtr(Other.release()) {}
  ~TItemPtr() { reset(); }

  TItemPtr& operator=(TItemPtr Other) noexcept {
    std::swap(FPtr, Other.FPtr);
    return *this;
  }

  // Takes over a reference that the caller holds (that of a new item, say).
  static TItemPtr Adopt(T* P) noexcept {
    TItemPtr result;
    result.FPtr = P;
    return result;
  }

  T* get() const noexcept { return FPtr; }
  T* operator->() const noexcept { return FPtr; }
  T& operator*() const noexcept { return *FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }
  // Gives the reference up to the caller without releasing it.
  T* release() noexcept { return std::exchange(FPtr, nullptr); }
  void reset() noexcept {
    if (T* p = std::exchange(FPtr, nullptr)) p->Release();
  }

  friend bool operator==(const TItemPtr& A, const TItemPtr& B) noexcept { return A.FPtr == B.FPtr; }

 private:
  T* FPtr = nullptr;
};

// A new item of class T, held by the returned pointer.
template <class T, class... Args>
TItemPtr<T> MakeItem(Args&&... args) {
  return TItemPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

// The same item as a T, sharing it; nullptr when it is no T.
template <class T, class U>
TItemPtr<T> DynamicItemCast(const TItemPtr<U>& P) noexcept {
  return TItemPtr<T>(dynamic_cast<T*>(P.get()));
}

// ---------------------------------------------------------------------------------------------
// Loader and base item
// ---------------------------------------------------------------------------------------------

// Fills the lazily loaded parts of a stored item. No part of the system implements it; with no
// loader set those parts start empty. An item never owns its loader.
class TQZCustomDBItemLoader {
 public:
  virtual ~TQZCustomDBItemLoader() = default;
  virtual void LoadDetails(TQZItem& Item) = 0;
  virtual void LoadExtraData(TQZItem& Item) = 0;
  virtual void LoadRelations(TQZItem& Item) = 0;
};

class TQZItem : public TPersistent {
  QZ_PUBLISHED(TQZItem, TPersistent);

 public:
  // RefCount 1, ID -1, State isNormal, everything else empty.
  explicit TQZItem(TQZItemType AItemType = itUnknown) noexcept : FItemType(AItemType) {}

  // One more holder.
  void AddRef() noexcept { ++FRefCount; }
  // One holder less; the last release destroys the item.
  void Release() noexcept;
  int32_t RefCount() const noexcept { return FRefCount; }

  // From an item: ID, the loader when this item has none, a copy of the relations (or none),
  // Title and Temp; then the dirty flags are cleared.
  void Assign(const TPersistent& Source) override;
  virtual void AssignDirtyFlags(const TQZItem& Source);
  virtual void ClearDirtyFlags();
  // A new empty item of this item's class.
  virtual TItemPtr<TQZItem> Create() const;
  // Loads every lazily loaded part.
  virtual void LoadAll();
  // Turns the item into an unsaved, dirty one without loader.
  virtual void MakeNew(bool ClearRelations);
  // Frees the relation list; the next access makes and loads it again.
  void ReloadRelations() noexcept;

  int32_t ID() const noexcept { return FID; }
  void SetID(int32_t Value) noexcept { FID = Value; }
  bool IsDirty() const noexcept { return FIsDirty; }
  void SetIsDirty(bool Value) noexcept { FIsDirty = Value; }
  bool IsRelationsDirty() const;
  bool IsRelationsLoaded() const noexcept { return FRelations != nullptr; }
  TQZItemType ItemType() const noexcept { return FItemType; }
  TQZCustomDBItemLoader* Loader() const noexcept { return FLoader; }
  void SetLoader(TQZCustomDBItemLoader* Value) noexcept { FLoader = Value; }
  bool OwnsRelations() const noexcept { return FOwnsRelations; }
  // Taken only while the relation list has not been made.
  void SetOwnsRelations(bool Value) noexcept;
  // Makes the relation list on first use and, for a stored item with a loader, loads it.
  TQZRelationItems& Relations();
  // Makes the relation list a copy of Value, valid and deleted entries alike.
  void SetRelations(const TQZRelationItems& Value);
  TQZItemState State() const noexcept { return FState; }
  void SetState(TQZItemState Value) noexcept { FState = Value; }
  const WideString& Temp() const noexcept { return FTemp; }
  void SetTemp(const WideString& Value) { FTemp = Value; }
  const WideString& Title() const noexcept { return FTitle; }
  void SetTitle(const WideString& Value);

 protected:
  // Only the last release destroys an item.
  ~TQZItem() override;
  // Sets IsDirty unless the item is loading.
  void MarkDirty() noexcept {
    if (FState != isLoading) FIsDirty = true;
  }
  // Stores the title without dirty marking (readers of stored forms).
  void StoreTitle(const WideString& Value) { FTitle = Value; }

 private:
  int32_t FID = -1;
  bool FIsDirty = false;
  TQZItemType FItemType;
  TQZCustomDBItemLoader* FLoader = nullptr;
  bool FOwnsRelations = false;
  int32_t FRefCount = 1;
  std::unique_ptr<TQZRelationItems> FRelations;
  TQZItemState FState = isNormal;
  WideString FTemp;
  WideString FTitle;
};

// ---------------------------------------------------------------------------------------------
// Relations
// ---------------------------------------------------------------------------------------------

// One relation of an item to another. In a list that owns its related items the entry holds a
// reference to its item.
class TQZRelationItem : public TPersistent {
  QZ_PUBLISHED(TQZRelationItem, TPersistent);

 public:
  TQZRelationItem(TQZRelationItems* AOwner, TQZItem* AItem);
  ~TQZRelationItem() override;

  TQZRelationDirection Direction() const noexcept { return FDirection; }
  void SetDirection(TQZRelationDirection Value) noexcept { FDirection = Value; }
  TQZItem* QZItem() const noexcept { return FQZItem; }
  // In an owning list the entry gives up its reference to the old item and takes one to the
  // new.
  void SetQZItem(TQZItem* Value) noexcept;
  TQZRelationState State() const noexcept { return FState; }
  void SetState(TQZRelationState Value) noexcept { FState = Value; }
  int32_t TypeIndex() const noexcept { return FTypeIndex; }
  void SetTypeIndex(int32_t Value) noexcept { FTypeIndex = Value; }
  // The owner's type name at TypeIndex, or "" outside its type-name list.
  WideString TypeName() const;
  TQZRelationItems* Owner() const noexcept { return FOwner; }

 private:
  bool HoldsItem() const noexcept;

  TQZRelationDirection FDirection = rdForward;
  TQZItem* FQZItem;
  TQZRelationItems* FOwner;
  TQZRelationState FState = rsNormal;
  int32_t FTypeIndex = 0;
};

// An item's relations, and those deleted since the last save.
class TQZRelationItems : public TPersistent {
  QZ_PUBLISHED(TQZRelationItems, TPersistent);

 public:
  TQZRelationItems(TQZItem* AOwner, bool AOwnsItems) : FOwner(AOwner), FOwnsItems(AOwnsItems) {}
  ~TQZRelationItems() override;

  // A new valid entry (rsNormal) for Item. An owning list keeps a reference to Item.
  TQZRelationItem* Add(const TItemPtr<TQZItem>& Item);
  // Removes the valid entry at Index; an entry that is not new is kept in the deleted list
  // when AddToDeleted. An owning list releases the item of the entry it removes.
  void Delete(int32_t Index, bool AddToDeleted);
  // Deletes every valid entry, from the last to the first.
  void Clear(bool AddToDeleted);
  // Every valid entry rsNormal, the deleted list emptied.
  void Unchanged();
  // Copies Source's deleted and valid entries; an owning list makes copies of the related
  // items, another shares them.
  void Assign(const TPersistent& Source) override;

  TQZRelationItem* GetItems(int32_t Index) const;
  TQZRelationItem* GetItemsDeleted(int32_t Index) const;
  int32_t Count() const noexcept { return static_cast<int32_t>(FItemsValid.size()); }
  int32_t DeletedCount() const noexcept { return static_cast<int32_t>(FItemsDeleted.size()); }
  bool IsDirty() const;
  TQZItem* Owner() const noexcept { return FOwner; }
  bool OwnsItems() const noexcept { return FOwnsItems; }
  const TWideStringList* TypeNames() const noexcept { return FTypeNames; }
  // Set from outside, not owned.
  void SetTypeNames(const TWideStringList* Value) noexcept { FTypeNames = Value; }

 private:
  using TEntries = std::vector<std::unique_ptr<TQZRelationItem>>;

  void CopyList(const TEntries& Source, TEntries& Target);

  TEntries FItemsDeleted;
  TEntries FItemsValid;
  const TWideStringList* FTypeNames = nullptr;
  TQZItem* FOwner;
  bool FOwnsItems;
};

// ---------------------------------------------------------------------------------------------
// Categorized items
// ---------------------------------------------------------------------------------------------

// The detail names that a categorized item itself uses.
inline constexpr WideStringView DetailNameAccessed = u"_accessed";
inline constexpr WideStringView DetailNameCreated = u"_created";
inline constexpr WideStringView DetailNameModified = u"_modified";
inline constexpr WideStringView DetailNameKeywords = u"_keywords";

class TCategorizedItem : public TQZItem {
  QZ_PUBLISHED(TCategorizedItem, TQZItem);

 public:
  // The template is the manager's first template of the item type (or the null template).
  explicit TCategorizedItem(TQZCateItemType AItemType);

  // Hooks that GetValues and SetValues try first; false here.
  virtual bool DoGetValue(WideStringView Name, WideString& Value);
  virtual bool DoSetValue(const WideString& Name, const WideString& Value);
  // A value of a name that DoGetValue answers which the item holds as it is (a reference's or a
  // note's author), so that ValueView lends it without a copy; nullptr here.
  virtual const WideString* HeldValue(WideStringView Name) const noexcept;
  // The list of the split parts of all fields of a multi-part type; nullptr here.
  virtual TWideStringList* GetMPList(TMPFieldType FieldType);
  // Records the changed multi-part types; notes and references rebuild their split lists.
  virtual void MPFieldsChanged(TMPFieldTypes FieldTypes, int32_t Index, bool Deleted);

  void Assign(const TPersistent& Source) override;
  void AssignDirtyFlags(const TQZItem& Source) override;
  void ClearDirtyFlags() override;
  TItemPtr<TQZItem> Create() const override;
  void LoadAll() override;
  void MakeNew(bool ClearRelations) override;

  // The value of any field by name: master names from properties, dates as ISO text, every
  // other name from the detail lines.
  WideString GetValues(WideStringView Name);
  // The same value without a copy where the item holds it as it is (a detail value, the title,
  // the temp text); a value made on the way (a number, a date, a hook's answer) is written into
  // Buffer. The view is valid until the item or Buffer changes: a reader that keeps one Buffer
  // across lookups allocates nothing for most of them.
  WideStringView ValueView(WideStringView Name, WideString& Buffer);
  // Sets a field by name; "uid" with a text that is no braced GUID raises EConvertError.
  void SetValues(const WideString& Name, const WideString& Value);
  // Fills fields from name=value lines; without Overwrite only empty ones.
  void AcceptDefaultValues(const TWideStringList& DefValues, bool Overwrite);
  // ORs the relation flag bits of the related items into RelationFlags (relations loaded only).
  void ResetRelationFlags();
  // Frees the detail list; the next access makes and loads it again.
  void ReloadDetails() noexcept;

  // Makes the detail list on first use and, for a stored item with a loader that is not
  // loading, loads it. An item and its copies share one list until one of them changes it
  // (copy on write): the list answered here is the item's own, so that a caller may change it;
  // the item's own readers (ValueView, GetValues and the like) never take a copy. A caller
  // changes lines only through a list asked for after the item was last copied: an earlier
  // answer may be the list the copy now shares.
  TItemDetailStringList& Details();
  // Replaces the detail lines by Value's lines with their objects (nullptr: no lines).
  void SetDetails(const TWideStringList* Value);
  bool IsDetailsLoaded() const noexcept { return FDetails != nullptr; }

  // Tells whether the values read by name may have changed, without reading them: every change
  // of a detail line, of the detail list itself (made, copied, shared with a copy, let go), of
  // the template (by which a date line reads) and of a value a derived item holds itself (a
  // reference's author and year, a note's author) gives the item another stamp. Equal stamps of
  // one item mean those values are the same; the item's own properties (title, ID, rating and
  // the like) are not covered, and stamps of two items say nothing.
  struct TValuesStamp {
    uint64_t Item = 0;
    uint64_t Details = 0;
    friend bool operator==(const TValuesStamp&, const TValuesStamp&) = default;
  };
  TValuesStamp ValuesStamp() const noexcept {
    return {FValuesVersion, FDetails ? FDetails->Changes() : 0};
  }
  bool IsDetailsDirty() const noexcept { return FIsDetailsDirty; }
  TMPFieldTypes MPFieldTypesChanged() const noexcept { return FMPFieldTypesChanged; }
  // The multi-part fields changed since the dirty flags were cleared, each with its definition.
  const TWideStringList& MPFieldNamesChanged() const noexcept;

  TDateTime DateAccessed();
  void SetDateAccessed(TDateTime Value);
  TDateTime DateCreated();
  void SetDateCreated(TDateTime Value);
  TDateTime DateModified();
  void SetDateModified(TDateTime Value);
  WideString Keywords();
  void SetKeywords(const WideString& Value);

  TMetaTemplate* MetaTemplate() const noexcept { return FMetaTemplate; }
  void SetMetaTemplate(TMetaTemplate* Value);
  const WideString& MetaTemplateName() const noexcept { return FMetaTemplateName; }
  void SetMetaTemplateName(const WideString& Value);
  uint32_t NumCategory() const noexcept { return FNumCategory; }
  void SetNumCategory(uint32_t Value) noexcept { FNumCategory = Value; }
  uint16_t NumCategoryNormal() const noexcept { return static_cast<uint16_t>(FNumCategory); }
  void SetNumCategoryNormal(uint16_t Value) noexcept;
  uint16_t NumCategoryRecycler() const noexcept {
    return static_cast<uint16_t>(FNumCategory >> 16);
  }
  void SetNumCategoryRecycler(uint16_t Value) noexcept;
  int32_t RelationFlags() const noexcept { return FRelationFlags; }
  void SetRelationFlags(int32_t Value) noexcept;
  int32_t Star() const noexcept { return FStar; }
  void SetStar(int32_t Value) noexcept;
  int32_t Tag() const noexcept { return FTag; }
  void SetTag(int32_t Value) noexcept;
  const TGUID& UID() const noexcept { return FUID; }
  void SetUID(const TGUID& Value) noexcept;
  bool OnlyTouch() const noexcept { return FOnlyTouch; }
  void SetOnlyTouch(bool Value) noexcept { FOnlyTouch = Value; }
  bool IsClearRefFields() const noexcept { return FIsClearRefFields; }
  void SetIsClearRefFields(bool Value) noexcept { FIsClearRefFields = Value; }
  bool IsRead() const noexcept { return FIsRead; }
  void SetIsRead(bool Value) noexcept;

 protected:
  ~TCategorizedItem() override;

  // The detail list when it exists, without making or loading it; for reading only (it may be
  // shared with copies of this item).
  TItemDetailStringList* DetailsIfLoaded() const noexcept { return FDetails.get(); }
  // The detail list made and loaded as Details does, shared or not: for reading.
  TItemDetailStringList& ReadDetails();
  // The item's handler of the detail list's notification.
  void DetailChanged(int32_t Index, bool Deleted);
  // Adds every line of a multi-part type, with its definition, to MPFieldNamesChanged.
  void CollectMPFieldNames();
  // The template's type of a field (ftString when the template has no such field).
  TFieldType TemplateFieldType(WideStringView Name) const;
  // A value that ValuesStamp covers changed (derived items' own values).
  void TouchValues() noexcept { ++FValuesVersion; }
  // Stores directly, without dirty marking (readers of stored forms).
  void StoreStar(int32_t Value) noexcept { FStar = Value; }
  void StoreTag(int32_t Value) noexcept { FTag = Value; }
  void StoreUID(const TGUID& Value) noexcept { FUID = Value; }
  void StoreMetaTemplateName(const WideString& Value);
  void AddMPFieldNameChanged(const WideString& Name, TMetaFieldDef* Def);

 private:
  TItemDetailStringList& MakeDetails();
  // Makes the detail list this item's alone, a copy of the same lines when it is shared; no
  // change is reported (the item's values stay what they were).
  void OwnDetails();
  // Takes the detail list of another item of the same type as its copy would (SetDetails).
  void ShareDetails(const TCategorizedItem& Source);
  // ValueView of a name that only the detail lines answer.
  WideStringView DetailView(WideStringView Name, WideString& Buffer);
  TDateTime GetDateDetail(WideStringView Name);
  void SetDateDetail(WideStringView Name, TDateTime Value);

  // Shared with the copies of this item (and the item it was copied from) until one of them
  // changes it; the list reports its changes to the item that made it.
  std::shared_ptr<TItemDetailStringList> FDetails;
  // FDetails was made by another item (its notification goes there): a change takes a copy.
  bool FDetailsBorrowed = false;
  bool FIsDetailsDirty = false;
  // Counts the changes ValuesStamp covers besides those of the detail lines.
  uint64_t FValuesVersion = 0;
  // Sorted, without duplicates; made on the first change recorded (nullptr: none).
  std::unique_ptr<TWideStringList> FMPFieldNamesChanged;
  TMPFieldTypes FMPFieldTypesChanged;
  TMetaTemplate* FMetaTemplate;
  WideString FMetaTemplateName;
  int32_t FRelationFlags = 0;
  int32_t FStar = 0;
  int32_t FTag = 0;
  TGUID FUID;
  uint32_t FNumCategory = 0;
  bool FOnlyTouch = false;
  bool FIsClearRefFields = false;
  bool FIsRead = false;
};

// ---------------------------------------------------------------------------------------------
// Notes and references
// ---------------------------------------------------------------------------------------------

class TNote : public TCategorizedItem {
  QZ_PUBLISHED(TNote, TCategorizedItem);

 public:
  TNote();

  void Assign(const TPersistent& Source) override;
  void AssignDirtyFlags(const TQZItem& Source) override;
  void ClearDirtyFlags() override;
  TItemPtr<TQZItem> Create() const override;
  void LoadAll() override;
  bool DoGetValue(WideStringView Name, WideString& Value) override;
  bool DoSetValue(const WideString& Name, const WideString& Value) override;
  const WideString* HeldValue(WideStringView Name) const noexcept override;
  TWideStringList* GetMPList(TMPFieldType FieldType) override;
  void MPFieldsChanged(TMPFieldTypes FieldTypes, int32_t Index, bool Deleted) override;

  const WideString& Author() const noexcept { return FAuthor; }
  void SetAuthor(const WideString& Value);
  // Made on first read; for a stored note with a loader, loaded then.
  TFastStringStream& Content();
  // Replaces the content by a copy of the whole of Value; no dirty marking.
  void SetContent(TStream& Value);
  int32_t ContentCapacity() { return Content().Capacity(); }
  void SetContentCapacity(int32_t Value) { Content().SetCapacity(Value); }
  const uint8_t* ContentMemory() { return Content().Memory(); }
  bool IsContentDirty() const noexcept { return FIsContentDirty; }
  void SetIsContentDirty(bool Value) noexcept { FIsContentDirty = Value; }
  bool IsContentLoaded() const noexcept { return FContent != nullptr; }
  const WideString& PlainText() const noexcept { return FPlainText; }
  void SetPlainText(const WideString& Value) { FPlainText = Value; }

 protected:
  ~TNote() override;

 private:
  WideString FAuthor;
  std::unique_ptr<TFastStringStream> FContent;
  bool FIsContentDirty = false;
  WideString FPlainText;
  TWideStringList FMPCates;
};

class TReference : public TCategorizedItem {
  QZ_PUBLISHED(TReference, TCategorizedItem);

 public:
  TReference();

  void Assign(const TPersistent& Source) override;
  TItemPtr<TQZItem> Create() const override;
  bool DoGetValue(WideStringView Name, WideString& Value) override;
  bool DoSetValue(const WideString& Name, const WideString& Value) override;
  const WideString* HeldValue(WideStringView Name) const noexcept override;
  TWideStringList* GetMPList(TMPFieldType FieldType) override;
  void MPFieldsChanged(TMPFieldTypes FieldTypes, int32_t Index, bool Deleted) override;

  // Hooks through which derived references carry their own values through the items XML; they
  // do nothing here.
  virtual void AfterLoadFromNode() {}
  virtual void BeforeSaveToNode(TXmlNode Node);
  virtual void SetExtraValue(const WideString& Name, const WideString& Value) {}
  virtual void GetExtraValues(TWideStringList& List) {}

  // Reads one item element by the position of its children; fewer than ten children fail the
  // internal check, a "UID" text that is no braced GUID raises EConvertError.
  void LoadFromNode(TXmlNode Node);
  // Writes one item element. Detail and extra names that are no XML element name are left out
  // and logged.
  void SaveToNode(TXmlNode Node);

  const WideString& Author() const noexcept { return FAuthor; }
  void SetAuthor(const WideString& Value);
  int32_t Year() const noexcept { return FYear; }
  void SetYear(int32_t Value) noexcept;
  // Plain values of the web add-in host, neither read nor written nor copied here.
  const WideString& SeqNo() const noexcept;
  void SetSeqNo(const WideString& Value);
  const WideString& UserSubjectId() const noexcept;
  void SetUserSubjectId(const WideString& Value);

 protected:
  ~TReference() override;

 private:
  // Splits the author text and the detail fields of the type into the type's list.
  void RebuildMPList(TMPFieldType FieldType);

  // The split lists, made when first asked for: most references never are.
  struct TMPLists {
    TWideStringList Cates;
    TWideStringList MultiParts;
    TWideStringList Names;
  };
  TWideStringList& MPListOf(TMPFieldType FieldType);

  WideString FAuthor;
  int32_t FYear = 0;
  std::unique_ptr<TMPLists> FMPLists;
  // The types whose fields changed since their lists were split.
  TMPFieldTypes FMPListsStale;
  // The web add-in host's values, made when one is set: no other host has them.
  struct TWebValues {
    WideString SeqNo;
    WideString UserSubjectId;
  };
  std::unique_ptr<TWebValues> FWebValues;
};

// Whether a text may stand as an XML element name (the Name production of XML 1.0).
bool IsValidXmlElementName(WideStringView Name) noexcept;

// ---------------------------------------------------------------------------------------------
// Item lists
// ---------------------------------------------------------------------------------------------

class TCategorizedItems;

// Walks a list: MoveNext, then Current.
class TCategorizedItemEnumerator {
 public:
  explicit TCategorizedItemEnumerator(const TCategorizedItems& AList) : FList(&AList) {}
  bool MoveNext();
  TCategorizedItem* Current() const;

 private:
  int32_t FIndex = -1;
  const TCategorizedItems* FList;
};

// A list of categorized items, optionally with an ID index of 4093 buckets. An owning list
// holds one reference to each item and releases it when the item leaves; a plain list only
// points at items that others keep alive.
class TCategorizedItems : public TPersistent {
  QZ_PUBLISHED(TCategorizedItems, TPersistent);

 public:
  static constexpr uint32_t IDHashSize = 4093;

  TCategorizedItems(bool AOwnsItems, bool AHash)
      : TCategorizedItems(AOwnsItems, AHash, itUnknown) {}
  ~TCategorizedItems() override;

  // A new empty list of this list's class.
  virtual std::unique_ptr<TCategorizedItems> Create(bool AOwnsItems, bool AHash) const;

  // Appends Item itself and enters it in the ID index (ID not -1). An owning list takes a
  // reference of its own.
  TCategorizedItem* AddItem(const TItemPtr<TCategorizedItem>& Item);
  // Appends AItems' items: copies in an owning list, the items themselves in a plain one.
  TCategorizedItems& AddItems(const TCategorizedItems& AItems);
  void Assign(const TPersistent& Source) override;
  void Clear();
  // Nothing for an index out of range.
  void Delete(int32_t Index);
  void Delete(const TCategorizedItem* Item);
  // Deletes, for each item of AItems, the first item with the same ID.
  void DeleteItems(const TCategorizedItems& AItems);
  TCategorizedItem* FindByID(int32_t ID) const;
  TCategorizedItem* FindByUID(const TGUID& UID) const;
  int32_t IndexOf(const TCategorizedItem* Item) const;
  TCategorizedItem* GetItems(int32_t Index) const;
  void Move(int32_t CurIndex, int32_t NewIndex);
  // A null item fails the internal check.
  void Move(const TCategorizedItem* Item, int32_t NewIndex);
  // Rewrites the order of the items in place (a sorter's result): NewOrder must hold exactly
  // the list's items, else the internal check fails and nothing changes. No item is added or
  // released, and the ID index stays as it is.
  void Reorder(const std::vector<TCategorizedItem*>& NewOrder);
  // Empties the ID index and enters every item whose ID is not -1.
  void Rehash();
  void AcceptDefaultValues(const TWideStringList& DefValues, bool Overwrite);
  TCategorizedItemEnumerator GetEnumerator() const { return TCategorizedItemEnumerator(*this); }

  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  bool IsDirty() const;
  TQZItemType ItemType() const noexcept { return FItemType; }
  const std::vector<TCategorizedItem*>& List() const noexcept { return FItems; }
  bool OwnsItems() const noexcept { return FOwnsItems; }
  bool OwnsRelations() const noexcept { return FOwnsRelations; }
  void SetOwnsRelations(bool Value) noexcept { FOwnsRelations = Value; }
  bool HasHash() const noexcept { return FHash != nullptr; }

  // Range-for support.
  auto begin() const noexcept { return FItems.begin(); }
  auto end() const noexcept { return FItems.end(); }

 protected:
  TCategorizedItems(bool AOwnsItems, bool AHash, TQZItemType AItemType);
  // Appends Item: a reference of its own in an owning list; entered in the index when asked.
  void AppendItem(TCategorizedItem* Item, bool EnterInHash);
  void HashItem(TCategorizedItem* Item);
  void UnhashItem(TCategorizedItem* Item);

 private:
  std::unique_ptr<HashMapInt::TCustomHashMap<TCategorizedItem*>> FHash;
  std::vector<TCategorizedItem*> FItems;
  TQZItemType FItemType;
  bool FOwnsItems;
  bool FOwnsRelations = false;
};

class TReferenceEnumerator {
 public:
  explicit TReferenceEnumerator(const TCategorizedItems& AList) : FInner(AList) {}
  bool MoveNext() { return FInner.MoveNext(); }
  TReference* Current() const { return dynamic_cast<TReference*>(FInner.Current()); }

 private:
  TCategorizedItemEnumerator FInner;
};

// A list of references, with the items XML.
class TReferences : public TCategorizedItems {
  QZ_PUBLISHED(TReferences, TCategorizedItems);

 public:
  TReferences(bool AOwnsItems, bool AHash) : TCategorizedItems(AOwnsItems, AHash, itRef) {}

  std::unique_ptr<TCategorizedItems> Create(bool AOwnsItems, bool AHash) const override;
  // A new empty item of the list's item class.
  virtual TItemPtr<TReference> CreateItem() const;

  // Reads the items XML; without Append the list is emptied first. An empty text reads
  // nothing; a root that is not "References" reads nothing and is no error. Each item read
  // is entered in the ID index. An item that fails to read leaves the list before the error
  // goes on; the items read before it stay.
  void LoadFromXML(WideStringView XML, bool Append);
  // Empties the list and reads the children of a "References" element.
  void LoadFromXML(TXmlNode Node);
  // The items XML: root "References", one "Item" per reference, no XML declaration.
  void SaveToXML(WideString& XML) const;
  // Renames Node to "References" and appends one "Item" per reference.
  void SaveToXML(TXmlNode Node) const;

  // The reference at a position; nullptr for an item of another class.
  TReference* GetItems(int32_t Index) const {
    return dynamic_cast<TReference*>(TCategorizedItems::GetItems(Index));
  }
  TReferenceEnumerator GetEnumerator() const { return TReferenceEnumerator(*this); }

 private:
  void ReadChildren(TXmlNode Node);
};

}  // namespace qz
