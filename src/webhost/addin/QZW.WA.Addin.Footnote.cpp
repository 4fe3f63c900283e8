/*
 * Formats a citation's groups into footnotes with the formatter its format system shares, and
 * writes them into the citation's field if that succeeded.
 */
#include "webhost/addin/QZW.WA.Addin.Footnote.h"

#include "formatter/QZFmtPassDocument.h"
#include "formatter/QZFootnoteFormater.h"
#include "webhost/addin/QZW.WA.Addin.Citation.h"

namespace qzw::wa::addin {

TFootnote::TFootnote(TCitation* citation)
    : FCitation(citation), FFormater(citation->Container()->GetFootnoteFormater()) {
  FAutoNumbering = FFormater->Results().AutoNumbering();
}

bool TFootnote::DoFormat() {
  FResults.Clear();
  FField = FCitation->Field();
  // A note holds no note: the citation's text is its note's (TRefCitation).
  if (::qz::StandsInNote(FCitation->Groups())) return false;
  // The formatter is shared, so the previous groups left by another citation are cleared; a
  // citation without a predecessor would otherwise be formatted against them.
  FFormater->SetPrevGroups(nullptr);
  FFormater->SetGroups(&FCitation->Groups());
  if (TCitation* previous = FCitation->Container()->GetPrevCitationWithNonMirrorGroup(FCitation)) {
    FFormater->SetPrevGroups(&previous->Groups());
  }
  FFormater->SetStyle(FCitation->Container()->GetStyle());
  FFormater->SetOmitLayoutStartBeforeBibNumber(FAutoNumbering);
  const bool done = FFormater->Execute();
  // FResults was cleared at the start, so a failed run leaves no old notes behind.
  if (done) FResults.Assign(FFormater->Results());
  return done;
}

void TFootnote::DoOutput() {
  if (FormatSuccess() && FField) FField->WriteFootnotes(FResults);
}

}  // namespace qzw::wa::addin
