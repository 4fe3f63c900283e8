/*
 * Checks the add-in's list-header manager against a scratch configuration folder, and the sample
 * files in the source tree against the content that the Add and Fill functions build in memory.
 * The manager loads at its first use, so a test has to write the file before it asks for the
 * manager. The sample tests write the files first when the environment variable is set, then load
 * and compare them, and skip when the files cannot be decoded.
 */
#include "addin/lists/QZAddinUIUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "addin/lists/ListsTestEnv_test.h"
#include "addin/lists/QZDmImg.h"
#include "addin/lists/QZMetaDataGraphics.h"
#include "addin/lists/QZThemeClasses.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"

namespace qz::addin {
namespace {

class AddinListHeadersTest : public ::testing::Test {
 protected:
  // Its destructor resets the process objects, so a manager loaded in one test is not carried into
  // the next.
  test::ListsEnv env;
};

TEST_F(AddinListHeadersTest, TheAddinManagerReadsItsOwnFile) {
  TQZListHeaderManager written;
  AddSampleRefListMain(written);
  ASSERT_TRUE(written.SaveToFile(env.Model().ConfigFileW("WDListHeaders.dat")));
  // This first call does the loading and therefore has to follow SaveToFile; a manager made
  // earlier would have found no file and stayed empty.
  TQZListHeaderManager& addin = GetAddinListHeaderManager();
  ASSERT_EQ(addin.Count(), 1);
  EXPECT_EQ(addin.SaveToString(), written.SaveToString());
  EXPECT_EQ(GetListHeaderManager().Count(), 0);  // "ListHeaders.dat" is another file
}

TEST_F(AddinListHeadersTest, AMissingFileGivesAnEmptyManager) {
  EXPECT_EQ(GetAddinListHeaderManager().Count(), 0);
  // A lookup that finds no header is expected to give EmptyListHeader().
  EXPECT_EQ(GetAddinListHeaderManager().GetHeaders(RefListMainHeaderID), EmptyListHeader());
}

// The samples' header files hold the built-in reference list. They are enciphered with the demo
// key; a build with another key leaves them unchecked. QZ_WRITE_LIST_SAMPLES writes them anew.
TEST_F(AddinListHeadersTest, TheSampleFilesHoldTheBuiltInReferenceList) {
  TQZListHeaderManager builtIn;
  AddSampleRefListMain(builtIn);
  for (const char* name : {"ListHeaders.dat", "WDListHeaders.dat"}) {
    const std::filesystem::path file = std::filesystem::path(QZ_SOURCE_DIR) / "samples" / name;
    // Writing comes before loading, so a run that rewrites the samples also checks that they read
    // back equal.
    if (std::getenv("QZ_WRITE_LIST_SAMPLES") != nullptr) {
      ASSERT_TRUE(builtIn.SaveToFile(UTF8ToWide(file.string())));
    }
    TQZListHeaderManager committed;
    try {
      committed.LoadFromFile(UTF8ToWide(file.string()));
    } catch (const EDecodeFileError&) {
      // The skip leaves the test body at once, so the second file is not tried after the first
      // fails to decode. Other exceptions still fail the test.
      GTEST_SKIP() << "the samples are enciphered with another key";
    }
    EXPECT_EQ(committed.SaveToString(), builtIn.SaveToString()) << name;
  }
}

// The samples' theme and field images, checked and written in the same way.
TEST_F(AddinListHeadersTest, TheSampleThemeAndFieldImagesAreTheBuiltInOnes) {
  const std::filesystem::path samples = std::filesystem::path(QZ_SOURCE_DIR) / "samples";
  const WideString themeFile = UTF8ToWide((samples / "Themes" / "Sample.qzm").string());
  const WideString imagesFile = UTF8ToWide((samples / "FieldDefsImg.dat").string());
  TThemeConfigFile builtInTheme;
  FillSampleTheme(builtInTheme);
  TItemMetaDataManagerGraphic builtInImages;
  // Has to come before FillSampleFieldImages, whose first use of dmImages() reads the pictures;
  // with the folder still unset the icon lists would be empty.
  SetAddinDataFolder(u"" QZ_DATA_DIR);  // the data module's pictures, as the build wrote them
  FillSampleFieldImages(builtInImages);
  if (std::getenv("QZ_WRITE_LIST_SAMPLES") != nullptr) {
    std::filesystem::create_directories(samples / "Themes");
    builtInTheme.SaveToFile(themeFile);
    ASSERT_TRUE(builtInImages.SaveToFileImg(imagesFile));
  }
  TThemeConfigFile theme;
  TItemMetaDataManagerGraphic images;
  images.GetFieldDefs(itRef)->Add(u"template")->SetFieldType(ftImage);
  images.GetFieldDefs(itRef)->Add(u"rel_flags")->SetFieldType(ftFlags);
  try {
    theme.LoadFromFile(themeFile);
    ASSERT_TRUE(images.LoadFromFileImg(imagesFile));
  } catch (const EDecodeFileError&) {
    GTEST_SKIP() << "the samples are enciphered with another key";
  }
  EXPECT_EQ(theme.FontsMain().Name(), u"Arial");
  EXPECT_EQ(theme.Colors().ColorForm(), builtInTheme.Colors().ColorForm());
  EXPECT_EQ(theme.SpSkinIniStrings().Values(u"Name"), u"Sample");
  for (const char16_t* field : {u"template", u"rel_flags"}) {
    const TFieldImageList* want = FieldImages(*builtInImages.GetFieldDefs(itRef)->GetFields(field));
    const TFieldImageList* got = FieldImages(*images.GetFieldDefs(itRef)->GetFields(field));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Images, want->Images);
  }
  // The data module's relation list holds 4 pictures, but 16, or 2 to the power 4, are expected
  // here: assigning them to a flags field is not a one to one copy.
  EXPECT_EQ(FieldImages(*images.GetFieldDefs(itRef)->GetFields(u"rel_flags"))->Count(), 16);
}

}  // namespace
}  // namespace qz::addin
