#include "model/QZTranslatedFields.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/encoding/QZXIOUtils.h"
#include "model/ModelTestEnv_test.h"
#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

class TranslatedFieldsTest : public testing::Test {
 protected:
  test::ModelEnv FEnv;
};

void CheckBuiltInPairs(const TQZTranslatedFieldsMap& map) {
  struct Case {
    const char16_t* Field;
    const char16_t* Twin;
  };
  const Case cases[] = {
      {u"_journal", u"_tertiary_title"},
      {u"_tertiary_title", u"_translated_tertiary_title"},
      {u"TITLE", u"_translated_title"},
      {u"Author", u"_translated_author"},
      {u"_secondary_author", u"_translated_secondary_author"},
      {u"_volume", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.GetTranslatedField(c.Field), c.Twin) << testing::PrintToString(c.Field);
    EXPECT_EQ(map.HasTranslatedField(c.Field), *c.Twin != 0);
  }
  EXPECT_TRUE(map.IsTranslatedField(u"_translated_title"));
  EXPECT_FALSE(map.IsTranslatedField(u"_TRANSLATED_TITLE"));
  EXPECT_TRUE(map.IsTranslatedField(u"_tertiary_title"));
  EXPECT_FALSE(map.IsTranslatedField(u"title"));
}

TEST_F(TranslatedFieldsTest, AMissingFileIsWrittenWithTheBuiltInPairs) {
  const WideString file = FEnv.ConfigFileW("TranslatedFieldsDef.dat");
  ASSERT_FALSE(std::filesystem::exists(FEnv.ConfigFile("TranslatedFieldsDef.dat")));
  const TQZTranslatedFieldsMap& map = GetTranslatedFieldsMap();
  EXPECT_FALSE(map.UsesBuiltInDefault());
  EXPECT_EQ(map.FieldMaps().Count(), 9);
  CheckBuiltInPairs(map);
  WideString stored;
  ASSERT_TRUE(LoadWideFile(file, stored, true));
  EXPECT_EQ(stored, TQZTranslatedFieldsMap::DefaultText());
  EXPECT_EQ(stored.substr(0, 27), u"author,_translated_author\r\n");
  EXPECT_EQ(stored.back(), u'r');  // no line break after the last line
}

TEST_F(TranslatedFieldsTest, AnUnwritableFolderKeepsTheBuiltInPairsInMemory) {
  const std::filesystem::path config = FEnv.ConfigDir();
  std::filesystem::remove(config);
  test::WriteFileBytes(config, "not a folder");
  const TQZTranslatedFieldsMap& map = GetTranslatedFieldsMap();
  EXPECT_TRUE(map.UsesBuiltInDefault());
  CheckBuiltInPairs(map);
}

TEST_F(TranslatedFieldsTest, ReadsThePairsAsTheFileHasThem) {
  ASSERT_TRUE(SaveWideFile(FEnv.ConfigFileW("TranslatedFieldsDef.dat"),
                           u"title,_tt\r\nTitle,_second\nnote\rurl,_a,b\r\n_x,", true));
  const TQZTranslatedFieldsMap& map = GetTranslatedFieldsMap();
  EXPECT_EQ(map.GetTranslatedField(u"TITLE"), u"_tt");  // the first pair wins
  EXPECT_EQ(map.GetTranslatedField(u"url"), u"_a=b");
  EXPECT_EQ(map.GetTranslatedField(u"note"), u"");
  EXPECT_FALSE(map.HasTranslatedField(u"_x"));
  EXPECT_TRUE(map.IsTranslatedField(u"_second"));
  EXPECT_FALSE(map.IsTranslatedField(u"note"));
  EXPECT_FALSE(map.IsTranslatedField(u"_journal"));
}

TEST_F(TranslatedFieldsTest, AnEmptyFileGivesNoPairs) {
  FEnv.WriteConfigBytes("TranslatedFieldsDef.dat", "");
  const TQZTranslatedFieldsMap& map = GetTranslatedFieldsMap();
  EXPECT_EQ(map.FieldMaps().Count(), 0);
  EXPECT_EQ(map.GetTranslatedField(u"title"), u"");
}

TEST_F(TranslatedFieldsTest, AFileThatDoesNotDecryptRaisesAndKeepsNoMap) {
  FEnv.WriteConfigBytes("TranslatedFieldsDef.dat", "title,_translated_title\r\n");
  const WideString file = FEnv.ConfigFileW("TranslatedFieldsDef.dat");
  EXPECT_RAISES_MESSAGE(GetTranslatedFieldsMap(), EDecodeFileError,
                        u"Config file broken:\r\n\r\n" + file + u"\r\n\r\nyou need to reinstall");
  ASSERT_TRUE(SaveWideFile(file, u"title,_tt", true));
  EXPECT_EQ(GetTranslatedFieldsMap().GetTranslatedField(u"title"), u"_tt");
}

}  // namespace
}  // namespace qz
