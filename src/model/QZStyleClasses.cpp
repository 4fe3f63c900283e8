#include "model/QZStyleClasses.h"

#include <unicode/uchar.h>
#include <array>
#include <utility>
#include <vector>

#include "foundation/Common.h"

namespace qz {

// ---------------------------------------------------------------------------------------------
// Number texts
// ---------------------------------------------------------------------------------------------

namespace {

WideString RomanNumeral(int n, bool upper) {
  // The tables stop at 26, so the tens are the largest part needed.
  static constexpr std::array<std::pair<int, const char16_t*>, 5> kParts = {{
      {10, u"x"},
      {9, u"ix"},
      {5, u"v"},
      {4, u"iv"},
      {1, u"i"},
  }};
  WideString s;
  for (const auto& [value, text] : kParts) {
    while (n >= value) {
      s += text;
      n -= value;
    }
  }
  if (upper) {
    for (char16_t& c : s) c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return s;
}

// The text tables, built once: entry n of a table is the text for n (entry 0 unused).
struct TNumberTables {
  std::array<std::vector<WideString>, 8> Texts;

  TNumberTables() {
    for (int n = 1; n <= 26; ++n) {
      Texts[scntUppercase].push_back(WideString(1, static_cast<char16_t>(u'A' + n - 1)));
      Texts[scntLowercase].push_back(WideString(1, static_cast<char16_t>(u'a' + n - 1)));
      Texts[scntRomanUpper].push_back(RomanNumeral(n, true));
      Texts[scntRomanLower].push_back(RomanNumeral(n, false));
    }
    for (int n = 1; n <= 20; ++n) {
      Texts[scntNumWithPoint].push_back(WideString(1, static_cast<char16_t>(0x2488 + n - 1)));
      Texts[scntNumWithCircle].push_back(WideString(1, static_cast<char16_t>(0x2460 + n - 1)));
      Texts[scntNumWithParenthesis].push_back(WideString(1, static_cast<char16_t>(0x2474 + n - 1)));
    }
  }
};

const TNumberTables& NumberTables() {
  static const TNumberTables tables;
  return tables;
}

}  // namespace

WideString FormatNumberByType(TSCNumberType numberType, int32_t number) {
  if (numberType != scntNormal && static_cast<std::size_t>(numberType) < 8 && number >= 1) {
    const auto& table = NumberTables().Texts[numberType];
    if (static_cast<std::size_t>(number) <= table.size()) {
      return table[static_cast<std::size_t>(number) - 1];
    }
  }
  return IntToStr(number);
}

TSCNumberType GroupNumberingNumberType(TSCGroupNumbering numbering) noexcept {
  switch (numbering) {
    case scgnAsciiLower:
      return scntLowercase;
    case scgnAsciiUpper:
      return scntUppercase;
    case scgnRomanLower:
      return scntRomanLower;
    case scgnRomanUpper:
      return scntRomanUpper;
    default:
      return scntNormal;
  }
}

WideString FormatGroupNumber(TSCGroupNumbering numbering, int32_t number) {
  return FormatNumberByType(GroupNumberingNumberType(numbering), number);
}

// ---------------------------------------------------------------------------------------------
// Fonts and texts
// ---------------------------------------------------------------------------------------------

QZ_PUBLISH(TQZStyleFont, QZ_PROP(Bold, FBold, false), QZ_PROP(Color, FColor, 0),
           QZ_PROP(Italic, FItalic, false), QZ_PROP(Name, FName),
           QZ_PROP(PlainName, FPlainName, true),
           QZ_PROP_RW(PlainSize, PlainSize, SetPlainSize, true), QZ_PROP(Size, FSize, 20),
           QZ_PROP(SmallCaps, FSmallCaps, false), QZ_PROP(Subscript, FSubscript, false),
           QZ_PROP(Superscript, FSuperscript, false), QZ_PROP(Underlined, FUnderlined, false));

uint32_t TQZStyleFont::StyleFlags() const {
  uint32_t flags = static_cast<uint32_t>(FSize) & 0xFFFFu;
  if (FBold) flags |= sfBold;
  if (FItalic) flags |= sfItalic;
  if (FUnderlined) flags |= sfUnderlined;
  if (FSmallCaps) flags |= sfSmallCaps;
  if (FSubscript) flags |= sfSubscript;
  if (FSuperscript) flags |= sfSuperscript;
  if (PlainSize()) flags |= sfPlainSize;
  if (FPlainName) flags |= sfPlainName;
  return flags;
}

void TQZStyleFont::SetStyleFlags(uint32_t value) {
  FSize = static_cast<int32_t>(value & 0xFFFFu);
  FBold = (value & sfBold) != 0;
  FItalic = (value & sfItalic) != 0;
  FUnderlined = (value & sfUnderlined) != 0;
  FSmallCaps = (value & sfSmallCaps) != 0;
  FSubscript = (value & sfSubscript) != 0;
  FSuperscript = (value & sfSuperscript) != 0;
  FPlainSize = (value & sfPlainSize) != 0;
  FPlainName = (value & sfPlainName) != 0;
}

void TQZStyleFont::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleFont*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FName = other->FName;
  SetStyleFlags(other->StyleFlags());
  FColor = other->FColor;
}

void TQZStyleFont::AssignFontStyles(const TQZStyleFont* source) {
  QZ_CHECK(source != nullptr);
  FBold = source->FBold;
  FItalic = source->FItalic;
  FUnderlined = source->FUnderlined;
  FSmallCaps = source->FSmallCaps;
  FSubscript = source->FSubscript;
  FSuperscript = source->FSuperscript;
  FColor = source->FColor;
}

void TQZStyleFont::QuickAssign(const TQZStyleFont& source) {
  SetStyleFlags(source.StyleFlags());
  FColor = source.FColor;
  if (!source.FPlainName) FName = source.FName;
}

bool TQZStyleFont::SameFont(const TQZStyleFont& font) const {
  return StyleFlags() == font.StyleFlags() && (FPlainName || FName == font.FName);
}

void TQZStyleFont::AssignStyleFontToFont(TScreenFont* font) const {
  QZ_CHECK(font != nullptr);
  font->Name = FName;
  font->Height = -PointsToPixels(FSize / 2.0);
  if (FBold) font->Style.Include(fsBold);
  if (FItalic) font->Style.Include(fsItalic);
  if (FUnderlined) font->Style.Include(fsUnderline);
}

QZ_PUBLISH(TQZStyleText, QZ_PROP(Font, FFont), QZ_PROP(Text, FText));

void TQZStyleText::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleText*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FText = other->FText;
  FFont->Assign(*other->FFont);
}

