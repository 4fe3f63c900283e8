// qzword's document commands on the stand-in word processor with the add-in loaded: documents
// saved and opened, notes written by hand, and the document shown as its reader sees it.
#include "apps/qzword/QZWordDocuments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "apps/qzword/QZWordFixture_test.h"

namespace qz::apps::qzword {
namespace {

using testing_support::QZWordTest;
using testing_support::TScriptCase;

// A document is the user's, shared as the user chose: saving over one keeps its mode, a new one
// takes the file-creation mask as any editor's file does. The settings that the same session
// saves (a style chosen from the ribbon's menu) stay the user's alone.
TEST_F(QZWordTest, SavingADocumentKeepsItsModeAndSettingsStayPrivate) {
  qz::test::TScopedUmask mask(022);
  namespace fs = std::filesystem;
  struct Case {
    const char* file;
    int before;  // the mode of the file before the save, -1 for none
    int after;
  };
  const std::vector<Case> cases = {
      {"group.rtf", 0664, 0664},
      {"shared.rtf", 0644, 0644},
      {"private.rtf", 0600, 0600},
      {"new.rtf", -1, 0644},
  };
  std::string script = "new\ntype Shared text\nmenu QZ2StyleMenu\npick s_1\n";
  for (const Case& c : cases) {
    const std::string path = Temp.Dir() + c.file;
    if (c.before >= 0) {
      qz::test::WriteFileBytes(path, "{\\rtf1 older}");
      fs::permissions(path, fs::perms(c.before));
    }
    script += "save " + path + "\n";
  }
  std::ostringstream out;
  {
    TQZWordSession session(Options, out);
    ASSERT_EQ(session.LoadAddins(), 1);
    std::istringstream in(script);
    EXPECT_EQ(session.RunScript(in), 0) << out.str();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Temp.Dir() + c.file;
    EXPECT_NE(qz::test::ReadFileBytes(path).find("Shared text"), std::string::npos);
    EXPECT_EQ(static_cast<int>(fs::status(path).permissions() & fs::perms::all), c.after);
  }
  const fs::path settings = ConfigFolder() / "WordAddinConfig.dat";
  ASSERT_TRUE(fs::exists(settings)) << out.str();
  EXPECT_EQ(static_cast<int>(fs::status(settings).permissions() & fs::perms::all), 0600);
}

// A footnote written by hand: its mark at the cursor, text typed in it and a citation inserted
// there through the ribbon, then back to the text after its mark.
TEST_F(QZWordTest, AFootnoteIsWrittenByHand) {
  Options.LibraryFile = AsciiToWide(QZ_SOURCE_DIR) + u"/samples/references.xml";
  std::ostringstream out;
  TQZWordSession session(Options, out);
  ASSERT_EQ(session.LoadAddins(), 1);
  std::istringstream script(
      "new\ntype Notes can cite\nfootnote\ntype See \nrefs 101\nclick QZ2InsertCitation\n"
      "type  for more.\nback\ntype  too.\nshow\nmarkup\nback\n");
  EXPECT_EQ(session.RunScript(script), 1);  // the last "back": the cursor is in the text
  const std::string text = out.str();
  EXPECT_NE(text.find("Notes can cite\u00B9 too.\n--- notes\n1. See "), std::string::npos) << text;
  const size_t note = text.find("{N|");
  ASSERT_NE(note, std::string::npos) << text;
  const size_t field = text.find("ADDIN QZ.Ref.", note);
  EXPECT_LT(field, text.find(" for more.", note)) << text;
  EXPECT_NE(text.find("line 12: The cursor stands in no note"), std::string::npos) << text;
}

// Text typed right after a note's mark takes the format of the text before the mark, not the
// mark's raised one; in the note's text, and away from the mark, typing is as it was.
TEST_F(QZWordTest, TypingAfterANotesMarkTakesTheTextsFormat) {
  RunCases({
      {"after back",
       "new\ntype Notes can cite\nfootnote\ntype See\nback\ntype . More\nmarkup\n",
       {"Notes can cite{A:super|{N|{A:fs=20|See}{A:fs=20|\u00B6}}}. More\u00B6"},
       {"{A:super|. More}"}},
      {"a mark that opens the text",
       "new\nfootnote\ntype See\nback\ntype Text\nmarkup\n",
       {"{A:super|{N|{A:fs=20|See}{A:fs=20|\u00B6}}}Text\u00B6"},
       {"{A:super|Text}"}},
      {"a mark between two words",
       "new\ntype One two\nmove -4\nfootnote\nback\ntype ,\nmarkup\n",
       {"One{A:super|{N|{A:fs=20|\u00B6}}}, two\u00B6"},
       {"{A:super|,}"}},
  });
}

// "show" prints what a reader sees: field results without their codes, no hidden text (the
// footnote style's note marks stand hidden before each visible citation), and a note written by
// hand as its number, raised; "markup" keeps everything.
TEST_F(QZWordTest, ShowLeavesHiddenTextOut) {
  UseSamples();
  const std::string cite =
      "new\ntype Some text \nrefs 101\nclick QZ2InsertCitation\ntype . More sources \n"
      "refs 102 103\nclick QZ2InsertCitation\ntype .\n";
  RunCases({
      {"notes of the footnote style",
       cite + "answer style Footnote\nmenu QZ2StyleMenu\npick QZ2SelStyle\nshow\nmarkup\n",
       {"Some text 1. More sources 2,3.\n--- notes\n1. 1 J. A. Smith and A. van der Berg, "
        "Citation practice in long documents",
        "3. 3 \u5F20\u4E09 and \u674E\u56DB",
        // the markup still holds the hidden marks
        "{A:super,v|{N:1||"},
       {"text 11.", "sources 232,3."}},
      {"notes by hand and in a numbered style",
       "new\ntype One\nfootnote\ntype First\nback\ntype  two\nfootnote\ntype Second\nback\n"
       "type .\nshow\n",
       {"One\u00B9 two\u00B2.\n--- notes\n1. First\n2. Second\n"}},
  });
}

// Only a document opens: a file that is neither RTF nor plain text (a zip file such as an ODT,
// a picture) is refused with its line, as a template of "new" is; text in any of its encodings
// opens.
TEST_F(QZWordTest, AFileThatIsNoDocumentIsRefused) {
  const std::string zip = Temp.Dir() + "paper.odt";
  qz::test::WriteFileBytes(zip, std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) +
                                    "mimetypeapplication/vnd.oasis.opendocument.text");
  const std::string png = Temp.Dir() + "picture.png";
  qz::test::WriteFileBytes(png, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  const std::string text = Temp.Dir() + "notes.txt";
  qz::test::WriteFileBytes(text, "Plain words\nand a second line\n");
  const std::string utf16 = Temp.Dir() + "wide.txt";
  qz::test::WriteFileBytes(utf16, std::string("\xFF\xFE"
                                              "W\0i\0d\0e\0",
                                              10));
  const std::string rtf = Temp.Dir() + "letter.rtf";
  qz::test::WriteFileBytes(rtf, "{\\rtf1\\ansi Dear reader\\par}");
  RunCases({
      {"a zip file",
       "open " + zip + "\nshow\n",
       {"line 1: This file is neither an RTF document nor plain text: " + zip + "\n"},
       {},
       1},
      {"a picture",
       "open " + png + "\n",
       {"line 1: This file is neither an RTF document nor plain text: " + png + "\n"},
       {},
       1},
      {"a template that is none",
       "new " + zip + "\n",
       {"line 1: This file is neither an RTF document nor plain text: " + zip + "\n"},
       {},
       1},
      {"plain text", "open " + text + "\nshow\n", {"Plain words\nand a second line\n"}},
      {"text in UTF-16", "open " + utf16 + "\nshow\n", {"Wide\n"}},
      {"an RTF document", "open " + rtf + "\nshow\n", {"Dear reader\n"}},
  });
}

}  // namespace
}  // namespace qz::apps::qzword
