#include "tools/export/uNoteConvert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::tools::qzexport {
namespace {

using namespace std::string_literals;

TEST(NoteConvertTest, OnlyRtfConvertsAndPassesUnchanged) {
  struct Case {
    const char* Name;
    std::string Content;
    TNoteForm Form;
  };
  const std::vector<Case> cases = {
      {"empty", "", TNoteForm::nfEmpty},
      {"RTF", "{\\rtf1\\ansi {\\b bold} text}", TNoteForm::nfRtf},
      {"RTF cut short", "{\\rtf1\\ansi {\\b bo", TNoteForm::nfRtf},
      {"the RTF signature alone", "{\\rtf", TNoteForm::nfRtf},
      {"RTF behind blanks", "  {\\rtf1 x}", TNoteForm::nfText},
      {"upper-case signature", "{\\RTF1 x}", TNoteForm::nfText},
      {"ASCII text", "plain words\r\nand a line", TNoteForm::nfText},
      {"UTF-8 text", "\xE4\xBD\xA0\xE5\xA5\xBD", TNoteForm::nfText},
      {"a text with a NUL", "abc\0def"s, TNoteForm::nfBinary},
      {"UTF-16LE text", "a\0b\0"s, TNoteForm::nfBinary},
      {"ill-formed UTF-8", "caf\xE9", TNoteForm::nfBinary},
      {"overlong UTF-8", "\xC0\xAF", TNoteForm::nfBinary},
      {"encoded surrogate", "\xED\xA0\x80", TNoteForm::nfBinary},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", TNoteForm::nfBinary},
      {"cut sequence", "ok\xE4\xBD", TNoteForm::nfBinary},
      {"binary document", "\x01\x02\x03\xFF\xFE", TNoteForm::nfBinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DetectNoteForm(c.Content), c.Form);
    RawByteString rtf = "untouched";
    const bool converted = ConvertNoteToRtf(c.Content, rtf);
    EXPECT_EQ(converted, c.Form == TNoteForm::nfRtf);
    EXPECT_EQ(rtf, converted ? c.Content : "untouched");
  }
}

}  // namespace
}  // namespace qz::tools::qzexport
