/*
 * Tests field images at three levels: combining and encoding lists in memory, storing them through
 * a manager's encrypted file, and filling the template icons of the process-wide manager. Most use
 * tiny 4 x 4 images with a single coloured pixel, so an expected value can be worked out by hand.
 * One strip comes from test data instead, to cover row filters that the encoder here does not
 * write. The last test changes global state and restores the manager factory when it ends.
 */
#include "addin/lists/QZMetaDataGraphics.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/QZScopeGuard.h"

#include "addin/lists/ListsTestEnv_test.h"
#include "addin/lists/QZAddinUIUtils.h"
#include "addin/lists/QZDmImg.h"
#include "addin/lists/QZItemListViews.h"
#include "foundation/encoding/QZXIconv.h"

namespace qz::addin {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// A 4 x 4 image with one opaque pixel of a colour at a place, the rest transparent.
TFieldImage Dot(uint32_t colour, size_t at) {
  TFieldImage image(16, 0);
  image[at] = colour;
  return image;
}

// In a 4 x 4 image index 5 is column 1 of row 1 and index 6 is the pixel to its right. Red and
// blue share a place so that drawing order shows.
TFieldImageList Dots() {
  TFieldImageList list(4);
  list.Add(Dot(kRed, 5));
  list.Add(Dot(kGreen, 6));
  list.Add(Dot(kBlue, 5));  // over the red one
  return list;
}

TEST(FieldImages, AFlagsFieldShowsEveryCombinationOfItsImages) {
  TFieldImageList list = Dots();
  BuildFlagCombinations(list);
  ASSERT_EQ(list.Count(), 8);
  for (uint32_t p : list.Images[0]) EXPECT_EQ(p, 0u);  // combination 0 is empty
  // Combination 5 (binary 101): images 0 and 2 drawn over each other.
  EXPECT_EQ(list.Images[5][5], kBlue);
  EXPECT_EQ(list.Images[5][6], 0u);
  // Combination 3 (binary 011) holds images 0 and 1, whose dots do not overlap, so both colours
  // remain.
  EXPECT_EQ(list.Images[3][5], kRed);
  EXPECT_EQ(list.Images[3][6], kGreen);
  // No image draws here, so the black background must have been turned to transparent.
  EXPECT_EQ(list.Images[7][0], 0u);
  EXPECT_EQ(list.Sources.size(), 3u);

  TFieldImageList nine(4);
  for (int i = 0; i < 9; ++i) nine.Add(Dot(kRed, 0));
  EXPECT_THROW(BuildFlagCombinations(nine), EFieldImagesError);
  TFieldImageList wrongSize(4);
  // Nine pixels make a 3 x 3 image, but a list of size 4 needs 16.
  EXPECT_FALSE(wrongSize.Add(TFieldImage(9, 0)));
}

TEST(FieldImages, AStripReadsBackToTheSameImages) {
  TFieldImageList list = Dots();
  const std::string png = EncodeImageStrip(list);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  TFieldImageList read;
  ASSERT_TRUE(DecodeImageStrip(png, read));
  EXPECT_EQ(read.Size, 4);
  EXPECT_EQ(read.Images, list.Images);
  // Bytes that are no strip leave the list alone; so does a header that claims a strip of no
  // width (the height alone once asked for gigabytes).
  std::string noWidth = png;
  // Offset 16 follows the 8-byte signature and the chunk's length and type, so these 8 bytes
  // replace the width and the height.
  noWidth.replace(16, 8, std::string("\0\0\0\0\xC0\0\0\x05", 8));
  // The fourth case has 22 bytes: the header chunk announces 13 bytes of data with only 2 left, so
  // the length check refuses it.
  for (const std::string& bad :
       {std::string(), std::string("\x89PNG\r\n\x1a\n"), png.substr(0, png.size() / 2),
        png.substr(0, 20) + "xx", noWidth}) {
    EXPECT_FALSE(DecodeImageStrip(bad, read));
    EXPECT_EQ(read.Images, list.Images);
  }
}

// A strip written by another PNG writer, whose rows use each of the five row filters in turn.
TEST(FieldImages, StripsOfEveryRowFilterRead) {
  TNativeXml doc;
  ASSERT_TRUE(
      XmlLoadFromFile(doc, UTF8ToWide(QZ_TESTDATA_DIR "/lists/every-filter-strip.xml"), false));
  TMetaFieldDefs defs(itRef);
  TMetaFieldDef* star = defs.Add(u"star");
  // An integer field, so the images are kept as decoded and not combined.
  star->SetFieldType(ftInteger);
  LoadFieldImages(defs, XmlNodeFindChild(doc.Root(), u"ImagesRef"));
  const TFieldImageList* list = FieldImages(*star);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Size, 6);
  ASSERT_EQ(list->Count(), 2);
  for (uint32_t k = 0; k < 2; ++k) {
    for (uint32_t y = 0; y < 6; ++y) {
      for (uint32_t x = 0; x < 6; ++x) {
        // Blue follows the column in the whole strip, red the image and green the row, so a
        // mixed-up position shows. For k=1, x=2, y=3 the values are 70, 90 and 88, and the pixel
        // is opaque: 0xFF465A58.
        const uint32_t gx = k * 6 + x;
        // Transparent pixels are compared with their colour too, as the decoder keeps it when
        // alpha is 0.
        const uint32_t alpha = (x + y + k) % 3 == 0 ? 0xFF : 0;
        const uint32_t want =
            (alpha << 24) | (((k * 70) & 255) << 16) | (((y * 30) & 255) << 8) | ((gx * 11) & 255);
        ASSERT_EQ(list->Images[k][y * 6 + x], want) << k << " " << x << "," << y;
      }
    }
  }
}

