// Field definitions and templates of notes and references, and the metadata manager that reads
// them from "FieldDefsSys.dat" and "FieldDefsUser.dat".
//
// Every field of an item has a definition (TMetaFieldDef: name, value type, whether it may be
// edited and shown); every item has a template (TMetaTemplate, for references the reference
// type) that lists the fields it shows, in which order, group and title (TMetaFieldTmpl). The
// manager owns one definition list and one template list per categorized item type. Items and
// detail lists refer to definitions and templates without owning them.
//
// Lookups never fail: an unknown name or a position out of range gives a shared null object
// (IsNull is true for a field whose name is empty) or -1, so callers never receive nullptr.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/text/HashMapWStr.h"
#include "foundation/config/QZConsts.h"
#include "base/QZXBase.h"
#include "base/QZXClasses.h"
#include "foundation/xml/QZXPublished.h"
#include "foundation/xml/QZXXmlFwd.h"

namespace qz {

class TMetaFieldDef;
class TMetaTemplate;
class TMetaTemplates;

// The largest sort key: the key of a template or template field that no file placed.
inline constexpr int32_t MetaSortKeyLast = 2147483647;

// ---------------------------------------------------------------------------------------------
// Flag adapters: the text of a flags-typed field value
// ---------------------------------------------------------------------------------------------

class TMetaFlagsAdapter : public TPersistent {
  QZ_PUBLISHED(TMetaFlagsAdapter, TPersistent);

 public:
  // The largest FlagsMax: one more than the largest 32-bit value. Texts beyond the 31st are
  // kept but widen the accepted range no further.
  static constexpr int64_t FlagsMaxLimit = int64_t{1} << 31;

  explicit TMetaFlagsAdapter(const TMetaFieldDef* AFieldDef) : FFieldDef(AFieldDef) {}

  // The flag bits of a field value, bit 0 standing for the first text.
  virtual int32_t GetFlags(int32_t FlagsValue) const = 0;
  // A new adapter of the same class for a definition.
  virtual std::unique_ptr<TMetaFlagsAdapter> Create(const TMetaFieldDef* AFieldDef) const = 0;

  // Appends a text and doubles FlagsMax; false (and nothing changes) when read-only.
  bool Add(const WideString& FlagText);
  // Removes the texts, FlagsMax back to 1; false when read-only.
  bool Clear();
  // The texts of the set bits joined by ", " inside "[" and "]"; empty when no bit is set.
  WideString GetText(int32_t FlagsValue) const;

  int32_t Count() const noexcept { return static_cast<int32_t>(FTexts.size()); }
  const WideString& Texts(int32_t Index) const;
  int64_t FlagsMax() const noexcept { return FFlagsMax; }
  bool Readonly() const noexcept { return FReadonly; }
  const TMetaFieldDef* FieldDef() const noexcept { return FFieldDef; }

 protected:
  int64_t FFlagsMax = 1;
  const TMetaFieldDef* FFieldDef;
  bool FReadonly = false;
  std::vector<WideString> FTexts;
};

// Texts added by callers; a value outside 0..FlagsMax-1 has no flags.
class TMetaFlagsAdapterUser : public TMetaFlagsAdapter {
  QZ_PUBLISHED(TMetaFlagsAdapterUser, TMetaFlagsAdapter);

 public:
  using TMetaFlagsAdapter::TMetaFlagsAdapter;
  int32_t GetFlags(int32_t FlagsValue) const override;
  std::unique_ptr<TMetaFlagsAdapter> Create(const TMetaFieldDef* AFieldDef) const override;
};

// The field "rel_flags": the relation flag bits of files, notes, references and directories.
// Read-only.
class TMetaFlagsAdapterRelations : public TMetaFlagsAdapter {
  QZ_PUBLISHED(TMetaFlagsAdapterRelations, TMetaFlagsAdapter);

 public:
  explicit TMetaFlagsAdapterRelations(const TMetaFieldDef* AFieldDef);
  int32_t GetFlags(int32_t FlagsValue) const override;
  std::unique_ptr<TMetaFlagsAdapter> Create(const TMetaFieldDef* AFieldDef) const override;
};

// ---------------------------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------------------------

// A field: a definition or a field placed in a template. It rides along with string-list lines
// (the detail lines of an item carry their definitions), hence TObject too.
class TMetaField : public TPersistent, public TObject {
  QZ_PUBLISHED(TMetaField, TPersistent);

 public:
  explicit TMetaField(WideString AName) : FName(std::move(AName)) {}

