// The image lists of the add-in's front ends: ilToolbarSmall (16 by 16; image N is the face of
// command N on the command bar) and ilToolbarLarge (32 by 32; indexed by the image names of the
// ribbon description). Their pictures are data files of the add-in, "Images/ilToolbarSmall.png"
// and "Images/ilToolbarLarge.png" in its data folder, which the build fills with placeholders.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "addin/lists/QZDmImg.h"

namespace qz::addin {

class TAddinDmImg {
 public:
  TAddinDmImg() = default;
  TAddinDmImg(const TAddinDmImg&) = delete;
  TAddinDmImg& operator=(const TAddinDmImg&) = delete;

  void LoadFromFolder(const WideString& AFolder);
  std::vector<std::pair<WideStringView, TFieldImageList*>> Lists();

  TFieldImageList ilToolbarSmall{16};
  TFieldImageList ilToolbarLarge{32};
};

// The data module of the process, made on first use from the "Images" folder of the add-in's data
// folder.
TAddinDmImg& AddinDmImg();

// Image Index of a list as the bytes of a picture (a strip of that one image); empty when the
// list does not hold it.
std::string ImageListPicture(const TFieldImageList& AList, int32_t Index);

}  // namespace qz::addin
