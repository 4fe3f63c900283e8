// Marks on parts of a reference's field values. The main application keeps them in the
// reference's detail "_marked_fields": for each marked field a list of ranges, each a tag name
// (the UBB code, such as b, i, u, k, sub or sup) with a 1-based start and a length in UTF-16
// code units of the field's plain value. The formatter turns a field's plain value and its
// ranges into markup: the value with "<code>" before the first character of each range and
// "</code>" after its last, properly nested, which the RTF producer turns into formatting.
//
// Stored form, one line per field that has ranges, each line followed by CR LF:
//   name ";" then, for each range, code "|" start "|" length TAB
// so the field title with i from 5 to 11 and b from 1 to 3 is "title;i|5|7<TAB>b|1|3<TAB>".
// Reading stops at the first empty line; a line that does not split into a name and ranges
// (wrong number of ";", a blank in the name or in a range) is skipped; a range that does not
// have three parts or whose start or length is 0 raises EMarkedField "Value is not valid".
//
// The same classes carry what an editor of marked text needs: marking, unmarking and clearing
// ranges, and keeping the ranges in step when characters are inserted or deleted. Ranges of one
// code that touch or overlap are merged into one by these operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"
#include "foundation/xml/QZXPublished.h"

namespace qz {

QZ_DECLARE_EXCEPTION(EMarkedField, Exception);

class TMarkedField;
class TMarkedItems;

// One range of one field. Positions are 1-based code-unit positions of the field's plain text.
class TMarkedItem : public TCollectionItem {
  QZ_PUBLISHED(TMarkedItem, TCollectionItem);

 public:
  explicit TMarkedItem(TCollection* collection = nullptr) : TCollectionItem(collection) {}

  int32_t Len() const { return FLen; }
  void SetLen(int32_t Value) { FLen = Value; }
  int32_t Start() const { return FStart; }
  void SetStart(int32_t Value) { FStart = Value; }
  const WideString& UBBCode() const { return FUBBCode; }
  void SetUBBCode(const WideString& Value) { FUBBCode = Value; }
  // Start + Len - 1, in 64 bits: stored values may be anything a 32-bit integer holds.
  int64_t EndPosition() const { return int64_t{FStart} + FLen - 1; }
  // The characters of the owning field's plain text that the range covers (as far as the text
  // reaches); empty outside a field.
  WideString PlainText() const;
  // The collection the range belongs to; nullptr outside one.
  TMarkedItems* MarkedItems() const;

  TMarkedItem& SetValues(const WideString& AUBBCode, int32_t AStart, int32_t ALen);
  // Start > 0, Len > 0 and a code.
  bool IsValid() const { return FStart > 0 && FLen > 0 && !FUBBCode.empty(); }

  // code "|" start "|" length.
  WideString ToWideString() const;
  // Reads code "|" start "|" length; the numbers may carry blanks and control characters
  // around them and a sign. Not three parts, or a start or length that is 0 or no decimal
  // number, raises EMarkedField "Value is not valid"; the range keeps what was read by then.
  void LoadFromWideString(WideStringView AWideString);

  // Relations with a range A .. A + L - 1 (a length of 0 or less is an empty range just before
  // A). E stands for EndPosition.
  bool InItem(int64_t APos) const { return FStart <= APos && APos <= EndPosition(); }
  bool IsEqual(int32_t AStart, int32_t ALength) const;
  // The tested range lies within this one.
  bool IsContain(int32_t AStart, int32_t ALength) const;
  // This range lies within the tested one.
  bool IsIncludedIn(int32_t AStart, int32_t ALength) const;
  // The ranges overlap and each sticks out on its own side.
  bool IsCrossed(int32_t AStart, int32_t ALength) const;
  // The ranges share no position.
  bool IsSeperate(int32_t AStart, int32_t ALength) const;

  // The same with another range of the same collection, which must be valid (EMarkedField
  // "Item is not valid to operate" otherwise). Ranges of different codes (compared exactly)
  // are never included in or crossing each other and are always separate.
  bool IsIncludedIn(const TMarkedItem* AOuterItem) const;
  bool IsCrossed(const TMarkedItem* AOuterItem) const;
  bool IsSeperate(const TMarkedItem* AOuterItem) const;
  // One range ends right before the other starts, whatever their codes.
  bool IsClosed(const TMarkedItem* AOuterItem) const;

