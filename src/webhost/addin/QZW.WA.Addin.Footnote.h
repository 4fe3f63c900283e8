// The footnotes a citation makes in a footnote style: formatted through the format system's
// shared footnote formatter, written into the citation's field when they changed.
#pragma once

#include "webhost/addin/QZW.WA.Addin.BaseCitation.h"
#include "webhost/pub/QZW.WA.Pub.FootnotResults.h"

namespace qzw::wa::addin {

class TFootnote : public TFormatable {
 public:
  explicit TFootnote(TCitation* citation);

  bool DoFormat() override;
  void DoOutput() override;

  const pub::TQZFootnoteResults& Results() const noexcept { return FResults; }
  bool AutoNumbering() const noexcept { return FAutoNumbering; }

 private:
  bool FAutoNumbering = false;
  TCitation* FCitation;
  TQZOleField* FField = nullptr;
  ::qz::TFootnoteFormater* FFormater;
  pub::TQZFootnoteResults FResults;
};

}  // namespace qzw::wa::addin
