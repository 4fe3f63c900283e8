#include "formatter/QZMarkedFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/files/ExceptionLogTestEnv_test.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TextHelpers.h"

namespace qz {
namespace {

using test::U8;

// The fields of a collection as "name: ranges", the ranges in their stored form with blanks
// for the TABs.
std::vector<std::string> Describe(const TMarkedFields& fields) {
  std::vector<std::string> result;
  for (int i = 0; i < fields.Count(); ++i) {
    const TMarkedField& field = fields.Items(i);
    std::string ranges = U8(field.MarkedItems().ToWideString());
    for (char& c : ranges) c = c == '\t' ? ' ' : c;
    result.push_back(U8(field.FieldName()) + ": " + ranges);
  }
  return result;
}

struct LoadCase {
  const char* Name;
  const char16_t* Stored;
  std::vector<std::string> Fields;
  const char16_t* Written;
};

TEST(MarkedFields, ReadsAndWritesTheStoredForm) {
  const LoadCase cases[] = {
      {"two ranges",
       u"title;i|5|7\tb|1|3\t\r\n",
       {"title: i|5|7 b|1|3 "},
       u"title;i|5|7\tb|1|3\t\r\n"},
      {"no final separators",
       u"title;i|5|7\tb|1|3",
       {"title: i|5|7 b|1|3 "},
       u"title;i|5|7\tb|1|3\t\r\n"},
      {"every line break",
       u"title;b|1|2\njournal;i|1|1\rabstract;u|2|3\r\n",
       {"title: b|1|2 ", "journal: i|1|1 ", "abstract: u|2|3 "},
       u"title;b|1|2\t\r\njournal;i|1|1\t\r\nabstract;u|2|3\t\r\n"},
      {"an empty line ends the text",
       u"title;b|1|2\r\n\r\njournal;i|1|1\r\n",
       {"title: b|1|2 "},
       u"title;b|1|2\t\r\n"},
      {"an empty range ends the list",
       u"title;b|1|2\t\ti|1|1",
       {"title: b|1|2 "},
       u"title;b|1|2\t\r\n"},
      {"two lines of one field",
       u"title;b|1|2\r\ntitle;i|3|4\r\n",
       {"title: b|1|2 i|3|4 "},
       u"title;b|1|2\ti|3|4\t\r\n"},
      {"names compare exactly",
       u"title;b|1|2\r\nTitle;i|3|4\r\n",
       {"title: b|1|2 ", "Title: i|3|4 "},
       u"title;b|1|2\t\r\nTitle;i|3|4\t\r\n"},
      {"a range held already, ignoring case",
       u"title;b|1|2\tB|1|2\tb|1|3\r\ntitle;B|1|2",
       {"title: b|1|2 b|1|3 "},
       u"title;b|1|2\tb|1|3\t\r\n"},
      {"numbers with signs, blanks and control characters",
       u"title;b|+4|\x01"
       u"2\r\ntitle;i| 3 |-4\r\n",
       {"title: b|4|2 i|3|-4 "},
       u"title;b|4|2\ti|3|-4\t\r\n"},
      {"a blank in a name or a first range skips the line",
       u"ti tle;b|1|2\r\ntitle;b|1| 2\r\njournal;i|1|1",
       {"journal: i|1|1 "},
       u"journal;i|1|1\t\r\n"},
      {"a line without one \";\" is skipped",
       u"title;b|1|2;x\r\ntitle\r\na;b;c\r\nj;i|1|1",
       {"j: i|1|1 "},
       u"j;i|1|1\t\r\n"},
      {"an empty name is a field of its own per line",
       u";b|1|2\r\n;i|1|1",
       {": b|1|2 ", ": i|1|1 "},
       u";b|1|2\t\r\n;i|1|1\t\r\n"},
      {"a field without ranges is not written",
       u"title;\t\r\njournal;i|1|1",
       {"title: ", "journal: i|1|1 "},
       u"journal;i|1|1\t\r\n"},
      {"nothing", u"", {}, u""},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMarkedFields fields;
    fields.LoadFromWideString(c.Stored);
    EXPECT_EQ(Describe(fields), c.Fields);
    EXPECT_EQ(U8(fields.ToWideString()), U8(c.Written));
    // What was written reads back to the same text.
    TMarkedFields again;
    again.LoadFromWideString(fields.ToWideString());
    EXPECT_EQ(U8(again.ToWideString()), U8(c.Written));
  }
}

// A bad range stops reading with "Value is not valid"; what was read before it stays, the range
// being read with what was read of it.
TEST(MarkedFields, ABadRangeRaisesAndKeepsWhatWasRead) {
  const LoadCase cases[] = {
      {"start 0", u"title;b|0|2", {"title: b|0|2 "}, nullptr},
      {"length 0 after a good range",
       u"title;b|1|2\ti|3|0\tu|1|1",
       {"title: b|1|2 i|3|0 "},
       nullptr},
      {"no number", u"title;b|1|2\ti|x|3", {"title: b|1|2 i|0|3 "}, nullptr},
      {"hexadecimal is no decimal number", u"title;b|0x10|2", {"title: b|0|2 "}, nullptr},
      {"too large for 32 bits", u"title;b|2147483648|1", {"title: b|0|1 "}, nullptr},
      {"two parts", u"title;b|1", {"title: "}, nullptr},
      {"four parts", u"title;b|1|2|3", {"title: "}, nullptr},
      {"a later field",
       u"journal;i|1|1\r\ntitle;b||2\r\nabstract;u|1|1",
       {"journal: i|1|1 ", "title: b|0|2 "},
       nullptr},
      {"a line added to a field", u"title;b|1|2\r\ntitle;i|1", {"title: b|1|2 "}, nullptr},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMarkedFields fields;
    try {
      fields.LoadFromWideString(c.Stored);
      ADD_FAILURE() << "no exception";
    } catch (const EMarkedField& e) {
      EXPECT_EQ(e.Message(), u"Value is not valid");
    }
    EXPECT_EQ(Describe(fields), c.Fields);
  }
}

TEST(MarkedFields, RangeTextsOnTheirOwn) {
  TMarkedItems items;
  items.Add().SetValues(u"sub", -3, 5);
  EXPECT_EQ(items.GetMarkedItem(0).ToWideString(), u"sub|-3|5");
  EXPECT_EQ(items.GetMarkedItem(0).EndPosition(), 1);
  EXPECT_FALSE(items.GetMarkedItem(0).IsValid());
  EXPECT_TRUE(items.HasSameItem(u"SUB| -3 |5"));
  EXPECT_FALSE(items.HasSameItem(u"sub|-3|4"));
  // A start of 0 is only an error when a range is read.
  EXPECT_FALSE(items.HasSameItem(u"sub|0|5"));
  EXPECT_THROW(items.HasSameItem(u"sub|1"), EMarkedField);
  EXPECT_TRUE(items.Add().SetValues(u"b", 1, 1).IsValid());
  EXPECT_FALSE(items.Add().SetValues(u"", 1, 1).IsValid());
  EXPECT_FALSE(items.Add().SetValues(u"b", 1, 0).IsValid());
  // Outside a field a range covers no text.
  EXPECT_EQ(items.GetMarkedItem(1).PlainText(), u"");

  // A field's ranges see its plain text as far as it reaches; the ends of ranges with the
  // largest stored values do not overflow.
  TMarkedFields fields;
  TMarkedField* field = fields.GetMarkedFieldByName(u"title", true);
  field->SetPlainText(u"abcdef");
  TMarkedItems& own = field->MarkedItems();
  EXPECT_EQ(own.Container(), field);
  EXPECT_EQ(own.Add().SetValues(u"b", 2, 3).PlainText(), u"bcd");
  EXPECT_EQ(own.Add().SetValues(u"b", 5, 9).PlainText(), u"ef");
  EXPECT_EQ(own.Add().SetValues(u"b", -1, 3).PlainText(), u"a");
  EXPECT_EQ(own.Add().SetValues(u"b", 2147483647, 2147483647).EndPosition(), 4294967293);
  EXPECT_EQ(own.GetMarkedItem(3).PlainText(), u"");
  EXPECT_THROW(own.GetMarkedItem(4), EListError);
}

TEST(MarkedFields, FieldsAreFoundByTheirExactName) {
  TMarkedFields fields;
  EXPECT_EQ(fields.GetMarkedFieldByName(u"title"), nullptr);
  EXPECT_EQ(fields.GetMarkedFieldByName(u"title", false), nullptr);
  EXPECT_EQ(fields.Count(), 0);
  TMarkedField* title = fields.GetMarkedFieldByName(u"title", true);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->FieldName(), u"title");
  EXPECT_EQ(fields.GetMarkedFieldByName(u"title", true), title);
  EXPECT_EQ(fields.GetMarkedFieldByName(u"title"), title);
  EXPECT_EQ(fields.GetMarkedFieldByName(u"Title"), nullptr);
  EXPECT_EQ(fields.GetMarkedFieldByName(u"", true), nullptr);
  EXPECT_EQ(fields.Count(), 1);