 private:
  void CheckOtherItem(const TMarkedItem* AItem) const;

  int32_t FLen = 0;
  int32_t FStart = 0;
  WideString FUBBCode;
};

// The ranges of one field.
class TMarkedItems : public TCollectionOf<TMarkedItem> {
  QZ_PUBLISHED(TMarkedItems, TCollectionOf<TMarkedItem>);

 public:
  explicit TMarkedItems(TMarkedField* AOwner = nullptr) : FContainer(AOwner) {}

  TMarkedField* Container() const { return FContainer; }
  // The range at Index; outside the collection EListError.
  TMarkedItem& GetMarkedItem(int Index) const { return Items(Index); }

  // A range with that start and length whose code equals AUBBCode ignoring case (by locale).
  bool HasSameItem(WideStringView AUBBCode, int32_t AStart, int32_t ALength) const;
  // The same for a range text, read as TMarkedItem reads it except that a start or length of 0
  // is no error here; not three parts raises EMarkedField "Value is not valid".
  bool HasSameItem(WideStringView AStr) const;

  // Every range followed by a TAB.
  WideString ToWideString() const;
  // Adds the ranges of a TAB-separated list up to its first empty part, skipping those it
  // already holds; a bad range raises EMarkedField with the ranges before it added.
  void LoadFromWideString(WideStringView AWideString);

  // Present, in this collection and valid.
  bool IsValidItem(const TMarkedItem* AItem) const;
  // Two different valid ranges of this collection with the same code (compared exactly) that
  // overlap or touch.
  bool CanMerge(const TMarkedItem* AItem1, const TMarkedItem* AItem2) const;
  // When CanMerge: DestItem becomes the smallest range covering both and BeMergedItem is
  // deleted.
  bool MergeItem(TMarkedItem* DestItem, TMarkedItem* BeMergedItem);

 private:
  friend class TMarkedField;

  // The first range from the cursor on with the code (compared exactly) that contains Pos or
  // ends right before it; the cursor moves past it.
  TMarkedItem* FindFirst(WideStringView Code, int64_t Pos);
  TMarkedItem* FindNext(WideStringView Code, int64_t Pos);
  // Merges into Item every other range that can merge with it, from the last to the first.
  void MergeAll(TMarkedItem* Item);
  // MergeAll of every range from the last to the first.
  void MergeAllItems();

  TMarkedField* FContainer;
  int FAtPosition = 0;
};

// (AField, AValue): a text edit of the field AField gave the text AValue.
using TFieldValueChangeEvent =
    std::function<void(const WideString& AField, const WideString& AValue)>;

// One marked field: its name, its plain text and its ranges.
class TMarkedField : public TCollectionItem {
  QZ_PUBLISHED(TMarkedField, TCollectionItem);

 public:
  explicit TMarkedField(TCollection* collection = nullptr);
  ~TMarkedField() override;

  virtual void SetPlainText(const WideString& Value);
  virtual WideString GetPlainText() const;
  WideString PlainText() const { return GetPlainText(); }
  const WideString& FieldName() const { return FFieldName; }
  void SetFieldName(const WideString& Value) { FFieldName = Value; }
  TMarkedItems& MarkedItems() const { return *FMarkedItems; }

  // Fired when the ranges changed (by the editing operations only, never by loading).
  TNotifyEvent OnChanged;
  // Fired by InsertText and DeleteText with the field name and the edited text; the field's
  // own plain text is left to the owner to update.
  TFieldValueChangeEvent OnFieldValueChanged;

  // The plain text with the ranges' tags. Ranges of one code that overlap, and ranges that
  // begin outside the text while ending inside it or the reverse, raise EMarkedField
  // "UBBCode Stack Error".
  WideString UBBText() const;
  // name ";" ranges.
  WideString ToWideString() const;
  // Reads a whole line: clears the ranges; with ";" and blanks taken as separators the line
  // must give a name and a range list, else the answer is false (name kept, ranges cleared).
  bool LoadFromWideString(WideStringView AWideString);
  // Adds the ranges of a line of this field; false when it has not exactly one ";".
  bool AddFromWideString(WideStringView AWideString);

