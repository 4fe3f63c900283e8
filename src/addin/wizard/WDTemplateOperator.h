// What a paper template's fields mean, and what the wizard writes into them, apart from any
// document: the thirteen placeholder kinds, the section markers, the prompt of a placeholder,
// and the runs of text an author placeholder receives.
//
// A template field is a word-processor field whose code text names what belongs there:
//  - a placeholder of kind k carries keyword k (kTemplateKeywords[k - 1]): its code, upper-cased
//    with full Unicode case mapping and trimmed, contains the keyword upper-cased. The kind word
//    is not looked for, so any field whose code carries a keyword is a placeholder, and one code
//    may carry several keywords.
//  - a section marker carries " ADDIN QZ.Tep" (exactly so, case counts; a code that begins
//    "ADDIN" without the blank reads as one with it, as field codes do) and none of the
//    keywords (these compared with the ASCII letters upper-cased). It marks an optional section
//    of the paper, which the user may leave out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "hosts/word/WordObjectModel.h"
#include "model/QZStyleClasses.h"
#include "wordstore/WordStorage.h"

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
// The prompt of a placeholder, from its code (its leading blank put back when it lacks it, as
// for markers): the first " ADDIN QZ.Tep [", then the first "Insert", "]" and "[" removed; then
// the text cut before the first ">", then before the first "<", then before the first "here"
// (each only when present); trimmed. Case counts throughout.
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

// ---------------------------------------------------------------------------------------------
// The template operator: finds the placeholders of a document and fills them
// ---------------------------------------------------------------------------------------------

// The fields of one kind: Found when at least one was found; the fields in the order found.
struct TGeneralFieldInfo {
  int32_t Kind = 0;
  bool Found = false;
  std::vector<qz::hosts::word::TRef<qz::hosts::word::IWordField>> Fields;
};

// The authors of the paper, in paper order. Remove takes out the first entry that is that
// author; nothing for none.
class TPaperAuthorList {
 public:
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  const TTemplateAuthorRef& Items(int index) const;
  void Add(TTemplateAuthorRef author) { FItems.push_back(std::move(author)); }
  void Remove(const TQZTemplateAuthor* author);
  void Clear() noexcept { FItems.clear(); }
  const std::vector<TTemplateAuthorRef>& Authors() const noexcept { return FItems; }

 private:
  std::vector<TTemplateAuthorRef> FItems;
};

// One entry of the wizard's sections check list: the caption shown, the marker's position in
// the operator's section fields (from 1), and whether the user keeps the section.
struct TSectionCheckItem {
  WideString Caption;
  int32_t Marker = 0;
  bool Checked = false;
  friend bool operator==(const TSectionCheckItem&, const TSectionCheckItem&) = default;
};

// The paragraph style's local name of the range, or else that of its first character's; empty
// when neither can be read (or the range has no characters).
WideString GetRangeStyleName(qz::hosts::word::IWordRange& range);
// Fills styleFont (nothing when it is nullptr) from the word processor's font: the flags true
// where the word processor's value is not 0, Color as it is, Name, Size in half points of the
// whole points (cut, not rounded), PlainName and PlainSize set. A value the word processor fails
// to give raises, leaving the font partly filled.
void ReadRangeFont(qz::hosts::word::IWordFont& font, TQZStyleFont* styleFont);

// Finds the placeholders of one document and fills them, once per wizard run: ScanFields and
// FillSectionsList when the wizard starts; after OK SetPaperAuthors, the writes in the wizard's
// order, DeleteUncheckedSections and DeleteEmptySections.
//
// A template document is outside input: odd codes, empty sections, markers outside the main
// text and headers linked to the previous section neither crash nor loop. A field is one field
// by where it stands, never by its code text: a header two sections share yields its fields
// once, and of two markers with equal codes each deletes its own section.
class TTemplateOperater {
 public:
  explicit TTemplateOperater(
      std::shared_ptr<const wordstore::TWordStorePolicy> policy =
          std::make_shared<wordstore::TWordStorePolicy>(wordstore::ClassicWordPolicy()));
  virtual ~TTemplateOperater() = default;
  TTemplateOperater(const TTemplateOperater&) = delete;
  TTemplateOperater& operator=(const TTemplateOperater&) = delete;

