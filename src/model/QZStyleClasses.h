// The output-style model: the settings objects that an output style is built of, the number
// texts, and the style tree itself.
//
// Every published property below is an element of the style file, written and read through the
// published-property persistence: names, order, declared defaults and stored tests are a file
// format shared with the main application and must stay exactly as they are. Creation values
// that differ from the declared defaults (a new style's "(" before a translated name, say) are
// set by the constructors; a loaded style has the declared defaults wherever its file is silent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/app/Common.h"
#include "base/QZXBase.h"
#include "foundation/config/QZXCustomConfigList.h"
#include "foundation/xml/QZXPublished.h"
#include "foundation/xml/QZXXmlFwd.h"
#include "model/QZStyleConsts.h"
#include "model/QZStyleUpgrade.h"

namespace qz {

// A text that may carry the inline markup tags of marked fields; persisted like any text.
using TUBBString = WideString;

// ---------------------------------------------------------------------------------------------
// Number texts
// ---------------------------------------------------------------------------------------------

// The number in the style's number type: the table text for 1..count of a non-decimal type,
// decimal digits otherwise (with "-" for negative numbers).
WideString FormatNumberByType(TSCNumberType numberType, int32_t number);
// FormatNumberByType with the number type that a group numbering is written in.
WideString FormatGroupNumber(TSCGroupNumbering numbering, int32_t number);
TSCNumberType GroupNumberingNumberType(TSCGroupNumbering numbering) noexcept;

// ---------------------------------------------------------------------------------------------
// Fonts and texts
// ---------------------------------------------------------------------------------------------

QZ_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut);

// What the style fonts need of a screen font: its name, its height (negative: the character
// height in pixels) and its styles.
struct TScreenFont {
  WideString Name;
  int32_t Height = 0;
  TSet<TFontStyle> Style;
};

class TQZStyleFont : public TPersistent {
  QZ_PUBLISHED(TQZStyleFont, TPersistent);

 public:
  // Bits of StyleFlags besides the size in bits 0 to 15.
  static constexpr uint32_t sfBold = 1u << 16;
  static constexpr uint32_t sfItalic = 1u << 17;
  static constexpr uint32_t sfUnderlined = 1u << 18;
  static constexpr uint32_t sfSmallCaps = 1u << 19;
  static constexpr uint32_t sfSubscript = 1u << 20;
  static constexpr uint32_t sfSuperscript = 1u << 21;
  static constexpr uint32_t sfPlainSize = 1u << 29;
  static constexpr uint32_t sfPlainName = 1u << 30;

  TQZStyleFont() = default;

  // Name, everything StyleFlags carries, and Color.
  void Assign(const TPersistent& source) override;
  // Only bold, italic, underlined, small capitals, subscript, superscript and Color.
  void AssignFontStyles(const TQZStyleFont* source);
  // StyleFlags and Color; Name only when the source's own name counts (PlainName false).
  void QuickAssign(const TQZStyleFont& source);
  // Equal StyleFlags and, unless this font's PlainName is set, equal names (case counts). Only
  // this font's PlainName is looked at.
  bool SameFont(const TQZStyleFont& font) const;
  // Name and height (Size / 2 points in screen pixels) into the screen font, adding bold,
  // italic and underline when set (never removing them).
  void AssignStyleFontToFont(TScreenFont* font) const;

  uint32_t StyleFlags() const;
  void SetStyleFlags(uint32_t value);

  bool Bold() const { return FBold; }
  void SetBold(bool value) { FBold = value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  bool Italic() const { return FItalic; }
  void SetItalic(bool value) { FItalic = value; }
  const WideString& Name() const { return FName; }
  void SetName(const WideString& value) { FName = value; }
  bool PlainName() const { return FPlainName; }
  void SetPlainName(bool value) { FPlainName = value; }
  // Also true whenever Size is 0.
  bool PlainSize() const { return FPlainSize || FSize == 0; }
  void SetPlainSize(bool value) { FPlainSize = value; }
  int32_t Size() const { return FSize; }
  void SetSize(int32_t value) { FSize = value; }
  bool SmallCaps() const { return FSmallCaps; }
  void SetSmallCaps(bool value) { FSmallCaps = value; }
  bool Subscript() const { return FSubscript; }
  void SetSubscript(bool value) { FSubscript = value; }
  bool Superscript() const { return FSuperscript; }
  void SetSuperscript(bool value) { FSuperscript = value; }
  bool Underlined() const { return FUnderlined; }
  void SetUnderlined(bool value) { FUnderlined = value; }

 private:
  bool FBold = false;
  TColor FColor = 0;
  bool FItalic = false;
  WideString FName;
  bool FPlainName = true;
  bool FPlainSize = true;
  int32_t FSize = 20;
  bool FSmallCaps = false;
  bool FSubscript = false;
  bool FSuperscript = false;
  bool FUnderlined = false;
};

// A text with its font: prefixes, suffixes, separators, titles.
class TQZStyleText : public TPersistent {
  QZ_PUBLISHED(TQZStyleText, TPersistent);

 public:
  TQZStyleText() : FFont(std::make_unique<TQZStyleFont>()) {}
  void Assign(const TPersistent& source) override;

  TQZStyleFont& Font() const { return *FFont; }
  const WideString& Text() const { return FText; }
  void SetText(const WideString& value) { FText = value; }

 private:
  std::unique_ptr<TQZStyleFont> FFont;
  WideString FText;
};

// ---------------------------------------------------------------------------------------------
// Paragraphs and list layouts
// ---------------------------------------------------------------------------------------------

// Indents and spaces in points; line spacing in thousandths of a line (multiple) or of a point
// (exact, at least).
class TQZStyleLayoutParagraph : public TPersistent {
  QZ_PUBLISHED(TQZStyleLayoutParagraph, TPersistent);

 public:
  TQZStyleLayoutParagraph() = default;
  void Assign(const TPersistent& source) override;

  TSCLayoutAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TSCLayoutAlignment value) { FAlignment = value; }
  int32_t FirstLineIndent() const { return FFirstLineIndent; }
  void SetFirstLineIndent(int32_t value) { FFirstLineIndent = value; }
  int32_t HangingIndent() const { return FHangingIndent; }
  void SetHangingIndent(int32_t value) { FHangingIndent = value; }
  int32_t LeftIndent() const { return FLeftIndent; }
  void SetLeftIndent(int32_t value) { FLeftIndent = value; }
  // Spelled as the file spells it.
  TSCLayoutLineSpacing LineSpaceing() const { return FLineSpaceing; }
  void SetLineSpaceing(TSCLayoutLineSpacing value) { FLineSpaceing = value; }
  int32_t LineSpacingSetValue() const { return FLineSpacingSetValue; }
  void SetLineSpacingSetValue(int32_t value) { FLineSpacingSetValue = value; }
  int32_t LineSpacingSetValuePounds() const { return FLineSpacingSetValuePounds; }
  void SetLineSpacingSetValuePounds(int32_t value) { FLineSpacingSetValuePounds = value; }
  int32_t RightIndent() const { return FRightIndent; }
  void SetRightIndent(int32_t value) { FRightIndent = value; }
  int32_t SpaceAfter() const { return FSpaceAfter; }
  void SetSpaceAfter(int32_t value) { FSpaceAfter = value; }
  int32_t SpaceBefore() const { return FSpaceBefore; }
  void SetSpaceBefore(int32_t value) { FSpaceBefore = value; }
  // The measured width of an entry's start (points), kept for a hanging indent; not persisted.
  int32_t LayoutStartLength() const { return FLayoutStartLength; }
  void SetLayoutStartLength(int32_t value) { FLayoutStartLength = value; }

 private:
  TSCLayoutAlignment FAlignment = sclalJustified;
  int32_t FFirstLineIndent = 0;
  int32_t FHangingIndent = 0;
  int32_t FLeftIndent = 0;
  TSCLayoutLineSpacing FLineSpaceing = scllsSingle;
  int32_t FLineSpacingSetValue = 3000;
  int32_t FLineSpacingSetValuePounds = 12000;
  int32_t FRightIndent = 0;
  int32_t FSpaceAfter = 0;
  int32_t FSpaceBefore = 0;
  int32_t FLayoutStartLength = 0;
};

// Layout of a list and of its title.
class TQZStyleLayout : public TPersistent {
  QZ_PUBLISHED(TQZStyleLayout, TPersistent);

 public:
  TQZStyleLayout();
  void Assign(const TPersistent& source) override;
  // The layout of a new style's lists: title "References:" in bold 20-point Times New Roman,
  // centred; entries in 10-point Times New Roman; "宋体" for local script.
  void SetLayoutDefaults();

  const WideString& BibTitle() const { return FBibTitle; }
  void SetBibTitle(const WideString& value) { FBibTitle = value; }
  TQZStyleFont& BibTitleFont() const { return *FBibTitleFont; }
  TQZStyleLayoutParagraph& BibTitlePara() const { return *FBibTitlePara; }
  bool EnableHangingIndent() const { return FEnableHangingIndent; }
  void SetEnableHangingIndent(bool value) { FEnableHangingIndent = value; }
  TQZStyleFont& Font() const { return *FFont; }
  const WideString& LocaleFontName() const { return FLocaleFontName; }
  void SetLocaleFontName(const WideString& value) { FLocaleFontName = value; }
  TQZStyleLayoutParagraph& Para() const { return *FPara; }

 private:
  WideString FBibTitle;
  std::unique_ptr<TQZStyleFont> FBibTitleFont;
  std::unique_ptr<TQZStyleLayoutParagraph> FBibTitlePara;
  bool FEnableHangingIndent = false;
  std::unique_ptr<TQZStyleFont> FFont;
  WideString FLocaleFontName;
  std::unique_ptr<TQZStyleLayoutParagraph> FPara;
};

// ---------------------------------------------------------------------------------------------
// Templates, their fields and field dependences
// ---------------------------------------------------------------------------------------------

class TQZStyleDependence : public TCollectionItem {
  QZ_PUBLISHED(TQZStyleDependence, TCollectionItem);

 public:
  explicit TQZStyleDependence(TCollection* collection = nullptr) : TCollectionItem(collection) {}
  void Assign(const TPersistent& source) override;

  TSCDependentCondition Condition() const { return FCondition; }
  void SetCondition(TSCDependentCondition value) { FCondition = value; }
  int32_t DependedItem() const { return FDependedItem; }
  void SetDependedItem(int32_t value) { FDependedItem = value; }
  const WideString& DependedField() const { return FDependedField; }
  void SetDependedField(const WideString& value) { FDependedField = value; }
  TSCDependentRelation Relation() const { return FRelation; }
  void SetRelation(TSCDependentRelation value) { FRelation = value; }

 private:
  TSCDependentCondition FCondition = scdcVisible;
  int32_t FDependedItem = -1;
  WideString FDependedField;
  TSCDependentRelation FRelation = scdrAnd;
};

class TQZStyleDependences : public TCollectionOf<TQZStyleDependence> {
  QZ_PUBLISHED(TQZStyleDependences, TCollectionOf<TQZStyleDependence>);

 public:
  TQZStyleDependences() = default;
  // The dependence at a position; outside the collection the collection's index error.
  TQZStyleDependence& GetItems(int index) const { return Items(index); }
  void SetItems(int index, const TQZStyleDependence& value) { Items(index).Assign(value); }
  // Working flag of the formatter; not persisted.
  bool Auto() const { return FAuto; }
  void SetAuto(bool value) { FAuto = value; }

 private:
  bool FAuto = false;
};

class TQZStyleTemplateFields;

class TQZStyleTemplateField : public TCollectionItem {
  QZ_PUBLISHED(TQZStyleTemplateField, TCollectionItem);

 public:
  explicit TQZStyleTemplateField(TCollection* collection = nullptr);
  // Dependences, Font, FieldType, Text, PluralText and UsePlural, and Required as well.
  void Assign(const TPersistent& source) override;

  bool IsTextField() const { return FFieldType == scftText; }
  bool IsTextOrSpecialTextField() const {
    return FFieldType == scftText || FFieldType == scftTab || FFieldType == scftPara;
  }
  // The neighbouring fields in the collection; nullptr at the ends or outside a collection.
  TQZStyleTemplateField* NextSibling() const;
  TQZStyleTemplateField* PrevSibling() const;

  TQZStyleDependences& Dependences() const { return *FDependences; }
  TSCFieldType FieldType() const { return FFieldType; }
  void SetFieldType(TSCFieldType value) { FFieldType = value; }
  TQZStyleFont& Font() const { return *FFont; }
  const WideString& Text() const { return FText; }
  void SetText(const WideString& value) { FText = value; }
  bool Required() const { return FRequired; }
  void SetRequired(bool value) { FRequired = value; }

  // Working values of the formatter; not persisted.
  const WideString& PluralText() const { return FPluralText; }
  void SetPluralText(const WideString& value) { FPluralText = value; }
  bool UsePlural() const { return FUsePlural; }
  void SetUsePlural(bool value) { FUsePlural = value; }
  TSCFieldStatus Status() const { return FStatus; }
  void SetStatus(TSCFieldStatus value) { FStatus = value; }

