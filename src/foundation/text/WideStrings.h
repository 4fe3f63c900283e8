// TWideStringList: the ordered list of UTF-16 lines that most of the system's lists stand on.
// Each line carries an object; lines of the form name=value are reachable by name (the name is
// the text before the first "="). A list may be kept sorted, with a rule for duplicates, and
// compares its lines case-sensitively or not through the virtual CompareStrings, which derived
// lists may replace.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"

namespace qz {

// Raised by string lists; their index error is one of the list index errors.
QZ_DECLARE_EXCEPTION(EStringListError, EListError);

// What Add does with a line that a sorted list already holds.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TWideStringList;
// Comparison of the lines at two positions for CustomSort: negative, zero or positive.
using TWideStringListSortCompare =
    std::function<int(TWideStringList& List, int32_t Index1, int32_t Index2)>;

class TWideStringList {
 public:
  TWideStringList() = default;
  explicit TWideStringList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
  virtual ~TWideStringList();
  TWideStringList(const TWideStringList&) = delete;
  TWideStringList& operator=(const TWideStringList&) = delete;

  // Change notification: OnChanging before and OnChange after every change of the lines,
  // except inside BeginUpdate/EndUpdate, which report the whole batch once.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  int32_t GetCapacity() const { return static_cast<int32_t>(FList.capacity()); }
  void SetCapacity(int32_t NewCapacity);

  // Line access; an index outside 0..Count-1 raises EStringListError.
  WideString Get(int32_t Index) const;
  const WideString& Strings(int32_t Index) const;
  // Replaces the text of a line; not allowed on a sorted list.
  virtual void Put(int32_t Index, const WideString& S);
  TObject* Objects(int32_t Index) const;
  // Sets the object of a line. A list that owns its objects frees the one it replaces.
  virtual void PutObject(int32_t Index, TObject* AObject);

  // Appends (or, in a sorted list, inserts at the sorted place) and answers the position. A
  // sorted list applies Duplicates: dupIgnore answers the position of the line already there
  // and adds nothing, dupError raises EStringListError. A list that owns its objects takes the
  // object in every case and frees it when the line is not added.
  virtual int32_t Add(const WideString& S);
  virtual int32_t AddObject(const WideString& S, TObject* AObject);
  void AddStrings(const TWideStringList& Strings);
  // Inserts at Index (0..Count); not allowed on a sorted list.
  void Insert(int32_t Index, const WideString& S);
  void InsertObject(int32_t Index, const WideString& S, TObject* AObject);
  // Removes a line; a list that owns its objects frees the line's object.
  virtual void Delete(int32_t Index);
  virtual void Clear();
  // Moves a line with its object from CurIndex to NewIndex; not allowed on a sorted list.
  void Move(int32_t CurIndex, int32_t NewIndex);
  void Exchange(int32_t Index1, int32_t Index2);
  // Makes the list a copy of Source's lines and objects (the objects are shared, not copied).
  void Assign(const TWideStringList& Source);

  // Position of the first line equal to S by CompareStrings (binary search when sorted), or -1.
  virtual int32_t IndexOf(const WideString& S);
  // Position of the first line whose name equals Name by CompareStrings, or -1. Lines without
  // "=" have no name.
  virtual int32_t IndexOfName(WideStringView Name);
  int32_t IndexOfObject(const TObject* AObject) const;
  // Binary search of a sorted list: true when found; Index receives the position of the match
  // (the first one when duplicates are accepted) or the place where S would be inserted.
  virtual bool Find(const WideString& S, int32_t& Index);

  // The text before the first "=" of a line; empty for a line without "=".
  WideString Names(int32_t Index) const;
  // The text after the first "=" of the line named Name; empty when there is none.
  WideString Values(WideStringView Name);
  // The same value borrowed from the line: valid until the list changes.
  WideStringView ValueView(WideStringView Name);
  // Sets the value of the line named Name (adding name=value when there is none); an empty
  // Value removes the line.
  void SetValues(const WideString& Name, const WideString& Value);
  // The text after the first "=" of a line; empty for a line without "=".
  WideString ValueFromIndex(int32_t Index) const;
  // The same value borrowed from the line: valid until the list changes.
  WideStringView ValueViewFromIndex(int32_t Index) const;
  void SetValueFromIndex(int32_t Index, const WideString& Value);

  // All lines, each followed by CR LF. Setting splits at CR LF, CR or LF; a final line break
  // does not start another line.
  WideString Text() const;
  void SetText(WideStringView Value);

  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }

  bool Sorted() const { return FSorted; }
  // Switching sorting on sorts the lines.
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  // A sorted list is sorted again by the new rule.
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  // Sorts the lines by CompareStrings (a list that is already sorted stays as it is). Lines
  // that compare equal keep their order.
  virtual void Sort();
  void CustomSort(const TWideStringListSortCompare& Compare);

  // Locale-aware comparison of two lines: WideCompareStr when case-sensitive, else
  // WideCompareText.
  virtual int CompareStrings(const WideString& S1, const WideString& S2);

 protected:
  // Every insertion ends here.
  virtual void InsertItem(int32_t Index, const WideString& S, TObject* AObject);
  // Called before and after every change of the lines; notify unless an update is running.
  virtual void Changing();
  virtual void Changed();
  void CheckIndex(int32_t Index) const;
  // A line by a position the caller knows to be inside the list (a search's own loop).
  const WideString& LineAt(int32_t Index) const noexcept {
    return FList[static_cast<size_t>(Index)].FString;
  }

 private:
  struct TStringItem {
    WideString FString;
    TObject* FObject = nullptr;
  };

  void FreeObject(TObject* AObject) const;
  void SortItems(const std::function<int(const TStringItem&, const TStringItem&)>& Compare);

  std::vector<TStringItem> FList;
  int32_t FUpdateCount = 0;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = TDuplicates::dupIgnore;
};

}  // namespace qz
