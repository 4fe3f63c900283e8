#include "foundation/addin/QZAddinUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/QZBuildProfile.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/FuzzCorpus.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

constexpr WideStringView kGUID = u"{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}";

struct ParseResult {
  bool ok;
  WideString id, rest, normCode, kind;
};

ParseResult Parse(WideStringView code) {
  ParseResult r{false, u"<id>", u"<rest>", u"<norm>", u"<kind>"};
  r.ok = ParseFieldCode(code, r.id, r.rest, r.normCode, r.kind);
  return r;
}

TEST(FieldCode, EveryKindBuildsAndParsesBack) {
  for (int t = oftCitation; t <= oftCheckReport; ++t) {
    const auto type = static_cast<TOleFieldType>(t);
    const WideStringView kind = FieldKindOfType(type);
    const bool plain = type == oftBib || type == oftCommentList;
    const WideString code =
        plain ? BuildFieldCode(kind, u"", u"") : BuildFieldCode(kind, kGUID, u" \\* MERGEFORMAT");
    ParseResult r = Parse(code);
    ASSERT_TRUE(r.ok) << t;
    EXPECT_EQ(r.kind, kind);
    EXPECT_EQ(r.id, plain ? u"" : kGUID);
    EXPECT_EQ(r.rest, plain ? u"" : u" \\* MERGEFORMAT");
    EXPECT_EQ(r.normCode, plain ? code : BuildFieldCode(kind, kGUID, u""));
    EXPECT_EQ(GetFieldTypeOfCode(code), type);
    EXPECT_EQ(GetFieldIDOfCode(code), r.id);
    EXPECT_EQ(IsFormatFieldCode(code), IsFormatFieldType(type));
  }
}

TEST(FieldCode, BuildShapes) {
  EXPECT_EQ(BuildFieldCode(u"QZ.Ref", kGUID, u""),
            u" ADDIN QZ.Ref.{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}");
  EXPECT_EQ(BuildFieldCode(u"QZ.Bib", u"", u""), u" ADDIN QZ.Bib");
  EXPECT_EQ(BuildFieldCode(u"QZ.Cml", u"", u""), u" ADDIN QZ.Cml");
  // No check beyond the two plain kinds: an empty ID leaves the dot.
  EXPECT_EQ(BuildFieldCode(u"QZ.Fig", u"", u" x"), u" ADDIN QZ.Fig. x");
  EXPECT_THROW(BuildFieldCode(u"QZ.Bib", kGUID, u""), EAssertionFailed);
  EXPECT_THROW(BuildFieldCode(u"QZ.Cml", u"", u" x"), EAssertionFailed);
}

TEST(FieldCode, CitationWithFormatSwitch) {
  const WideString code = u" ADDIN QZ.Ref." + WideString(kGUID) + u" \\* MERGEFORMAT";
  ParseResult r = Parse(code);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.kind, u"QZ.Ref");
  EXPECT_EQ(r.id, kGUID);
  EXPECT_EQ(r.rest, u" \\* MERGEFORMAT");
  EXPECT_EQ(r.normCode, u" ADDIN QZ.Ref." + WideString(kGUID));
}

TEST(FieldCode, CodesThatAreNotTheAddins) {
  struct Case {
    const char16_t* code;
    const char16_t* kindAfter;  // what kind holds after the failed parse
  };
  const Case cases[] = {
      {u"", u"<kind>"},
      {u" ADDIN", u"<kind>"},         // six characters
      {u" addin QZ.Bib", u"<kind>"},  // prefix in lower case
      {u" HYPERLINK \"http://x\"", u"<kind>"},
      {u" PAGE ", u"<kind>"},
      {u" ADDIN QZ.Xyz", u"QZ.Xyz"},      // unknown kind word
      {u" ADDIN QZ.ref.{x}", u"QZ.ref"},  // kinds compare exactly
      {u" ADDIN QZ.Bib ", u"QZ.Bib "},
      {u" ADDIN .{0A1B2C3D}", u""},  // ".{" before the kind starts
      {u" ADDIN.{0A1B2C3D}", u""},
      {u" COMMENTS QZ.Cmt", u"TS QZ.Cmt"},  // the kind is read at the same place
  };
  for (const Case& c : cases) {
    ParseResult r = Parse(c.code);
    EXPECT_FALSE(r.ok) << std::u16string(c.code).size();
    EXPECT_EQ(r.kind, c.kindAfter);
    EXPECT_EQ(r.id, u"<id>");
    EXPECT_EQ(r.rest, u"<rest>");
    EXPECT_EQ(r.normCode, u"<norm>");
    EXPECT_EQ(GetFieldTypeOfCode(c.code), oftField);
    EXPECT_EQ(GetFieldIDOfCode(c.code), u"");
    EXPECT_FALSE(IsFormatFieldCode(c.code));
  }
}

