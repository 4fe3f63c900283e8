// The forms in which a library stores a note, and their conversion to the RTF that the package
// carries. A note stored as RTF is the target form already and passes unchanged. The notes the
// main application writes with its rich-text editor are in that editor's own document format,
// which no reader on this platform understands: they, and every other form, cannot be
// converted, and the export leaves them as they are.
#pragma once

#include <string_view>

#include "base/QZXBase.h"

namespace qz::tools::qzexport {

enum class TNoteForm {
  nfEmpty,   // no bytes
  nfRtf,     // begins with "{\rtf"
  nfText,    // well-formed UTF-8 (or ASCII) without NUL bytes, not RTF
  nfBinary,  // anything else, the editor's binary documents among them
};

// The form of Content, told by its bytes alone.
TNoteForm DetectNoteForm(std::string_view content);
// "empty", "RTF", "text" or "binary", for the log.
WideString NoteFormName(TNoteForm form);

// The RTF of a stored note: True with Rtf set when the form converts; False, with Rtf as it was,
// when it does not.
bool ConvertNoteToRtf(std::string_view content, RawByteString& rtf);

}  // namespace qz::tools::qzexport
