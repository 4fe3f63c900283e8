// The add-in's ready-made image lists. Their pictures are data files of the add-in: one PNG strip
// per list (the strip format of the field images), named after the list ("ilQZTree.png"), in the
// "Images" folder of the add-in's data folder. The build writes placeholder pictures there.
//
// A list whose file is missing, unreadable or no strip of the list's image size stays empty, as
// the field images do without "FieldDefsImg.dat": the views then show no picture, nothing fails.
#pragma once

#include <utility>
#include <vector>

#include "addin/lists/QZMetaDataGraphics.h"

namespace qz::addin {

inline constexpr WideStringView DmImagesFolderName = u"Images";
inline constexpr WideStringView DmImagesFileExt = u".png";

class TdmImages {
 public:
  // Empty lists.
  TdmImages() = default;
  TdmImages(const TdmImages&) = delete;
  TdmImages& operator=(const TdmImages&) = delete;

  // Reads every list's pictures from AFolder (the folder holding the ".png" files).
  void LoadFromFolder(const WideString& AFolder);
  // Every list with its name, in a fixed order.
  std::vector<std::pair<WideStringView, TFieldImageList*>> Lists();

  TFieldImageList ilQZTree{16};
  TFieldImageList ilItemEditorRef{16};
  TFieldImageList ilItemEditorNote{16};
  TFieldImageList ilCfgFileList{16};
  TFieldImageList ilSearchOnline{16};
  TFieldImageList ilEmpty{16};
  TFieldImageList ilListViewRelations{16};
  // One icon per reference template.
  TFieldImageList ilListViewTemplateRef{16};
  TFieldImageList ilListViewTemplateNote{16};
  TFieldImageList ilFrameDetail{16};
  TFieldImageList ilControls{16};
  TFieldImageList ilFrameListRef{16};
  TFieldImageList ilFrameListNote{16};
  TFieldImageList ilListViewStars{16};
  TFieldImageList ilListViewTags{16};
  TFieldImageList ilItemEditorBase{16};
  TFieldImageList ilSystem{16};
  TFieldImageList ilRegister{64};
  TFieldImageList ilBrowser{16};
  TFieldImageList ilMain{16};
  TFieldImageList ilTagsCloud{11};
};

// Reads one list's pictures from a picture file; the list stays empty when the file gives none
// (missing, unreadable, too large, or no strip of the list's image size).
void LoadImageListFile(TFieldImageList& AList, const WideString& AFileName);

// The add-in's data folder (read-only files installed with it). Whoever starts the add-in sets
// it (the module from its environment) before the data module is first used; empty until then.
void SetAddinDataFolder(const WideString& AFolder);
WideString AddinDataFolder();

// The data module of the process, made on first use with its pictures read from the "Images"
// folder of the add-in's data folder.
TdmImages& dmImages();

}  // namespace qz::addin
