// List headers: the column set of one kind of list view (the fields shown, their titles and
// widths, how the list is sorted and grouped), and the manager that holds every header of a
// program and keeps them in one encrypted XML data file.
//
// File (UTF-8 XML in an encrypted data file, no XML declaration):
//   <ListHeaders>
//     <RefListMain Type="2" AutoSize="-1" Customizable="1" GroupParams="..." SortParams="...">
//       <Item Field="year" Title="Year" Width="50">
//         <Item Type="Journal Article" Field="_pub_date"/>     per-template field of a column
//       </Item>
//     </RefListMain>
//   </ListHeaders>
// A header's element is named with its ID, so an ID must be an XML element name; the writer
// refuses one that is not.
//
// Lookups never fail: a missed header or column is the shared empty header or column.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "addin/lists/QZGrpParams.h"
#include "addin/lists/QZSortParams.h"
#include "base/QZXBase.h"
#include "base/QZXClasses.h"
#include "foundation/config/QZConsts.h"
#include "foundation/text/HashMapWStrWStr.h"
#include "foundation/xml/QZXPublished.h"
#include "foundation/xml/QZXXml.h"

namespace qz {
class TWideStringList;
}

namespace qz::addin {

// A list-header document with another root, or a header ID that cannot name an element.
QZ_DECLARE_EXCEPTION(EListHeaderError, Exception);

inline constexpr WideStringView ListHeadersFileName = u"ListHeaders.dat";
inline constexpr WideStringView ListHeadersRootName = u"ListHeaders";
// The reference list view's header.
inline constexpr WideStringView RefListMainHeaderID = u"RefListMain";
// A column's width when the file gives none.
inline constexpr int32_t ListColumnDefaultWidth = 24;

class TQZListHeader;
class TQZListHeaderManager;

enum TQZListColumnType : uint8_t { lctField, lctMultiField };

class TQZListColumn : public TPersistent {
  QZ_PUBLISHED(TQZListColumn, TPersistent);

 public:
  TQZListColumn(TQZListHeader* AOwner, WideString ADefaultField);

  // Gives a template its own field; the column becomes a multi-field column.
  void AddField(const WideString& ATemplateName, const WideString& AField);
  // The column is a plain one again once the last template field is gone.
  void DeleteField(const WideString& ATemplateName);
  void ClearFields() noexcept;
  // The template's own field, else the default field (always for an empty name).
  WideString Field(const WideString& ATemplateName) const;
  // The templates that have their own field, in the map's order.
  void GetFieldTemplates(std::vector<WideString>& AList) const;
  // Type, default field, template fields, title and width.
  void Assign(const TPersistent& Source) override;

  TQZListColumnType ColumnType() const noexcept { return FFields ? lctMultiField : lctField; }
  bool HasMultiField() const noexcept { return FFields != nullptr; }
  TQZListHeader* Owner() const noexcept { return FOwner; }
  const WideString& DefaultField() const noexcept { return FDefaultField; }
  const WideString& Title() const noexcept { return FTitle; }
  void SetTitle(const WideString& Value) { FTitle = Value; }
  int32_t Width() const noexcept { return FWidth; }
  void SetWidth(int32_t Value) noexcept { FWidth = Value; }

 private:
  TQZListHeader* FOwner;
  WideString FDefaultField;
  std::unique_ptr<HashMapWStrWStr::TCustomHashMap> FFields;
  WideString FTitle;
  int32_t FWidth = ListColumnDefaultWidth;
};

class TQZListHeader : public TPersistent, public TObject {
  QZ_PUBLISHED(TQZListHeader, TPersistent);

 public:
  // AutoSize -1, customizable, no columns, empty parameters.
  TQZListHeader(TQZListHeaderManager* AManager, WideString AID, TQZItemType AItemType);

  // Appends a column showing that field.
  TQZListColumn* Add(const WideString& AField);
  // AutoSize, Customizable, copies of the columns, GroupParams, ItemType and SortParams; the ID
  // and the manager stay.
  void Assign(const TPersistent& Source) override;
  void Clear() noexcept;
  // Nothing for an index out of range.
  void Delete(int32_t AIndex);
  // Nothing unless both indexes are valid.
  void Move(int32_t ASource, int32_t ADest);
  // The first column whose default field is AField (exactly); -1 when none.
  int32_t IndexOfField(WideStringView AField) const;
  // The first multi-field column titled ATitle (exactly); -1 when none.
  int32_t IndexOfMultiFieldTitle(WideStringView ATitle) const;

