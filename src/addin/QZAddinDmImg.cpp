/*
 * Fills the toolbar image lists from files named after them and turns single images back into
 * picture bytes. Loading follows the table in Lists(), so a list that is not entered there stays
 * empty.
 */
#include "addin/QZAddinDmImg.h"

#include "base/QZProcessObject.h"
#include "foundation/files/QZXFileUtils.h"

namespace qz::addin {

namespace {

constinit TProcessObject<TAddinDmImg> gAddinImages([] {
  auto made = std::make_unique<TAddinDmImg>();
  made->LoadFromFolder(WideIncludeTrailingPathDelimiter(AddinDataFolder()) +
                       WideString(DmImagesFolderName));
  return made;
});

}  // namespace

void TAddinDmImg::LoadFromFolder(const WideString& AFolder) {
  const WideString folder = WideIncludeTrailingPathDelimiter(AFolder);
  for (auto& [name, list] : Lists()) {
    LoadImageListFile(*list, folder + WideString(name) + WideString(DmImagesFileExt));
  }
}

// The pointers lead to members of this object and are valid as long as it lives.
std::vector<std::pair<WideStringView, TFieldImageList*>> TAddinDmImg::Lists() {
  return {{u"ilToolbarSmall", &ilToolbarSmall}, {u"ilToolbarLarge", &ilToolbarLarge}};
}

TAddinDmImg& AddinDmImg() { return gAddinImages.Get(); }

std::string ImageListPicture(const TFieldImageList& AList, int32_t Index) {
  if (Index < 0 || Index >= AList.Count()) return {};
  // The new list takes over size and transparency, so the image is encoded under the same settings
  // as in its own list.
  TFieldImageList one(AList.Size, AList.Transparent);
  one.Add(AList.Images[static_cast<size_t>(Index)]);
  return EncodeImageStrip(one);
}

}  // namespace qz::addin