// ---------------------------------------------------------------------------------------------
// Paragraphs and list layouts
// ---------------------------------------------------------------------------------------------

QZ_PUBLISH(TQZStyleLayoutParagraph, QZ_PROP(Alignment, FAlignment, sclalJustified),
           QZ_PROP(FirstLineIndent, FFirstLineIndent, 0), QZ_PROP(HangingIndent, FHangingIndent, 0),
           QZ_PROP(LeftIndent, FLeftIndent, 0), QZ_PROP(LineSpaceing, FLineSpaceing, scllsSingle),
           QZ_PROP(LineSpacingSetValue, FLineSpacingSetValue, 3000),
           QZ_PROP(LineSpacingSetValuePounds, FLineSpacingSetValuePounds, 12000),
           QZ_PROP(RightIndent, FRightIndent, 0), QZ_PROP(SpaceAfter, FSpaceAfter, 0),
           QZ_PROP(SpaceBefore, FSpaceBefore, 0));

void TQZStyleLayoutParagraph::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleLayoutParagraph*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FAlignment = other->FAlignment;
  FFirstLineIndent = other->FFirstLineIndent;
  FHangingIndent = other->FHangingIndent;
  FLeftIndent = other->FLeftIndent;
  FLineSpaceing = other->FLineSpaceing;
  FLineSpacingSetValue = other->FLineSpacingSetValue;
  FLineSpacingSetValuePounds = other->FLineSpacingSetValuePounds;
  FRightIndent = other->FRightIndent;
  FSpaceAfter = other->FSpaceAfter;
  FSpaceBefore = other->FSpaceBefore;
  FLayoutStartLength = other->FLayoutStartLength;
}