class FieldImagesFileTest : public ::testing::Test {
 protected:
  FieldImagesFileTest() {
    TMetaFieldDefs& refs = *manager.GetFieldDefs(itRef);
    refs.Add(u"template")->SetFieldType(ftImage);
    refs.Add(u"rel_flags")->SetFieldType(ftFlags);
    manager.GetFieldDefs(itNote)->Add(u"tag")->SetFieldType(ftInteger);
  }
  TMetaFieldDef& Ref(const char16_t* name) { return *manager.GetFieldDefs(itRef)->GetFields(name); }

  // Must stay above the path below: members are initialised in declaration order, and that path is
  // asked of env.
  test::ListsEnv env;
  TItemMetaDataManagerGraphic manager;
  WideString file = env.Model().ConfigFileW("FieldDefsImg.dat");
};

TEST_F(FieldImagesFileTest, SavingAndLoadingKeepEveryFieldsImages) {
  EXPECT_TRUE(manager.SaveToFileImg(file));  // no images: nothing written
  EXPECT_FALSE(std::filesystem::exists(env.Model().ConfigFile("FieldDefsImg.dat")));

  AssignFieldImages(Ref(u"rel_flags"), Dots());
  // The three dots were combined on assignment, because the field type was set to flags
  // beforehand.
  EXPECT_EQ(FieldImages(Ref(u"rel_flags"))->Count(), 8);
  EXPECT_TRUE(FieldImages(Ref(u"rel_flags"))->Transparent);
  TFieldImageList icons(4);
  icons.Add(Dot(kGreen, 0));
  AssignFieldImages(Ref(u"template"), icons);
  // A definition given its own images keeps them.
  AssignFieldImages(Ref(u"rel_flags"), *FieldImages(Ref(u"rel_flags")));
  // Still 8: the assignment starts from the three given images, not from the combinations shown.
  EXPECT_EQ(FieldImages(Ref(u"rel_flags"))->Count(), 8);
  AssignFieldImages(Ref(u"template"), *FieldImages(Ref(u"template")));
  EXPECT_EQ(FieldImages(Ref(u"template"))->Images, icons.Images);
  ASSERT_TRUE(manager.SaveToFileImg(file));

  TItemMetaDataManagerGraphic again;
  // Loading does not create definitions, so the names must exist first. The type must be set as
  // well, since it decides during the load whether images are combined.
  again.GetFieldDefs(itRef)->Add(u"template")->SetFieldType(ftImage);
  again.GetFieldDefs(itRef)->Add(u"rel_flags")->SetFieldType(ftFlags);
  TMetaFieldDef* noteTag = again.GetFieldDefs(itNote)->Add(u"tag");
  ASSERT_TRUE(again.LoadFromFileImg(file));
  const TFieldImageList* flags = FieldImages(*again.GetFieldDefs(itRef)->GetFields(u"rel_flags"));
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->Images, FieldImages(Ref(u"rel_flags"))->Images);  // 8 again, not 256
  EXPECT_EQ(flags->Sources, Dots().Images);
  // The transparent style is not stored. A list made by loading has it off, while one made by
  // assigning has it on.
  EXPECT_FALSE(flags->Transparent);
  EXPECT_EQ(FieldImages(*again.GetFieldDefs(itRef)->GetFields(u"template"))->Images, icons.Images);
  EXPECT_EQ(FieldImages(*noteTag), nullptr);  // the file had no note images
  EXPECT_FALSE(again.LoadFromFileImg(env.Model().ConfigFileW("none.dat")));
}

TEST_F(FieldImagesFileTest, AFileOfOnlyReferenceImagesAndUnknownNamesIsTakenAsItComes) {
  env.Model().WriteConfigXml("FieldDefsImg.dat",
                             u"<Images><ImagesRef><Field Name=\"nothing\">00</Field>"
                             u"<Field Name=\"template\">zz</Field></ImagesRef></Images>");
  // Passes although the note section is missing, one name is unknown and the other strip is not
  // hex; none of these fails the load.
  ASSERT_TRUE(manager.LoadFileImg());
  const TFieldImageList* icons = FieldImages(Ref(u"template"));
  // The list exists but is empty, which differs from a field that the file does not mention.
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(icons->Count(), 0);  // a strip that does not read leaves no images
}

TEST_F(FieldImagesFileTest, TemplateIconsComeFromTheFileElseFromTheDataModule) {
  // The process manager, made as the add-in module makes it.
  InstallItemMetaDataManagerGraphic();
  // The factory is global. The guard puts it back even when a failed ASSERT leaves the test early.
  const TScopeGuard restore([] { ItemMetaDataManagerClass = &CreateItemMetaDataManager; });
  // Comes after the installation, so that the next request for the process manager goes through
  // the new factory.
  ResetProcessObjects();
  SetAddinDataFolder(u"" QZ_DATA_DIR);
  ASSERT_NE(dynamic_cast<TItemMetaDataManagerGraphic*>(GetItemMetaDataManager()), nullptr);
  GetItemMetaDataManager()->GetFieldDefs(itRef)->Add(u"template")->SetFieldType(ftImage);
  EnsureTemplateIcons();
  TMetaFieldDef& def = *GetItemMetaDataManager()->GetFieldDefs(itRef)->GetFields(u"template");
  ASSERT_EQ(dmImages().ilListViewTemplateRef.Count(), 32);
  EXPECT_EQ(FieldImages(def)->Images, dmImages().ilListViewTemplateRef.Images);

  TFieldImageList own(4);
  own.Add(Dot(kRed, 1));
  AssignFieldImages(def, own);
  EnsureTemplateIcons();
  // Filling in the icons must not replace images the field already has.
  EXPECT_EQ(FieldImages(def)->Images, own.Images);
}

}  // namespace
}  // namespace qz::addin