  // Editing. A range given to these is first cut to the plain text: it is usable when its
  // start lies within the text and its length is positive, and it ends at the text's end at
  // the latest.

  // Marks the part with the code, merging it with touching or overlapping ranges of the code;
  // answers the range that covers it, or nullptr for an unusable part.
  TMarkedItem* Mark(const WideString& AUBBCode, int32_t AStart, int32_t ALength);
  // Removes the code from the part, splitting the ranges that reach beyond it.
  void UnMark(const WideString& AUBBCode, int32_t AStart, int32_t ALength);
  // A range of the code (compared exactly) contains AStart.
  bool IsMarked(WideStringView AUBBCode, int32_t AStart, int32_t ALength) const;
  // A range whose code equals AUBBCode ignoring case (by locale) contains APos.
  bool HasStyle(WideStringView AUBBCode, int32_t APos) const;
  // Removes every code from the part AStart .. AStart + ALen - 1; an empty part changes
  // nothing.
  void ClearFormat(int32_t AStart, int32_t ALen);
  // Removes every range; fires nothing.
  void ClearFormat();
  // Moves the ranges for AInsText inserted before position AInsStart (taken as the text's
  // start or end when it lies before or beyond them): ranges from there on move, a range that
  // contains the position or ends right before it grows by the inserted length.
  void InsertText(const WideString& AInsText, int32_t AInsStart);
  // Moves and shortens the ranges for the deletion of a usable part, then merges ranges that
  // meet; an unusable part changes nothing and fires nothing.
  void DeleteText(int32_t AStart, int32_t ALength);

 private:
  // Cuts ALength so that the range ends at the text's end; false when unusable.
  bool AdjustRange(int32_t AStart, int32_t& ALength) const;
  void Changed();
  void FieldValueChanged(const WideString& AValue);

  WideString FText;
  WideString FFieldName;
  std::unique_ptr<TMarkedItems> FMarkedItems;
};

// All marked fields of one reference.
class TMarkedFields : public TCollectionOf<TMarkedField> {
  QZ_PUBLISHED(TMarkedFields, TCollectionOf<TMarkedField>);

 public:
  TMarkedFields() = default;

  // The first field named AFieldName (compared exactly); when there is none and AutoNew is
  // set, a new field of that name. nullptr for an empty name.
  TMarkedField* GetMarkedFieldByName(const WideString& AFieldName, bool AutoNew);
  // Only looks up.
  TMarkedField* GetMarkedFieldByName(const WideString& AFieldName) const;
  // Mark of the field (made when needed), then the collection's change hook.
  TMarkedItem* MarkField(const WideString& AFieldName, const WideString& AUBBCode, int32_t AStart,
                         int32_t ALength);

  // Adds the fields and ranges of a stored text; fields it holds already get the ranges of
  // their lines added. A bad range raises EMarkedField, with what was read before it kept.
  virtual void LoadFromWideString(WideStringView AWideString);
  // The stored text of every field that has ranges.
  WideString ToWideString() const { return GetToWideString(); }

  // A field value as a document shows it: the value with the tags of the field's ranges from
  // the stored text AStored. Clears the collection and loads AStored; the value stays as it is
  // when the stored text holds no such field, when it is malformed (the value comes from a
  // document: a bad one never stops the formatting, and the raise is in the exception log), or
  // when its ranges do not fit the value.
  WideString MarkupFieldText(WideStringView AStored, const WideString& AFieldName,
                             const WideString& AValue);

 protected:
  virtual WideString GetToWideString() const;
  // Hooks of every field of the collection: its ranges changed, an edit changed its text.
  virtual void DoFieldChanged(TMarkedField& Field) {}
  virtual void DoFieldValueChanged(const WideString& AField, const WideString& AValue) {}
  // After MarkField.
  virtual void Changed() {}

  void Added(TCollectionItem& item) override;
};

}  // namespace qz