// Other word processors save every field code without its leading blank: such a code reads as
// the code with it, and its normal form has the blank back.
TEST(FieldCode, CodesWithoutTheLeadingBlank) {
  const WideString guid(kGUID);
  struct Case {
    WideString code;
    bool ok;
    TOleFieldType type;
    WideString id, rest, normCode;
  };
  const Case cases[] = {
      {u"ADDIN QZ.Ref." + guid, true, oftCitation, guid, u"", u" ADDIN QZ.Ref." + guid},
      {u"ADDIN QZ.Cmt." + guid + u" \\* MERGEFORMAT", true, oftComment, guid, u" \\* MERGEFORMAT",
       u" ADDIN QZ.Cmt." + guid},
      {u"ADDIN QZ.Bib", true, oftBib, u"", u"", u"ADDIN QZ.Bib"},
      {u"ADDIN QZ.Rep." + guid + u"<Report/>", true, oftCheckReport, guid, u"<Report/>",
       u" ADDIN QZ.Rep." + guid},
      {u"ADDIN", false, oftField, u"<id>", u"<rest>", u"<norm>"},
      {u"ADDIN ", false, oftField, u"<id>", u"<rest>", u"<norm>"},
      {u"addin QZ.Bib", false, oftField, u"<id>", u"<rest>", u"<norm>"},
      {u"  ADDIN QZ.Bib", false, oftField, u"<id>", u"<rest>", u"<norm>"},
      {u"ADDIN QZ.Xyz", false, oftField, u"<id>", u"<rest>", u"<norm>"},
      {u"COMMENTS QZ.Cmt", false, oftField, u"<id>", u"<rest>", u"<norm>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.code));
    ParseResult r = Parse(c.code);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.id, c.id);
    EXPECT_EQ(r.rest, c.rest);
    EXPECT_EQ(r.normCode, c.normCode);
    EXPECT_EQ(GetFieldTypeOfCode(c.code), c.type);
    EXPECT_EQ(GetFieldIDOfCode(c.code), c.ok ? c.id : WideString());
  }
}

TEST(FieldCode, OddButAcceptedShapes) {
  // The seventh character is not checked.
  ParseResult r = Parse(u" ADDINxQZ.Rep");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.kind, u"QZ.Rep");
  // A truncated identifier is taken as it stands.
  r = Parse(u" ADDIN QZ.Cmt.{0A1B");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.id, u"{0A1B");
  EXPECT_EQ(r.rest, u"");
  EXPECT_EQ(r.normCode, u" ADDIN QZ.Cmt.{0A1B");
  // A bibliography code with an identifier still names the bibliography; the stray part is
  // dropped from the normal form.
  r = Parse(u" ADDIN QZ.Bib." + WideString(kGUID) + u" tail");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.kind, u"QZ.Bib");
  EXPECT_EQ(r.id, u"");
  EXPECT_EQ(r.rest, u"");
  EXPECT_EQ(r.normCode, u" ADDIN QZ.Bib");
  EXPECT_EQ(GetFieldTypeOfCode(u" ADDIN QZ.Cml.{x}"), oftCommentList);
}

