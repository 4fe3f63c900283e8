/*
 * Recognises the template fields of a word-processor document by the text of their codes, fills
 * them with the paper's data and removes the optional sections the user left out. Text helpers
 * decide what a code means and which runs an author field receives; the operator applies them to
 * the live document. ScanFields collects the fields that WriteTextKind and WriteAuthorKind fill,
 * so it has to run before them. FillSectionsList collects the section markers, which its list
 * entries name by position for DeleteUncheckedSections. Captions and deletions share one search,
 * FindMarker, and must agree on which sentence served as the caption.
 */
#include "addin/wizard/WDTemplateOperator.h"

#include <algorithm>

#include <cmath>

#include "base/QZXClasses.h"
#include "formatter/QZRtfProducer.h"
#include "foundation/addin/QZAddinUtils.h"
#include "foundation/text/QZWideStrUtils.h"
#include "wordstore/WordAutomation.h"

namespace qz::addin {

using namespace qz::hosts::word;

namespace {

// Removes the first occurrence of part, when there is one.
void RemoveFirst(WideString& s, WideStringView part) {
  if (const size_t p = s.find(part); p != WideString::npos) s.erase(p, part.size());
}

// Keeps what stands before the first occurrence of part, when there is one.
void CutBefore(WideString& s, WideStringView part) {
  if (const size_t p = s.find(part); p != WideString::npos) s.resize(p);
}

WideString Stars(int count) { return WideString(static_cast<size_t>(count), u'*'); }

}  // namespace

// The range check comes first because kind - 1 indexes the keyword array. The match is a substring
// search, so a keyword counts wherever it stands in the code.
bool CodeHasTemplateKeyword(WideStringView code, int kind) {
  if (kind < 1 || kind > kTemplateKindCount) return false;
  const WideString keyword = WideUpperCase(kTemplateKeywords[kind - 1]);
  return WideUpperCase(Trim(code)).find(keyword) != WideString::npos;
}

std::vector<int> TemplateKindsOfCode(WideStringView code) {
  const WideString upper = WideUpperCase(Trim(code));
  std::vector<int> kinds;
  for (int kind = 1; kind <= kTemplateKindCount; ++kind) {
    if (upper.find(WideUpperCase(kTemplateKeywords[kind - 1])) != WideString::npos) {
      kinds.push_back(kind);
    }
  }
  return kinds;
}

// True on two grounds: the marker text is missing, or a keyword makes the code a placeholder. "
// ADDIN QZ.Tep [Insert Title here]" is thus no marker, while " ADDIN QZ.Tep [Insert Funding here]"
// is one and gives false.
bool IsNotSectionMarkerCode(WideStringView code) {
  if (WithAddinBlank(code).find(kSectionMarkerCode) == WideString::npos) return true;
  const WideString upper = UpperCase(code);
  return std::any_of(kTemplateKeywords.begin(), kTemplateKeywords.end(), [&](WideStringView k) {
    return upper.find(UpperCase(k)) != WideString::npos;
  });
}

// Each step works on what the one before left. " ADDIN QZ.Tep [Insert Funding here]" loses its
// head, then "Insert" and "]", which leaves " Funding here"; the cut before "here" and the trim
// give "Funding".
WideString ReadTemplatePlaceholderCode(WideStringView code) {
  WideString s = WithAddinBlank(code);
  RemoveFirst(s, Format(u"%s %s [", {WideStringView(u" ADDIN"), kTemplateKindWord}));
  RemoveFirst(s, u"Insert");
  RemoveFirst(s, u"]");
  RemoveFirst(s, u"[");
  CutBefore(s, u">");
  CutBefore(s, u"<");
  CutBefore(s, u"here");
  return Trim(s);
}

WideString TemplateTextValue(WideStringView text) {
  WideString s(text);
  if (const size_t p = s.find(u"\r\n"); p != WideString::npos) s.replace(p, 2, u" ");
  return s;
}

// ----- author runs ----------------------------------------------------------------------------

TAuthorRuns::TAuthorRuns(const TQZStyleFont& font)
    : FFont(std::make_unique<TQZStyleFont>()), FRaised(std::make_unique<TQZStyleFont>()) {
  FFont->Assign(font);
  FRaised->Assign(font);
  FRaised->SetSuperscript(true);
}

WideString TAuthorRuns::ToRTF() const {
  // WriteAuthorKind takes an empty string as the sign to leave the field alone.
  if (FRuns.empty()) return {};
  TQZRtfProducer producer;
  for (const TRun& run : FRuns) producer.WriteText(run.Text, run.Raised ? FRaised.get() : FFont.get());
  return producer.GetResult();
}

TAuthorRuns AuthorKindRuns(int kind, const std::vector<TTemplateAuthorRef>& authors,
                           const TQZStyleFont& font) {
  TAuthorRuns runs(font);
  if (!IsAuthorKind(kind) || authors.empty()) return runs;
  const TQZTemplateAuthor& first = *authors.front();
  // A lone author gets a single run in the normal font, without number or stars.
  if (authors.size() == 1) {
    switch (kind) {
      case 7:
      case 8:
        runs.Add(first.Affiliation());
        break;
      case 9:
        runs.Add(first.LastName());
        break;
      default:  // 6, 11, 12, 13
        runs.Add(first.DisplayName());
        break;
    }
    return runs;
  }
  if (kind == 9) {
    runs.Add(first.LastName());
    return runs;
  }
  for (size_t n = 0; n < authors.size(); ++n) {
    const TQZTemplateAuthor& a = *authors[n];
    const int i = static_cast<int>(n) + 1;
    // Kinds 11 and 12 do not call this, since their details each end in ". " already.
    const auto separate = [&] {
      if (i > 1) runs.Add(u", ");
    };
    switch (kind) {
      case 6:
        separate();
        // For authors A and B the runs are "A", raised " 1*", ", ", "B" and raised " 2**".
        runs.Add(a.TitledName());
        runs.Add(Format(u" %d%s", {i, Stars(i)}), true);
        break;
      case 7:
      case 8:
        separate();
        runs.Add(Format(u"%d", {i}), true);
        runs.Add(a.Affiliation());
        break;
      case 11:
      case 12:
        // The third author's block starts with " ***", the same count of stars that kinds 6 and 13
        // put behind the third name, so the two can be matched.
        runs.Add(Format(u" %s", {Stars(i)}));
        if (!a.Address().empty()) runs.Add(Format(u"%s. ", {a.Address()}));
        if (!a.EMail().empty()) runs.Add(Format(u"E-mail: %s. ", {a.EMail()}));
        if (!a.TeleNumber().empty()) runs.Add(Format(u"Telephone: %s. ", {a.TeleNumber()}));
        if (!a.Fax().empty()) runs.Add(Format(u"Fax: %s. ", {a.Fax()}));
        break;
      case 13: {
        separate();
        WideString names;
        // An absent part leaves no double blank: "Dr", "Ann", no middle name and "Lee" give "Dr
        // Ann Lee ", with the last blank kept.
        for (const WideString* part : {&a.Degree(), &a.FirstName(), &a.MidName(), &a.LastName()}) {
          if (!part->empty()) names += *part + u" ";
        }
        runs.Add(std::move(names));
        runs.Add(Format(u" %d%s", {i, Stars(i)}), true);
        break;
      }
      default:
        break;
    }
  }
  return runs;
}

// ----- the template operator ------------------------------------------------------------------

namespace {

// The story types the sections list visits, in order; only the first story of each.
constexpr int32_t kSectionStories[] = {
    wdMainTextStory,          wdFootnotesStory,     wdEndnotesStory,
    wdEvenPagesHeaderStory,   wdPrimaryHeaderStory, wdEvenPagesFooterStory,
    wdPrimaryFooterStory,     wdFirstPageHeaderStory, wdFirstPageFooterStory,
};

// Two ranges are one when each lies within the other: same place, same story, same document.
bool SameRange(IWordRange& a, IWordRange& b) { return a.InRange(b) && b.InRange(a); }

// The 1-based position of part in s; 0 when absent or empty (as the system's Pos answers).
int32_t Pos(WideStringView part, WideStringView s) {
  // Callers tell three cases apart: 0 is not there, 1 is at the very start, more than 1 means text
  // stands before the part. An empty part has to be caught here, because find would report it at
  // the start.
  if (part.empty()) return 0;
  const size_t p = s.find(part);
  return p == WideStringView::npos ? 0 : static_cast<int32_t>(p) + 1;
}

bool IsHeading(IWordRange& range) { return StartsStr(u"Heading", GetRangeStyleName(range)); }

bool BeginsBold(IWordRange& range) {
  const TRef<IWordCharacters> chars = range.Characters();
  return chars->Count() > 0 && chars->Item(1)->Font()->Bold() != 0;
}

}  // namespace

WideString GetRangeStyleName(IWordRange& range) {
  try {
    // A null style falls through to the first character, just as an exception does.
    if (const TRef<IWordStyle> style = range.Style()) return style->NameLocal();
  } catch (const Exception&) {
    // Mixed styles: the first character's tells.
  }
  try {
    const TRef<IWordCharacters> chars = range.Characters();
    if (chars->Count() > 0) {
      if (const TRef<IWordStyle> style = chars->Item(1)->Style()) return style->NameLocal();
    }
  } catch (const Exception&) {
    // A style that cannot be read counts as none.
  }
  return {};
}

void ReadRangeFont(IWordFont& font, TQZStyleFont* styleFont) {
  if (styleFont == nullptr) return;
  // Word answers a toggle with -1 when set and 9999999 when the range is mixed, so a flag that
  // holds for part of the range is taken as set.
  styleFont->SetBold(font.Bold() != 0);
  styleFont->SetItalic(font.Italic() != 0);
  styleFont->SetSmallCaps(font.SmallCaps() != 0);
  styleFont->SetSubscript(font.Subscript() != 0);
  styleFont->SetSuperscript(font.Superscript() != 0);
  styleFont->SetUnderlined(font.Underline() != 0);
  styleFont->SetColor(static_cast<TColor>(font.Color()));
  styleFont->SetName(font.Name());
  // Half points, as every style font holds its size; a size no font has counts as none.
  const double points = std::trunc(font.Size());
  // 10.5 points become 10 and are stored as 20. The upper bound keeps the cast and the doubling
  // within int32_t.
  styleFont->SetSize(std::isfinite(points) && points > 0 && points < 1e8
                         ? static_cast<int32_t>(points) * 2
                         : 0);
  styleFont->SetPlainName(true);
  styleFont->SetPlainSize(true);
}

const TTemplateAuthorRef& TPaperAuthorList::Items(int index) const {
  CheckListIndex(index, Count());
  return FItems[static_cast<size_t>(index)];
}

void TPaperAuthorList::Remove(const TQZTemplateAuthor* author) {
  if (author == nullptr) return;
  // Entries are compared by address, so another object with the same names stays in the list.
  const auto it = std::find_if(FItems.begin(), FItems.end(),
                               [&](const TTemplateAuthorRef& a) { return a.get() == author; });
  if (it != FItems.end()) FItems.erase(it);
}

TTemplateOperater::TTemplateOperater(std::shared_ptr<const wordstore::TWordStorePolicy> policy)
    : FPolicy(std::move(policy)) {
  for (int kind = 1; kind <= kTemplateKindCount; ++kind) FInfos[kind - 1].Kind = kind;
}

const TGeneralFieldInfo& TTemplateOperater::Infos(int kind) const {
  CheckListIndex(kind - 1, kTemplateKindCount);
  return FInfos[static_cast<size_t>(kind - 1)];
}

void TTemplateOperater::ScanFields() {
  for (int kind = 1; kind <= kTemplateKindCount; ++kind) {
    // Blank records make a second scan replace the first instead of adding to it. This precedes
    // the document test, so a scan without a document leaves all records empty.
    FInfos[kind - 1] = TGeneralFieldInfo{kind, false, {}};
  }
  if (!FDocument) return;
  const TRef<IWordSections> sections = FDocument->Sections();
  const int32_t sectionCount = sections->Count();
  for (int32_t s = 1; s <= sectionCount; ++s) {
    const TRef<IWordSection> section = sections->Item(s);
    std::vector<TRef<IWordRange>> ranges{section->Range()};
    // A header or footer linked to the previous section shows that section's story again,
    // whose fields are found already.
    for (const TRef<IWordHeadersFooters>& stories : {section->Headers(), section->Footers()}) {
      const TRef<IWordHeaderFooter> story = stories->Item(wdHeaderFooterPrimary);
      if (!story->LinkToPrevious()) ranges.push_back(story->Range());
    }
    for (const TRef<IWordRange>& range : ranges) {
      // The codes of the range's fields, read once for all kinds.
      const TRef<IWordFields> fields = range->Fields();
      std::vector<std::pair<TRef<IWordField>, WideString>> codes;
      const int32_t fieldCount = fields->Count();
      for (int32_t f = 1; f <= fieldCount; ++f) {
        TRef<IWordField> field = fields->Item(f);
        WideString code = field->Code()->Text();
        codes.emplace_back(std::move(field), std::move(code));
      }
      for (int kind = 1; kind <= kTemplateKindCount; ++kind) {
        // Only the first match in a range counts for a kind, but one field may be the hit for
        // several kinds. A title field in a section's body and another in its header give kind 1
        // two fields.
        const auto hit = std::find_if(codes.begin(), codes.end(), [&](const auto& entry) {
          return CodeHasTemplateKeyword(entry.second, kind);
        });
        if (hit == codes.end()) continue;
        TGeneralFieldInfo& info = FInfos[kind - 1];
        info.Found = true;
        info.Fields.push_back(hit->first);
      }
    }
  }
}

void TTemplateOperater::FillSectionsList(std::vector<TSectionCheckItem>& list) {
  if (!FDocument) return;
  for (int32_t storyType : kSectionStories) {
    TRef<IWordRange> story;
    if (!wordstore::GetStoryRange(*FDocument, story, storyType) || !story) continue;
    const TRef<IWordFields> fields = story->Fields();
    const int32_t count = fields->Count();
    for (int32_t i = 1; i <= count; ++i) {
      TRef<IWordField> field = fields->Item(i);
      if (IsNotSectionMarker(*field)) continue;
      // Pushed before the entry is made, so the new size is the marker's position counted from 1.
      // The vector is not cleared here: a second call appends, and positions handed out earlier
      // still hold.
      FSectionFields.push_back(field);
      list.push_back({GetSectionCaption(*field), static_cast<int32_t>(FSectionFields.size()),
                      false});
    }
  }
  for (TSectionCheckItem& item : list) item.Checked = true;
}

bool TTemplateOperater::IsNotSectionMarker(IWordField& field) {
  return IsNotSectionMarkerCode(field.Code()->Text());
}

WideString TTemplateOperater::ReadTemplatePlaceholder(IWordField& field) {
  return ReadTemplatePlaceholderCode(field.Code()->Text());
}

WideString TTemplateOperater::GetDocumentComments() {
  if (!FDocument) return {};
  return FDocument->BuiltInDocumentProperties()->Item(wdPropertyComments)->Value();
}

IWordSentences& TTemplateOperater::Sentences() {
  // Needs a document; FindMarker checks for one, and the other callers come here only after it has
  // found a place.
  if (!FSentences) FSentences = FDocument->Sentences();
  return *FSentences;
}

TTemplateOperater::TMarkerPlace TTemplateOperater::FindMarker(IWordField& marker) {
  if (!FDocument) return {};
  TRef<IWordRange> code;
  int32_t at = 0;
  try {
    code = marker.Code();
    // Only the main text has sentences.
    if (code->StoryType() != wdMainTextStory) return {};
    at = code->Start();
  } catch (const Exception&) {
    return {};  // the marker went with an earlier deletion
  }
  // The sentences follow each other in the text and a field lies whole in one of them: the one
  // that holds the code's start is found by halving, not by walking every sentence and its
  // fields for every marker.
  IWordSentences& sentences = Sentences();
  // Both bounds are inclusive and count from 1. With 8 sentences the probes for the last one are
  // 4, 6, 7 and 8; once the bounds cross, no sentence holds the position.
  int32_t low = 1;
  int32_t high = sentences.Count();
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    TRef<IWordRange> sentence = sentences.Item(middle);
    // A sentence holds its start but not its end, so a position equal to End belongs to the next
    // one.
    if (at < sentence->Start()) {
      high = middle - 1;
    } else if (at >= sentence->End()) {
      low = middle + 1;
    } else {
      const TRef<IWordFields> fields = sentence->Fields();
      const int32_t fieldCount = fields->Count();
      for (int32_t e = 1; e <= fieldCount; ++e) {
        // The count returned covers every field of the sentence, not just markers; DeleteSection
        // uses it to spare a sentence that holds other fields.
        if (SameRange(*fields->Item(e)->Code(), *code)) {
          return {middle, std::move(sentence), fieldCount};
        }
      }
      return {};
    }
  }
  return {};
}

