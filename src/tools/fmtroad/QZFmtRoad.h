// The demo's and the benchmark's road: a whole document formatted by the formatter's pass
// (QZFmtPass.h), as the add-ins format it, and then one RTF document that holds the
// citations, footnotes, bibliography and proofread report.
#pragma once

#include <string>

#include "formatter/QZFmtPass.h"
#include "model/QZStyleClasses.h"
#include "tools/fmtroad/QZFmtRoadDocument.h"

namespace qz::tools::fmtroad {

class TFmtRoad : public TFmtPass {
 public:
  // The document and style are the caller's and must outlive the run.
  TFmtRoad(TFmtRoadDocument& ADocument, const TStyleConfigFile& AStyle,
           const TFmtPassSettings& ASettings = {})
      : TFmtPass(ADocument, AStyle, NumberedByTheWordProcessor(ASettings)),
        FRoadDocument(ADocument) {}

  // One RTF document: a title naming the style, the citations in document order, each on a
  // paragraph of its own after its number, then the bibliography and the report under their
  // headings. In a footnote style a citation stands as its footnotes, each an automatically
  // numbered footnote of the document, as the word processor numbers them, and the marks of
  // one citation stand apart by the style's separator between citations. A bookmark name
  // stands once: a later bookmark of a name taken is left out.
  std::string DocumentRtf() const;

 private:
  // The road's document numbers its footnotes automatically.
  static TFmtPassSettings NumberedByTheWordProcessor(TFmtPassSettings settings) {
    settings.FootnoteAutoNumbering = true;
    return settings;
  }

  TFmtRoadDocument& FRoadDocument;
};

}  // namespace qz::tools::fmtroad