 private:
  std::unique_ptr<TQZStyleDependences> FDependences;
  TSCFieldType FFieldType = scftText;
  std::unique_ptr<TQZStyleFont> FFont;
  WideString FText;
  bool FRequired = false;
  WideString FPluralText;
  bool FUsePlural = false;
  TSCFieldStatus FStatus = scfsUnknown;
};

// Template fields in output order; also the bibliography's prefix and suffix fields and the
// sort keys.
class TQZStyleTemplateFields : public TCollectionOf<TQZStyleTemplateField> {
  QZ_PUBLISHED(TQZStyleTemplateFields, TCollectionOf<TQZStyleTemplateField>);

 public:
  TQZStyleTemplateFields() = default;
  // The field at a position; nullptr outside 0..Count-1.
  TQZStyleTemplateField* GetItem(int index) const;
  void SetItem(int index, const TQZStyleTemplateField& value) { Items(index).Assign(value); }
  // Position of the first field of that type whose Text equals text exactly; -1 when none.
  int IndexOfField(WideStringView text, TSCFieldType fieldType) const;
  // Position of the first field of that type whatever its text (the bibliography number of a
  // template, say); -1 when none.
  int IndexOfFieldType(TSCFieldType fieldType) const;
};

class TQZStyleTemplate : public TCollectionItem {
  QZ_PUBLISHED(TQZStyleTemplate, TCollectionItem);

 public:
  explicit TQZStyleTemplate(TCollection* collection = nullptr)
      : TCollectionItem(collection), FFields(std::make_unique<TQZStyleTemplateFields>()) {}
  void Assign(const TPersistent& source) override;

  TQZStyleTemplateFields& Fields() const { return *FFields; }
  const WideString& TypeName() const { return FTypeName; }
  void SetTypeName(const WideString& value) { FTypeName = value; }

 private:
  std::unique_ptr<TQZStyleTemplateFields> FFields;
  WideString FTypeName;
};

class TQZStyleCustomLists;

// One template per reference type name; "Generic" is the fallback.
class TQZStyleTemplates : public TCollectionOf<TQZStyleTemplate> {
  QZ_PUBLISHED(TQZStyleTemplates, TCollectionOf<TQZStyleTemplate>);

 public:
  explicit TQZStyleTemplates(TQZStyleCustomLists* owner = nullptr) : FOwner(owner) {}

  // The template at a position; outside the collection the collection's index error.
  TQZStyleTemplate& GetItem(int index) const { return Items(index); }
  void SetItem(int index, const TQZStyleTemplate& value) { Items(index).Assign(value); }
  // The first template of that type name (Unicode case folding), else the first template. An
  // empty collection fails an internal check.
  TQZStyleTemplate& GetItemByTypeName(WideStringView typeName) const;
  // Moves the first "Generic" template to the front; false when there is none.
  bool AdjustOrder();

  TQZStyleCustomLists* Owner() const { return FOwner; }
  bool IsDirty() const { return FIsDirty; }
  void SetIsDirty(bool value) { FIsDirty = value; }

 private:
  TQZStyleCustomLists* FOwner;
  bool FIsDirty = false;
};

// ---------------------------------------------------------------------------------------------
// Author lists
// ---------------------------------------------------------------------------------------------

class TQZStyleAuthorSeparator : public TPersistent {
  QZ_PUBLISHED(TQZStyleAuthorSeparator, TPersistent);

 public:
  TQZStyleAuthorSeparator() = default;
  void Assign(const TPersistent& source) override;

  int32_t NumEnd() const { return FNumEnd; }
  void SetNumEnd(int32_t value) { FNumEnd = value; }
  int32_t NumStart() const { return FNumStart; }
  void SetNumStart(int32_t value) { FNumStart = value; }
  const WideString& SepBeforeLast() const { return FSepBeforeLast; }
  void SetSepBeforeLast(const WideString& value) { FSepBeforeLast = value; }
  const WideString& SepBetween() const { return FSepBetween; }
  void SetSepBetween(const WideString& value) { FSepBetween = value; }

 private:
  int32_t FNumEnd = 100;
  int32_t FNumStart = 1;
  WideString FSepBeforeLast;
  WideString FSepBetween;
};

class TQZStyleAuthorAbbrev : public TPersistent {
  QZ_PUBLISHED(TQZStyleAuthorAbbrev, TPersistent);

 public:
  TQZStyleAuthorAbbrev() = default;
  void Assign(const TPersistent& source) override;
  bool EqualTo(const TQZStyleAuthorAbbrev& abbrev) const;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  int32_t NumList() const { return FNumList; }
  void SetNumList(int32_t value) { FNumList = value; }
  int32_t NumMore() const { return FNumMore; }
  void SetNumMore(int32_t value) { FNumMore = value; }
  const TUBBString& Text() const { return FText; }
  void SetText(const TUBBString& value) { FText = value; }

 private:
  bool IsEnabledStored() const { return FEnabled; }

  bool FEnabled = false;
  int32_t FNumList = 0;
  int32_t FNumMore = 0;
  TUBBString FText;
};

class TQZStyleKeepLastAuthor : public TPersistent {
  QZ_PUBLISHED(TQZStyleKeepLastAuthor, TPersistent);

 public:
  TQZStyleKeepLastAuthor() = default;
  void Assign(const TPersistent& source) override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  int32_t NumberGEAuthors() const { return FNumberGEAuthors; }
  void SetNumberGEAuthors(int32_t value) { FNumberGEAuthors = value; }
  int32_t NumberListAuthors() const { return FNumberListAuthors; }
  void SetNumberListAuthors(int32_t value) { FNumberListAuthors = value; }
  const WideString& TextInserted() const { return FTextInserted; }
  void SetTextInserted(const WideString& value) { FTextInserted = value; }

 private:
  bool FEnabled = false;
  int32_t FNumberGEAuthors = 8;
  int32_t FNumberListAuthors = 6;
  WideString FTextInserted = u",... ";
};

// How a list of person names is written.
class TQZStyleAuthorLists : public TPersistent {
  QZ_PUBLISHED(TQZStyleAuthorLists, TPersistent);

 public:
  TQZStyleAuthorLists();
  // Copies every published property (the system's own copy leaves the publisher replacement,
  // the keep-last-author settings and the translated-name settings behind).
  void Assign(const TPersistent& source) override;
  // Makes the two separator sets meet: Separator1 serves 1..n names, Separator2 n+1..100.
  void FixSeparators();

