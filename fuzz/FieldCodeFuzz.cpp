// Field codes, command fields and bookmark names come from documents. The input is read as
// UTF-16LE code units (a last odd byte is dropped) and handed to every reader of the grammar;
// a normal form must parse back to the same kind and identifier.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "foundation/addin/QZAddinUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  const WideString text = fuzz::Utf16LEText(data, size);

  WideString id, rest, normCode, kind;
  if (ParseFieldCode(text, id, rest, normCode, kind)) {
    WideString id2, rest2, norm2, kind2;
    if (!ParseFieldCode(normCode, id2, rest2, norm2, kind2)) std::abort();
    if (kind2 != kind || id2 != id || !rest2.empty() || norm2 != normCode) std::abort();
    if (GetFieldTypeOfCode(text) < oftCitation) std::abort();
  } else if (GetFieldTypeOfCode(text) != oftField) {
    std::abort();
  }
  (void)IsFormatFieldCode(text);
  (void)GetFieldIDOfCode(text);

  TQZAddinCommand cmd = NoAddinCommand();
  WideString param;
  if (ParseCommandFieldName(text, cmd, param)) {
    if (!IsAddinCommand(cmd)) std::abort();
  } else if (!param.empty()) {
    std::abort();
  }

  const WideString guid = BookmarkNameToGUID(text);
  if (!guid.empty() && GUIDStrToBookmarkName(guid).size() > text.size()) std::abort();
  (void)GUIDStrToBookmarkName(text);
  return 0;
}
