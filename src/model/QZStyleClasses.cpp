#include "model/QZStyleClasses.h"

#include <unicode/uchar.h>
#include <array>
#include <utility>
#include <vector>

#include "base/QZScopeGuard.h"
#include "foundation/app/Common.h"
#include "foundation/xml/NativeXMLPersistent.h"
#include "model/QZTypInfoUtils.h"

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

int TQZStyleTemplateFields::IndexOfFieldType(TSCFieldType fieldType) const {
  for (int i = 0; i < Count(); ++i) {
    if (Items(i).FieldType() == fieldType) return i;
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

// ---------------------------------------------------------------------------------------------
// The style tree
// ---------------------------------------------------------------------------------------------

QZ_PUBLISH(TQZStyleAmbiguousSetting, QZ_PROP(AddAuthors, FAddAuthors, false),
           QZ_PROP(AddLetterForYear, FAddLetterForYear, scaylAsIs),
           QZ_PROP(AddLetterForYearDiffAuthor, FAddLetterForYearDiffAuthor, false),
           QZ_PROP(AddTitle, FAddTitle, scaatAsIs),
           QZ_PROP(IncludeNameInitials, FIncludeNameInitials, scniUndefined),
           QZ_PROP(YearLetterFont, FYearLetterFont));

void TQZStyleAmbiguousSetting::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleAmbiguousSetting*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FAddAuthors = other->FAddAuthors;
  FAddLetterForYear = other->FAddLetterForYear;
  FAddLetterForYearDiffAuthor = other->FAddLetterForYearDiffAuthor;
  FAddTitle = other->FAddTitle;
  CurrInitial = other->CurrInitial;
  FIncludeNameInitials = other->FIncludeNameInitials;
  FYearLetterFont->Assign(*other->FYearLetterFont);
}

QZ_PUBLISH(TQZStyleDualLanguageSetting, QZ_PROP(Enabled, FEnabled, false),
           QZ_PROP(Direction, FDirection, scdldBaseChinese),
           QZ_PROP(OutputType, FOutputType, scdltSingle),
           QZ_PROP(SingleOption, FSingleOption, scdlsMixedAuthorCross),
           QZ_PROP(SecondListHeader, FSecondListHeader), QZ_PROP(OutputOrder, FOutputOrder),
           QZ_PROP(TranslatedPrefix, FTranslatedPrefix),
           QZ_PROP(TranslatedSuffix, FTranslatedSuffix),
           QZ_PROP(TranslatedDoctor, FTranslatedDoctor),
           QZ_PROP(TranslatedMaster, FTranslatedMaster),
           QZ_PROP(TranslatedBachelor, FTranslatedBachelor));

TQZStyleDualLanguageSetting::TQZStyleDualLanguageSetting()
    : FSecondListHeader(std::make_unique<TQZStyleText>()),
      FTranslatedPrefix(std::make_unique<TQZStyleText>()),
      FTranslatedSuffix(std::make_unique<TQZStyleText>()) {
  FSecondListHeader->Font().SetBold(true);
  FSecondListHeader->Font().SetSize(60);
}

void TQZStyleDualLanguageSetting::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleDualLanguageSetting*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FEnabled = other->FEnabled;
  FDirection = other->FDirection;
  FOutputType = other->FOutputType;
  FSingleOption = other->FSingleOption;
  FSecondListHeader->Assign(*other->FSecondListHeader);
  FOutputOrder = other->FOutputOrder;
  FTranslatedPrefix->Assign(*other->FTranslatedPrefix);
  FTranslatedSuffix->Assign(*other->FTranslatedSuffix);
  FTranslatedDoctor = other->FTranslatedDoctor;
  FTranslatedMaster = other->FTranslatedMaster;
  FTranslatedBachelor = other->FTranslatedBachelor;
}

QZ_PUBLISH(TQZStyleGroupOptions, QZ_PROP(Enabled, FEnabled, false),
           QZ_PROP(Numbering, FNumbering, scgnAsciiLower),
           QZ_PROP(NumberingPrefix, FNumberingPrefix), QZ_PROP(NumberingSuffix, FNumberingSuffix),
           QZ_PROP(Separator, FSeparator).StoredIf<&TQZStyleGroupOptions::IsSeparatorStored>());

TQZStyleGroupOptions::TQZStyleGroupOptions()
    : FNumberingPrefix(std::make_unique<TQZStyleText>()),
      FNumberingSuffix(std::make_unique<TQZStyleText>()),
      FSeparator(std::make_unique<TQZStyleText>()) {}

