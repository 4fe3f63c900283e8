// Style constants: the enumerations of the output-style tree with the value names that style
// files store, the display captions that the style dialogs show, and the display names and
// marker texts of the special template fields.
//
// The value names are a file format shared with the main application: their spelling and order
// (ordinal 0 first) must not change.
#pragma once

#include <array>

#include "base/QZXBase.h"
#include "foundation/xml/QZXPublished.h"

namespace qz {

// ----- building blocks: template fields, names, layouts ---------------------------------------

QZ_ENUM(TSCFieldType, scftField, scftText, scftTab, scftPara, scftLink, scftSeparator, scftPlural,
        scftRefType, scftRefUID, scftRecNum, scftBibNum, scftCitedPages, scftAuthorCount,
        scftAuthorFirst, scftAuthorOthers);
QZ_ENUM(TSCFieldStatus, scfsUnknown, scfsSkip, scfsNormal);
QZ_ENUM(TSCDependentCondition, scdcVisible, scdcInvisible, scdcNotEmpty, scdcEmpty, scdcSingle,
        scdcPlural);
QZ_ENUM(TSCDependentRelation, scdrAnd, scdrOr);
QZ_ENUM(TSCNameCapitalization, scncAsIs, scncNormal, scncAllUpper, scncSmallCaps, scncSurnameUpper);
QZ_ENUM(TSCNameInitial, scniUndefined, scniFullName, scniLastName, scniAbbrevDotSpace,
        scniAbbrevDot, scniAbbrevSpace, scniAbbrev, scniFullNameMinus, scniAbbrevDotMinus,
        scniAbbrevMinus, scniLastNamePinyin, scniLastNameAsian);
QZ_ENUM(TSCNameOrder, scnoGivennameFirst, scnoSurnameCommaFirst, scnoSurnameFirst);
QZ_ENUM(TSCNameTitlePos, scntpBefore, scntpAfter, scntpAfterDot, scntpNone);
QZ_ENUM(TTranslatedCombinePosition, cpAuthorNameFirst, cpTranslatedNameFirst);
QZ_ENUM(TSCLayoutAlignment, sclalLeft, sclalCenter, sclalRight, sclalJustified, sclalDistributed);
QZ_ENUM(TSCLayoutLineSpacing, scllsSingle, scllsOneAndHalf, scllsDouble, scllsMultiple, scllsExact,
        scllsAtleast);

// ----- number texts ----------------------------------------------------------------------------

QZ_ENUM(TSCNumberType, scntNormal, scntUppercase, scntLowercase, scntRomanUpper, scntRomanLower,
        scntNumWithPoint, scntNumWithCircle, scntNumWithParenthesis);
QZ_ENUM(TSCGroupNumbering, scgnNone, scgnAsciiLower, scgnAsciiUpper, scgnRomanLower, scgnRomanUpper,
        scgnDigits);

// ----- the style tree --------------------------------------------------------------------------

QZ_ENUM(TSCAnonymousWorks, scawBlank, scawFullTitle, scawShortTitle, scawAPA, scawText);
QZ_ENUM(TSCJournalAbbrev, scjaFull, scjaAbbrev1, scjaAbbrev2, scjaAbbrev3, scjaAsIs);
QZ_ENUM(TSCJournalCapitalization, scjcAsIs, scjcHandling, scjcAllUppercase);
QZ_ENUM(TSCPageNumbering, scpnAsIs, scpnFirst, scpnAbbrevLast, scpnAbbrevLast2, scpnFull,
        scpnJournal);
QZ_ENUM(TSCLayerFormatType, sclftReferences, sclftComments);
QZ_ENUM(TSCFormatPosition, scfpNowhere, scfpEndnote, scfpFootnote);
QZ_ENUM(TSCSortType, scstDontSort, scstByBibliography, scstByAppearance, scstByFields);
QZ_ENUM(TSCYearFormat, scyfFourDigits, scyfTwoDigits);
QZ_ENUM(TSCBibNumberSpacing, scbnsBefore, scbnsAfter, scbnsNone);
QZ_ENUM(TSCSubsequentAuthor, scsaAsIs, scsaOmit, scsaText);
QZ_ENUM(TSCCapitalization, sccAsIs, sccHandling, sccSentence);
QZ_ENUM(TSCFootnoteNumberCounting, scfncContinuous, scfncPerPage);
QZ_ENUM(TSCFootnoteConsecutiveRef, scfcrOmit, scfcrReplace, scfcrNone);
QZ_ENUM(TSCFootnoteConsecutiveSource, scfcsReplace, scfcsNone);
QZ_ENUM(TSCAmbYearLetter, scaylAsIs, scaylLetter, scaylYearLetter);
QZ_ENUM(TSCAmbAddTitle, scaatAsIs, scaatFull, scaatShort);
QZ_ENUM(TSCDualLangDirection, scdldBaseChinese, scdldBaseEnglish);
QZ_ENUM(TSCDualLangType, scdltSingle, scdltTwin);
QZ_ENUM(TSCDualLangSingleOption, scdlsMixedAuthorCross, scdlsMixedAuthorTied, scdlsFullEnglish,
        scdlsAbreast, scdlsConjection);
QZ_ENUM(TSCDualLangOutputOrder, scdloAuthorFirst, scdloTranslatedFirst);

// ----- captions and special field names --------------------------------------------------------

// Display captions in value order; the formatter works from the values, never from these.
extern const std::array<WideStringView, 5> SCNameCapitalizationCaptions;
// Empty for scniUndefined and scniLastNameAsian, which have no caption.
extern const std::array<WideStringView, 12> SCNameInitialCaptions;
extern const std::array<WideStringView, 3> SCNameOrderCaptions;
extern const std::array<WideStringView, 4> SCNameTitlePosCaptions;
extern const std::array<WideStringView, 3> SCJournalCapitalizationCaptions;

// Display name of a special template field ("Tab", "Force Link", "<First Author>"); empty for
// scftField and scftText.
WideStringView SCFieldTypeDisplayName(TSCFieldType fieldType) noexcept;
// The text that stands for a special field inside literal template text: a tab, CR LF, "*",
// "|" or "^"; empty for the types without a marker.
WideStringView SCFieldTypeMarker(TSCFieldType fieldType) noexcept;

}  // namespace qz
