// Name-list formatting: turns the parsed names of one name list of a reference (authors,
// editors, ...) into the formatted list that the formatter writes, as the style's author-list
// settings demand: each name written in its initials, capitalisation, order and title form,
// long lists shortened ("et al." or the keep-last rule), separators put between the names. In
// bilingual output each name may be followed or preceded by its translated twin (the name at
// the same position of the translated list).
//
// The result is written into the TFmtPersonNames passed in: NamesFmt holds, in output order,
// name, separator, name, ..., name; names carry the tag 0 and inserted separators and texts the
// tag 1 (the formatter writes tag 1 entries without small capitals). NamesFmtCount is the
// number of names left when a shortening rule is enabled and stays 0 otherwise; Suffix is the
// abbreviation's text when names were dropped by it.
//
// Lists of any length take time linear in the number of names.
#pragma once

#include <cstdint>

#include "base/QZXBase.h"
#include "formatter/QZFmtPersonNames.h"
#include "model/QZPersonNames.h"
#include "model/QZStyleClasses.h"
#include "model/QZStyleConsts.h"

namespace qz {

// Shortening settings that cannot be applied: more names to keep than the count that starts
// the shortening, or a negative count. Raised to the formatter's caller; the list then holds
// every formatted name, unshortened and without separators.
QZ_DECLARE_EXCEPTION(ENameListSettings, EWarning);

// How names combine with their translated twins.
struct TAuthorBilingualSetting {
  // Translated mode: every name in the translated name order; names may take their twins.
  bool TranslatedCombine = false;
  // Texts after and before the twin.
  WideString TranslatedAfter;
  WideString TranslatedBefore;
  // scdloAuthorFirst: the name, then its twin; scdloTranslatedFirst: the twin first.
  TSCDualLangOutputOrder TransOutputOrder = scdloAuthorFirst;
  // Each name takes its twin (a twin that formats to nothing is left out).
  bool TransAuthorMixedCross = false;
  // The WPS web host's rule in place of TransAuthorMixedCross: every name takes its twin, even
  // an empty one, unless the authors are tied.
  bool TransAuthorTied = false;
  // The WPS web host formats: its rules above, and one set of lists for names and twins.
  bool WpsHost = false;
};

// Formats Names (nothing happens for nullptr or a list without names: 0, and NamesFmt,
// NamesFmtCount and Suffix stay as they were) and answers the number of names in the result.
// The names are written by OtherLists when given, else by Lists; shortening and separators
// always come from Lists, with AbbrevFirst when First, else AbbrevThereAfter. Lists' separator
// sets are made to meet (FixSeparators). The WPS web host takes no OtherLists.
int32_t FormatNameList(TFmtPersonNames* Names, const TFmtPersonNames* TransNames,
                       TQZStyleAuthorLists& Lists, const TQZStyleAuthorLists* OtherLists,
                       bool First, const TAuthorBilingualSetting& Setting);
// FormatNameList without twins: Translated only switches every name to the translated order.
int32_t FormatNameListSimple(TFmtPersonNames* Names, const TFmtPersonNames* TransNames,
                             TQZStyleAuthorLists& Lists, bool First, bool Translated);
// Formats Names by Lists (FormatNameListSimple without twins) under the first-citation
// abbreviation when First, else the later one; Translated writes every name in the translated
// order. Answers the number of names written.
int32_t ApplyNameFormat(TFmtPersonNames& Names, TQZStyleAuthorLists& Lists, bool First,
                        bool Translated);
// FormatNameList under the style's dual-language settings (prefix and suffix texts around the
// twin, its order, and whether names take their twins).
// WpsHost: the WPS web host formats (TAuthorBilingualSetting::WpsHost).
int32_t FormatNameListBilingual(TFmtPersonNames* Names, const TFmtPersonNames* TransNames,
                                TQZStyleAuthorLists& Lists, const TQZStyleAuthorLists* OtherLists,
                                bool First, const TQZStyleDualLanguageSetting& DualSetting,
                                bool WpsHost);

// One name. A reserved name gives its literal text; a CJK name its surname alone under
// scniLastNameAsian, else ComposeAll (capitalisation, order and title do not apply to it).
// Otherwise the given-name part by Initials ("Jan P.", "J. P.", "J.P.", "J P", "JP", "Jan-P",
// "J.-P.", "J-P", "Janp" or none), capitalisation of surname and given names, the particle in
// front of the surname as it is spelt, the two parts in Order, and the title by TitlePos. Under
// scncAsIs, scniAbbrevDotSpace, scnoSurnameCommaFirst and scntpAfterDot the name
// Dr. Jan P. van der Berg gives "van der Berg, J. P., Dr.".
WideString FormatPersonName(const TPersonName& Name, TSCNameCapitalization Capitalization,
                            TSCNameInitial Initials, TSCNameOrder Order, TSCNameTitlePos TitlePos);
// The text lower-cased, then its first character and every character after a blank or a
// hyphen-minus upper-cased when it is one of a to z: anne-MARIE DE LA berg gives
// Anne-Marie De La Berg, ÉMILE gives émile.
WideString CapitalizeWords(WideStringView Text);

// Shortens the formatted names (NamesFmt holding the names alone). The abbreviation rule, when
// enabled, wins: a list of at least NumMore names keeps its first NumList and takes the rule's
// Text as Suffix when names were dropped. Otherwise the keep-last rule, when enabled: a list of
// at least NumberGEAuthors names keeps its first NumberListAuthors names and the last. An
// enabled rule clears Suffix and sets NamesFmtCount to the names left; answers the names left.
// Invalid counts raise ENameListSettings.
int32_t ApplyEtAl(TFmtPersonNames& Names, const TQZStyleAuthorAbbrev* Abbrev,
                  const TQZStyleKeepLastAuthor* Keep);
// Puts the separators (tag 1) between the names of NamesFmt: the set of Separator1 for lists
// of up to its NumEnd names, else that of Separator2; SepBeforeLast before the last name, or
// the keep-last rule's TextInserted when that rule is enabled and the parsed list reached its
// NumberGEAuthors; SepBetween before every other name from the second on, and before the last
// as well when AAbbreviated (the abbreviation rule dropped names, whose text follows the list:
// "A, B, C, et al."). Empty separators are inserted too.
void InsertSeparators(TFmtPersonNames& Names, TQZStyleAuthorLists& Lists,
                      bool AAbbreviated = false);

}  // namespace qz