// The field type and the position of the rest are read without the parts the full parse makes;
// they must answer as it does for every shape of code.
TEST(FieldCode, TypeAndRestStartAnswerAsTheFullParse) {
  const WideString guid(kGUID);
  std::vector<WideString> codes = {
      u"", u" ADDIN", u" ADDIN ", u" addin QZ.Bib", u" PAGE ", u" ADDIN QZ.Xyz",
      u" ADDIN QZ.ref.{x}", u" ADDIN QZ.Bib ", u" ADDIN .{0A1B2C3D}", u" ADDIN.{0A1B2C3D}",
      u" COMMENTS QZ.Cmt", u" ADDINxQZ.Rep", u" ADDIN QZ.Cmt.{0A1B", u" ADDIN QZ.Cml.{x}",
      u" ADDIN QZ.Bib." + guid + u" tail", u" ADDIN QZ.Ref." + guid,
      u" ADDIN QZ.Ref." + guid + u"<Citation/>", u" ADDIN QZ.Ref." + guid + u" \\* MERGEFORMAT",
      u" ADDIN QZ.Ref.{x}.{y}", u" ADDIN QZ.Rep", u" ADDIN QZ.Cml", u" ADDIN QZ.Bib",
      u" ADDIN QZ.Ref", u" ADDIN QZ.Cmt." + guid + u"<a>.{</a>"};
  // Codes saved without their leading blank.
  for (const WideString more : {u"ADDIN", u"ADDIN ", u"ADDIN QZ.Bib", u"ADDINxQZ.Rep",
                                u"ADDIN .{0A1B2C3D}", u"ADDIN.{x}"}) {
    codes.push_back(more);
  }
  codes.push_back(u"ADDIN QZ.Ref." + guid + u" \\* MERGEFORMAT");
  for (const WideString& code : codes) {
    SCOPED_TRACE(testing::Message() << std::string(code.begin(), code.end()));
    ParseResult r = Parse(code);
    TOleFieldType expected = oftField;
    if (r.ok) {
      const auto it = std::find(FieldKinds.begin(), FieldKinds.end(), r.kind);
      expected = static_cast<TOleFieldType>(oftCitation + (it - FieldKinds.begin()));
    }
    EXPECT_EQ(GetFieldTypeOfCode(code), expected);
    WideString id = u"<id>", normCode = u"<norm>", kind = u"<kind>";
    size_t restStart = 12345;
    EXPECT_EQ(ParseFieldCode(code, id, restStart, normCode, kind), r.ok);
    EXPECT_EQ(id, r.id);
    EXPECT_EQ(normCode, r.normCode);
    EXPECT_EQ(kind, r.kind);
    if (r.ok) {
      ASSERT_LE(restStart, code.size());
      EXPECT_EQ(code.substr(restStart), r.rest);
    } else {
      EXPECT_EQ(restStart, 12345u);
    }
  }
}

TEST(BookmarkNames, GUIDTextRoundTrip) {
  const WideString name = GUIDStrToBookmarkName(kGUID);
  EXPECT_EQ(name, u"_qzb0A1B2C3D_4E5F_6789_ABCD_EF0123456789");
  EXPECT_EQ(name.size(), 40u);
  EXPECT_EQ(name.find_first_of(u"-{}"), WideString::npos);
  EXPECT_EQ(BookmarkNameToGUID(name), kGUID);
  EXPECT_EQ(BookmarkNameToGUID(u"_qzf0A1B2C3D_4E5F_6789_ABCD_EF0123456789"), kGUID);
}

TEST(BookmarkNames, GUIDValues) {
  for (int i = 0; i < 20; ++i) {
    TGUID g;
    CreateGUIDValue(g);
    const WideString name = GUIDToBookmarkName(g);
    EXPECT_EQ(name.size(), 40u);
    EXPECT_TRUE(StartsStr(u"_qzb", name));
    EXPECT_EQ(name.find_first_of(u"-{}"), WideString::npos);
    EXPECT_EQ(BookmarkNameToGUID(name), GUIDToWideString(g));
    EXPECT_EQ(WideStringToGUID(BookmarkNameToGUID(name)), g);
  }
  EXPECT_EQ(GUIDToBookmarkName(TGUID{}), u"_qzb00000000_0000_0000_0000_000000000000");
}

TEST(BookmarkNames, OtherNames) {
  EXPECT_EQ(BookmarkNameToGUID(u"_QZB0A1B2C3D_4E5F_6789_ABCD_EF0123456789"), u"");
  EXPECT_EQ(BookmarkNameToGUID(u"_Toc123456789"), u"");
  EXPECT_EQ(BookmarkNameToGUID(u""), u"");
  // Short or long names are cut to what is there, never read past.
  EXPECT_EQ(BookmarkNameToGUID(u"_qzb"), u"{}");
  EXPECT_EQ(BookmarkNameToGUID(u"_qzbAB_C"), u"{AB-C}");
  EXPECT_EQ(BookmarkNameToGUID(u"_qzb0A1B2C3D_4E5F_6789_ABCD_EF0123456789_more"), kGUID);
  EXPECT_EQ(GUIDStrToBookmarkName(u""), u"_qzb");
  EXPECT_EQ(GUIDStrToBookmarkName(u"{"), u"_qzb");
}

