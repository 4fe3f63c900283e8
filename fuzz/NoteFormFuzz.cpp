// Notes come from library files, which are outside input. The input is one stored note: its form
// is told and, when it is RTF, it passes unchanged; no other form converts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "tools/export/uNoteConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz::tools::qzexport;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const TNoteForm form = DetectNoteForm(content);
  qz::fuzz::Check((form == TNoteForm::nfEmpty) == content.empty());
  qz::fuzz::Check((form == TNoteForm::nfRtf) == content.starts_with("{\\rtf"));
  if (form == TNoteForm::nfText) {
    qz::fuzz::Check(content.find('\0') == std::string_view::npos);
  }
  qz::RawByteString rtf = "before";
  const bool converted = ConvertNoteToRtf(content, rtf);
  qz::fuzz::Check(converted == (form == TNoteForm::nfRtf));
  qz::fuzz::Check(rtf == (converted ? content : std::string_view("before")));
  qz::fuzz::Check(!NoteFormName(form).empty());
  return 0;
}
