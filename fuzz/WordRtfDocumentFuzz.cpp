// A document the stand-in word processor opens may come from any program. Whatever its bytes,
// the document read must be sound: every field whole and nested in every story, every note with
// its reference outside every code and its text in reference order, the description in the
// fixture markup building the same document again; and the document saved (7-bit, well-formed
// RTF, its font names without groups of their own) and opened again must be equal to it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "WordDocumentChecks.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordRtfReader.h"

namespace {

using namespace qz::hosts;

using namespace qz::hosts::word;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (qz::SetSystemAnsiCodePage(1252), true);
  (void)ready;
  const std::string_view rtf(reinterpret_cast<const char*>(data), size);

  TWordDocModel model;
  ReadWordRtfDocument(rtf, model, 936);
  qz::fuzz::CheckWordDocument(model);
  qz::fuzz::CheckWordDocumentRoundTrips(model);
  return 0;
}