QZ_PUBLISH(TQZStyleLayout, QZ_PROP(BibTitle, FBibTitle), QZ_PROP(BibTitleFont, FBibTitleFont),
           QZ_PROP(BibTitlePara, FBibTitlePara),
           QZ_PROP(EnableHangingIndent, FEnableHangingIndent, false), QZ_PROP(Font, FFont),
           QZ_PROP(LocaleFontName, FLocaleFontName), QZ_PROP(Para, FPara));

TQZStyleLayout::TQZStyleLayout()
    : FBibTitleFont(std::make_unique<TQZStyleFont>()),
      FBibTitlePara(std::make_unique<TQZStyleLayoutParagraph>()),
      FFont(std::make_unique<TQZStyleFont>()),
      FPara(std::make_unique<TQZStyleLayoutParagraph>()) {}

void TQZStyleLayout::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleLayout*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FBibTitle = other->FBibTitle;
  FBibTitleFont->Assign(*other->FBibTitleFont);
  FBibTitlePara->Assign(*other->FBibTitlePara);
  FEnableHangingIndent = other->FEnableHangingIndent;
  FFont->Assign(*other->FFont);
  FLocaleFontName = other->FLocaleFontName;
  FPara->Assign(*other->FPara);
}

void TQZStyleLayout::SetLayoutDefaults() {
  FBibTitle = u"References:";
  FBibTitleFont->SetBold(true);
  FBibTitleFont->SetName(u"Times New Roman");
  FBibTitleFont->SetSize(40);
  FBibTitleFont->SetPlainName(false);
  FBibTitleFont->SetPlainSize(false);
  FBibTitlePara->SetAlignment(sclalCenter);
  FFont->SetName(u"Times New Roman");
  FFont->SetSize(20);
  FFont->SetPlainName(false);
  FFont->SetPlainSize(false);
  FLocaleFontName = u"宋体";
}

// ---------------------------------------------------------------------------------------------
// Templates
// ---------------------------------------------------------------------------------------------

QZ_PUBLISH(TQZStyleDependence, QZ_PROP(Condition, FCondition, scdcVisible),
           QZ_PROP(DependedItem, FDependedItem, -1), QZ_PROP(DependedField, FDependedField),
           QZ_PROP(Relation, FRelation, scdrAnd));

void TQZStyleDependence::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleDependence*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FCondition = other->FCondition;
  FDependedItem = other->FDependedItem;
  FDependedField = other->FDependedField;
  FRelation = other->FRelation;
}

QZ_PUBLISH(TQZStyleDependences);

QZ_PUBLISH(TQZStyleTemplateField, QZ_PROP(Dependences, FDependences),
           QZ_PROP(FieldType, FFieldType, scftText), QZ_PROP(Font, FFont), QZ_PROP(Text, FText),
           QZ_PROP(Required, FRequired, false));

TQZStyleTemplateField::TQZStyleTemplateField(TCollection* collection)
    : TCollectionItem(collection),
      FDependences(std::make_unique<TQZStyleDependences>()),
      FFont(std::make_unique<TQZStyleFont>()) {}

void TQZStyleTemplateField::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleTemplateField*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FDependences->Assign(*other->FDependences);
  FFont->Assign(*other->FFont);
  FFieldType = other->FFieldType;
  FText = other->FText;
  FPluralText = other->FPluralText;
  FUsePlural = other->FUsePlural;
  FRequired = other->FRequired;
}

TQZStyleTemplateField* TQZStyleTemplateField::NextSibling() const {
  const auto* fields = dynamic_cast<const TQZStyleTemplateFields*>(Collection());
  return fields != nullptr ? fields->GetItem(Index() + 1) : nullptr;
}