TEST(CommandField, Table) {
  struct Case {
    const char16_t* text;
    bool ok;
    TQZAddinCommand cmd;
    const char16_t* param;
  };
  const Case cases[] = {
      {u"QZ.Cms_Insert", true, nacInsert, u""},
      {u"QZ.Cms_SelStyle_  Nature Chemistry \t", true, nacSelStyle, u"Nature Chemistry"},
      {u"QZ.Cms_SelStyle_a_b", true, nacSelStyle, u"a_b"},
      {u"QZ.Cms_insert", false, nacHelp, u""},
      {u"QZ.Cms_Nothing", false, nacHelp, u""},
      {u"QZ.Cms_Nothing_param", false, nacHelp, u""},
      {u"qz.cms_Insert", false, nacHelp, u""},
      {u"QZ.Cms_", false, nacHelp, u""},
      {u"QZ.Cms", false, nacHelp, u""},
      {u"", false, nacHelp, u""},
      {u"QZ.Cms__Insert", false, nacHelp, u""},
  };
  for (const Case& c : cases) {
    TQZAddinCommand cmd = nacHelp;
    WideString param = u"old";
    EXPECT_EQ(ParseCommandFieldName(c.text, cmd, param), c.ok) << std::u16string(c.text).size();
    EXPECT_EQ(cmd, c.cmd);
    EXPECT_EQ(param, c.param);
  }
}

TEST(WPSHost, OnlyTheX86BuildAsks) {
  const TBuildProfile saved = GetBuildProfile();
  SetBuildProfile(TBuildProfile::bpWordAddinX64);
  EXPECT_FALSE(IsWPSHost());
  SetBuildProfile(TBuildProfile::bpWordAddinX86);
  EXPECT_FALSE(IsWPSHost());  // the test program is not WPS.EXE
  SetBuildProfile(saved);
  const std::pair<const char16_t*, bool> names[] = {
      {u"WPS.EXE", true},   {u"wps.exe", true},     {u"C:\\Kingsoft\\wps.exe", true},
      {u"/x/WPS.EXE", true}, {u"wps", false},        {u"WINWORD.EXE", false},
      {u"MYWPS.EXE", false}, {u"", false},
  };
  for (const auto& [name, wps] : names) {
    SCOPED_TRACE(WideToAscii(name));
    EXPECT_EQ(IsWPSHostProgram(name), wps);
  }
}

// The seeds of the field-code fuzz target are written by the builders above. With
// QZ_WRITE_FUZZ_SEEDS set this test rewrites them; otherwise it checks that the committed corpus
// still holds what the builders write.
std::vector<std::pair<std::string, WideString>> FieldCodeSeeds() {
  std::vector<std::pair<std::string, WideString>> seeds;
  for (int t = oftCitation; t <= oftCheckReport; ++t) {
    const auto type = static_cast<TOleFieldType>(t);
    const WideStringView kind = FieldKindOfType(type);
    const bool plain = type == oftBib || type == oftCommentList;
    const std::string name = WideToAscii(kind).substr(3);
    seeds.emplace_back("code_" + name,
                       plain ? BuildFieldCode(kind, u"", u"") : BuildFieldCode(kind, kGUID, u""));
    if (!plain) {
      seeds.emplace_back("code_" + name + "_switch",
                         BuildFieldCode(kind, kGUID, u" \\* MERGEFORMAT"));
    }
  }
  seeds.emplace_back("bookmark", GUIDStrToBookmarkName(kGUID));
  seeds.emplace_back("cmd_insert", u"QZ.Cms_" + CommandName(nacInsert));
  seeds.emplace_back("cmd_selstyle", u"QZ.Cms_" + CommandName(nacSelStyle) + u"_ APA ");
  return seeds;
}

TEST(FieldCodeFuzzSeeds, CorpusMatchesTheBuilders) {
  std::vector<test::FuzzSeed> files;
  for (const auto& [name, text] : FieldCodeSeeds()) {
    files.emplace_back(name + ".bin", test::Utf16LEBytes(text));
  }
  test::CheckFuzzCorpus("FieldCodeFuzz", files);
}

}  // namespace
}  // namespace qz