  // From a field: FieldType, Flags and Name.
  void Assign(const TPersistent& Source) override;

  // At least 2 characters, the first not "_".
  static bool FieldIsMasterField(WideStringView AFieldName) noexcept;
  // Fewer than 2 characters, or beginning with "__".
  static bool FieldIsUserField(WideStringView AFieldName) noexcept;

  bool IsMasterField() const noexcept { return FieldIsMasterField(FName); }
  bool IsDetailField() const noexcept { return !IsMasterField(); }
  bool IsUserField() const noexcept { return FieldIsUserField(FName); }
  bool IsMPField() const noexcept { return IsMPFieldType(FFieldType); }
  bool IsMasterFieldForSearch() const;
  bool IsDetailFieldForSearch() const;
  bool IsNull() const noexcept { return FName.empty(); }

  // Whether the field belongs in the user file.
  virtual bool IsUserData() const = 0;
  // Read the field's attributes from the system or the user file (nothing here).
  virtual void LoadFromXMLSys(TXmlNode Node);
  virtual void LoadFromXMLUser(TXmlNode Node);
  // Write the field's attributes (here "Name" only).
  virtual void SaveToXMLSys(TXmlNode Node) const;
  virtual void SaveToXMLUser(TXmlNode Node) const;

  const WideString& Name() const noexcept { return FName; }
  TFieldType FieldType() const noexcept { return FFieldType; }
  void SetFieldType(TFieldType Value) noexcept { FFieldType = Value; }
  TFieldFlags Flags() const noexcept { return FFlags; }
  bool Editable() const noexcept { return FFlags.Contains(ffEditable); }
  bool Viewable() const noexcept { return FFlags.Contains(ffViewable); }
  // Only a definition may change these: on any other field they fail the internal check.
  virtual void SetEditable(bool Value);
  virtual void SetViewable(bool Value);

 protected:
  void SetFlag(TFieldFlag Flag, bool Value) noexcept;

  TFieldType FFieldType = ftString;
  WideString FName;
  TFieldFlags FFlags = AllFieldFlags;
};

// A field definition.
class TMetaFieldDef : public TMetaField {
  QZ_PUBLISHED(TMetaFieldDef, TMetaField);

 public:
  using TMetaField::TMetaField;

  // A new adapter for the caller to keep: for a definition of type ftFlags a relations adapter
  // ("rel_flags") or a user adapter, for any other type an empty user adapter without
  // definition, whose text is always empty. Every call gives a new, independent adapter.
  std::unique_ptr<TMetaFlagsAdapter> FlagsAdapter() const;

  bool IsUserData() const override { return IsUserField(); }
  void SetEditable(bool Value) override { SetFlag(ffEditable, Value); }
  void SetViewable(bool Value) override { SetFlag(ffViewable, Value); }

  void LoadFromXMLSys(TXmlNode Node) override;
  void LoadFromXMLUser(TXmlNode Node) override;
  void SaveToXMLSys(TXmlNode Node) const override;
  void SaveToXMLUser(TXmlNode Node) const override;

  // The definition's images, made and filled by the Word add-in's manager; owned.
  TObject* ImageList() const noexcept { return FImageList.get(); }
  void SetImageList(std::unique_ptr<TObject> Value) noexcept { FImageList = std::move(Value); }

 private:
  std::unique_ptr<TObject> FImageList;
};

// A field as a template places it.
class TMetaFieldTmpl : public TMetaField {
  QZ_PUBLISHED(TMetaFieldTmpl, TMetaField);

 public:
  TMetaFieldTmpl(TMetaTemplate* AOwner, WideString AName)
      : TMetaField(std::move(AName)), FOwner(AOwner) {}

  // The base copy, then Group, the sort key and Title.
  void Assign(const TPersistent& Source) override;

  // Equal position in the templates, FieldType, Name and Group; unless either template is
  // marked default, also Title and Visible.
  bool SameTo(const TMetaFieldTmpl& AField) const;
  // False for a non-user field equal to its system twin; true otherwise.
  bool IsUserData() const override;
  // The field of the same name in the system-only manager's template of the same name and item
  // type; the null template field when there is none.
  const TMetaFieldTmpl& SystemTwin() const;

  void LoadFromXMLSys(TXmlNode Node) override;
  void LoadFromXMLUser(TXmlNode Node) override;
  void SaveToXMLSys(TXmlNode Node) const override;
  void SaveToXMLUser(TXmlNode Node) const override;

