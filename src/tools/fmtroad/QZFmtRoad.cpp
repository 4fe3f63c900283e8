#include "tools/fmtroad/QZFmtRoad.h"

#include "formatter/QZRtfProducer.h"
#include "foundation/text/QZXUtils.h"
#include "tools/fmtroad/QZRtfDocumentBuilder.h"

namespace qz::tools::fmtroad {

std::string TFmtRoad::DocumentRtf() const {
  TRtfDocumentBuilder doc;
  TQZRtfProducer text;
  // A paragraph of one text in one font.
  auto paragraph = [&](const WideString& AText, const TQZStyleFont& AFont, bool AFirst) {
    text.Clear();
    if (!AFirst) text.WriteParagraph(TQZStyleLayoutParagraph());
    text.WriteText(AText, &AFont);
    doc.AppendDocument(text.GetResult());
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

  paragraph(u"Formatted with the style " + Style().Title(), title, true);
  paragraph(u"Citations", heading, false);
  for (int32_t i = 0; i < CitationCount(); ++i) {
    const TFmtPassCitationResult& result = CitationResult(i);
    paragraph(IntToStr(i + 1) + u". ", body, false);
    if (!FootnoteStyle()) {
      if (!result.Rtf.empty()) doc.AppendDocument(result.Rtf);
      continue;
    }
    // A footnote style's citation is its footnotes: each a numbered mark with its note.
    for (int k = 0; k < result.Footnotes.Count(); ++k) {
      doc.AppendRaw("{\\super\\chftn}");
      doc.AppendDocument(result.Footnotes.Items(k).Output(),
                         "\\footnote\\pard\\plain{\\super\\chftn}");
    }
  }
  if (!BibliographyRtf().empty()) {
    paragraph(u"Bibliography", heading, false);
    doc.AppendDocument(BibliographyRtf());
  }
  if (!ReportRtf().empty()) {
    paragraph(u"Proofread report", heading, false);
    doc.AppendDocument(ReportRtf());
  }
  return doc.TakeResult();
}

}  // namespace qz::tools::fmtroad
