// Reading RTF into the stand-in word processor's documents: what a paste takes from the
// clipboard and what Open reads from a file. RTF is outside input: whatever the bytes, the
// reader answers a well-formed result (every field whole, every note with its reference), never
// reads past its input, never loops, and holds at most one state per open group up to a fixed
// depth (deeper groups are read as text of their parent's kind and keep no state of their own).
//
// Understood: groups; \par, \sect (paragraph marks), \line, \tab, \page, the special-character
// words and symbols; \uN (negative N counts from 65536) with \ucN fallbacks skipped; \'hh and
// raw bytes above 127 through the code page of their font's character set (\fcharset; in the
// font table the entry's own font) where it has one of its own, else through the header's code
// page (\ansicpg), double-byte pages included; \bin skipped; the font table (\deff, \f,
// \fcharset), the colour table (\cf), \fs, \b, \i, \ul (and its
// variants), \strike, \scaps, \super, \sub, \nosupersub, \v, \plain; \pard, \li, \fi, \sb, \sa,
// \sl, \slmult, \ql, \qc, \qr, \qj, \tx; \bkmkstart and \bkmkend (bookmarks over the text
// between them); \field with \fldinst, \fldrslt and \datafield (the field's data as hexadecimal
// UTF-16LE); \footnote after \chftn (an automatically numbered note) or after its custom mark
// (the up to ten units written in the group that holds the note); the style sheet (names with
// font and size), \docvar, \deftab, the file table with \subdocument, and the text of text
// boxes (\shptxt). Reading a document, \sect outside fields in the main text is a section break
// (a paragraph mark goes before it when none does; pasted, it stays a paragraph mark), \header
// and \headerr (\footer, \footerr) in the main text give the primary header (footer) of the
// section in which they stand, the first-page and even-page ones are skipped, a paragraph's \sN
// names its style (one named "Normal" is the default), and \info gives \title, \subject,
// \author, \keywords and \doccomm. Every other destination is skipped.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/word/WordModel.h"

namespace qz::hosts::word {

struct TWordRtfContent {
  TWordFragment Main;
  // Only when reading a document: the text boxes, variables, styles and the rest.
  std::vector<std::unique_ptr<TWordFragment>> Frames;
  std::vector<std::pair<qz::WideString, qz::WideString>> Variables;
  std::vector<TWordStyleDef> Styles;
  std::optional<int32_t> DefaultTabStop;  // twips
  std::vector<qz::WideString> Subdocuments;
  // The last section's header and footer (nullptr: none of its own); the others go with the
  // section breaks in Main.
  std::unique_ptr<TWordFragment> Header;
  std::unique_ptr<TWordFragment> Footer;
  std::array<qz::WideString, TWordDocModel::kPropertyCount> Properties;
};

enum class TWordRtfMode : uint8_t { Paste, Document };

// Reads the RTF; formats are kept in the given table. Text in a code page comes through
// codePage unless the header names another (\ansicpg) that can be read.
TWordRtfContent ReadWordRtf(std::string_view rtf, TWordFormats& formats, TWordRtfMode mode,
                            int32_t codePage = 1252);
// Reads a document into a new model (nothing but its final mark): the main text with its final
// paragraph's format, the text boxes, the variables, the styles (by name, without regard to
// case: one the RTF names replaces the model's of that name where it stands, the others follow
// in order, the later of two with one name holding), the default tab stop and the
// subdocuments.
void ReadWordRtfDocument(std::string_view rtf, TWordDocModel& model, int32_t codePage = 1252);

}  // namespace qz::hosts::word