  int32_t Count() const noexcept { return static_cast<int32_t>(FColumns.size()); }
  // The shared empty column for an index out of range.
  TQZListColumn* GetColumns(int32_t AIndex) const;

  const WideString& ID() const noexcept { return FID; }
  TQZItemType ItemType() const noexcept { return FItemType; }
  // The column that takes the spare width, -1 for none. The setter takes only -1 up to
  // Count - 1; a file's value is kept as it stands, so ValidAutoSize is what may index columns.
  int32_t AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(int32_t Value) noexcept;
  int32_t ValidAutoSize() const noexcept;
  bool Customizable() const noexcept { return FCustomizable; }
  void SetCustomizable(bool Value) noexcept { FCustomizable = Value; }
  TQZListGroupParams& GroupParams() const noexcept { return *FGroupParams; }
  TQZItemSortParams& SortParams() const noexcept { return *FSortParams; }
  TQZListHeaderManager* Manager() const noexcept { return FManager; }

 private:
  friend class TQZListHeaderManager;

  TQZListHeaderManager* FManager;
  WideString FID;
  TQZItemType FItemType;
  int32_t FAutoSize = -1;
  bool FCustomizable = true;
  std::vector<std::unique_ptr<TQZListColumn>> FColumns;
  std::unique_ptr<TQZListGroupParams> FGroupParams;
  std::unique_ptr<TQZItemSortParams> FSortParams;
};

class TQZListHeaderManager : public TPersistent {
  QZ_PUBLISHED(TQZListHeaderManager, TPersistent);

 public:
  TQZListHeaderManager();
  ~TQZListHeaderManager() override;

  TQZListHeader* Add(const WideString& AID, TQZItemType AItemType);
  TQZListHeader* Insert(int32_t AIndex, const WideString& AID, TQZItemType AItemType);
  // Nothing for an index out of range.
  void Delete(int32_t AIndex);
  void Clear() noexcept;
  int32_t Count() const noexcept { return static_cast<int32_t>(FHeaders.size()); }
  // The shared empty header for an index out of range or an unknown ID.
  TQZListHeader* GetHeaderByIndex(int32_t AIndex) const;
  TQZListHeader* GetHeaders(WideStringView AID) const;
  int32_t IndexOfHeader(WideStringView AID) const;
  // Empties AList and adds the ID of every customizable header of that item type, in order,
  // with the header as its object.
  void GetItemHeaders(TQZItemType AItemType, TWideStringList& AList) const;
  // Headers of the same IDs and item types, each assigned from its source.
  void Assign(const TPersistent& Source) override;
  void Changed() noexcept { FIsDirty = true; }
  bool IsDirty() const noexcept { return FIsDirty; }

  // "ListHeaders.dat" in the configuration folder.
  void Load();
  bool Save();
  // A missing file leaves the manager without headers. A document whose root is not
  // "ListHeaders" raises EListHeaderError and leaves no headers; a file that does not decrypt
  // raises the encrypted-file reader's error.
  void LoadFromFile(WideStringView AFileName);
  void LoadFromString(WideStringView AXml);
  // Raise EListHeaderError, writing nothing, when a header's ID is no XML element name.
  bool SaveToFile(WideStringView AFileName);
  void SaveToString(WideString& AXml);
  WideString SaveToString();

 private:
  void ReadDocument();
  void WriteDocument();

  std::vector<std::unique_ptr<TQZListHeader>> FHeaders;
  std::unique_ptr<TNativeXml> FDoc;
  bool FIsDirty = false;
};

// The shared empty header (no manager, empty ID, itRef, no columns) and its empty column.
TQZListHeader* EmptyListHeader();
TQZListColumn* EmptyListColumn();

// The main list-header manager of the process: made on first use and loaded from
// "ListHeaders.dat" (a missing file gives an empty manager). Every list view starts with it.
TQZListHeaderManager& GetListHeaderManager();

}  // namespace qz::addin