void TQZStyleGroupOptions::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleGroupOptions*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FEnabled = other->FEnabled;
  FNumbering = other->FNumbering;
  FNumberingPrefix->Assign(*other->FNumberingPrefix);
  FNumberingSuffix->Assign(*other->FNumberingSuffix);
  FSeparator->Assign(*other->FSeparator);
}

QZ_PUBLISH(TQZStyleFootnoteRepeated, QZ_PROP(ShortForm, FShortForm, false),
           QZ_PROP(ConsecutiveRef, FConsecutiveRef, scfcrNone),
           QZ_PROP(ConsecutiveRefText, FConsecutiveRefText),
           QZ_PROP(ConsecutiveSource, FConsecutiveSource, scfcsNone),
           QZ_PROP(ConsecutiveSourceText, FConsecutiveSourceText));

TQZStyleFootnoteRepeated::TQZStyleFootnoteRepeated()
    : FConsecutiveRefText(std::make_unique<TQZStyleText>()),
      FConsecutiveSourceText(std::make_unique<TQZStyleText>()) {}

void TQZStyleFootnoteRepeated::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleFootnoteRepeated*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FShortForm = other->FShortForm;
  FConsecutiveRef = other->FConsecutiveRef;
  FConsecutiveRefText->Assign(*other->FConsecutiveRefText);
  FConsecutiveSource = other->FConsecutiveSource;
  FConsecutiveSourceText->Assign(*other->FConsecutiveSourceText);
}

QZ_PUBLISH(TQZStyleFootnotes, QZ_PROP(NumberCounting, FNumberCounting, scfncContinuous),
           QZ_PROP(Repeated, FRepeated));

void TQZStyleFootnotes::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleFootnotes*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FNumberCounting = other->FNumberCounting;
  FRepeated->Assign(*other->FRepeated);
}

QZ_PUBLISH(TQZStyleCustomLists, QZ_PROP(AuthorLists, FAuthorLists), QZ_PROP(SortOrder, FSortOrder),
           QZ_PROP(Templates, FTemplates));

TQZStyleCustomLists::TQZStyleCustomLists(TQZStyleFormat* format)
    : FSortType(scstDontSort),
      FFormat(format),
      FAuthorLists(std::make_unique<TQZStyleAuthorLists>()),
      FSortOrder(std::make_unique<TQZStyleTemplateFields>()),
      FTemplates(std::make_unique<TQZStyleTemplates>(this)) {}

void TQZStyleCustomLists::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleCustomLists*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FAuthorLists->Assign(*other->FAuthorLists);
  FSortOrder->Assign(*other->FSortOrder);
  FSortType = other->SortType();
  FTemplates->Assign(*other->FTemplates);
}

QZ_PUBLISH(TQZStyleCitation,
           QZ_PROP(GroupNumberingSeparator, FGroupNumberingSeparator)
               .StoredIf<&TQZStyleCitation::IsGroupNumberingSeparatorStored>(),
           QZ_PROP(NumberRngConn, FNumberRngConn),
           QZ_PROP_RW(NumberRngInterval, FNumberRngInterval, SetNumberRngInterval, 1),
           QZ_PROP(NumberType, FNumberType), QZ_PROP(OmitRepeated, FOmitRepeated, false),
           QZ_PROP(OmitRepeated_ForAmb, FOmitRepeated_ForAmb, false),
           QZ_PROP(OmitRepeated_NoOmit, FOmitRepeated_NoOmit, false),
           QZ_PROP(OmitRepeated_Sep, FOmitRepeated_Sep),
           QZ_PROP(UseGroupNumber, FUseGroupNumber, false),
           QZ_PROP(UseNumberRange, FUseNumberRange, false), QZ_PROP(Prefix, FPrefix),
           QZ_PROP(Separator, FSeparator),
           QZ_PROP_RW(SortType, FSortType, SetSortType, scstByBibliography),
           QZ_PROP(Suffix, FSuffix), QZ_PROP(YearFormat, FYearFormat, scyfFourDigits),
           QZ_PROP(SecondaryTemplates, FSecondaryTemplates),
           QZ_PROP(SecondaryPrefix, FSecondaryPrefix),
           QZ_PROP(SecondarySeparator, FSecondarySeparator),
           QZ_PROP(SecondarySuffix, FSecondarySuffix),
           QZ_PROP(SecondTemplatesEnabled, FSecondTemplatesEnabled),
           QZ_PROP(SecondaryYearFormat, FSecondaryYearFormat));