  const WideString& Group() const noexcept { return FGroup; }
  void SetGroup(const WideString& Value) { FGroup = Value; }
  const WideString& Title() const noexcept { return FTitle; }
  void SetTitle(const WideString& Value) { FTitle = Value; }
  bool Visible() const noexcept { return FFlags.Contains(ffVisible); }
  void SetVisible(bool Value) noexcept { SetFlag(ffVisible, Value); }
  // Position in the owner template; -1 without owner.
  int32_t Index() const;
  // Moves the field to that position, or during an index update of the owner stores the value
  // as the sort key only.
  void SetIndex(int32_t Value);
  TMetaTemplate* Owner() const noexcept { return FOwner; }

  int32_t SortKey() const noexcept { return FIndex; }
  void SetSortKey(int32_t Value) noexcept { FIndex = Value; }
  int32_t GroupIdx() const noexcept { return FGroupIdx; }
  int32_t IndexForSave() const noexcept { return FIndexForSave; }

 private:
  friend class TMetaTemplate;

  WideString FGroup;
  int32_t FGroupIdx = 0;
  int32_t FIndex = MetaSortKeyLast;
  int32_t FIndexForSave = 0;
  TMetaTemplate* FOwner;
  WideString FTitle;
};

// ---------------------------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------------------------

// The definitions of one item type, with a case-sensitive name index.
class TMetaFieldDefs : public TPersistent {
  QZ_PUBLISHED(TMetaFieldDefs, TPersistent);

 public:
  explicit TMetaFieldDefs(TQZCateItemType AItemType) : FItemType(AItemType) {}

  // A new definition at the end (or at Index), entered in the name index. Names are not
  // checked: a name added twice keeps both, and the index finds the newer one.
  TMetaFieldDef* Add(const WideString& AFieldName);
  TMetaFieldDef* Insert(const WideString& AFieldName, int32_t Index);
  void Delete(int32_t AIndex);
  void Clear();
  void Assign(const TPersistent& Source) override;

  // The definition of that exact name, else the null definition.
  TMetaFieldDef* GetFields(WideStringView AFieldName) const;
  // A position out of range raises EListError.
  TMetaFieldDef* GetFieldByIndex(int32_t AIndex) const;
  int32_t IndexOfField(WideStringView AFieldName) const;

  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }
  TQZCateItemType ItemType() const noexcept { return FItemType; }

 private:
  TQZCateItemType FItemType;
  std::vector<std::unique_ptr<TMetaFieldDef>> FList;
  HashMapWStr::TCustomHashMap<TMetaFieldDef*> FNameHashes{101};
};

// A template: its fields in display order, with a case-sensitive name index.
class TMetaTemplate : public TPersistent {
  QZ_PUBLISHED(TMetaTemplate, TPersistent);

 public:
  TMetaTemplate(TMetaTemplates* AOwner, WideString AName)
      : FName(std::move(AName)), FOwner(AOwner) {}

  // A new field at the end (or at Index), in the name index unless the name is empty.
  TMetaFieldTmpl* Add(const WideString& AName);
  TMetaFieldTmpl* Insert(const WideString& AName, int32_t Index);
  void Delete(int32_t AIndex);
  void Clear();
  // From a template: ImageIndex, Title, Visible and copies of the fields; not the name, the
  // sort key or the default mark.
  void Assign(const TPersistent& Source) override;

  // The field of that exact name, else the null template field.
  TMetaFieldTmpl* GetFields(WideStringView AFieldName) const;
  int32_t IndexOf(WideStringView AFieldName) const;
  int32_t IndexOfField(const TMetaFieldTmpl* AField) const;
  // A position out of range raises EListError.
  TMetaFieldTmpl* GetFieldByIndex(int32_t APos) const;
  // The first field whose title equals ATitle exactly, else the null template field.
  TMetaFieldTmpl* GetFieldByTitle(WideStringView ATitle) const;
  // The first field whose title equals ATitle without regard to case, else -1.
  int32_t IndexOfTitle(WideStringView ATitle) const;

  // The name has fewer than 2 characters or begins with "_".
  bool IsUserTemplate() const noexcept;
  // False when the template has an owner list and equals its system twin.
  bool IsUserData() const;
  // The template of the same name and item type in the system-only manager, or the null
  // template.
  const TMetaTemplate& SystemTwin() const;
  bool SameTo(const TMetaTemplate& ATemplate) const;

