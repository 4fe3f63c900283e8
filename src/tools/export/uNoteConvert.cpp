#include "tools/export/uNoteConvert.h"

#include <cstdint>

namespace qz::tools::qzexport {

namespace {

// Whether Bytes are well-formed UTF-8 (shortest forms, no surrogates, up to U+10FFFF).
bool IsWellFormedUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t low = 0x80;
    uint32_t high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto t = static_cast<uint8_t>(bytes[i + k]);
      // Only the second byte has the narrowed range.
      const uint32_t min = k == 1 ? low : 0x80;
      const uint32_t max = k == 1 ? high : 0xBF;
      if (t < min || t > max) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

TNoteForm DetectNoteForm(std::string_view content) {
  if (content.empty()) return TNoteForm::nfEmpty;
  if (content.starts_with("{\\rtf")) return TNoteForm::nfRtf;
  if (content.find('\0') == std::string_view::npos && IsWellFormedUtf8(content)) {
    return TNoteForm::nfText;
  }
  return TNoteForm::nfBinary;
}

WideString NoteFormName(TNoteForm form) {
  switch (form) {
    case TNoteForm::nfEmpty:
      return u"empty";
    case TNoteForm::nfRtf:
      return u"RTF";
    case TNoteForm::nfText:
      return u"text";
    case TNoteForm::nfBinary:
      break;
  }
  return u"binary";
}

bool ConvertNoteToRtf(std::string_view content, RawByteString& rtf) {
  if (DetectNoteForm(content) != TNoteForm::nfRtf) return false;
  rtf.assign(content);
  return true;
}

}  // namespace qz::tools::qzexport
