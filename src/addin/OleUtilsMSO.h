// The Word and Office automation routines of the add-in: Word's version as the registry tells
// it, finding or starting Word, and the routines that drive documents, which the add-in shares
// with the web host (wordstore; the add-in drives them with its module's policy).
#pragma once

#include <vector>

#include "base/QZBuildProfile.h"
#include "hosts/AddinEnvironment.h"
#include "hosts/Registry.h"
#include "platform/Clipboard.h"
#include "wordstore/WordAutomation.h"

namespace qz::addin {

using wordstore::AddTempBookmark;
using wordstore::CloseDocument;
using wordstore::CollapseSelectionToEnd;
using wordstore::GetCurrentWordField;
using wordstore::GetSelectedCitationIDs;
using wordstore::GetStoryRange;
using wordstore::GoToAndDeleteBookmark;
using wordstore::GoToBookmark;
using wordstore::InsertAddinField;
using wordstore::MoveAfterField;
using wordstore::MoveSelectionOneCharacter;
using wordstore::OpenDocument;
using wordstore::OpenDocumentEx;
using wordstore::PasteBeforeRange;
using wordstore::PasteRTFIntoRange;
using wordstore::ReadDocVariableValue;
using wordstore::ReplaceRangeByPaste;
using wordstore::SeekViewOfStory;
using wordstore::SwitchToStoryView;
using wordstore::WriteDocVariableValue;

// The ProgID under which Word registers itself.
inline constexpr WideStringView kWordApplicationProgID = u"Word.Application";

// The running Word (the running object of "Word.Application"), made visible when it is not;
// when none runs and create is asked, a new one (CreateWordApplication, visible); else nullptr.
// Failures give nullptr.
qz::hosts::word::TRef<qz::hosts::word::IWordApplication> GetWordApplication(
    qz::hosts::TAddinEnvironment& environment, bool create);
// A new object of "Word.Application"; activated and made visible when asked. Failures give
// nullptr.
qz::hosts::word::TRef<qz::hosts::word::IWordApplication> CreateWordApplication(
    qz::hosts::TAddinEnvironment& environment, bool visible);
// ----- command-bar button faces (Word before version 12) ---------------------------------------

// A bitmap as the command bars take it: Width × Height pixels, row by row from the top, each
// 0x00RRGGBB; a monochrome bitmap holds 0x000000 and 0xFFFFFF only.
struct TWDBitmap {
  int32_t Width = 0;
  int32_t Height = 0;
  bool Monochrome = false;
  std::vector<uint32_t> Pixels;

  uint32_t Pixel(int32_t x, int32_t y) const {
    return Pixels.at(static_cast<size_t>(y) * Width + x);
  }
  friend bool operator==(const TWDBitmap&, const TWDBitmap&) = default;
};

// The device-independent form of a bitmap (a bitmap file without its 14-byte file header): a
// 40-byte header, then the rows from the bottom, each padded to 4 bytes; 24 bits a pixel, or 1
// (with a two-entry palette, black then white) for a monochrome one.
std::vector<uint8_t> BitmapToDIB(const TWDBitmap& bitmap);
// The bitmap of a device-independent form of 1 or 24 bits a pixel; EConvertError for any other.
TWDBitmap DIBToBitmap(const std::vector<uint8_t>& dib);
// The transparency mask of a face: monochrome, white where the face has the colour of its pixel
// (0, 0), black elsewhere. An empty face gives an empty mask.
TWDBitmap CreateMaskBitmap(const TWDBitmap& face);

// Makes the mask of a button face.
class TWDButtonFace {
 public:
  explicit TWDButtonFace(const TWDBitmap* bmp) : FBMP(bmp) {}
  virtual ~TWDButtonFace() = default;
  // The mask of the face into mask, which must be given (an internal error otherwise); true.
  bool GetMaskBitmap(TWDBitmap* mask);
  const TWDBitmap* BMP() const noexcept { return FBMP; }

 private:
  const TWDBitmap* FBMP;  // not owned
};

// Word 2000's faces go through the clipboard: the face in the device-independent form, then
// Office's own registered face and mask formats rewritten with the face and its mask.
class TWDButtonFace2K : public TWDButtonFace {
 public:
  // clipboard: nullptr for the platform's.
  explicit TWDButtonFace2K(const TWDBitmap* bmp, platform::IClipboard* clipboard = nullptr);
  // Empties the clipboard and puts the face there (format 8), and makes the mask; false when
  // the clipboard cannot be opened.
  bool SetFaceBitmap();
  // Among the registered formats the clipboard holds (0xC000 to 0xFFFE, in that order), one
  // whose bitmap has 1 bit a pixel is the mask format, any other the face format (the last of
  // each wins); the face and the mask are written under them. False when the clipboard cannot
  // be opened.
  bool SetMaskBitmap();
  const TWDBitmap& MaskBmp() const noexcept { return FMaskBmp; }

 private:
  platform::IClipboard& FClipboard;
  TWDBitmap FMaskBmp;
};
// A face with transparent areas for Word 2000: SetFaceBitmap, the button's PasteFace and
// CopyFace, SetMaskBitmap, PasteFace again.
void PasteButtonFace(qz::hosts::word::ICommandBarButton& button, const TWDBitmap& bitmap,
                     platform::IClipboard* clipboard = nullptr);

// The button's "Picture" from the face and its "Mask" from the face's mask.
void SetButtonFace(qz::hosts::word::ICommandBarButton& button, const TWDBitmap& bitmap);

// Deletes the command bar of that name from Word's normal template; failures are ignored.
void RemoveTemplateCommandBar(qz::hosts::word::IWordApplication& app, WideStringView barName);

// A version nobody could find.
inline constexpr int kUnknownVersion = -1;

// Word's major version from the default value of HKEY_CLASSES_ROOT "Word.Application\CurVer"
// (read only): the text without its first 17 characters ("Word.Application."), read as a
// decimal number and rounded half to even ("Word.Application.16" gives 16, "...16.5" 16). A
// missing key or value, a text of fewer than 18 characters, a value that is no text, and a
// remainder that is no number or does not fit give kUnknownVersion. The x86 build then asks
// GetInstalledOfficeVersion.
int GetWordMajorVersion(qz::hosts::IRegistry& registry, TBuildProfile profile);
// The first existing key of "16.0", "15.0", "14.0", "12.0" and "11.0" below HKEY_LOCAL_MACHINE
// "\Software\Microsoft\Office\" gives 16, 15, 14, 12 or 11; none, or no such key: kUnknownVersion.
int GetInstalledOfficeVersion(qz::hosts::IRegistry& registry);
// The user-interface version of WPS Office from HKEY_CURRENT_USER
// "Software\Kingsoft\Office\6.0\wps": 11 (command bars) when its text value "uifile" contains
// "classic", else 12 (ribbon), also for a missing or empty value or one that is no text; the key
// missing: kUnknownVersion.
int GetWPSUIVersion(qz::hosts::IRegistry& registry);

}  // namespace qz::addin
