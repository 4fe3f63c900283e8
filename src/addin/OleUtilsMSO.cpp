/*
 * Finds or starts Word through COM, reads Office versions from the registry, and brings button
 * pictures into the forms that command bars accept. The lookups report failure by value,
 * kUnknownVersion or nullptr, so callers test the result. A face goes from TWDBitmap through
 * BitmapToDIB either straight into a button's picture and mask or over the clipboard, where
 * TWDButtonFace2K keeps the mask between its two steps. The clipboard path depends on its order,
 * because the second step rewrites registered formats that are there after the button's CopyFace.
 */
#include "addin/OleUtilsMSO.h"

#include <limits>

#include "platform/PlatformServices.h"

namespace qz::addin {

using qz::hosts::HKEY_CLASSES_ROOT;
using qz::hosts::HKEY_CURRENT_USER;
using qz::hosts::HKEY_LOCAL_MACHINE;
using qz::hosts::REG_SZ;

namespace {

// The text value of a key; nothing for a missing key or value or a value that is no text.
std::optional<WideString> ReadText(qz::hosts::IRegistry& registry, qz::hosts::THKey root,
                                   WideStringView key, WideStringView name) {
  // Other registry types, REG_EXPAND_SZ among them, count as no text, so callers handle one empty
  // result.
  const auto value = registry.ReadValue(root, key, name);
  if (!value || value->Type != REG_SZ) return std::nullopt;
  return value->Text;
}

}  // namespace

int GetWordMajorVersion(qz::hosts::IRegistry& registry, TBuildProfile profile) {
  constexpr size_t kPrefixLength = 17;  // "Word.Application."
  int version = kUnknownVersion;
  const auto curVer = ReadText(registry, HKEY_CLASSES_ROOT, u"Word.Application\\CurVer", u"");
  // The prefix is skipped by its length and its spelling is not compared; a text of exactly 17
  // characters has no remainder to read.
  if (curVer && curVer->size() > kPrefixLength) {
    // Read as a number and rounded; a remainder that is no number makes the version unknown
    // rather than failing the load of the add-in.
    double number = 0;
    if (TryStrToFloat(WideStringView(*curVer).substr(kPrefixLength), number)) {
      const double rounded = RoundHalfEven(number);
      // The range is tested while the value is still a double, because converting one outside
      // int's range is undefined in C++.
      if (rounded >= std::numeric_limits<int>::min() &&
          rounded <= std::numeric_limits<int>::max()) {
        version = static_cast<int>(rounded);
      }
    }
  }
  // Reached as well when CurVer exists but its remainder could not be read as a version.
  if (version == kUnknownVersion && profile == TBuildProfile::bpWordAddinX86) {
    version = GetInstalledOfficeVersion(registry);
  }
  return version;
}

int GetInstalledOfficeVersion(qz::hosts::IRegistry& registry) {
  constexpr WideStringView kOfficeKey = u"\\Software\\Microsoft\\Office\\";
  if (!registry.KeyExists(HKEY_LOCAL_MACHINE, kOfficeKey)) return kUnknownVersion;
  // Newest first, so a machine with both 16.0 and 14.0 gives 16.
  const std::pair<WideStringView, int> versions[] = {
      {u"16.0", 16}, {u"15.0", 15}, {u"14.0", 14}, {u"12.0", 12}, {u"11.0", 11}};
  for (const auto& [key, version] : versions) {
    if (registry.KeyExists(HKEY_LOCAL_MACHINE, WideString(kOfficeKey) + WideString(key))) {
      return version;
    }
  }
  return kUnknownVersion;
}

qz::hosts::word::TRef<qz::hosts::word::IWordApplication> GetWordApplication(
    qz::hosts::TAddinEnvironment& environment, bool create) {
  try {
    qz::hosts::TCLSID classID;
    std::shared_ptr<qz::hosts::IComObject> object;
    // A ProgID without a class, a class with no running object and a running object of another
    // interface all fall through to the create decision below.
    if (environment.Com.CLSIDFromProgID(kWordApplicationProgID, classID).Succeeded() &&
        environment.Com.GetActiveObject(classID, object).Succeeded()) {
      if (auto app = std::dynamic_pointer_cast<qz::hosts::word::IWordApplication>(object)) {
        if (!app->Visible()) app->SetVisible(true);
        return app;
      }
    }
  } catch (const Exception&) {
    // A raised error ends the search here even when create is true; a new Word is made only after
    // failed results.
    return nullptr;
  }
  return create ? CreateWordApplication(environment, true) : nullptr;
}

qz::hosts::word::TRef<qz::hosts::word::IWordApplication> CreateWordApplication(
    qz::hosts::TAddinEnvironment& environment, bool visible) {
  try {
    qz::hosts::TCLSID classID;
    std::shared_ptr<qz::hosts::IComObject> object;
    if (!environment.Com.CLSIDFromProgID(kWordApplicationProgID, classID).Succeeded() ||
        !environment.Com.CreateInstance(classID, environment, object).Succeeded()) {
      return nullptr;
    }
    // An object without the Word interface gives a null app, which is returned as the failure
    // value.
    auto app = std::dynamic_pointer_cast<qz::hosts::word::IWordApplication>(object);
    if (app && visible) {
      app->Activate();
      app->SetVisible(true);
    }
    return app;
  } catch (const Exception&) {
    return nullptr;
  }
}

// ----- command-bar button faces ---------------------------------------------------------------

namespace {

constexpr size_t kDIBHeaderSize = 40;
constexpr uint32_t kDeviceIndependentBitmapFormat = 8;  // CF_DIB
constexpr uint32_t kFirstRegisteredFormat = 0xC000;

// Writes the low bytes, least significant first, without a bounds check: the caller sizes out
// beforehand. The value 24 over 2 bytes gives 18 00 in hexadecimal.
void PutLE(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetLE(const std::vector<uint8_t>& in, size_t at, int bytes) {
  if (at + bytes > in.size()) throw EConvertError(u"Invalid bitmap");
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return value;
}
// Rounds a row up to whole 32-bit units. Five pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes, one of them padding; nine pixels of 1 bit take 4 bytes.
size_t RowSize(int32_t width, int bits) {
  return ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
}

}  // namespace

std::vector<uint8_t> BitmapToDIB(const TWDBitmap& bitmap) {
  const int bits = bitmap.Monochrome ? 1 : 24;
  const size_t palette = bitmap.Monochrome ? 8 : 0;
  const size_t row = RowSize(bitmap.Width, bits);
  // The zero fill supplies the row padding, the header fields not written below (compression 0 is
  // BI_RGB, uncompressed) and the black palette entry 0.
  std::vector<uint8_t> dib(kDIBHeaderSize + palette + row * bitmap.Height, 0);
  PutLE(dib, 0, kDIBHeaderSize, 4);
  PutLE(dib, 4, static_cast<uint32_t>(bitmap.Width), 4);
  PutLE(dib, 8, static_cast<uint32_t>(bitmap.Height), 4);
  PutLE(dib, 12, 1, 2);
  PutLE(dib, 14, static_cast<uint32_t>(bits), 2);
  PutLE(dib, 20, static_cast<uint32_t>(row * bitmap.Height), 4);
  if (bitmap.Monochrome) {
    PutLE(dib, 32, 2, 4);                         // colours used
    PutLE(dib, kDIBHeaderSize + 4, 0xFFFFFF, 4);  // entry 1 white, entry 0 black
  }
  const size_t pixels = kDIBHeaderSize + palette;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    // The bottom row is stored first: with 3 rows, y = 0 starts at pixels + 2 * row.
    const size_t start = pixels + row * (bitmap.Height - 1 - y);
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const uint32_t rgb = bitmap.Pixel(x, y);
      if (bitmap.Monochrome) {
        // The leftmost pixel is the highest bit, so x = 9 sets 0x40 in the second byte of the row.
        if (rgb != 0) dib[start + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else {
        dib[start + 3 * x] = static_cast<uint8_t>(rgb);            // blue
        dib[start + 3 * x + 1] = static_cast<uint8_t>(rgb >> 8);   // green
        dib[start + 3 * x + 2] = static_cast<uint8_t>(rgb >> 16);  // red
      }
    }
  }
  return dib;
}

TWDBitmap DIBToBitmap(const std::vector<uint8_t>& dib) {
  const uint32_t headerSize = GetLE(dib, 0, 4);
  const auto width = static_cast<int32_t>(GetLE(dib, 4, 4));
  const auto height = static_cast<int32_t>(GetLE(dib, 8, 4));
  const uint32_t bits = GetLE(dib, 14, 2);
  // The product is taken in 64 bits because two int32 sizes can overflow. Top-down bitmaps, which
  // carry a negative height, are refused here.
  if (headerSize < kDIBHeaderSize || width < 0 || height < 0 || (bits != 1 && bits != 24) ||
      static_cast<int64_t>(width) * height > (1 << 24)) {
    throw EConvertError(u"Invalid bitmap");
  }
  TWDBitmap bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.Monochrome = bits == 1;
  uint32_t colours = bits == 1 ? GetLE(dib, 32, 4) : 0;
  // In this header a colour count of 0 stands for the full palette, two entries at 1 bit.
  if (bits == 1 && colours == 0) colours = 2;
  const size_t pixels = headerSize + 4 * static_cast<size_t>(colours);
  const size_t row = RowSize(width, static_cast<int>(bits));
  if (pixels + row * height > dib.size()) throw EConvertError(u"Invalid bitmap");
  bitmap.Pixels.resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    const size_t start = pixels + row * (height - 1 - y);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t rgb;
      if (bits == 1) {
        rgb = (dib[start + x / 8] & (0x80 >> (x % 8))) != 0 ? 0xFFFFFF : 0;
      } else {
        rgb = dib[start + 3 * x] | (dib[start + 3 * x + 1] << 8) | (dib[start + 3 * x + 2] << 16);
      }
      bitmap.Pixels[static_cast<size_t>(y) * width + x] = rgb;
    }
  }
  return bitmap;
}