  // A line read into a field: blanks and ";" separate; a bad line clears the ranges only.
  EXPECT_TRUE(title->LoadFromWideString(u"journal;b|1|2"));
  EXPECT_EQ(title->FieldName(), u"journal");
  EXPECT_FALSE(title->LoadFromWideString(u"x y;b|1|2"));
  EXPECT_EQ(title->FieldName(), u"journal");
  EXPECT_EQ(title->MarkedItems().Count(), 0);
  EXPECT_TRUE(title->AddFromWideString(u"any name;b|1|2\ti|2|2"));
  EXPECT_EQ(title->FieldName(), u"journal");
  EXPECT_EQ(title->ToWideString(), u"journal;b|1|2\ti|2|2\t");
  EXPECT_FALSE(title->AddFromWideString(u"a;b;i|2|2"));
}

struct MarkupCase {
  const char* Name;
  const char16_t* Text;
  const char16_t* Ranges;  // stored range list
  const char16_t* Markup;  // nullptr: "UBBCode Stack Error"
};

TEST(MarkedFields, MarkupNestsTheTags) {
  const MarkupCase cases[] = {
      {"crossing ranges", u"abcdef", u"b|1|4\ti|3|4", u"<b>ab<i>cd</i></b><i>ef</i>"},
      {"crossing ranges given the other way", u"abcdef", u"i|3|4\tb|1|4",
       u"<b>ab<i>cd</i></b><i>ef</i>"},
      {"no ranges", u"abc", u"", u"abc"},
      {"the whole text", u"abc", u"b|1|3", u"<b>abc</b>"},
      {"nested", u"abcdef", u"b|1|6\ti|2|2", u"<b>a<i>bc</i>def</b>"},
      {"one character where a longer range starts", u"abcd", u"i|1|4\tb|1|1",
       u"<i><b>a</b>bcd</i>"},
      {"one character first where a longer range starts", u"abcd", u"b|1|1\ti|1|4",
       u"<i><b>a</b>bcd</i>"},
      {"one character where a longer range ends", u"abcd", u"i|1|4\tb|4|1", u"<i>abc<b>d</b></i>"},
      {"three crossing", u"abcdefg", u"b|1|3\ti|2|4\tu|3|5",
       u"<b>a<i>b<u>c</u></i></b><i><u>de</u></i><u>fg</u>"},
      {"touching ranges of one code", u"abcd", u"b|1|2\tb|3|2", u"<b>ab</b><b>cd</b>"},
      {"codes differing in case are different tags", u"abc", u"b|1|2\tB|2|2",
       u"<b>a<B>b</B></b><B>c</B>"},
      {"codes of several letters", u"H2O", u"sub|2|1\tsup|3|1", u"H<sub>2</sub><sup>O</sup>"},
      {"positions count code units", u"a\U0001D400b", u"b|2|2", u"a<b>\U0001D400</b>b"},
      {"a range wholly beyond the text", u"abc", u"b|4|2", u"abc"},
      {"an empty text", u"", u"b|1|1", u""},
      {"overlapping ranges of one code", u"abcd", u"b|1|3\tb|2|3", nullptr},
      {"a range running past the end", u"abc", u"b|2|5", nullptr},
      {"a range starting before the text", u"abc", u"b|-1|3", nullptr},
      {"a range of negative length", u"abcdef", u"b|4|-1", nullptr},
  };
  for (const MarkupCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMarkedFields fields;
    TMarkedField* field = fields.GetMarkedFieldByName(u"title", true);
    field->SetPlainText(c.Text);
    field->MarkedItems().LoadFromWideString(c.Ranges);
    if (c.Markup != nullptr) {
      EXPECT_EQ(U8(field->UBBText()), U8(c.Markup));
    } else {
      try {
        field->UBBText();
        ADD_FAILURE() << "no exception";
      } catch (const EMarkedField& e) {
        EXPECT_EQ(e.Message(), u"UBBCode Stack Error");
      }
    }
  }
}

using MarkedFieldsLogTest = test::ExceptionLogFixture;

// The value of a field as the formatter writes it. A value from a document that is malformed
// leaves the field's text unmarked and is written to the exception log; it never stops the
// formatting.
TEST_F(MarkedFieldsLogTest, FieldTextsAreMarkedUpOrLeftPlain) {
  struct Case {
    const char* Name;
    const char16_t* Stored;
    const char16_t* Markup;
    bool Logged;
  };
  const Case cases[] = {
      {"marked", u"journal;b|1|1\r\ntitle;i|1|3\t\r\n", u"<i>abc</i>def", false},
      {"another field only", u"journal;i|1|3", u"abcdef", false},
      {"no marks", u"", u"abcdef", false},
      {"ranges that do not fit", u"title;i|2|9", u"abcdef", false},
      {"a malformed range", u"title;i|0|3", u"abcdef", true},
      {"a malformed range of another field", u"title;i|1|3\r\njournal;b|x|1", u"abcdef", true},
  };
  TMarkedFields fields;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string before = LogBytes();
    EXPECT_EQ(U8(fields.MarkupFieldText(c.Stored, u"title", u"abcdef")), U8(c.Markup));
    const std::string written = LogBytes().substr(before.size());
    EXPECT_EQ(written.find("EMarkedField: Value is not valid") != std::string::npos, c.Logged)
        << written;
  }
  // Every call starts from what it is given alone.
  EXPECT_EQ(fields.MarkupFieldText(u"title;b|1|1", u"title", u"xy"), u"<b>x</b>y");
  EXPECT_EQ(fields.MarkupFieldText(u"journal;b|1|1", u"title", u"xy"), u"xy");
  EXPECT_EQ(fields.Count(), 1);
}