  const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& Document() const noexcept {
    return FDocument;
  }
  void SetDocument(qz::hosts::word::TRef<qz::hosts::word::IWordDocument> document) {
    FDocument = std::move(document);
    FSentences = nullptr;
  }
  TPaperAuthorList& Authors() noexcept { return FAuthors; }
  // The section markers in the order the sections list found them.
  const std::vector<qz::hosts::word::TRef<qz::hosts::word::IWordField>>& SectionFields() const
      noexcept {
    return FSectionFields;
  }
  // The record of kind 1 to 13.
  const TGeneralFieldInfo& Infos(int kind) const;

  // For each kind, in each document section the section's range, its primary header and its
  // primary footer in this order: the first field of the range whose code carries the kind's
  // keyword.
  void ScanFields();
  // Appends to list, for every section marker of the first story of each type 1, 2, 3, 6, 7,
  // 8, 9, 10, 11 (a story the word processor refuses is skipped), its caption and its position
  // in the section fields; then every entry of the list is checked.
  void FillSectionsList(std::vector<TSectionCheckItem>& list);

  bool IsNotSectionMarker(qz::hosts::word::IWordField& field);
  // The caption of a marker in the main text: what stands before the marker's result in its
  // sentence (without its first ":"), else the heading or bold sentence before it, else the
  // marker's prompt, else the sentence before it. A marker elsewhere gets "".
  WideString GetSectionCaption(qz::hosts::word::IWordField& marker);
  // The comments property of the document; empty without a document.
  WideString GetDocumentComments();
  WideString ReadTemplatePlaceholder(qz::hosts::word::IWordField& field);

  virtual void SetPaperAuthors(const std::vector<TTemplateAuthorRef>& authors);
  // Kinds 1 to 5, when found: every field of the kind gets the value (TemplateTextValue) as its
  // result and is unlinked; nothing when the value is blank. A field that will not take it is
  // skipped.
  virtual void WriteTextKind(int kind, WideStringView text);
  // The author kinds, when found and the paper has authors: every field's result is replaced by
  // the kind's runs in the result's font.
  virtual void WriteAuthorKind(int kind);

  // Deletes the section of every unchecked entry, first to last.
  virtual void DeleteUncheckedSections(const std::vector<TSectionCheckItem>& list);
  // Deletes an unchecked marker's section: the caption sentence before it when it served as
  // the caption, the marker's sentence when the caption stood in it and the marker is its only
  // field, else the marker with the paragraph mark after it. A marker outside the main text
  // deletes nothing.
  void DeleteSection(qz::hosts::word::IWordField& marker);
  // Deletes, from the last document section to the first, each whose text holds nothing but
  // blanks, control characters and one CR LF.
  virtual void DeleteEmptySections();

 private:
  struct TMarkerPlace {
    int32_t Sentence = 0;  // from 1; 0 when not found
    qz::hosts::word::TRef<qz::hosts::word::IWordRange> SentenceRange;
    int32_t FieldsInSentence = 0;
  };
  // Where the marker stands among the main text's sentences, by its code range.
  TMarkerPlace FindMarker(qz::hosts::word::IWordField& marker);
  // The main text's sentences, one collection for the whole run: the word processor keeps it in
  // step with the document's edits.
  qz::hosts::word::IWordSentences& Sentences();

  std::shared_ptr<const wordstore::TWordStorePolicy> FPolicy;
  qz::hosts::word::TRef<qz::hosts::word::IWordDocument> FDocument;
  qz::hosts::word::TRef<qz::hosts::word::IWordSentences> FSentences;
  TPaperAuthorList FAuthors;
  std::vector<qz::hosts::word::TRef<qz::hosts::word::IWordField>> FSectionFields;
  std::array<TGeneralFieldInfo, kTemplateKindCount> FInfos;
};

}  // namespace qz::addin