  TQZStyleAuthorAbbrev& AbbrevFirst() const { return *FAbbrevFirst; }
  TQZStyleAuthorAbbrev& AbbrevThereAfter() const { return *FAbbrevThereAfter; }
  bool ReplacePublisherEnabled() const { return FReplacePublisherEnabled; }
  void SetReplacePublisherEnabled(bool value) { FReplacePublisherEnabled = value; }
  TQZStyleKeepLastAuthor& KeepLastAuthor() const { return *FKeepLastAuthor; }
  const WideString& TranslatedAfter() const { return FTranslatedAfter; }
  void SetTranslatedAfter(const WideString& value) { FTranslatedAfter = value; }
  const WideString& TranslatedBefore() const { return FTranslatedBefore; }
  void SetTranslatedBefore(const WideString& value) { FTranslatedBefore = value; }
  bool TranslatedCombine() const { return FTranslatedCombine; }
  void SetTranslatedCombine(bool value) { FTranslatedCombine = value; }
  TTranslatedCombinePosition TranslatedCombinePosition() const {
    return FTranslatedCombinePosition;
  }
  void SetTranslatedCombinePosition(TTranslatedCombinePosition value) {
    FTranslatedCombinePosition = value;
  }
  TSCNameCapitalization NameFormat_Capitalization() const { return FNameFormat_Capitalization; }
  void SetNameFormat_Capitalization(TSCNameCapitalization value) {
    FNameFormat_Capitalization = value;
  }
  TSCNameInitial NameFormat_Initials() const { return FNameFormat_Initials; }
  void SetNameFormat_Initials(TSCNameInitial value) { FNameFormat_Initials = value; }
  TSCNameOrder NameFormat_NameOrderFirst() const { return FNameFormat_NameOrderFirst; }
  void SetNameFormat_NameOrderFirst(TSCNameOrder value) { FNameFormat_NameOrderFirst = value; }
  TSCNameOrder NameFormat_NameOrderOther() const { return FNameFormat_NameOrderOther; }
  void SetNameFormat_NameOrderOther(TSCNameOrder value) { FNameFormat_NameOrderOther = value; }
  TSCNameOrder NameFormat_NameOrderTranslated() const { return FNameFormat_NameOrderTranslated; }
  void SetNameFormat_NameOrderTranslated(TSCNameOrder value) {
    FNameFormat_NameOrderTranslated = value;
  }
  const WideString& ReplacePublisherText() const { return FReplacePublisherText; }
  void SetReplacePublisherText(const WideString& value) { FReplacePublisherText = value; }
  TQZStyleAuthorSeparator& Separator1() const { return *FSeparator1; }
  TQZStyleAuthorSeparator& Separator2() const { return *FSeparator2; }
  TSCNameTitlePos TitlePos() const { return FTitlePos; }
  void SetTitlePos(TSCNameTitlePos value) { FTitlePos = value; }

 private:
  std::unique_ptr<TQZStyleAuthorAbbrev> FAbbrevFirst;
  std::unique_ptr<TQZStyleAuthorAbbrev> FAbbrevThereAfter;
  bool FReplacePublisherEnabled = false;
  std::unique_ptr<TQZStyleKeepLastAuthor> FKeepLastAuthor;
  WideString FTranslatedAfter = u")";
  WideString FTranslatedBefore = u"(";
  bool FTranslatedCombine = false;
  TTranslatedCombinePosition FTranslatedCombinePosition = cpAuthorNameFirst;
  TSCNameCapitalization FNameFormat_Capitalization = scncAsIs;
  TSCNameInitial FNameFormat_Initials = scniFullName;
  TSCNameOrder FNameFormat_NameOrderFirst = scnoGivennameFirst;
  TSCNameOrder FNameFormat_NameOrderOther = scnoGivennameFirst;
  TSCNameOrder FNameFormat_NameOrderTranslated = scnoGivennameFirst;
  WideString FReplacePublisherText;
  std::unique_ptr<TQZStyleAuthorSeparator> FSeparator1;
  std::unique_ptr<TQZStyleAuthorSeparator> FSeparator2;
  TSCNameTitlePos FTitlePos = scntpBefore;
};

// ---------------------------------------------------------------------------------------------
// The style tree
// ---------------------------------------------------------------------------------------------

class TStyleConfigFile;
class TQZStyleFormat;
class TQZStyleLayer;
class TQZStyleLayers;

// How citations that would read alike are told apart.
class TQZStyleAmbiguousSetting : public TPersistent {
  QZ_PUBLISHED(TQZStyleAmbiguousSetting, TPersistent);

 public:
  TQZStyleAmbiguousSetting() : FYearLetterFont(std::make_unique<TQZStyleFont>()) {}
  // Every published property and CurrInitial.
  void Assign(const TPersistent& source) override;

  bool AddAuthors() const { return FAddAuthors; }
  void SetAddAuthors(bool value) { FAddAuthors = value; }
  TSCAmbYearLetter AddLetterForYear() const { return FAddLetterForYear; }
  void SetAddLetterForYear(TSCAmbYearLetter value) { FAddLetterForYear = value; }
  bool AddLetterForYearDiffAuthor() const { return FAddLetterForYearDiffAuthor; }
  void SetAddLetterForYearDiffAuthor(bool value) { FAddLetterForYearDiffAuthor = value; }
  TSCAmbAddTitle AddTitle() const { return FAddTitle; }
  void SetAddTitle(TSCAmbAddTitle value) { FAddTitle = value; }
  TSCNameInitial IncludeNameInitials() const { return FIncludeNameInitials; }
  void SetIncludeNameInitials(TSCNameInitial value) { FIncludeNameInitials = value; }
  TQZStyleFont& YearLetterFont() const { return *FYearLetterFont; }

  // Working flags of the citation formatter; not persisted.
  bool CheckAuthor = false;
  bool CheckYear = false;
  TSCNameInitial CurrInitial = scniUndefined;

 private:
  bool FAddAuthors = false;
  TSCAmbYearLetter FAddLetterForYear = scaylAsIs;
  bool FAddLetterForYearDiffAuthor = false;
  TSCAmbAddTitle FAddTitle = scaatAsIs;
  TSCNameInitial FIncludeNameInitials = scniUndefined;
  std::unique_ptr<TQZStyleFont> FYearLetterFont;
};

// Bilingual output.
class TQZStyleDualLanguageSetting : public TPersistent {
  QZ_PUBLISHED(TQZStyleDualLanguageSetting, TPersistent);

 public:
  TQZStyleDualLanguageSetting();
  void Assign(const TPersistent& source) override;