TQZStyleTemplateField* TQZStyleTemplateField::PrevSibling() const {
  const auto* fields = dynamic_cast<const TQZStyleTemplateFields*>(Collection());
  return fields != nullptr ? fields->GetItem(Index() - 1) : nullptr;
}

QZ_PUBLISH(TQZStyleTemplateFields);

TQZStyleTemplateField* TQZStyleTemplateFields::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &Items(index);
}

int TQZStyleTemplateFields::IndexOfField(WideStringView text, TSCFieldType fieldType) const {
  for (int i = 0; i < Count(); ++i) {
    const TQZStyleTemplateField& field = Items(i);
    if (field.FieldType() == fieldType && field.Text() == text) return i;
  }
  return -1;
}

QZ_PUBLISH(TQZStyleTemplate, QZ_PROP(Fields, FFields), QZ_PROP(TypeName, FTypeName));

void TQZStyleTemplate::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleTemplate*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FTypeName = other->FTypeName;
  FFields->Assign(*other->FFields);
}

QZ_PUBLISH(TQZStyleTemplates);

namespace {

// Same length, then unit by unit after Unicode simple case folding.
bool SameTypeName(WideStringView a, WideStringView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (u_foldCase(a[i], U_FOLD_CASE_DEFAULT) != u_foldCase(b[i], U_FOLD_CASE_DEFAULT)) {
      return false;
    }
  }
  return true;
}

}  // namespace

TQZStyleTemplate& TQZStyleTemplates::GetItemByTypeName(WideStringView typeName) const {
  QZ_CHECK(Count() > 0);
  for (int i = 0; i < Count(); ++i) {
    if (SameTypeName(Items(i).TypeName(), typeName)) return Items(i);
  }
  return Items(0);
}

bool TQZStyleTemplates::AdjustOrder() {
  for (int i = 0; i < Count(); ++i) {
    if (SameTypeName(Items(i).TypeName(), u"Generic")) {
      Move(i, 0);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Author lists
// ---------------------------------------------------------------------------------------------

QZ_PUBLISH(TQZStyleAuthorSeparator, QZ_PROP(NumEnd, FNumEnd, 100), QZ_PROP(NumStart, FNumStart, 1),
           QZ_PROP(SepBeforeLast, FSepBeforeLast), QZ_PROP(SepBetween, FSepBetween));

void TQZStyleAuthorSeparator::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleAuthorSeparator*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FNumEnd = other->FNumEnd;
  FNumStart = other->FNumStart;
  FSepBeforeLast = other->FSepBeforeLast;
  FSepBetween = other->FSepBetween;
}

QZ_PUBLISH(TQZStyleAuthorAbbrev, QZ_PROP(Enabled, FEnabled, false),
           QZ_PROP(NumList, FNumList, 0).StoredIf<&TQZStyleAuthorAbbrev::IsEnabledStored>(),
           QZ_PROP(NumMore, FNumMore, 0).StoredIf<&TQZStyleAuthorAbbrev::IsEnabledStored>(),
           QZ_PROP(Text, FText).StoredIf<&TQZStyleAuthorAbbrev::IsEnabledStored>());

void TQZStyleAuthorAbbrev::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleAuthorAbbrev*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FEnabled = other->FEnabled;
  FNumList = other->FNumList;
  FNumMore = other->FNumMore;
  FText = other->FText;
}

bool TQZStyleAuthorAbbrev::EqualTo(const TQZStyleAuthorAbbrev& abbrev) const {
  return FEnabled == abbrev.FEnabled && FNumList == abbrev.FNumList &&
         FNumMore == abbrev.FNumMore && FText == abbrev.FText;
}

QZ_PUBLISH(TQZStyleKeepLastAuthor, QZ_PROP(Enabled, FEnabled, false),
           QZ_PROP(NumberGEAuthors, FNumberGEAuthors, 8),
           QZ_PROP(NumberListAuthors, FNumberListAuthors, 6), QZ_PROP(TextInserted, FTextInserted));

void TQZStyleKeepLastAuthor::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleKeepLastAuthor*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FEnabled = other->FEnabled;
  FNumberGEAuthors = other->FNumberGEAuthors;
  FNumberListAuthors = other->FNumberListAuthors;
  FTextInserted = other->FTextInserted;
}