// Subclasses hear of every field's changes; loading changes nothing they hear of.
class RecordingFields : public TMarkedFields {
 public:
  std::vector<std::string> Heard;

 protected:
  void DoFieldChanged(TMarkedField& Field) override {
    Heard.push_back("changed " + U8(Field.FieldName()));
  }
  void DoFieldValueChanged(const WideString& AField, const WideString& AValue) override {
    Heard.push_back("value " + U8(AField) + "=" + U8(AValue));
  }
  void Changed() override { Heard.push_back("collection"); }
};

TEST(MarkedFields, EveryFieldReportsToItsCollection) {
  RecordingFields fields;
  fields.LoadFromWideString(u"title;b|1|2\r\njournal;i|1|1");
  EXPECT_TRUE(fields.Heard.empty());
  TMarkedField* title = fields.GetMarkedFieldByName(u"title");
  title->SetPlainText(u"abcdef");
  title->Mark(u"u", 2, 2);
  title->InsertText(u"X", 1);
  fields.GetMarkedFieldByName(u"abstract", true)->SetPlainText(u"xyz");
  EXPECT_NE(fields.MarkField(u"abstract", u"i", 1, 1), nullptr);
  EXPECT_EQ(fields.MarkField(u"journal", u"i", 1, 1), nullptr);  // no plain text
  EXPECT_EQ(fields.Heard,
            (std::vector<std::string>{"changed title", "changed title", "value title=Xabcdef",
                                      "changed abstract", "collection", "collection"}));
  EXPECT_EQ(fields.Count(), 3);
}

