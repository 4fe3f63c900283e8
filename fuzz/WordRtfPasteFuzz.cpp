// RTF reaches the stand-in word processor from the clipboard, where any program may have put
// anything. The input is pasted over a field's result in a document with fields, notes and
// bookmarks. Whatever it holds, the document must stay sound: every field whole and nested,
// every note with its reference outside every code and its text in reference order, the
// description in the fixture markup building the same document again, and the document written
// as RTF (7-bit, well formed) reading back equal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "WordDocumentChecks.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordMarkup.h"
#include "hosts/word/WordRtfReader.h"

namespace {

using namespace qz::hosts;

using namespace qz::hosts::word;

constexpr char16_t kDocument[] =
    u"Cited {F| ADDIN QZ.Ref.{x}|(old){N|a note¶}|data} and {B:_qzb1}kept{/B:_qzb1}.¶"
    u"{F| ADDIN QZ.Bib|entry{N:*|second note¶}}¶";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (qz::SetSystemAnsiCodePage(1252), true);
  (void)ready;
  const std::string_view rtf(reinterpret_cast<const char*>(data), size);

  TWordDocModel model;
  BuildWordMarkup(model, kDocument);
  TWordStory& main = model.Main();
  const auto field = model.FieldsIn(main, 0, main.Text.Length()).front();
  const TWordFieldExtent e = model.Extent(*field);
  TWordRtfContent content = ReadWordRtf(rtf, model.Formats(), TWordRtfMode::Paste, 936);
  model.Replace(main, e.Separator + 1, e.End, content.Main);

  qz::fuzz::CheckWordDocument(model);
  qz::fuzz::CheckWordDocumentRoundTrips(model);
  return 0;
}