  void Move(int32_t CurIndex, int32_t NewIndex);
  // Inside an update, writing a field's Index only stores its sort key; the end sorts.
  void BeginUpdateFieldIndex() noexcept { FUpdatingFieldIndex = true; }
  void EndUpdateFieldIndex();
  bool UpdatingFieldIndex() const noexcept { return FUpdatingFieldIndex; }
  // Groups in order of first appearance, fields within a group by sort key (stable).
  void SortFields();
  // Field types from the definitions; field flags ANDed with the definitions' flags.
  void SynchronizeFields(const TMetaFieldDefs& FieldDefs);

  void LoadFromXMLSys(TXmlNode Node);
  void LoadFromXMLUser(TXmlNode Node);
  void SaveToXMLSys(TXmlNode Node) const;
  void SaveToXMLUser(TXmlNode Node);

  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }
  int32_t ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int32_t Value) noexcept { FImageIndex = Value; }
  // Position in the owner list; -1 without owner.
  int32_t Index() const;
  void SetIndex(int32_t Value);
  int32_t SortKey() const noexcept { return FIndex; }
  void SetSortKey(int32_t Value) noexcept { FIndex = Value; }
  bool IsDefaultTmpl() const noexcept { return FIsDefaultTmpl; }
  void SetIsDefaultTmpl(bool Value) noexcept { FIsDefaultTmpl = Value; }
  // The owner's item type; without owner the internal check fails.
  TQZCateItemType ItemType() const;
  const WideString& Name() const noexcept { return FName; }
  // Renames the template; an owned template is re-entered in its owner's name index, so that
  // it is found under the new name only.
  void SetName(const WideString& Value);
  TMetaTemplates* Owner() const noexcept { return FOwner; }
  const WideString& Title() const noexcept { return FTitle; }
  void SetTitle(const WideString& Value) { FTitle = Value; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool Value) noexcept { FVisible = Value; }

 private:
  friend class TMetaTemplates;

  TMetaFieldTmpl* NewField(const WideString& AName, int32_t Index);
  void CheckPos(int32_t APos) const;

  int32_t FImageIndex = 0;
  int32_t FIndex = MetaSortKeyLast;
  bool FIsDefaultTmpl = false;
  std::vector<std::unique_ptr<TMetaFieldTmpl>> FList;
  WideString FName;
  HashMapWStr::TCustomHashMap<TMetaFieldTmpl*> FNameHashes{101};
  TMetaTemplates* FOwner;
  WideString FTitle;
  bool FUpdatingFieldIndex = false;
  bool FVisible = true;
};

// The templates of one item type, with a case-sensitive name index.
class TMetaTemplates : public TPersistent {
  QZ_PUBLISHED(TMetaTemplates, TPersistent);

 public:
  explicit TMetaTemplates(TQZCateItemType AItemType) : FItemType(AItemType) {}

  TMetaTemplate* Add(const WideString& AName);
  TMetaTemplate* Insert(const WideString& AName, int32_t Index);
  void Delete(int32_t AIndex);
  void Clear();
  void Assign(const TPersistent& Source) override;

  // The template of that exact name; for an empty or unknown name the first template; for an
  // empty list the null template. Items resolve their template names so.
  TMetaTemplate* GetTemplates(WideStringView Name) const;
  // The template of that exact name, else the null template.
  TMetaTemplate* FindTemplate(WideStringView Name) const;
  // The null template outside 0..Count-1.
  TMetaTemplate* GetTemplateByIndex(int32_t AIndex) const;
  // The (AIndex+1)-th visible template, else the null template.
  TMetaTemplate* GetTemplateByVisibleIndex(int32_t AIndex) const;
  int32_t IndexOf(WideStringView AName) const;
  int32_t IndexOfTemplate(const TMetaTemplate* AItem) const;

  void Move(int32_t CurIndex, int32_t NewIndex);
  void BeginUpdateTemplateIndex() noexcept { FUpdatingTemplateIndex = true; }
  void EndUpdateTemplateIndex();
  bool UpdatingTemplateIndex() const noexcept { return FUpdatingTemplateIndex; }
  // Stable sort by sort key.
  void SortTemplates();
  bool SameTo(const TMetaTemplates& ATemplates) const;
  void SynchronizeFields(const TMetaFieldDefs& FieldDefs);

  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }
  TMetaFieldDefs* FieldDefs() const noexcept { return FFieldDefs; }
  void SetFieldDefs(TMetaFieldDefs* Value) noexcept { FFieldDefs = Value; }
  TQZCateItemType ItemType() const noexcept { return FItemType; }

 private:
  friend class TMetaTemplate;

  TMetaTemplate* NewTemplate(const WideString& AName, int32_t Index);
  void Rename(TMetaTemplate& ATemplate, const WideString& NewName);

  TMetaFieldDefs* FFieldDefs = nullptr;
  TQZCateItemType FItemType;
  std::vector<std::unique_ptr<TMetaTemplate>> FList;
  HashMapWStr::TCustomHashMap<TMetaTemplate*> FNameHashes{61};
  bool FUpdatingTemplateIndex = false;
};