// The fuzz target's seeds: a stored text, U+0000, a plain text, as UTF-16LE.
TEST(MarkedFields, FuzzSeedsAreWrittenByTheWriter) {
  struct Seed {
    const char* File;
    std::vector<std::vector<const char16_t*>> Fields;  // name, then code, start, length, ...
    const char16_t* Plain;
  };
  const Seed seeds[] = {
      {"title-two-codes.bin",
       {{u"title", u"i", u"5", u"7", u"b", u"1", u"3"}},
       u"The Art of War and Peace"},
      {"crossing.bin", {{u"title", u"b", u"1", u"4", u"i", u"3", u"4"}}, u"abcdef"},
      {"many-fields.bin",
       {{u"title", u"sup", u"2", u"1"},
        {u"journal", u"sub", u"1", u"2", u"u", u"3", u"3"},
        {u"abstract", u"k", u"1", u"100"}},
       u"H2O \u6C34 \U0001D400"},
      {"one-char-ranges.bin",
       {{u"title", u"i", u"1", u"4", u"b", u"1", u"1", u"u", u"4", u"1"}},
       u"abcd"},
  };
  std::vector<test::FuzzSeed> written;
  for (const Seed& seed : seeds) {
    TMarkedFields fields;
    for (const auto& f : seed.Fields) {
      TMarkedField* field = fields.GetMarkedFieldByName(f[0], true);
      for (size_t i = 1; i + 2 < f.size(); i += 3) {
        field->MarkedItems().Add().SetValues(f[i], StrToInt(f[i + 1]), StrToInt(f[i + 2]));
      }
    }
    WideString text = fields.ToWideString();
    text += u'\0';
    text += seed.Plain;
    written.emplace_back(seed.File, test::Utf16LEBytes(text));
  }
  test::CheckFuzzCorpus("MarkedFieldsFuzz", written);
}

}  // namespace
}  // namespace qz