WideString TTemplateOperater::GetSectionCaption(IWordField& marker) {
  const TMarkerPlace place = FindMarker(marker);
  if (place.Sentence == 0) return {};
  const WideString s = Trim(place.SentenceRange->VisibleText());
  const WideString r = Trim(marker.Result()->VisibleText());
  const int32_t d = Pos(r, s);
  // For the sentence "Notes: [text]" with the result "[text]", d is 8; the seven characters before
  // it lose the colon and the trailing blank, giving "Notes".
  if (d > 1) {
    WideString caption = s.substr(0, static_cast<size_t>(d - 1));
    if (const size_t colon = caption.find(u':'); colon != WideString::npos) caption.erase(colon, 1);
    return Trim(caption);
  }
  if (place.Sentence == 1) return ReadTemplatePlaceholder(marker);
  const TRef<IWordRange> previous = Sentences().Item(place.Sentence - 1);
  if (IsHeading(*previous) || BeginsBold(*previous)) return Trim(previous->VisibleText());
  // Here d is 0 or 1. At 1 the marker opens its sentence and plain text before it is not taken as
  // a caption; at 0 the result was empty or not found, and the sentence before is the last resort.
  if (d == 1) return ReadTemplatePlaceholder(marker);
  return Trim(previous->VisibleText());
}