  // Each false unless Enabled and OutputType is scdltSingle.
  bool IsSingleMixedAuthorCross() const { return IsSingle(scdlsMixedAuthorCross); }
  bool IsSingleMixedAuthorTied() const { return IsSingle(scdlsMixedAuthorTied); }
  bool IsSingleMixed() const { return IsSingleMixedAuthorCross() || IsSingleMixedAuthorTied(); }
  bool IsSingleFullEnglish() const { return IsSingle(scdlsFullEnglish); }
  bool IsSingleAbreast() const { return IsSingle(scdlsAbreast); }
  bool IsSingleConjection() const { return IsSingle(scdlsConjection); }
  bool IsSingleOutputTwice() const { return IsSingleAbreast() || IsSingleConjection(); }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  TSCDualLangDirection Direction() const { return FDirection; }
  void SetDirection(TSCDualLangDirection value) { FDirection = value; }
  TSCDualLangType OutputType() const { return FOutputType; }
  void SetOutputType(TSCDualLangType value) { FOutputType = value; }
  TSCDualLangSingleOption SingleOption() const { return FSingleOption; }
  void SetSingleOption(TSCDualLangSingleOption value) { FSingleOption = value; }
  TQZStyleText& SecondListHeader() const { return *FSecondListHeader; }
  TSCDualLangOutputOrder OutputOrder() const { return FOutputOrder; }
  void SetOutputOrder(TSCDualLangOutputOrder value) { FOutputOrder = value; }
  TQZStyleText& TranslatedPrefix() const { return *FTranslatedPrefix; }
  TQZStyleText& TranslatedSuffix() const { return *FTranslatedSuffix; }
  const WideString& TranslatedDoctor() const { return FTranslatedDoctor; }
  void SetTranslatedDoctor(const WideString& value) { FTranslatedDoctor = value; }
  const WideString& TranslatedMaster() const { return FTranslatedMaster; }
  void SetTranslatedMaster(const WideString& value) { FTranslatedMaster = value; }
  const WideString& TranslatedBachelor() const { return FTranslatedBachelor; }
  void SetTranslatedBachelor(const WideString& value) { FTranslatedBachelor = value; }

 private:
  bool IsSingle(TSCDualLangSingleOption option) const {
    return FEnabled && FOutputType == scdltSingle && FSingleOption == option;
  }

  bool FEnabled = false;
  TSCDualLangDirection FDirection = scdldBaseChinese;
  TSCDualLangType FOutputType = scdltSingle;
  TSCDualLangSingleOption FSingleOption = scdlsMixedAuthorCross;
  std::unique_ptr<TQZStyleText> FSecondListHeader;
  TSCDualLangOutputOrder FOutputOrder = scdloAuthorFirst;
  std::unique_ptr<TQZStyleText> FTranslatedPrefix;
  std::unique_ptr<TQZStyleText> FTranslatedSuffix;
  WideString FTranslatedDoctor;
  WideString FTranslatedMaster;
  WideString FTranslatedBachelor;
};

// Multi-reference groups.
class TQZStyleGroupOptions : public TPersistent {
  QZ_PUBLISHED(TQZStyleGroupOptions, TPersistent);

 public:
  TQZStyleGroupOptions();
  void Assign(const TPersistent& source) override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  TSCGroupNumbering Numbering() const { return FNumbering; }
  void SetNumbering(TSCGroupNumbering value) { FNumbering = value; }
  TQZStyleText& NumberingPrefix() const { return *FNumberingPrefix; }
  TQZStyleText& NumberingSuffix() const { return *FNumberingSuffix; }
  TQZStyleText& Separator() const { return *FSeparator; }

 private:
  bool IsSeparatorStored() const { return FEnabled; }

  bool FEnabled = false;
  TSCGroupNumbering FNumbering = scgnAsciiLower;
  std::unique_ptr<TQZStyleText> FNumberingPrefix;
  std::unique_ptr<TQZStyleText> FNumberingSuffix;
  std::unique_ptr<TQZStyleText> FSeparator;
};

class TQZStyleFootnoteRepeated : public TPersistent {
  QZ_PUBLISHED(TQZStyleFootnoteRepeated, TPersistent);

 public:
  TQZStyleFootnoteRepeated();
  void Assign(const TPersistent& source) override;

  bool ShortForm() const { return FShortForm; }
  void SetShortForm(bool value) { FShortForm = value; }
  TSCFootnoteConsecutiveRef ConsecutiveRef() const { return FConsecutiveRef; }
  void SetConsecutiveRef(TSCFootnoteConsecutiveRef value) { FConsecutiveRef = value; }
  TQZStyleText& ConsecutiveRefText() const { return *FConsecutiveRefText; }
  TSCFootnoteConsecutiveSource ConsecutiveSource() const { return FConsecutiveSource; }
  void SetConsecutiveSource(TSCFootnoteConsecutiveSource value) { FConsecutiveSource = value; }
  TQZStyleText& ConsecutiveSourceText() const { return *FConsecutiveSourceText; }

 private:
  bool FShortForm = false;
  TSCFootnoteConsecutiveRef FConsecutiveRef = scfcrNone;
  std::unique_ptr<TQZStyleText> FConsecutiveRefText;
  TSCFootnoteConsecutiveSource FConsecutiveSource = scfcsNone;
  std::unique_ptr<TQZStyleText> FConsecutiveSourceText;
};

class TQZStyleFootnotes : public TPersistent {
  QZ_PUBLISHED(TQZStyleFootnotes, TPersistent);

 public:
  TQZStyleFootnotes() : FRepeated(std::make_unique<TQZStyleFootnoteRepeated>()) {}
  void Assign(const TPersistent& source) override;

  TSCFootnoteNumberCounting NumberCounting() const { return FNumberCounting; }
  void SetNumberCounting(TSCFootnoteNumberCounting value) { FNumberCounting = value; }
  TQZStyleFootnoteRepeated& Repeated() const { return *FRepeated; }

 private:
  TSCFootnoteNumberCounting FNumberCounting = scfncContinuous;
  std::unique_ptr<TQZStyleFootnoteRepeated> FRepeated;
};

// Base of the citation and bibliography settings.
class TQZStyleCustomLists : public TPersistent {
  QZ_PUBLISHED(TQZStyleCustomLists, TPersistent);

 public:
  explicit TQZStyleCustomLists(TQZStyleFormat* format);
  // AuthorLists, SortOrder, the source's SortType as it reads, Templates.
  void Assign(const TPersistent& source) override;

  virtual TSCSortType SortType() const = 0;
  virtual void SetSortType(TSCSortType value) = 0;

  TQZStyleFormat* Format() const { return FFormat; }
  TQZStyleAuthorLists& AuthorLists() const { return *FAuthorLists; }
  TQZStyleTemplateFields& SortOrder() const { return *FSortOrder; }
  TQZStyleTemplates& Templates() const { return *FTemplates; }