TQZStyleCitation::TQZStyleCitation(TQZStyleFormat* format)
    : TQZStyleCustomLists(format),
      FPrefix(std::make_unique<TQZStyleText>()),
      FSeparator(std::make_unique<TQZStyleText>()),
      FSuffix(std::make_unique<TQZStyleText>()),
      FSecondaryTemplates(std::make_unique<TQZStyleTemplates>(this)),
      FSecondaryPrefix(std::make_unique<TQZStyleText>()),
      FSecondarySeparator(std::make_unique<TQZStyleText>()),
      FSecondarySuffix(std::make_unique<TQZStyleText>()) {
  FSortType = scstByBibliography;
}

void TQZStyleCitation::SetSortType(TSCSortType value) {
  FSortType = value == scstByAppearance ? scstByBibliography : value;
}

void TQZStyleCitation::Assign(const TPersistent& source) {
  TQZStyleCustomLists::Assign(source);
  const auto* other = dynamic_cast<const TQZStyleCitation*>(&source);
  if (other == nullptr) return;
  FGroupNumberingSeparator = other->FGroupNumberingSeparator;
  FNumberRngConn = other->FNumberRngConn;
  FNumberRngInterval = other->FNumberRngInterval;
  FNumberType = other->FNumberType;
  FOmitRepeated = other->FOmitRepeated;
  FOmitRepeated_ForAmb = other->FOmitRepeated_ForAmb;
  FOmitRepeated_NoOmit = other->FOmitRepeated_NoOmit;
  FOmitRepeated_Sep = other->FOmitRepeated_Sep;
  FUseGroupNumber = other->FUseGroupNumber;
  FUseNumberRange = other->FUseNumberRange;
  FPrefix->Assign(*other->FPrefix);
  FSeparator->Assign(*other->FSeparator);
  FSortType = other->FSortType;
  FSuffix->Assign(*other->FSuffix);
  FYearFormat = other->FYearFormat;
  FSecondaryTemplates->Assign(*other->FSecondaryTemplates);
  FSecondaryPrefix->Assign(*other->FSecondaryPrefix);
  FSecondarySeparator->Assign(*other->FSecondarySeparator);
  FSecondarySuffix->Assign(*other->FSecondarySuffix);
  FSecondTemplatesEnabled = other->FSecondTemplatesEnabled;
  FSecondaryYearFormat = other->FSecondaryYearFormat;
  // Not stored, but part of what a copy formats with (year letters take the citation colour).
  FColor = other->FColor;
  FSecondaryColor = other->FSecondaryColor;
}

TQZStyleTemplates& TQZStyleCitation::CurrentTemplates(bool useSecondTemplates) const {
  return useSecondTemplates ? *FSecondaryTemplates : Templates();
}
TQZStyleText& TQZStyleCitation::CurrentPrefix(bool useSecondTemplates) const {
  return useSecondTemplates ? *FSecondaryPrefix : *FPrefix;
}
TQZStyleText& TQZStyleCitation::CurrentSeparator(bool useSecondTemplates) const {
  return useSecondTemplates ? *FSecondarySeparator : *FSeparator;
}
TQZStyleText& TQZStyleCitation::CurrentSuffix(bool useSecondTemplates) const {
  return useSecondTemplates ? *FSecondarySuffix : *FSuffix;
}
TSCYearFormat TQZStyleCitation::CurrentYearFormat(bool useSecondTemplates) const {
  return useSecondTemplates ? FSecondaryYearFormat : FYearFormat;
}

bool TQZStyleCitation::IsOmmitConsecutiveAuthor(bool useSecondTemplates) {
  int& answer = FOmitAnswer[useSecondTemplates ? 1 : 0];
  if (answer >= 0) return answer != 0;
  bool result = false;
  if (FOmitRepeated) {
    const TQZStyleTemplates& set =
        useSecondTemplates && FSecondaryTemplates->Count() > 0 ? *FSecondaryTemplates : Templates();
    const TQZStyleTemplateFields& fields = set.GetItem(0).Fields();
    result = fields.IndexOfField(u"author", scftField) >= 0;
  }
  answer = result ? 1 : 0;
  return result;
}