QZ_PUBLISH(TQZStyleAuthorLists, QZ_PROP(AbbrevFirst, FAbbrevFirst),
           QZ_PROP(AbbrevThereAfter, FAbbrevThereAfter),
           QZ_PROP(ReplacePublisherEnabled, FReplacePublisherEnabled, false),
           QZ_PROP(KeepLastAuthor, FKeepLastAuthor), QZ_PROP(TranslatedAfter, FTranslatedAfter),
           QZ_PROP(TranslatedBefore, FTranslatedBefore),
           QZ_PROP(TranslatedCombine, FTranslatedCombine, false),
           QZ_PROP(TranslatedCombinePosition, FTranslatedCombinePosition, cpAuthorNameFirst),
           QZ_PROP(NameFormat_Capitalization, FNameFormat_Capitalization, scncAsIs),
           QZ_PROP(NameFormat_Initials, FNameFormat_Initials, scniFullName),
           QZ_PROP(NameFormat_NameOrderFirst, FNameFormat_NameOrderFirst, scnoGivennameFirst),
           QZ_PROP(NameFormat_NameOrderOther, FNameFormat_NameOrderOther, scnoGivennameFirst),
           QZ_PROP(NameFormat_NameOrderTranslated, FNameFormat_NameOrderTranslated),
           QZ_PROP(ReplacePublisherText, FReplacePublisherText), QZ_PROP(Separator1, FSeparator1),
           QZ_PROP(Separator2, FSeparator2), QZ_PROP(TitlePos, FTitlePos, scntpBefore));

TQZStyleAuthorLists::TQZStyleAuthorLists()
    : FAbbrevFirst(std::make_unique<TQZStyleAuthorAbbrev>()),
      FAbbrevThereAfter(std::make_unique<TQZStyleAuthorAbbrev>()),
      FKeepLastAuthor(std::make_unique<TQZStyleKeepLastAuthor>()),
      FSeparator1(std::make_unique<TQZStyleAuthorSeparator>()),
      FSeparator2(std::make_unique<TQZStyleAuthorSeparator>()) {}

void TQZStyleAuthorLists::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleAuthorLists*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FAbbrevFirst->Assign(*other->FAbbrevFirst);
  FAbbrevThereAfter->Assign(*other->FAbbrevThereAfter);
  FReplacePublisherEnabled = other->FReplacePublisherEnabled;
  FKeepLastAuthor->Assign(*other->FKeepLastAuthor);
  FTranslatedAfter = other->FTranslatedAfter;
  FTranslatedBefore = other->FTranslatedBefore;
  FTranslatedCombine = other->FTranslatedCombine;
  FTranslatedCombinePosition = other->FTranslatedCombinePosition;
  FNameFormat_Capitalization = other->FNameFormat_Capitalization;
  FNameFormat_Initials = other->FNameFormat_Initials;
  FNameFormat_NameOrderFirst = other->FNameFormat_NameOrderFirst;
  FNameFormat_NameOrderOther = other->FNameFormat_NameOrderOther;
  FNameFormat_NameOrderTranslated = other->FNameFormat_NameOrderTranslated;
  FReplacePublisherText = other->FReplacePublisherText;
  FSeparator1->Assign(*other->FSeparator1);
  FSeparator2->Assign(*other->FSeparator2);
  FTitlePos = other->FTitlePos;
}

void TQZStyleAuthorLists::FixSeparators() {
  FSeparator1->SetNumStart(1);
  FSeparator2->SetNumEnd(100);
  if (FSeparator1->NumEnd() == 1) {
    FSeparator1->SetNumEnd(2);
    FSeparator2->SetNumStart(2);
  }
  if (FSeparator2->NumStart() < FSeparator1->NumEnd()) {
    FSeparator2->SetNumStart(FSeparator1->NumEnd());
  } else {
    FSeparator1->SetNumEnd(FSeparator2->NumStart());
  }
}

}  // namespace qz