 protected:
  TSCSortType FSortType;

 private:
  TQZStyleFormat* FFormat;
  std::unique_ptr<TQZStyleAuthorLists> FAuthorLists;
  std::unique_ptr<TQZStyleTemplateFields> FSortOrder;
  std::unique_ptr<TQZStyleTemplates> FTemplates;
};

// In-text citation settings.
class TQZStyleCitation : public TQZStyleCustomLists {
  QZ_PUBLISHED(TQZStyleCitation, TQZStyleCustomLists);

 public:
  explicit TQZStyleCitation(TQZStyleFormat* format = nullptr);
  // Every published property, and the colours last set (Color, SecondaryColor).
  void Assign(const TPersistent& source) override;

  // Writing scstByAppearance stores scstByBibliography.
  TSCSortType SortType() const override { return FSortType; }
  void SetSortType(TSCSortType value) override;

  // The second set when the argument is true, else the first.
  TQZStyleTemplates& CurrentTemplates(bool useSecondTemplates) const;
  TQZStyleText& CurrentPrefix(bool useSecondTemplates) const;
  TQZStyleText& CurrentSeparator(bool useSecondTemplates) const;
  TQZStyleText& CurrentSuffix(bool useSecondTemplates) const;
  TSCYearFormat CurrentYearFormat(bool useSecondTemplates) const;
  // Whether consecutive citations of one author omit it; worked out once per template set.
  bool IsOmmitConsecutiveAuthor(bool useSecondTemplates);
  // Pushes the colour into every field font of the set and into its prefix, separator, suffix.
  void SetColor(TColor value);
  void SetSecondaryColor(TColor value);
  TColor Color() const { return FColor; }
  TColor SecondaryColor() const { return FSecondaryColor; }

  const WideString& GroupNumberingSeparator() const { return FGroupNumberingSeparator; }
  void SetGroupNumberingSeparator(const WideString& value) { FGroupNumberingSeparator = value; }
  const WideString& NumberRngConn() const { return FNumberRngConn; }
  void SetNumberRngConn(const WideString& value) { FNumberRngConn = value; }
  int32_t NumberRngInterval() const { return FNumberRngInterval; }
  // A value of 0 or less is stored as 1.
  void SetNumberRngInterval(int32_t value) { FNumberRngInterval = value <= 0 ? 1 : value; }
  TSCNumberType NumberType() const { return FNumberType; }
  void SetNumberType(TSCNumberType value) { FNumberType = value; }
  bool OmitRepeated() const { return FOmitRepeated; }
  void SetOmitRepeated(bool value) { FOmitRepeated = value; }
  bool OmitRepeated_ForAmb() const { return FOmitRepeated_ForAmb; }
  void SetOmitRepeated_ForAmb(bool value) { FOmitRepeated_ForAmb = value; }
  bool OmitRepeated_NoOmit() const { return FOmitRepeated_NoOmit; }
  void SetOmitRepeated_NoOmit(bool value) { FOmitRepeated_NoOmit = value; }
  const WideString& OmitRepeated_Sep() const { return FOmitRepeated_Sep; }
  void SetOmitRepeated_Sep(const WideString& value) { FOmitRepeated_Sep = value; }
  bool UseGroupNumber() const { return FUseGroupNumber; }
  void SetUseGroupNumber(bool value) { FUseGroupNumber = value; }
  bool UseNumberRange() const { return FUseNumberRange; }
  void SetUseNumberRange(bool value) { FUseNumberRange = value; }
  TQZStyleText& Prefix() const { return *FPrefix; }
  TQZStyleText& Separator() const { return *FSeparator; }
  TQZStyleText& Suffix() const { return *FSuffix; }
  TSCYearFormat YearFormat() const { return FYearFormat; }
  void SetYearFormat(TSCYearFormat value) { FYearFormat = value; }
  TQZStyleTemplates& SecondaryTemplates() const { return *FSecondaryTemplates; }
  TQZStyleText& SecondaryPrefix() const { return *FSecondaryPrefix; }
  TQZStyleText& SecondarySeparator() const { return *FSecondarySeparator; }
  TQZStyleText& SecondarySuffix() const { return *FSecondarySuffix; }
  bool SecondTemplatesEnabled() const { return FSecondTemplatesEnabled; }
  void SetSecondTemplatesEnabled(bool value) { FSecondTemplatesEnabled = value; }
  TSCYearFormat SecondaryYearFormat() const { return FSecondaryYearFormat; }
  void SetSecondaryYearFormat(TSCYearFormat value) { FSecondaryYearFormat = value; }

 private:
  bool IsGroupNumberingSeparatorStored() const { return FUseGroupNumber; }

  WideString FGroupNumberingSeparator;
  WideString FNumberRngConn;
  int32_t FNumberRngInterval = 1;
  TSCNumberType FNumberType = scntNormal;
  bool FOmitRepeated = false;
  bool FOmitRepeated_ForAmb = false;
  bool FOmitRepeated_NoOmit = false;
  WideString FOmitRepeated_Sep;
  bool FUseGroupNumber = false;
  bool FUseNumberRange = false;
  std::unique_ptr<TQZStyleText> FPrefix;
  std::unique_ptr<TQZStyleText> FSeparator;
  std::unique_ptr<TQZStyleText> FSuffix;
  TSCYearFormat FYearFormat = scyfFourDigits;
  std::unique_ptr<TQZStyleTemplates> FSecondaryTemplates;
  std::unique_ptr<TQZStyleText> FSecondaryPrefix;
  std::unique_ptr<TQZStyleText> FSecondarySeparator;
  std::unique_ptr<TQZStyleText> FSecondarySuffix;
  bool FSecondTemplatesEnabled = false;
  TSCYearFormat FSecondaryYearFormat = scyfFourDigits;
  TColor FColor = 0;
  TColor FSecondaryColor = 0;
  // Answers of IsOmmitConsecutiveAuthor for the first and the second set: -1 not yet asked.
  int FOmitAnswer[2] = {-1, -1};
};

// List (bibliography or endnote list) settings.
class TQZStyleBibliography : public TQZStyleCustomLists {
  QZ_PUBLISHED(TQZStyleBibliography, TQZStyleCustomLists);

 public:
  explicit TQZStyleBibliography(TQZStyleFormat* format = nullptr);
  void Assign(const TPersistent& source) override;

  // scstByAppearance while SortOrder holds no field, else the stored value.
  TSCSortType SortType() const override;
  void SetSortType(TSCSortType value) override { FSortType = value; }