TWDBitmap CreateMaskBitmap(const TWDBitmap& face) {
  TWDBitmap mask;
  mask.Width = face.Width;
  mask.Height = face.Height;
  mask.Monochrome = true;
  // Pixel(0, 0) goes through at() and would throw on an empty face.
  if (face.Pixels.empty()) return mask;
  const uint32_t transparent = face.Pixel(0, 0);
  mask.Pixels.reserve(face.Pixels.size());
  for (const uint32_t rgb : face.Pixels) mask.Pixels.push_back(rgb == transparent ? 0xFFFFFF : 0);
  return mask;
}

bool TWDButtonFace::GetMaskBitmap(TWDBitmap* mask) {
  if (!mask) RaiseInternalError();
  *mask = FBMP ? CreateMaskBitmap(*FBMP) : TWDBitmap{};
  return true;
}

// The bitmap and the clipboard are referred to, not owned, so both must outlive the object.
TWDButtonFace2K::TWDButtonFace2K(const TWDBitmap* bmp, platform::IClipboard* clipboard)
    : TWDButtonFace(bmp), FClipboard(clipboard ? *clipboard : *platform::Services().Clipboard) {}

bool TWDButtonFace2K::SetFaceBitmap() {
  if (!FClipboard.Open()) return false;
  const bool ok = FClipboard.Empty() && BMP() &&
                  FClipboard.SetData(kDeviceIndependentBitmapFormat, BitmapToDIB(*BMP()));
  // Made even when the face could not be stored, because SetMaskBitmap writes FMaskBmp later.
  GetMaskBitmap(&FMaskBmp);
  // Close is the left operand so that it runs after a failed write too; the other way round a
  // failure would leave the clipboard open.
  return FClipboard.Close() && ok;
}