// ---------------------------------------------------------------------------------------------
// Shared null objects, answered by lookups that find nothing. They live as long as the process.
// ---------------------------------------------------------------------------------------------

// A user adapter without definition and texts; const, so that no caller can give it any.
const TMetaFlagsAdapter& NullFlagsAdapter();
// Name "", type ftString, all flags.
TMetaFieldDef* NullFieldDef();
TMetaFieldTmpl* NullFieldTmpl();
// Empty, item type itRef.
TMetaFieldDefs* NullFieldDefs();
// No owner, name and title "", visible, image index 0, no fields.
TMetaTemplate* NullTemplate();
// Empty, item type itRef.
TMetaTemplates* NullTemplates();

// ---------------------------------------------------------------------------------------------
// The metadata manager
// ---------------------------------------------------------------------------------------------

// The names of the definition files in the configuration folder.
inline constexpr WideStringView FieldDefsSysFileName = u"FieldDefsSys.dat";
inline constexpr WideStringView FieldDefsUserFileName = u"FieldDefsUser.dat";

class TItemMetaDataManager : public TPersistent {
  QZ_PUBLISHED(TItemMetaDataManager, TPersistent);

 public:
  TItemMetaDataManager();

  // The lists of notes and references; the null lists for any other type.
  TMetaFieldDefs* GetFieldDefs(TQZItemType ItemType) const;
  TMetaTemplates* GetTemplates(TQZItemType ItemType) const;

  void Clear();
  void Assign(const TPersistent& Source) override;

  // Reads the system file; only when that worked, merges the user file and calls AfterLoad.
  // Answers whether the system file was read.
  bool Load();
  bool LoadFileSys();
  bool LoadFileUser();
  // Empties the manager and reads the system data; false when the file cannot be read. A file
  // that does not decrypt raises EDecodeFileError.
  bool LoadFromFileSys(WideStringView FileName);
  // Merges the user data into what is loaded; false when the file cannot be read.
  bool LoadFromFileUser(WideStringView FileName);

  // Writes the system file; only when that worked, the user file and AfterSave.
  bool Save();
  bool SaveFileSys();
  bool SaveFileUser();
  bool SaveToFileSys(WideStringView FileName);
  bool SaveToFileUser(WideStringView FileName);

  // The documents' data, on the root element "MetaData".
  void LoadFromXMLSys(TXmlNode Root);
  void LoadFromXMLUser(TXmlNode Root);
  void SaveToXMLSys(TXmlNode Root) const;
  void SaveToXMLUser(TXmlNode Root);

  void SynchronizeFields();

 protected:
  // Called by Load after the user file, and by Save after the user file; the Word add-in's
  // manager reads and writes its field images here. Load and Save ignore the answer.
  virtual bool AfterLoad() { return true; }
  virtual bool AfterSave() { return true; }

 private:
  void SortAll();

  std::unique_ptr<TMetaFieldDefs> FFieldsNote;
  std::unique_ptr<TMetaFieldDefs> FFieldsRef;
  std::unique_ptr<TMetaTemplates> FTemplatesNote;
  std::unique_ptr<TMetaTemplates> FTemplatesRef;
};

// The factory from which both process-wide managers are made. An add-in that needs a manager
// with more data stores its own factory here before the first accessor call.
using TItemMetaDataManagerClass = std::unique_ptr<TItemMetaDataManager> (*)();
std::unique_ptr<TItemMetaDataManager> CreateItemMetaDataManager();
extern TItemMetaDataManagerClass ItemMetaDataManagerClass;

// The process-wide manager (a process object): made from ItemMetaDataManagerClass and loaded
// (Load) on the first call. It is stored before it loads, so a load that raises leaves a manager
// that later calls return as far as it got. After ResetProcessObjects() no item may still refer
// to the definitions or templates of either manager.
TItemMetaDataManager* GetItemMetaDataManager();
// A second manager loaded from the system file alone: the twin against which templates and
// template fields tell whether they differ from the product's.
TItemMetaDataManager* GetItemMetaDataManagerSys();
// The reference templates of GetItemMetaDataManager.
TMetaTemplates* GetReferenceTemplates();

}  // namespace qz