  bool DefaultLayerForTranslatedAuthor() const { return FDefaultLayerForTranslatedAuthor; }
  void SetDefaultLayerForTranslatedAuthor(bool value) { FDefaultLayerForTranslatedAuthor = value; }
  TQZStyleAuthorLists& EditorLists() const { return *FEditorLists; }
  TQZStyleTemplateFields& PrefixFields() const { return *FPrefixFields; }
  TQZStyleTemplateFields& SuffixFields() const { return *FSuffixFields; }
  TSCBibNumberSpacing NumberSpacing() const { return FNumberSpacing; }
  void SetNumberSpacing(TSCBibNumberSpacing value) { FNumberSpacing = value; }
  const WideString& SubsequentSameAuthorText() const { return FSubsequentSameAuthorText; }
  void SetSubsequentSameAuthorText(const WideString& value) { FSubsequentSameAuthorText = value; }
  TSCSubsequentAuthor SubsequentSameAuthor() const { return FSubsequentSameAuthor; }
  void SetSubsequentSameAuthor(TSCSubsequentAuthor value) { FSubsequentSameAuthor = value; }
  TSCCapitalization TitleCapitalization() const { return FTitleCapitalization; }
  void SetTitleCapitalization(TSCCapitalization value) { FTitleCapitalization = value; }

 private:
  bool FDefaultLayerForTranslatedAuthor = false;
  std::unique_ptr<TQZStyleAuthorLists> FEditorLists;
  std::unique_ptr<TQZStyleTemplateFields> FPrefixFields;
  std::unique_ptr<TQZStyleTemplateFields> FSuffixFields;
  TSCBibNumberSpacing FNumberSpacing = scbnsBefore;
  WideString FSubsequentSameAuthorText;
  TSCSubsequentAuthor FSubsequentSameAuthor = scsaAsIs;
  TSCCapitalization FTitleCapitalization = sccAsIs;
};

// Base of the two formats of a layer.
class TQZStyleFormat : public TPersistent {
  QZ_PUBLISHED(TQZStyleFormat, TPersistent);

 public:
  TQZStyleFormat(TQZStyleLayer* layer, TSCLayerFormatType formatType, bool enabled,
                 TSCFormatPosition position);
  void Assign(const TPersistent& source) override;

  bool GenBib() const { return FPosition == scfpEndnote; }
  bool GenFootnotes() const { return FPosition == scfpFootnote; }
  bool IsNumberingPerPage() const {
    return GenFootnotes() && FFootnotes->NumberCounting() == scfncPerPage;
  }

  TQZStyleLayer* Layer() const { return FLayer; }
  TSCLayerFormatType StyleFormatType() const { return FStyleFormatType; }
  TQZStyleBibliography& Bibliography() const { return *FBibliography; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  TQZStyleFootnotes& Footnotes() const { return *FFootnotes; }
  TQZStyleLayout& Layout() const { return *FLayout; }
  TSCFormatPosition Position() const { return FPosition; }
  void SetPosition(TSCFormatPosition value) { FPosition = value; }

 protected:
  bool FEnabled;
  TSCFormatPosition FPosition;

 private:
  TQZStyleLayer* FLayer;
  TSCLayerFormatType FStyleFormatType;
  std::unique_ptr<TQZStyleBibliography> FBibliography;
  std::unique_ptr<TQZStyleFootnotes> FFootnotes;
  std::unique_ptr<TQZStyleLayout> FLayout;
};

class TQZStyleFormatReferences : public TQZStyleFormat {
  QZ_PUBLISHED(TQZStyleFormatReferences, TQZStyleFormat);

 public:
  explicit TQZStyleFormatReferences(TQZStyleLayer* layer = nullptr);
  // Citation first, then the base's properties.
  void Assign(const TPersistent& source) override;
  TQZStyleCitation& Citation() const { return *FCitation; }

 private:
  std::unique_ptr<TQZStyleCitation> FCitation;
};

class TQZStyleFormatComments : public TQZStyleFormat {
  QZ_PUBLISHED(TQZStyleFormatComments, TQZStyleFormat);

 public:
  explicit TQZStyleFormatComments(TQZStyleLayer* layer = nullptr)
      : TQZStyleFormat(layer, sclftComments, false, scfpFootnote) {}
};

// A language layer.
class TQZStyleLayer : public TCollectionItem {
  QZ_PUBLISHED(TQZStyleLayer, TCollectionItem);

 public:
  // A layer made while its style is not loading, or outside any style, gets the layout defaults
  // in both formats.
  explicit TQZStyleLayer(TCollection* collection = nullptr);
  void Assign(const TPersistent& source) override;

  // The comments format when the style formats comment citations, else the references format.
  TQZStyleFormat& Current() const;
  TQZStyleLayers* Layers() const;

  TQZStyleFormatComments& Comments() const { return *FComments; }
  const WideString& LangID() const { return FLangID; }
  void SetLangID(const WideString& value) { FLangID = value; }
  TQZStyleFormatReferences& References() const { return *FReferences; }

 private:
  std::unique_ptr<TQZStyleFormatComments> FComments;
  WideString FLangID;
  std::unique_ptr<TQZStyleFormatReferences> FReferences;
};

class TQZStyleLayers : public TCollectionOf<TQZStyleLayer> {
  QZ_PUBLISHED(TQZStyleLayers, TCollectionOf<TQZStyleLayer>);

 public:
  explicit TQZStyleLayers(TStyleConfigFile* style = nullptr) : FStyle(style) {}

  TStyleConfigFile* Style() const { return FStyle; }
  // The layer at a position; nullptr outside 0..Count-1.
  TQZStyleLayer* GetItem(int index) const;
  // The first layer; a style without layers gets one named "Default".
  TQZStyleLayer& DefaultLayer();
  // The layer of a language identifier (Unicode case folding), else the default layer.
  TQZStyleLayer& GetLayer(WideStringView layerID);
  // Whether a layer other than the one at exceptIdx (-1: none) has that identifier.
  bool LayerExists(WideStringView langID, int exceptIdx) const;
  // Appends a copy of the layer at srcIndex named langID; false for a position outside the
  // collection or an identifier that exists.
  bool CloneLayer(int srcIndex, const WideString& langID);
  // Moves the layer at index (0 < index < Count) to the front.
  void SetDefaultLayer(int index);

 private:
  TStyleConfigFile* FStyle;
};

// An output style: the root of the tree, the content of the style file's definition part. As a
// configuration file of the kind Style it is one ".qzs" file whose root "Style" holds the
// description "Desc" and the definition "Def"; loading a file of an older version converts its
// definition (QZStyleUpgrade.h) and writes the file back in the current version.
class TStyleConfigFile : public TQZCustomConfigFile {
  QZ_PUBLISHED(TStyleConfigFile, TQZCustomConfigFile);

