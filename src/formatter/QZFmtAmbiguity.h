// Citation ambiguity: in author-year styles two different references can give the same
// citation text (the same first authors and year). The style's ambiguity settings say how to
// tell them apart: by the title, a letter after the year, given-name initials, or more authors
// before the abbreviation text. FindAmbiguities looks at all references cited in a document
// and records on each what it needs (the marks AmbTitle, AmbYearLetter, AmbAddInitial and
// AmbAuthors of TFmtReference); TFmtReference::ApplyAmbiguity writes a reference's author
// names again with its marks.
//
// Order of use in one formatting of a document (the citation formatter's preparation):
//   1. every reference's author names formatted by its layer's citation lists under the
//      first-citation abbreviation (TFmtPersonNames::ApplyFormat);
//   2. the setting's working flags set: CheckAuthor and CheckYear (whether the citation shows
//      authors and years), CurrInitial (the initials the citation lists write);
//   3. FindAmbiguities over all cited references, in the caller's order (the first reference
//      of a group of alike ones gets the letter "a");
//   4. for every reference with ApplyAmbiguity() true: a private copy of its layer's lists
//      and ApplyAmbiguity(&copy, IncludeNameInitials);
//   5. per citation, FormatCitationAuthors in place of formatting the names again under the
//      later-citation abbreviation, and CitesAsFirst to choose the abbreviation that the
//      author output writes; the year output appends AmbYearLetterText(AmbYearLetter) and the
//      title output ", " and AmbTitle.
#pragma once

#include <cstdint>

#include "base/QZXBase.h"
#include "formatter/QZFmtReferences.h"
#include "model/QZStyleClasses.h"
#include "model/QZStyleConsts.h"

namespace qz {

// The text of a year-letter mark: 1 to 26 give "a" to "z", and the letters go on in two and
// more places ("aa" for 27, "az" for 52, "ba" for 53); 0 or less gives "".
WideString AmbYearLetterText(int32_t Letter);

// How deep two names are compared under an initials format: 0 surname (a CJK name with its
// given name), 1 first letters of the given names, 2 surname only, 3 full given names.
int32_t AmbNameDepth(TSCNameInitial Initials) noexcept;

// Clears the four marks of every reference of References, then marks what tells alike
// references apart; answers whether any pair was treated (a mark set or titles compared).
// Nothing is marked unless a resolution is on (initials, more authors, title or year letters)
// and the citation shows authors or years (CheckAuthor, CheckYear).
//
// Two references are alike when, with CheckYear, their years are equal and either CheckAuthor
// is off or their parsed authors are the same: each then gets its title (AddTitle; the short
// title, else the title, for scaatShort), and when the titles do not differ, year letters in
// list order. References with different authors are alike when they show as many names
// (shortened or not) in as many formatted entries and the names shown compare equal at the
// depth of CurrInitial: they get a shared initials mark when the names differ at the depth of
// IncludeNameInitials, else more authors (the first count at which the names differ), else,
// with AddLetterForYearDiffAuthor, year letters. An initials mark left on a single reference
// after authors replaced the others' is removed.
//
// The marks are those of comparing every pair of references in list order; the work grows
// linearly with the references and names, and with the square of the size of each group of
// references by alike authors only (those pairs depend on the marks their predecessors left).
// A reference whose compared names hold a literal (quoted) name is compared with every
// reference that shows as many names in the same year.
bool FindAmbiguities(TFmtReferences& References, const TQZStyleAmbiguousSetting& Setting);

// Whether a citation of Ref writes its authors as at its first citation (AbbrevFirst): the
// first citation does, and every citation of a reference with an authors or initials mark. The
// mark told Ref apart from another reference by what the first-citation form shows; a shorter
// later form, or one without the added initials, would make the two read alike again.
bool CitesAsFirst(const TFmtReference& Ref, bool CitedBefore);

// Formats Ref's author names for one of its citations by Lists (the selected layer's citation
// lists): a reference with an authors or initials mark with its marks, on a private copy of
// Lists (InitialsFormat is the setting's IncludeNameInitials); any other under the
// first-citation abbreviation when it was not cited before, else the later one.
void FormatCitationAuthors(TFmtReference& Ref, TQZStyleAuthorLists& Lists,
                           TSCNameInitial InitialsFormat, bool CitedBefore);

}  // namespace qz
