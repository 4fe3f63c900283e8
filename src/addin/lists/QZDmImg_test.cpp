/*
 * Checks picture loading against the files the build wrote: the size and count of each list, the
 * empty list left by a missing or unsuitable file, and the process-wide module's dependence on the
 * data folder. Expected sizes and counts stand in one table keyed by list name, which has to
 * change together with the lists and the build's pictures. The last test works on process-wide
 * state and so resets it before and after.
 */
#include "addin/lists/QZDmImg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/QZProcessObject.h"
#include "testsupport/TestSupport.h"

namespace qz::addin {
namespace {

// Joining the empty u"" literal to QZ_DATA_DIR makes the whole path a UTF-16 literal, so the macro
// has to be a string literal itself.
const WideString kBuildImages = WideString(u"" QZ_DATA_DIR) + u"/Images";

// What each list holds: image size and count.
struct TExpected {
  int32_t Size;
  int32_t Count;
};
const std::map<WideString, TExpected> kLists = {
    {u"ilQZTree", {16, 12}},
    {u"ilItemEditorRef", {16, 8}},
    {u"ilItemEditorNote", {16, 8}},
    {u"ilCfgFileList", {16, 6}},
    {u"ilSearchOnline", {16, 4}},
    {u"ilEmpty", {16, 0}},
    {u"ilListViewRelations", {16, 4}},
    {u"ilListViewTemplateRef", {16, 32}},
    {u"ilListViewTemplateNote", {16, 4}},
    {u"ilFrameDetail", {16, 8}},
    {u"ilControls", {16, 8}},
    {u"ilFrameListRef", {16, 4}},
    {u"ilFrameListNote", {16, 4}},
    {u"ilListViewStars", {16, 2}},
    {u"ilListViewTags", {16, 8}},
    {u"ilItemEditorBase", {16, 8}},
    {u"ilSystem", {16, 8}},
    {u"ilRegister", {64, 4}},
    {u"ilBrowser", {16, 15}},
    {u"ilMain", {16, 33}},
    {u"ilTagsCloud", {11, 1}},
};

TEST(DataModuleImages, TheBuildsPicturesFillEveryListAtItsSize) {
  TdmImages images;
  images.LoadFromFolder(kBuildImages);
  const auto lists = images.Lists();
  // Together with the lookup below this matches both sides: a list without a row fails the lookup,
  // a row without a list makes the counts differ.
  ASSERT_EQ(lists.size(), kLists.size());
  for (const auto& [name, list] : lists) {
    const std::string trace(name.begin(), name.end());
    SCOPED_TRACE(trace);
    const auto expected = kLists.find(WideString(name));
    ASSERT_NE(expected, kLists.end());
    EXPECT_EQ(list->Size, expected->second.Size);
    ASSERT_EQ(list->Count(), expected->second.Count);
    // ilEmpty is expected to hold nothing, and front() on an empty vector would be undefined.
    if (list->Count() == 0) continue;
    // Placeholders: a transparent corner, an opaque middle, distinct neighbours.
    const size_t size = static_cast<size_t>(list->Size);
    const TFieldImage& first = list->Images.front();
    ASSERT_EQ(first.size(), size * size);
    // The top byte of a pixel is its alpha: 0 is transparent, 0xFF opaque.
    EXPECT_EQ(first[0] >> 24, 0u);
    // The middle pixel of the middle row: for size 16 it is 16 * 8 + 8 = 136 of 256, for size 11
    // it is 11 * 5 + 5 = 60 of 121.
    EXPECT_EQ(first[size * (size / 2) + size / 2] >> 24, 0xFFu);
    if (list->Count() > 1) {
      EXPECT_NE(list->Images[0], list->Images[1]);
    }
  }
}

TEST(DataModuleImages, AMissingOrForeignPictureLeavesItsListEmpty) {
  test::TempDir dir;
  const WideString folder = dir.Path().u16string();
  // A strip of 16-pixel images where 64-pixel ones belong, and bytes that are no strip.
  TdmImages source;
  source.LoadFromFolder(kBuildImages);
  // A good file beside the bad ones, to show that one list's failure does not stop the others.
  std::filesystem::copy_file(std::filesystem::path(QZ_DATA_DIR) / "Images" / "ilMain.png",
                             dir.Path() / "ilMain.png");
  test::WriteFileBytes(dir.Path() / "ilRegister.png", EncodeImageStrip(source.ilQZTree));
  test::WriteFileBytes(dir.Path() / "ilQZTree.png", "not a picture");

  TdmImages images;
  images.LoadFromFolder(folder);
  EXPECT_EQ(images.ilMain.Count(), 33);
  EXPECT_EQ(images.ilRegister.Count(), 0);
  // A refused strip must not change the list's own size, which later loads are compared with.
  EXPECT_EQ(images.ilRegister.Size, 64);
  EXPECT_EQ(images.ilQZTree.Count(), 0);
  EXPECT_EQ(images.ilBrowser.Count(), 0);  // no file

  TdmImages nowhere;
  nowhere.LoadFromFolder(folder + u"/missing");
  for (const auto& [name, list] : nowhere.Lists()) EXPECT_EQ(list->Count(), 0);
}

TEST(DataModuleImages, TheProcessModuleReadsTheAddinDataFolder) {
  // Drops a module that an earlier use may have filled. The reset has to come first, as it would
  // also clear a folder already set.
  ResetProcessObjects();
  SetAddinDataFolder(u"" QZ_DATA_DIR);
  EXPECT_EQ(dmImages().ilListViewTemplateRef.Count(), 32);
  ResetProcessObjects();  // the folder goes with the module: unset, nothing is read
  EXPECT_EQ(AddinDataFolder(), u"");
  EXPECT_EQ(dmImages().ilListViewTemplateRef.Count(), 0);
  ResetProcessObjects();
}

}  // namespace
}  // namespace qz::addin