void TTemplateOperater::SetPaperAuthors(const std::vector<TTemplateAuthorRef>& authors) {
  FAuthors.Clear();
  for (const TTemplateAuthorRef& author : authors) FAuthors.Add(author);
}

void TTemplateOperater::WriteTextKind(int kind, WideStringView text) {
  if (!IsTextKind(kind) || !FInfos[kind - 1].Found) return;
  const WideString value = TemplateTextValue(text);
  if (Trim(value).empty()) return;
  for (const TRef<IWordField>& field : FInfos[kind - 1].Fields) {
    try {
      // The text goes in first because Unlink turns the field into plain text, after which there
      // is no result to set.
      field->Result()->SetText(value);
      field->Unlink();
    } catch (const Exception&) {
      // A field that will not take the text keeps its prompt; the others are still filled.
    }
  }
}

void TTemplateOperater::WriteAuthorKind(int kind) {
  if (!IsAuthorKind(kind)) return;
  const TGeneralFieldInfo& info = FInfos[kind - 1];
  if (info.Fields.empty() || FAuthors.Count() == 0) return;
  TQZStyleFont font;
  for (const TRef<IWordField>& field : info.Fields) {
    const TRef<IWordRange> result = field->Result();
    // The font is read before the paste replaces the result, and afresh for each field, since
    // fields of one kind may be formatted differently.
    ReadRangeFont(*result->Font(), &font);
    const WideString rtf = AuthorKindRuns(kind, FAuthors.Authors(), font).ToRTF();
    if (!rtf.empty()) wordstore::PasteRTFIntoRange(*result, rtf, *FPolicy);
  }
}