namespace {

void ColorTemplates(const TQZStyleTemplates& templates, TColor color) {
  for (int i = 0; i < templates.Count(); ++i) {
    const TQZStyleTemplateFields& fields = templates.GetItem(i).Fields();
    for (int j = 0; j < fields.Count(); ++j) fields.Items(j).Font().SetColor(color);
  }
}

}  // namespace

void TQZStyleCitation::SetColor(TColor value) {
  ColorTemplates(Templates(), value);
  FPrefix->Font().SetColor(value);
  FSeparator->Font().SetColor(value);
  FSuffix->Font().SetColor(value);
  FColor = value;
}

void TQZStyleCitation::SetSecondaryColor(TColor value) {
  ColorTemplates(*FSecondaryTemplates, value);
  FSecondaryPrefix->Font().SetColor(value);
  FSecondarySeparator->Font().SetColor(value);
  FSecondarySuffix->Font().SetColor(value);
  FSecondaryColor = value;
}

QZ_PUBLISH(TQZStyleBibliography,
           QZ_PROP(DefaultLayerForTranslatedAuthor, FDefaultLayerForTranslatedAuthor, false),
           QZ_PROP(EditorLists, FEditorLists), QZ_PROP(PrefixFields, FPrefixFields),
           QZ_PROP(SuffixFields, FSuffixFields),
           QZ_PROP(NumberSpacing, FNumberSpacing, scbnsBefore),
           QZ_PROP_RW(SortType, SortType, SetSortType, scstByAppearance),
           QZ_PROP(SubsequentSameAuthorText, FSubsequentSameAuthorText),
           QZ_PROP(SubsequentSameAuthor, FSubsequentSameAuthor, scsaAsIs),
           QZ_PROP(TitleCapitalization, FTitleCapitalization, sccAsIs));

TQZStyleBibliography::TQZStyleBibliography(TQZStyleFormat* format)
    : TQZStyleCustomLists(format),
      FEditorLists(std::make_unique<TQZStyleAuthorLists>()),
      FPrefixFields(std::make_unique<TQZStyleTemplateFields>()),
      FSuffixFields(std::make_unique<TQZStyleTemplateFields>()) {
  FSortType = scstByAppearance;
}

TSCSortType TQZStyleBibliography::SortType() const {
  return SortOrder().Count() == 0 ? scstByAppearance : FSortType;
}

void TQZStyleBibliography::Assign(const TPersistent& source) {
  TQZStyleCustomLists::Assign(source);
  const auto* other = dynamic_cast<const TQZStyleBibliography*>(&source);
  if (other == nullptr) return;
  FDefaultLayerForTranslatedAuthor = other->FDefaultLayerForTranslatedAuthor;
  FEditorLists->Assign(*other->FEditorLists);
  FPrefixFields->Assign(*other->FPrefixFields);
  FSuffixFields->Assign(*other->FSuffixFields);
  FNumberSpacing = other->FNumberSpacing;
  FSortType = other->SortType();
  FSubsequentSameAuthorText = other->FSubsequentSameAuthorText;
  FSubsequentSameAuthor = other->FSubsequentSameAuthor;
  FTitleCapitalization = other->FTitleCapitalization;
}

QZ_PUBLISH(TQZStyleFormat, QZ_PROP(Bibliography, FBibliography), QZ_PROP(Enabled, FEnabled, false),
           QZ_PROP(Footnotes, FFootnotes), QZ_PROP(Layout, FLayout));

TQZStyleFormat::TQZStyleFormat(TQZStyleLayer* layer, TSCLayerFormatType formatType, bool enabled,
                               TSCFormatPosition position)
    : FEnabled(enabled),
      FPosition(position),
      FLayer(layer),
      FStyleFormatType(formatType),
      FBibliography(std::make_unique<TQZStyleBibliography>(this)),
      FFootnotes(std::make_unique<TQZStyleFootnotes>()),
      FLayout(std::make_unique<TQZStyleLayout>()) {}

void TQZStyleFormat::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleFormat*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FBibliography->Assign(*other->FBibliography);
  FEnabled = other->FEnabled;
  FFootnotes->Assign(*other->FFootnotes);
  FLayout->Assign(*other->FLayout);
  FPosition = other->FPosition;
}

QZ_PUBLISH(TQZStyleFormatReferences, QZ_PROP(Enabled, FEnabled, true), QZ_PROP(Citation, FCitation),
           QZ_PROP(Position, FPosition, scfpEndnote));

