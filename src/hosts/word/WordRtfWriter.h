// Writing a document of the stand-in word processor as RTF: the form its documents take on disk,
// which other word processors open and ReadWordRtf reads back to an equal document.
//
//   "{\rtf1\ansi\ansicpg1252\deff0\deftab" <default tab stop> "\uc1"
//   font table, colour table, style sheet (each style's font and size, "\sN" its number, which
//   a paragraph of the style names; styles that paragraphs name and the document lacks follow),
//   "{\*\docvar {" name "}{" value "}}" per document variable, in order,
//   "{\*\filetbl{\file\fid" n " " file "}...}" when there are subdocuments,
//   "{\info{\title ...}{\doccomm ...}}" with the built-in properties that are set,
//   text boxes "{\shp{\*\shpinst ...{\shptxt " story "}}}", "\sectd", the first section's
//   header and footer, the main text, in which a section break is "\sect\sectd" followed by the
//   next section's own "{\header " story "}" and "{\footer " story "}" (every paragraph mark
//   of those stories written "\par"),
//   "{\subdocument" n "}" per subdocument, "}"
//
// A story is written paragraph by paragraph: "\pard" and the paragraph's words where it starts
// (again before its "\par" when a group closed since), each run of one character format as a
// group "{\plain\f..\fs.. ... text}", fields as "{\field{\*\fldinst code{\*\datafield hex}}
// {\fldrslt result}}", bookmarks as "{\*\bkmkstart name}" and "{\*\bkmkend name}" (after the
// words of the paragraph they stand in, so that no reader takes another's), a note as
// "{" <reference's format> ("\chftn" or the custom mark) "{\footnote " note's text "}}". The
// story's final paragraph mark is not written as "\par": its paragraph words and character
// format are those in force where the story's group ends. Every unit outside 7-bit text is
// written "\uN?"; the bytes are 7-bit.
#pragma once

#include <string>

#include "hosts/word/WordModel.h"

namespace qz::hosts::word {

std::string WriteWordRtf(TWordDocModel& model);

}  // namespace qz::hosts::word