bool TWDButtonFace2K::SetMaskBitmap() {
  if (!FClipboard.Open()) return false;
  uint32_t faceFormat = 0;
  uint32_t maskFormat = 0;
  for (const uint32_t format : FClipboard.EnumFormats()) {
    if (format < kFirstRegisteredFormat) continue;
    const auto data = FClipboard.GetData(format);
    // The bit count is read from bytes 14 and 15, so shorter data is passed over.
    if (!data || data->size() < 16) continue;
    const int bits = (*data)[14] | (*data)[15] << 8;
    (bits == 1 ? maskFormat : faceFormat) = format;
  }
  bool ok = true;
  // Writing starts after the enumeration has ended, and a failed face write does not keep the mask
  // from being written.
  if (faceFormat != 0 && BMP()) ok = FClipboard.SetData(faceFormat, BitmapToDIB(*BMP())) && ok;
  if (maskFormat != 0) ok = FClipboard.SetData(maskFormat, BitmapToDIB(FMaskBmp)) && ok;
  return FClipboard.Close() && ok;
}

void PasteButtonFace(qz::hosts::word::ICommandBarButton& button, const TWDBitmap& bitmap,
                     platform::IClipboard* clipboard) {
  TWDButtonFace2K face(&bitmap, clipboard);
  face.SetFaceBitmap();
  button.PasteFace();
  // The formats that SetMaskBitmap rewrites are found by looking at the clipboard after this copy,
  // so the plain face has to be on the button first.
  button.CopyFace();
  face.SetMaskBitmap();
  button.PasteFace();
}

void SetButtonFace(qz::hosts::word::ICommandBarButton& button, const TWDBitmap& bitmap) {
  TWDBitmap mask;
  TWDButtonFace(&bitmap).GetMaskBitmap(&mask);
  button.SetPicture(qz::hosts::word::CreatePicture(BitmapToDIB(bitmap)));
  button.SetMask(qz::hosts::word::CreatePicture(BitmapToDIB(mask)));
}

void RemoveTemplateCommandBar(qz::hosts::word::IWordApplication& app, WideStringView barName) {
  try {
    app.OrganizerDelete(app.NormalTemplate()->FullName(), barName,
                        qz::hosts::word::wdOrganizerObjectCommandBars);
  } catch (const Exception&) {
  }
}

int GetWPSUIVersion(qz::hosts::IRegistry& registry) {
  constexpr WideStringView kWPSKey = u"Software\\Kingsoft\\Office\\6.0\\wps";
  if (!registry.KeyExists(HKEY_CURRENT_USER, kWPSKey)) return kUnknownVersion;
  const auto uiFile = ReadText(registry, HKEY_CURRENT_USER, kWPSKey, u"uifile");
  // The search is case-sensitive and matches anywhere in the text.
  return uiFile && uiFile->find(u"classic") != WideString::npos ? 11 : 12;
}

}  // namespace qz::addin
