// Field images: the pictures that list views show for some fields (the reference template, the
// relation flags, the star rating, the colour tag). Each field definition may carry an image list
// of square images. The field-definition manager of the add-in reads and writes them in the
// encrypted data file "FieldDefsImg.dat" beside the definition files:
//   <Images><ImagesNote><Field Name="...">hex of the image strip</Field>...</ImagesNote>
//           <ImagesRef>...</ImagesRef></Images>
// An image strip is a PNG (8-bit RGBA, zlib) of the list's images side by side.
//
// A flags field with n images (1 to 8) shows 2^n combined images: combination d holds every
// image whose bit is set in d, drawn over each other. The file keeps the n images themselves, so
// that a file written here reads back to the same images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZMetaData.h"

namespace qz::addin {

// A field's images that cannot be shown (more than eight images of a flags field).
QZ_DECLARE_EXCEPTION(EFieldImagesError, Exception);

inline constexpr WideStringView FieldDefsImgFileName = u"FieldDefsImg.dat";

// One square image: Size x Size pixels, 0xAARRGGBB, row by row; alpha 0 is transparent.
using TFieldImage = std::vector<uint32_t>;

class TFieldImageList : public TObject {
 public:
  explicit TFieldImageList(int32_t ASize = 16, bool ATransparent = false)
      : Size(ASize), Transparent(ATransparent) {}

  int32_t Count() const noexcept { return static_cast<int32_t>(Images.size()); }
  // Adds a copy of an image of the list's size; false (nothing added) for another size.
  bool Add(const TFieldImage& Image);
  void Clear() noexcept {
    Images.clear();
    Sources.clear();
  }

  int32_t Size;
  // Drawn in the transparent style (lists made for assigned images).
  bool Transparent;
  // The images shown, by index.
  std::vector<TFieldImage> Images;
  // The images given, when they differ from those shown (a flags field's combinations).
  std::vector<TFieldImage> Sources;
};

// The image strip of a list (its given images) as PNG bytes, and back. Reading answers false,
// and leaves the list as it was, for bytes that are no strip of square images.
std::string EncodeImageStrip(const TFieldImageList& AList);
bool DecodeImageStrip(std::string_view ABytes, TFieldImageList& AList);

// Turns a flags field's n images into 2^n combinations; more than eight raise EFieldImagesError.
void BuildFlagCombinations(TFieldImageList& AList);

// The field-definition image operations.
TFieldImageList* FieldImages(const TMetaFieldDef& ADef);
TFieldImageList& EnsureFieldImages(TMetaFieldDef& ADef, bool ATransparent);
// Copies the images of AList into the definition (combining them for a flags field).
void AssignFieldImages(TMetaFieldDef& ADef, const TFieldImageList& AList);
// Reads every "Field" child of AElement into the definitions it names (unknown names skipped).
void LoadFieldImages(TMetaFieldDefs& ADefs, TXmlNode AElement);
// Writes one "Field" child per definition with images; answers how many.
int SaveFieldImages(const TMetaFieldDefs& ADefs, TXmlNode AElement);

class TItemMetaDataManagerGraphic : public TItemMetaDataManager {
  QZ_PUBLISHED(TItemMetaDataManagerGraphic, TItemMetaDataManager);

 public:
  bool LoadFileImg();
  // False, and nothing changes, when the file cannot be read.
  bool LoadFromFileImg(WideStringView AFileName);
  bool SaveFileImg();
  // Writes nothing, and answers true, when no field has images.
  bool SaveToFileImg(WideStringView AFileName);

 protected:
  bool AfterLoad() override { return LoadFileImg(); }
  bool AfterSave() override { return SaveFileImg(); }
};

// Makes the field-definition managers of the process graphic ones; the add-in module calls it
// when it starts.
void InstallItemMetaDataManagerGraphic();

}  // namespace qz::addin
