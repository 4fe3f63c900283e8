// What a paper template's fields mean, and what the wizard writes into them, apart from any
// document: the thirteen placeholder kinds, the section markers, the prompt of a placeholder,
// and the runs of text an author placeholder receives.
//
// A template field is a word-processor field whose code text names what belongs there:
//  - a placeholder of kind k carries keyword k (kTemplateKeywords[k - 1]): its code, upper-cased
//    with full Unicode case mapping and trimmed, contains the keyword upper-cased. The kind word
//    is not looked for, so any field whose code carries a keyword is a placeholder, and one code
//    may carry several keywords.
//  - a section marker carries " ADDIN QZ.Tep" (exactly so, case counts) and none of the
//    keywords (these compared with the ASCII letters upper-cased). It marks an optional section
//    of the paper, which the user may leave out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "model/QZStyleClasses.h"

namespace qz::addin {

inline constexpr int kTemplateKindCount = 13;

// The keywords in kind order: the kind of an entry is its position plus one.
inline constexpr std::array<WideStringView, kTemplateKindCount> kTemplateKeywords = {
    u"Insert Title",                                      // 1 the full title
    u"Insert Running Title",                              // 2 the running title
    u"Insert Page Header",                                // 3 the page header
    u"Insert Keywords",                                   // 4 the keywords
    u"Insert MeSH Keywords",                              // 5 the same keywords
    u"Insert Names of Author(s)",                         // 6 names with numbered stars
    u"Insert Affiliation information",                    // 7 numbered affiliations
    u"Insert Institution information",                    // 8 the same as 7
    u"First Authors Last Name",                           // 9 the first author's last name
    u"Insert Corresponding Author e-mail, phone & fax",   // 10 never written
    u"Insert Corresponding Author information",           // 11 the correspondence block
    u"Insert Author Address information",                 // 12 the same as 11
    u"Insert Names of Corresponding Authors",             // 13 names with degrees and stars
};

// The kind word of template fields, and the text a section marker's code carries.
inline constexpr WideStringView kTemplateKindWord = u"QZ.Tep";
inline constexpr WideStringView kSectionMarkerCode = u" ADDIN QZ.Tep";

// The kinds filled with text, and the kinds filled with author runs.
inline constexpr bool IsTextKind(int kind) noexcept { return kind >= 1 && kind <= 5; }
inline constexpr bool IsAuthorKind(int kind) noexcept {
  return (kind >= 6 && kind <= 9) || (kind >= 11 && kind <= 13);
}

// The order in which the wizard writes the kinds after OK.
inline constexpr std::array<int, 12> kTemplateWritingOrder = {1, 2, 3, 6, 7, 8, 9, 12, 11, 13, 4, 5};

// Whether the code text carries keyword kind (1 to 13); false for any other kind.
bool CodeHasTemplateKeyword(WideStringView code, int kind);
// The kinds whose keywords the code carries, in kind order.
std::vector<int> TemplateKindsOfCode(WideStringView code);
// True when the code is no section marker (see above).
bool IsNotSectionMarkerCode(WideStringView code);
// The prompt of a placeholder, from its code: the first " ADDIN QZ.Tep [", then the first
// "Insert", "]" and "[" removed; then the text cut before the first ">", then before the first
// "<", then before the first "here" (each only when present); trimmed. Case counts throughout.
WideString ReadTemplatePlaceholderCode(WideStringView code);
// The value a text kind writes: the text with its first CR LF turned into one blank.
WideString TemplateTextValue(WideStringView text);

// The authors of the paper in paper order. The list shares them with the wizard's lists, so an
// author the known-authors file replaces on a reload stays whole here.
using TTemplateAuthorRef = std::shared_ptr<const TQZTemplateAuthor>;

// What an author placeholder receives: runs of text, each in the field's font or in that font
// raised to superscript.
class TAuthorRuns {
 public:
  struct TRun {
    WideString Text;
    bool Raised = false;  // written in the superscript copy of the font
    friend bool operator==(const TRun&, const TRun&) = default;
  };

  // Copies the font; its superscript twin is the same font with Superscript set.
  explicit TAuthorRuns(const TQZStyleFont& font);

  const TQZStyleFont& Font() const noexcept { return *FFont; }
  const TQZStyleFont& RaisedFont() const noexcept { return *FRaised; }
  const std::vector<TRun>& Runs() const noexcept { return FRuns; }
  void Add(WideString text, bool raised = false) { FRuns.push_back({std::move(text), raised}); }

  // The RTF document of the runs through the formatter's producer; empty without runs.
  WideString ToRTF() const;

 private:
  std::unique_ptr<TQZStyleFont> FFont;
  std::unique_ptr<TQZStyleFont> FRaised;
  std::vector<TRun> FRuns;
};

// The runs kind (6 to 9, 11 to 13) writes for the authors in the field's font; no runs for
// another kind or without authors. With one author, kinds 6, 11, 12 and 13 write the display
// name, 7 and 8 the affiliation, 9 the last name. With n > 1 authors, for i = 1 to n:
//   6      ", " before all but the first; titled name; " i" + i stars raised
//   7, 8   ", " before all but the first; "i" raised; affiliation
//   9      the first author's last name (once)
//   11, 12 " " + i stars; then, each only when not empty: "Address. ", "E-mail: EMail. ",
//          "Telephone: TeleNumber. ", "Fax: Fax. "
//   13     ", " before all but the first; degree, first, middle and last name each followed
//          by " " and each only when not empty, as one run; " i" + i stars raised
TAuthorRuns AuthorKindRuns(int kind, const std::vector<TTemplateAuthorRef>& authors,
                           const TQZStyleFont& font);

}  // namespace qz::addin
