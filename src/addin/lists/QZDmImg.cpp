/*
 * Keeps the add-in's data folder and its image lists as two process objects and fills the lists
 * from picture files. The first dmImages() call takes the folder as it is at that moment and loads
 * one file per list; setting another folder later does not reload them. A list ends up with the
 * pictures of a whole decoded strip or with none.
 */
#include "addin/lists/QZDmImg.h"

#include <string>
#include <utility>

#include "base/QZProcessObject.h"
#include "foundation/files/QZXFileUtils.h"

namespace qz::addin {

namespace {

// A picture file larger than this is no placeholder strip nor a real one: left unread.
constexpr int64_t kMaxStripFileSize = 16 * 1024 * 1024;

struct TAddinDataFolder {
  WideString Folder;
};

// ResetProcessObjects() empties this along with the images, so the folder has to be set again
// after a reset.
constinit TProcessObject<TAddinDataFolder> gDataFolder;

constinit TProcessObject<TdmImages> gImages([] {
  auto made = std::make_unique<TdmImages>();
  made->LoadFromFolder(WideIncludeTrailingPathDelimiter(AddinDataFolder()) +
                       WideString(DmImagesFolderName));
  return made;
});

}  // namespace

// The list's pictures from AFileName; the list stays empty when the file gives none.
void LoadImageListFile(TFieldImageList& AList, const WideString& AFileName) {
  // Cleared before anything can fail, so each early return below leaves an empty list and not the
  // former pictures.
  AList.Clear();
  TSilentWideFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
  if (!file.HandleValid()) return;
  const int64_t size = file.GetSize();
  // Checked before the cast to size_t, where a size of -1 would turn into a huge length. A file of
  // exactly 16 MiB is still read.
  if (size <= 0 || size > kMaxStripFileSize) return;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (file.Read(bytes.data(), size) != size) return;
  // The list keeps its image size: a strip of another size is not taken.
  TFieldImageList read(AList.Size, AList.Transparent);
  // Decoding goes into a temporary, so a failed decode does not touch AList. A 16-pixel strip
  // offered to the 64-pixel ilRegister is dropped here.
  if (DecodeImageStrip(bytes, read) && read.Size == AList.Size) {
    AList.Images = std::move(read.Images);
  }
}

void TdmImages::LoadFromFolder(const WideString& AFolder) {
  const WideString folder = WideIncludeTrailingPathDelimiter(AFolder);
  for (auto& [name, list] : Lists()) {
    LoadImageListFile(*list, folder + WideString(name) + WideString(DmImagesFileExt));
  }
}

// The names double as file names, so a list left out here would never be loaded. The pointers lead
// into this object and are valid only as long as it lives.
std::vector<std::pair<WideStringView, TFieldImageList*>> TdmImages::Lists() {
  return {
      {u"ilQZTree", &ilQZTree},
      {u"ilItemEditorRef", &ilItemEditorRef},
      {u"ilItemEditorNote", &ilItemEditorNote},
      {u"ilCfgFileList", &ilCfgFileList},
      {u"ilSearchOnline", &ilSearchOnline},
      {u"ilEmpty", &ilEmpty},
      {u"ilListViewRelations", &ilListViewRelations},
      {u"ilListViewTemplateRef", &ilListViewTemplateRef},
      {u"ilListViewTemplateNote", &ilListViewTemplateNote},
      {u"ilFrameDetail", &ilFrameDetail},
      {u"ilControls", &ilControls},
      {u"ilFrameListRef", &ilFrameListRef},
      {u"ilFrameListNote", &ilFrameListNote},
      {u"ilListViewStars", &ilListViewStars},
      {u"ilListViewTags", &ilListViewTags},
      {u"ilItemEditorBase", &ilItemEditorBase},
      {u"ilSystem", &ilSystem},
      {u"ilRegister", &ilRegister},
      {u"ilBrowser", &ilBrowser},
      {u"ilMain", &ilMain},
      {u"ilTagsCloud", &ilTagsCloud},
  };
}

void SetAddinDataFolder(const WideString& AFolder) { gDataFolder->Folder = AFolder; }

WideString AddinDataFolder() { return gDataFolder->Folder; }

TdmImages& dmImages() { return gImages.Get(); }

}  // namespace qz::addin