void TTemplateOperater::DeleteUncheckedSections(const std::vector<TSectionCheckItem>& list) {
  for (const TSectionCheckItem& item : list) {
    if (item.Checked) continue;
    if (item.Marker < 1 || item.Marker > static_cast<int32_t>(FSectionFields.size())) continue;
    // The marker is looked up again for each entry, because earlier deletions shift the sentence
    // numbers.
    DeleteSection(*FSectionFields[static_cast<size_t>(item.Marker - 1)]);
  }
}

void TTemplateOperater::DeleteSection(IWordField& marker) {
  const TMarkerPlace place = FindMarker(marker);
  if (place.Sentence == 0) return;
  // Left untrimmed, unlike in GetSectionCaption, because the offset of the paragraph mark is
  // computed from these texts below.
  const WideString s = place.SentenceRange->VisibleText();
  const WideString r = marker.Result()->VisibleText();
  const int32_t d = Pos(r, s);

  // The sentence before goes only when it was the section's caption: the caption came from the
  // marker's own sentence when a label stood before the marker there.
  if (place.Sentence > 1) {
    // Repeats the trimmed comparison of GetSectionCaption so that both judge alike. With two
    // blanks before the marker d is 3 but captionD is 1.
    const int32_t captionD = Pos(Trim(r), Trim(s));
    const TRef<IWordRange> previous = Sentences().Item(place.Sentence - 1);
    const bool heading = IsHeading(*previous) || BeginsBold(*previous);
    // The two terms mirror the branches of GetSectionCaption that return the previous sentence.
    // After this deletion place.Sentence no longer matches the document's numbering, so it must
    // not be used below.
    if ((captionD <= 1 && heading) || captionD == 0) previous->Delete();
  }

  // A label before the marker goes with the whole sentence, but only when no other field would be
  // lost with it.
  if (d > 1 && place.FieldsInSentence == 1) {
    place.SentenceRange->Delete();
    return;
  }

  // The paragraph mark after the marker goes with it. A position outside the sentence is no
  // paragraph mark.
  const int32_t after = d + static_cast<int32_t>(r.size());
  // after counts from 1: a result of 6 characters at the start (d = 1) gives 7, so s[6] must be
  // the CR. With any other character there the marker stays in place.
  if (after < 1 || after > static_cast<int32_t>(s.size()) || s[static_cast<size_t>(after - 1)] != u'\r') {
    return;
  }
  // One position past the result is the field's end mark, the next the paragraph mark, so + 2
  // lands just behind both. It is read before marker.Delete, while the field still has a result;
  // the backspace then removes the paragraph mark.
  const int32_t point = marker.Result()->End() + 2;
  const TRef<IWordSelection> selection = FDocument->ActiveWindow()->Selection();
  selection->SetRange(point, point);
  marker.Delete();
  selection->TypeBackspace();
}

void TTemplateOperater::DeleteEmptySections() {
  if (!FDocument) return;
  const TRef<IWordSections> sections = FDocument->Sections();
  // Runs backwards because deleting a section's range can remove the section, which would shift
  // the numbers of those after it.
  for (int32_t i = sections->Count(); i >= 1; --i) {
    const TRef<IWordRange> range = sections->Item(i)->Range();
    WideString text = range->Text();
    if (const size_t p = text.find(u"\r\n"); p != WideString::npos) text.erase(p, 2);
    if (Trim(text).empty()) range->Delete();
  }
}

}  // namespace qz::addin
