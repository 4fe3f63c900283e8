#include "addin/lists/QZDmImg.h"

#include "base/QZProcessObject.h"

namespace qz::addin {

namespace {

// Count squares of distinct opaque colours with a transparent border of one pixel.
void Fill(TFieldImageList& List, int Count) {
  const auto size = static_cast<size_t>(List.Size);
  for (int n = 0; n < Count; ++n) {
    const uint32_t colour = 0xFF000000u | ((n * 0x3B5F1Du + 0x406080u) & 0xFFFFFFu);
    TFieldImage image(size * size, 0);
    for (size_t y = 1; y + 1 < size; ++y) {
      for (size_t x = 1; x + 1 < size; ++x) image[y * size + x] = colour;
    }
    List.Add(image);
  }
}

constinit TProcessObject<TdmImages> gImages;

}  // namespace

TdmImages::TdmImages() {
  Fill(ilQZTree, 12);
  Fill(ilItemEditorRef, 8);
  Fill(ilItemEditorNote, 8);
  Fill(ilCfgFileList, 6);
  Fill(ilSearchOnline, 4);
  Fill(ilListViewRelations, 4);
  Fill(ilListViewTemplateRef, 32);
  Fill(ilListViewTemplateNote, 4);
  Fill(ilFrameDetail, 8);
  Fill(ilControls, 8);
  Fill(ilFrameListRef, 4);
  Fill(ilFrameListNote, 4);
  Fill(ilListViewStars, 2);
  Fill(ilListViewTags, 8);
  Fill(ilItemEditorBase, 8);
  Fill(ilSystem, 8);
  Fill(ilRegister, 4);
  Fill(ilBrowser, 15);
  Fill(ilMain, 33);
  Fill(ilTagsCloud, 1);
}

TdmImages& dmImages() { return gImages.Get(); }

}  // namespace qz::addin