 public:
  // The whole tree with the values of a new style: "-" between pages, ", " between ranges.
  TStyleConfigFile();
  ~TStyleConfigFile() override;
  // From another style: the description values and version, then the definition (every
  // published property) and LayerFormatType. From another configuration file: its description.
  void Assign(const TPersistent& source) override;

  static TQZConfigFileType ClassCfgFileType() { return cftStyle; }
  TQZConfigFileType CfgFileType() const override { return ClassCfgFileType(); }
  int32_t CurrentVersion() const override { return StyleVersionCurrent; }
  WideString RootName() const override { return u"Style"; }

  TQZStyleLayer& DefaultLayer() const { return FLayers->DefaultLayer(); }

  // The definition part: every stored property is reset to its declared default, then read from
  // the node in its document's property format ("node" when the root does not say).
  void ReadDef(TXmlNode node) override;
  // Writes the published properties into the node (no element for the style itself).
  void WriteDef(TXmlNode node) override;
  // Converts the definition of an older version step by step; each step reached sets Version.
  // A definition that lacks what a step needs raises EAssertionFailed and is not saved back.
  void UpgradeDef(TXmlNode node) override;
  // True while the definition is read (also while the file loads): new layers then keep the
  // load defaults.
  bool IsLoadingStyle() const { return FLoadingStyle || IsLoading(); }
  void SetLoadingStyle(bool value) { FLoadingStyle = value; }

  TQZStyleAmbiguousSetting& AmbiguousCitationSetting() const { return *FAmbiguousCitationSetting; }
  TSCAnonymousWorks AnonymousWorks() const { return FAnonymousWorks; }
  void SetAnonymousWorks(TSCAnonymousWorks value) { FAnonymousWorks = value; }
  const TUBBString& AnonymousWorks_Text() const { return FAnonymousWorks_Text; }
  void SetAnonymousWorks_Text(const TUBBString& value) { FAnonymousWorks_Text = value; }
  const WideString& DateFormatStr() const { return FDateFormatStr; }
  void SetDateFormatStr(const WideString& value) { FDateFormatStr = value; }
  TQZStyleDualLanguageSetting& DualLanguageOptions() const { return *FDualLanguageOptions; }
  bool EnableMultiLang() const { return FEnableMultiLang; }
  void SetEnableMultiLang(bool value) { FEnableMultiLang = value; }
  TQZStyleGroupOptions& GroupOptions() const { return *FGroupOptions; }
  TQZStyleFont& JournalAbbrevFont() const { return *FJournalAbbrevFont; }
  bool JournalAbbrevJournalsOnly() const { return FJournalAbbrevJournalsOnly; }
  void SetJournalAbbrevJournalsOnly(bool value) { FJournalAbbrevJournalsOnly = value; }
  bool JournalAbbrevUseFont() const { return FJournalAbbrevUseFont; }
  void SetJournalAbbrevUseFont(bool value) { FJournalAbbrevUseFont = value; }
  TSCJournalAbbrev JournalAbbrev() const { return FJournalAbbrev; }
  void SetJournalAbbrev(TSCJournalAbbrev value) { FJournalAbbrev = value; }
  bool JournalAbbrevAddPeriod() const { return FJournalAbbrevAddPeriod; }
  void SetJournalAbbrevAddPeriod(bool value) { FJournalAbbrevAddPeriod = value; }
  TSCJournalCapitalization JournalCapitalization() const { return FJournalCapitalization; }
  void SetJournalCapitalization(TSCJournalCapitalization value) { FJournalCapitalization = value; }
  TQZStyleLayers& Layers() const { return *FLayers; }
  const WideString& MultiPageSeparator() const { return FMultiPageSeparator; }
  void SetMultiPageSeparator(const WideString& value) { FMultiPageSeparator = value; }
  TSCPageNumbering PageNumberFormat() const { return FPageNumberFormat; }
  void SetPageNumberFormat(TSCPageNumbering value) { FPageNumberFormat = value; }
  const TUBBString& PageSeparator() const { return FPageSeparator; }
  void SetPageSeparator(const TUBBString& value) { FPageSeparator = value; }
  // The style's own subject, kept in the definition part; it hides the description's subject,
  // which stays reachable as TIndependentConfigFile::Subject(). Setting a different value marks
  // the style changed.
  const WideString& Subject() const { return FSubject; }
  void SetSubject(const WideString& value);

  TSCLayerFormatType LayerFormatType() const { return FLayerFormatType; }
  void SetLayerFormatType(TSCLayerFormatType value) { FLayerFormatType = value; }

 private:
  bool IsAnonymousWorksTextStored() const { return FAnonymousWorks == scawText; }

  std::unique_ptr<TQZStyleAmbiguousSetting> FAmbiguousCitationSetting;
  TSCAnonymousWorks FAnonymousWorks = scawBlank;
  TUBBString FAnonymousWorks_Text;
  WideString FDateFormatStr;
  std::unique_ptr<TQZStyleDualLanguageSetting> FDualLanguageOptions;
  bool FEnableMultiLang = false;
  std::unique_ptr<TQZStyleGroupOptions> FGroupOptions;
  std::unique_ptr<TQZStyleFont> FJournalAbbrevFont;
  bool FJournalAbbrevJournalsOnly = false;
  bool FJournalAbbrevUseFont = false;
  TSCJournalAbbrev FJournalAbbrev = scjaAsIs;
  bool FJournalAbbrevAddPeriod = false;
  TSCJournalCapitalization FJournalCapitalization = scjcAsIs;
  std::unique_ptr<TQZStyleLayers> FLayers;
  WideString FMultiPageSeparator = u", ";
  TSCPageNumbering FPageNumberFormat = scpnAsIs;
  TUBBString FPageSeparator = u"-";
  WideString FSubject;
  TSCLayerFormatType FLayerFormatType = sclftReferences;
  bool FLoadingStyle = false;
};

// The configuration list of output styles. A scan keeps the first file of a name: on a file
// system that tells letter case apart, "Nature.qzs" and "nature.qzs" would otherwise be two
// styles that no lookup by name can tell apart.
class TStyleConfigList : public TQZConfigListClassOps<TStyleConfigList, TStyleConfigFile> {
 public:
  using TQZConfigListClassOps::TQZConfigListClassOps;

  void BeforeLoadFiles(const std::vector<WideString>& fileNames) override;
  bool AcceptItem(const TIndependentConfigItemPtr& item) override;
  WideString XmlRootName() const override { return u"StyleList"; }
};

}  // namespace qz
