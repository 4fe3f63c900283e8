#include "tools/fmtroad/QZFmtRoad.h"

#include <optional>
#include <unordered_set>

#include "formatter/QZRtfMarkup.h"
#include "formatter/QZRtfProducer.h"
#include "foundation/text/QZXUtils.h"
#include "tools/fmtroad/QZRtfDocumentBuilder.h"

namespace qz::tools::fmtroad {

namespace {

// A bookmark name stands once in a document: a reader that meets it again renames the later
// bookmark ("... Copy 1"). A work's notes and entries all carry its bookmark, so the parts of
// the document are given here in order, and a bookmark whose name an earlier one took is left
// out, its start and its end.
class TBookmarkNames {
 public:
  // The part without the bookmarks whose names are taken; nothing when it keeps all of them.
  std::optional<WideString> Unique(WideStringView Rtf) {
    static constexpr WideStringView kStart = u"{\\bkmkstart ";
    static constexpr WideStringView kEnd = u"{\\bkmkend ";
    std::optional<WideString> kept;
    std::unordered_set<WideString> left;  // names whose start this part left out
    size_t copied = 0;
    for (size_t at = Rtf.find(u"{\\bkmk"); at != WideStringView::npos;
         at = Rtf.find(u"{\\bkmk", at + 1)) {
      const WideStringView rest = Rtf.substr(at);
      const bool start = rest.starts_with(kStart);
      if (!start && !rest.starts_with(kEnd)) continue;
      const size_t from = at + (start ? kStart.size() : kEnd.size());
      const size_t close = Rtf.find(u'}', from);
      if (close == WideStringView::npos) break;
      WideString name(Rtf.substr(from, close - from));
      bool leave = false;
      if (start) {
        leave = !FTaken.insert(name).second;
        if (leave) left.insert(std::move(name));
      } else {
        leave = left.contains(name);
      }
      if (!leave) continue;
      if (!kept) kept.emplace();
      kept->append(Rtf.substr(copied, at - copied));
      copied = close + 1;
    }
    if (kept) kept->append(Rtf.substr(copied));
    return kept;
  }

 private:
  std::unordered_set<WideString> FTaken;
};

}  // namespace

std::string TFmtRoad::DocumentRtf() const {
  TRtfDocumentBuilder doc;
  TBookmarkNames bookmarks;
  std::optional<WideString> kept;
  auto unique = [&](WideStringView Rtf) {
    kept = bookmarks.Unique(Rtf);
    return kept ? WideStringView(*kept) : Rtf;
  };
  TQZRtfProducer text;
  // A paragraph of one text in one font.
  auto paragraph = [&](const WideString& AText, const TQZStyleFont& AFont, bool AFirst) {
    text.Clear();
    if (!AFirst) text.WriteParagraph(TQZStyleLayoutParagraph());
    text.WriteText(AText, &AFont);
    doc.AppendDocument(unique(text.GetResult()));
  };
  TQZStyleFont title;
  title.SetPlainName(false);
  title.SetName(Settings().FontName);
  title.SetPlainSize(false);
  title.SetSize(32);
  title.SetBold(true);
  TQZStyleFont heading;
  heading.Assign(title);
  heading.SetSize(28);
  TQZStyleFont body;
  body.Assign(title);
  body.SetSize(Settings().FontSize);
  body.SetBold(false);

  // The document is about as long as its parts (their heads go, a paragraph each is added):
  // reserved once, it is written where it stays.
  size_t size = BibliographyRtf().size() + ReportRtf().size() + 1024;
  for (int32_t i = 0; i < CitationCount(); ++i) {
    const TFmtPassCitationResult& result = CitationResult(i);
    size += result.Rtf.size() + 64;
    for (int k = 0; k < result.Footnotes.Count(); ++k) {
      size += result.Footnotes.Items(k).Output().size() + 64;
    }
  }
  doc.Reserve(size);
  const TQZStyleCitation& citation = Style().DefaultLayer().References().Citation();

  paragraph(u"Formatted with the style " + Style().Title(), title, true);
  paragraph(u"Citations", heading, false);
  for (int32_t i = 0; i < CitationCount(); ++i) {
    const TFmtPassCitationResult& result = CitationResult(i);
    paragraph(IntToStr(i + 1) + u". ", body, false);
    if (!FootnoteStyle()) {
      if (!result.Rtf.empty()) doc.AppendDocument(unique(result.Rtf));
      continue;
    }
    // A footnote style's citation is its footnotes: each a numbered mark with its note, the
    // marks apart by the citation's separator as its numbers would be ("2,3", not "23").
    const WideString& separator =
        citation.CurrentSeparator(FRoadDocument.Citations(i).UseSecondTemplates()).Text();
    for (int k = 0; k < result.Footnotes.Count(); ++k) {
      if (k > 0 && !separator.empty()) {
        doc.AppendRaw("{\\super ");
        doc.AppendRaw(EncodeRtfText(separator, true));
        doc.AppendRaw("}");
      }
      doc.AppendRaw("{\\super\\chftn}");
      doc.AppendDocument(unique(result.Footnotes.Items(k).Output()),
                         "\\footnote\\pard\\plain{\\super\\chftn}");
    }
  }
  if (!BibliographyRtf().empty()) {
    paragraph(u"Bibliography", heading, false);
    doc.AppendDocument(unique(BibliographyRtf()));
  }
  if (!ReportRtf().empty()) {
    paragraph(u"Proofread report", heading, false);
    doc.AppendDocument(unique(ReportRtf()));
  }
  return doc.TakeResult();
}

}  // namespace qz::tools::fmtroad