TQZStyleFormatReferences::TQZStyleFormatReferences(TQZStyleLayer* layer)
    : TQZStyleFormat(layer, sclftReferences, true, scfpEndnote),
      FCitation(std::make_unique<TQZStyleCitation>(this)) {}

void TQZStyleFormatReferences::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TQZStyleFormatReferences*>(&source)) {
    FCitation->Assign(*other->FCitation);
  }
  TQZStyleFormat::Assign(source);
}

QZ_PUBLISH(TQZStyleFormatComments, QZ_PROP(Enabled, FEnabled, false),
           QZ_PROP(Position, FPosition, scfpFootnote));

QZ_PUBLISH(TQZStyleLayer, QZ_PROP(Comments, FComments), QZ_PROP(LangID, FLangID),
           QZ_PROP(References, FReferences));

TQZStyleLayer::TQZStyleLayer(TCollection* collection)
    : TCollectionItem(collection),
      FComments(std::make_unique<TQZStyleFormatComments>(this)),
      FReferences(std::make_unique<TQZStyleFormatReferences>(this)) {
  const auto* layers = dynamic_cast<const TQZStyleLayers*>(collection);
  const TStyleConfigFile* style = layers != nullptr ? layers->Style() : nullptr;
  if (style == nullptr || !style->IsLoadingStyle()) {
    FComments->Layout().SetLayoutDefaults();
    FReferences->Layout().SetLayoutDefaults();
  }
}

void TQZStyleLayer::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZStyleLayer*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FComments->Assign(*other->FComments);
  FLangID = other->FLangID;
  FReferences->Assign(*other->FReferences);
}

TQZStyleLayers* TQZStyleLayer::Layers() const {
  return dynamic_cast<TQZStyleLayers*>(Collection());
}

TQZStyleFormat& TQZStyleLayer::Current() const {
  const TQZStyleLayers* layers = Layers();
  const TStyleConfigFile* style = layers != nullptr ? layers->Style() : nullptr;
  if (style != nullptr && style->LayerFormatType() == sclftComments) return *FComments;
  return *FReferences;
}

QZ_PUBLISH(TQZStyleLayers);

TQZStyleLayer* TQZStyleLayers::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &Items(index);
}

TQZStyleLayer& TQZStyleLayers::DefaultLayer() {
  if (Count() == 0) Add().SetLangID(u"Default");
  return Items(0);
}

TQZStyleLayer& TQZStyleLayers::GetLayer(WideStringView layerID) {
  TQZStyleLayer& defaultLayer = DefaultLayer();
  if (Trim(WideString(layerID)).empty()) return defaultLayer;
  for (int i = 0; i < Count(); ++i) {
    if (SameTypeName(Items(i).LangID(), layerID)) return Items(i);
  }
  return defaultLayer;
}

bool TQZStyleLayers::LayerExists(WideStringView langID, int exceptIdx) const {
  for (int i = 0; i < Count(); ++i) {
    if (i != exceptIdx && SameTypeName(Items(i).LangID(), langID)) return true;
  }
  return false;
}

bool TQZStyleLayers::CloneLayer(int srcIndex, const WideString& langID) {
  if (srcIndex < 0 || srcIndex >= Count() || LayerExists(langID, -1)) return false;
  TQZStyleLayer& copy = Add();
  copy.Assign(Items(srcIndex));
  copy.SetLangID(langID);
  return true;
}

void TQZStyleLayers::SetDefaultLayer(int index) {
  if (index > 0 && index < Count()) Move(index, 0);
}

QZ_PUBLISH(TStyleConfigFile, QZ_PROP(AmbiguousCitationSetting, FAmbiguousCitationSetting),
           QZ_PROP(AnonymousWorks, FAnonymousWorks, scawBlank),
           QZ_PROP(AnonymousWorks_Text, FAnonymousWorks_Text)
               .StoredIf<&TStyleConfigFile::IsAnonymousWorksTextStored>(),
           QZ_PROP(DateFormatStr, FDateFormatStr),
           QZ_PROP(DualLanguageOptions, FDualLanguageOptions),
           QZ_PROP(EnableMultiLang, FEnableMultiLang, false), QZ_PROP(GroupOptions, FGroupOptions),
           QZ_PROP(JournalAbbrevFont, FJournalAbbrevFont),
           QZ_PROP(JournalAbbrevJournalsOnly, FJournalAbbrevJournalsOnly, false),
           QZ_PROP(JournalAbbrevUseFont, FJournalAbbrevUseFont, false),
           QZ_PROP(JournalAbbrev, FJournalAbbrev, scjaAsIs),
           QZ_PROP(JournalAbbrevAddPeriod, FJournalAbbrevAddPeriod, false),
           QZ_PROP(JournalCapitalization, FJournalCapitalization, scjcAsIs),
           QZ_PROP(Layers, FLayers), QZ_PROP(MultiPageSeparator, FMultiPageSeparator),
           QZ_PROP(PageNumberFormat, FPageNumberFormat, scpnAsIs),
           QZ_PROP(PageSeparator, FPageSeparator), QZ_PROP_RW(Subject, FSubject, SetSubject));

