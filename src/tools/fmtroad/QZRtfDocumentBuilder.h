// One RTF document made of the documents that the formatters' RTF producers write: a
// citation's, a footnote's, the bibliography's, the report's. Each of those is a whole document
// with its own font and colour tables (the producer's format, QZRtfProducer.h); the builder
// takes the body of each, gives its fonts and colours their numbers in the one document's
// tables (the same font entry or colour keeps one number) and rewrites the body's \f and \cf
// words to those numbers. A font's name is written in the form other readers take it in: a
// character the producer wrote as a group of its own ("{\u23435 ?}") stands without the group
// ("\u23435?"), so that two producers' entries of one font in either form are one entry; a CJK
// face has its character set there, and a run in it selects it also as its double-byte font
// ("\dbch\af", QZRtfFaces.h), so that other readers show CJK text in that face. The result:
//
//   "{\rtf1\ansi\ansicpg" <code page of the first document> ["\deff0"]
//   [ "{\fonttbl" entries "}" ] [ "{\colortbl;" entries "}" ] "\pard\plain" bodies "}"
//
// Bodies are appended as they are, one after another; a body can be put inside a destination
// group instead ("{\footnote" body "}"). The documents are the producer's own output; one that
// is not in its form (no "{\rtf" group, unbalanced groups, a font or colour number without its
// table entry) is refused with EConvertError and leaves the document as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/QZXBase.h"

namespace qz::tools::fmtroad {

class TRtfDocumentBuilder {
 public:
  // Appends the body of Rtf (a producer's result, 7-bit text).
  void AppendDocument(WideStringView Rtf);
  // Appends the body inside a group that starts with the control words Destination, as in
  // "\footnote\pard\plain".
  void AppendDocument(WideStringView Rtf, std::string_view Destination);
  // Appends control words and text written by the caller, such as "\par\pard\plain ".
  void AppendRaw(std::string_view Rtf) { FBody += Rtf; }
  // Room for a body of about Bytes (its documents' sizes less their heads), and for the head
  // the result puts before it: a long document then grows in place instead of by doubling.
  void Reserve(size_t Bytes) { FBody.reserve(Bytes + kHeadRoom); }

  // The document so far.
  std::string Result() const;
  // The document, made of the body where it stands (a long document is not copied); the
  // builder is left empty.
  std::string TakeResult();
  int32_t FontCount() const noexcept { return static_cast<int32_t>(FFonts.size()); }
  int32_t ColorCount() const noexcept { return static_cast<int32_t>(FColors.size()); }

 private:
  // Appends a document's body with its numbers rewritten to Out, in one walk over the
  // document; a document that is refused leaves Out and the tables as they were.
  void TakeBody(WideStringView Rtf, std::string& Out);
  // The document's start, up to its body: code page, font and colour tables.
  std::string Head() const;

  // What a head usually takes (code page and tables), kept free for it by Reserve.
  static constexpr size_t kHeadRoom = 4096;

  int32_t FCodePage = -1;
  // Font entries after their number ("\fnil\fcharset0\fprq2 Times New Roman;") and colour
  // entries ("\red0\green0\blue0"), in the order of their numbers.
  std::vector<std::string> FFonts;
  std::vector<std::string> FColors;
  std::unordered_map<std::string, int32_t> FFontNumbers;
  std::unordered_map<std::string, int32_t> FColorNumbers;
  std::string FBody;
  // The head of the last document taken (up to its body), and what it gave: its code page and
  // the numbers its fonts and colours took in this document.
  WideString FLastHead;
  int32_t FLastCodePage = -1;
  std::vector<int32_t> FLastFontMap;
  std::vector<int32_t> FLastFontCharsets;  // by the document's own font number
  std::vector<int32_t> FLastColorMap;
};

}  // namespace qz::tools::fmtroad
