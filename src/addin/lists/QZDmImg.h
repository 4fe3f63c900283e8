// The add-in's ready-made image lists. Their pictures here are placeholders drawn when the data
// module is made: plain squares of distinct colours, as many as the lists hold.
#pragma once

#include "addin/lists/QZMetaDataGraphics.h"

namespace qz::addin {

class TdmImages {
 public:
  TdmImages();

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

// The data module of the process, made on first use.
TdmImages& dmImages();

}  // namespace qz::addin
