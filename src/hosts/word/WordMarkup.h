// A one-line markup for documents of the stand-in word processor: tests build a document from
// it, and a document is described in it, so that a test states a whole document in a string and
// two documents are equal when their descriptions are.
//
//   Text {F| ADDIN QZ.Ref.{3F2504E0-4F89-11D3-9A0C-0305E82C3301}|(Smith 2001)} more¶
//   {B:_qzb1}Smith, J. 2001.{/B:_qzb1}{N|A note.¶} end¶{V:qz_stylename|APA}
//
//   ¶                    a paragraph mark; {¶:li=720,fi=-720} one with paragraph attributes
//                        (li fi sb sa sl in twips, slmult, q=c|r|j, tx=720/1440)
//   {A:attrs|text}       text in a character format: b i ul strike scaps super sub v,
//                        f=font (fx= its units in hexadecimal when the name holds a comma, bar,
//                        brace, backslash or control character), fs=half points, cf=RRGGBB
//                        (nested ones add to the outer one)
//   {F|code}             a field without separator; {F|code|result}; {F|code|result|data};
//                        {F:19|...} gives the field type when it is not the code's
//   {N|text}             an automatically numbered note; {N:*|text} one with a custom mark; the
//                        note's segment starts with its mark and a blank, unless given as
//                        {N|prefix|text} or {N:*|prefix|text}
//   {B:name} {/B:name}   a bookmark's start and end
//   {V:name|value}       a document variable; {Y:name|font|half points} a style;
//   {D:tab=720}          the default tab stop in twips; {M:file} a subdocument;
//   {T|text}             a text frame's story; {^} {/^} where the selection starts and ends
//   {U:2013}             one code unit in hexadecimal
//   {S}                  a section break (a paragraph mark goes before it when none does)
//   {H|text} {H:f|text}  the primary header (footer) of the section in which it stands, in the
//                        main text outside every construct; a section without one is linked
//   {P:5|text}           a built-in document property by number (5: comments)
//   st=name              (a paragraph attribute) the paragraph style (stx= its units in
//                        hexadecimal, as fx=); one the document lacks is added to its styles,
//                        with the default font, after those {Y:} gives; paragraphs take the
//                        spelling of the name that the styles hold
//   \\ \{ \} \| \¶ \t \v \f   a backslash, braces, bar, pilcrow, tab, line break, page break
//
// Braces that open none of these constructs are text when they pair up ("{GUID}" in a code).
// A story (the main text, a note, a text frame) ends with its final paragraph mark; when the
// markup leaves it out, a plain one is there. The description writes only what differs from
// a new document: formats other than the default, fields' types other than their code's, styles
// other than the two every document has ("Normal", "Footnote Text") and those that paragraphs
// name with the default font, and it does not show the
// formats of field markers or of a note's mark and blank at the head of its text, nor a field
// that has data but no separator (it is shown with an empty result).
#pragma once

#include "hosts/word/WordModel.h"

namespace qz::hosts::word {

struct TWordMarkupSelection {
  int32_t Start = -1;  // -1: the markup places none
  int32_t End = -1;
};

// Fills a new document (nothing but its final mark) from the markup; raises EArgumentError
// with the offset for markup it cannot read.
TWordMarkupSelection BuildWordMarkup(TWordDocModel& model, qz::WideStringView markup);
qz::WideString DescribeWordMarkup(TWordDocModel& model);

}  // namespace qz::hosts::word