TStyleConfigFile::TStyleConfigFile()
    : FAmbiguousCitationSetting(std::make_unique<TQZStyleAmbiguousSetting>()),
      FDualLanguageOptions(std::make_unique<TQZStyleDualLanguageSetting>()),
      FGroupOptions(std::make_unique<TQZStyleGroupOptions>()),
      FJournalAbbrevFont(std::make_unique<TQZStyleFont>()),
      FLayers(std::make_unique<TQZStyleLayers>(this)) {}

TStyleConfigFile::~TStyleConfigFile() = default;

namespace {

// The reader of a style's definition. An item that it makes (a layer, a template, a field, a
// dependence) starts from the values a file without the item's elements yields, as the style
// itself does, not from its creation values: otherwise a value that was cleared, and so left out
// of the file, would come back as the creation value (the author lists' "(" and ",... ").
class TStyleDefReader : public TNativeXMLReader {
 public:
  using TNativeXMLReader::TNativeXMLReader;

 protected:
  void ItemMade(TCollectionItem& item) override { ResetPersistent(&item); }
};

}  // namespace

void TStyleConfigFile::ReadDef(TXmlNode node) {
  const bool wasLoading = FLoadingStyle;
  FLoadingStyle = true;
  auto loaded = OnScopeExit([this, wasLoading] { FLoadingStyle = wasLoading; });
  ResetPersistent(this);
  TStyleDefReader reader(GetDocPropsFormat(node));
  reader.Read(*this, node, false);
}

void TStyleConfigFile::WriteDef(TXmlNode node) {
  TNativeXMLWriter writer(node, pfNodes);
  writer.Write(*this, node, false, false);
}

void TStyleConfigFile::UpgradeDef(TXmlNode node) {
  UpgradeStyleDef(node, Version(), [this](int32_t reached) { SetVersion(reached); });
}

void TStyleConfigFile::SetSubject(const WideString& value) {
  if (FSubject == value) return;
  FSubject = value;
  Changed();
}

void TStyleConfigFile::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TStyleConfigFile*>(&source);
  TQZCustomConfigFile::Assign(source);
  if (other == nullptr) return;
  FAmbiguousCitationSetting->Assign(*other->FAmbiguousCitationSetting);
  FAnonymousWorks = other->FAnonymousWorks;
  FAnonymousWorks_Text = other->FAnonymousWorks_Text;
  FDateFormatStr = other->FDateFormatStr;
  FDualLanguageOptions->Assign(*other->FDualLanguageOptions);
  FEnableMultiLang = other->FEnableMultiLang;
  FGroupOptions->Assign(*other->FGroupOptions);
  FJournalAbbrevFont->Assign(*other->FJournalAbbrevFont);
  FJournalAbbrevJournalsOnly = other->FJournalAbbrevJournalsOnly;
  FJournalAbbrevUseFont = other->FJournalAbbrevUseFont;
  FJournalAbbrev = other->FJournalAbbrev;
  FJournalAbbrevAddPeriod = other->FJournalAbbrevAddPeriod;
  FJournalCapitalization = other->FJournalCapitalization;
  FLayers->Assign(*other->FLayers);
  FMultiPageSeparator = other->FMultiPageSeparator;
  FPageNumberFormat = other->FPageNumberFormat;
  FPageSeparator = other->FPageSeparator;
  FSubject = other->FSubject;
  FLayerFormatType = other->FLayerFormatType;
}

void TStyleConfigList::BeforeLoadFiles(const std::vector<WideString>&) {}

bool TStyleConfigList::AcceptItem(const TIndependentConfigItemPtr& item) {
  return item != nullptr && FindByName(item->Name()) == nullptr;
}

}  // namespace qz
