/*
 * Keeps the square images of fields and moves them between the field definitions and an encrypted
 * XML file, as one PNG strip per field. Loading decodes a strip and, for a flags field, expands
 * its images into combinations for display; saving encodes the images originally given. A list
 * therefore has two states: with Sources empty, Images are the given ones, otherwise Images are
 * derived from Sources. Code that encodes, copies or combines images picks the right set through
 * GivenImages. The graphic manager runs the load and save from its AfterLoad and AfterSave hooks.
 */
#include "addin/lists/QZMetaDataGraphics.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/files/QZXCfgPathUtils.h"

namespace qz::addin {

QZ_PUBLISH(TItemMetaDataManagerGraphic);

bool TFieldImageList::Add(const TFieldImage& Image) {
  // Both factors are widened before multiplying, so a large Size does not overflow 32 bits.
  if (Image.size() != static_cast<size_t>(Size) * static_cast<size_t>(Size)) return false;
  Images.push_back(Image);
  return true;
}

// ----- PNG strips ------------------------------------------------------------------------------

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// No strip is larger than this many pixels (256 images of 64 x 64).
constexpr uint64_t kMaxStripPixels = uint64_t{256} * 64 * 64;

// Writes the highest byte first, as PNG requires: 0x140 becomes 00 00 01 40.
void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The caller must make sure that four bytes exist at this position; nothing is checked here.
uint32_t GetU32(std::string_view in, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(in[at + i]);
  return v;
}

void PutChunk(std::string& out, const char* type, std::string_view data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  // The checksum covers type and data together, while the length written before it counts the data
  // alone, so the two are joined in one buffer first.
  std::string body(type, 4);
  body.append(data);
  out += body;
  PutU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                          static_cast<uInt>(body.size()))));
}

// Encoding the shown images of a flags field instead would store 8 combinations for 3 images, and
// the next load would expand those 8 into 256.
const std::vector<TFieldImage>& GivenImages(const TFieldImageList& AList) {
  return AList.Sources.empty() ? AList.Images : AList.Sources;
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a=10, b=20, c=15 the
// estimate is 15, the distances are 5, 5 and 0, and the answer is c.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace

std::string EncodeImageStrip(const TFieldImageList& AList) {
  const std::vector<TFieldImage>& images = GivenImages(AList);
  const uint32_t h = static_cast<uint32_t>(AList.Size);
  const uint32_t w = h * static_cast<uint32_t>(images.size());
  std::string raw;
  // One filter byte per row plus four bytes per pixel: three images of size 4 give w = 12, rows of
  // 49 bytes and 196 bytes in all.
  raw.reserve((static_cast<size_t>(w) * 4 + 1) * h);
  for (uint32_t y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    // Row y of all images is written before row y + 1 of the first, which places the images side
    // by side.
    for (const TFieldImage& image : images) {
      for (uint32_t x = 0; x < h; ++x) {
        const uint32_t p = image[static_cast<size_t>(y) * h + x];
        // Pixels are held as 0xAARRGGBB but PNG stores red, green, blue, alpha, so alpha goes
        // last.
        raw += static_cast<char>((p >> 16) & 0xFF);
        raw += static_cast<char>((p >> 8) & 0xFF);
        raw += static_cast<char>(p & 0xFF);
        raw += static_cast<char>((p >> 24) & 0xFF);
      }
    }
  }
  // This is the worst-case size; compress2 replaces it with the real one, and the resize below
  // cuts off the unused tail.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw EFieldImagesError(u"The images cannot be packed");
  }
  packed.resize(packedSize);

  std::string out(reinterpret_cast<const char*>(kPngSignature), sizeof kPngSignature);
  std::string header;
  PutU32(header, w);
  PutU32(header, h);
  header += '\x08';  // bit depth
  header += '\x06';  // RGBA
  // Compression, filter and interlace method, all zero; the decoder accepts no other values.
  header.append(3, '\0');
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

bool DecodeImageStrip(std::string_view ABytes, TFieldImageList& AList) {
  if (ABytes.size() < sizeof kPngSignature ||
      std::memcmp(ABytes.data(), kPngSignature, sizeof kPngSignature) != 0) {
    return false;
  }
  uint32_t w = 0, h = 0;
  bool header = false;
  std::string packed;
  // A chunk takes 12 bytes besides its data: length, type and checksum.
  for (size_t at = sizeof kPngSignature; at + 12 <= ABytes.size();) {
    const uint32_t length = GetU32(ABytes, at);
    // The loop condition keeps this subtraction from going below zero, and comparing this way
    // avoids adding an untested length to the position.
    if (length > ABytes.size() - at - 12) return false;
    const std::string_view type = ABytes.substr(at + 4, 4);
    const std::string_view data = ABytes.substr(at + 8, length);
    at += 12 + static_cast<size_t>(length);
    if (type == "IHDR") {
      // Also guarantees that data[12] exists for the test below.
      if (length != 13) return false;
      w = GetU32(data, 0);
      h = GetU32(data, 4);
      // 8-bit RGBA, standard compression and filters, no interlace.
      if (data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
        return false;
      }
      header = true;
    } else if (type == "IDAT") {
      // PNG may split its compressed stream over several IDAT chunks, so the pieces are joined
      // before unpacking.
      packed.append(data);
    } else if (type == "IEND") {
      break;
    }
  }
  // A strip holds at least one square image of at most 256 x 256 pixels.
  if (!header || h == 0 || h > 256 || w < h || w % h != 0 ||
      static_cast<uint64_t>(w) * h > kMaxStripPixels) {
    return false;
  }
  const size_t stride = static_cast<size_t>(w) * 4;
  std::string raw((stride + 1) * h, '\0');
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // The unpacked length must match the header's dimensions exactly, so a stream that is too short
  // or too long is refused.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                 reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size()) {
    return false;
  }
  // Undo the row filters.
  std::vector<uint8_t> pixels(stride * h);
  for (size_t y = 0; y < h; ++y) {
    const auto filter = static_cast<uint8_t>(raw[y * (stride + 1)]);
    const auto* in = reinterpret_cast<const uint8_t*>(raw.data() + y * (stride + 1) + 1);
    uint8_t* row = pixels.data() + y * stride;
    const uint8_t* up = y > 0 ? row - stride : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      // The neighbours are the same channel of the pixel to the left, above, and above left, with
      // 0 outside the strip. They come from rows already restored, not from the filtered input.
      const int a = i >= 4 ? row[i - 4] : 0;
      const int b = up != nullptr ? up[i] : 0;
      const int c = (i >= 4 && up != nullptr) ? up[i - 4] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          // The sum is taken as int: 200 and 100 average to 150, whereas a sum cut to a byte would
          // give 22.
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = Paeth(a, b, c);
          break;
        default:
          return false;
      }
      // Filters work modulo 256, so the cast wraps on purpose: 250 + 10 gives 4.
      row[i] = static_cast<uint8_t>(in[i] + predicted);
    }
  }
  TFieldImageList read(static_cast<int32_t>(h), AList.Transparent);
  const uint32_t count = w / h;
  for (uint32_t n = 0; n < count; ++n) {
    TFieldImage image(static_cast<size_t>(h) * h);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < h; ++x) {
        // Image n starts n * h pixels into the strip's row.
        const uint8_t* p = pixels.data() + static_cast<size_t>(y) * stride + (n * h + x) * 4;
        image[static_cast<size_t>(y) * h + x] =
            (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      }
    }
    read.Images.push_back(std::move(image));
  }
  // The list is first changed here, after the last point that can answer false. Old Sources must
  // go, or GivenImages would prefer them to the images just read.
  AList.Size = read.Size;
  AList.Images = std::move(read.Images);
  AList.Sources.clear();
  return true;
}

void BuildFlagCombinations(TFieldImageList& AList) {
  // A copy, because both vectors of the list are replaced at the end. Starting from the given
  // images also makes a second call yield the same combinations.
  std::vector<TFieldImage> sources = GivenImages(AList);
  const size_t n = sources.size();
  if (n == 0) return;
  if (n > 8) throw EFieldImagesError(u"A flags field has at most 8 images");
  const size_t h = static_cast<size_t>(AList.Size);
  // Draw over a black strip; once an image is drawn, the colour of the strip's first pixel
  // (combination 0, never drawn on) is the mask: such pixels are transparent.
  std::vector<TFieldImage> combined(size_t{1} << n, TFieldImage(h * h, 0xFF000000u));
  bool drawn = false;
  for (size_t d = 0; d < combined.size(); ++d) {
    for (size_t i = 0; i < n; ++i) {
      // Bit i of d selects image i: d = 5 draws images 0 and 2. Later images cover earlier ones
      // where they are not transparent.
      if ((d & (size_t{1} << i)) == 0) continue;
      for (size_t p = 0; p < h * h; ++p) {
        if ((sources[i][p] >> 24) != 0) combined[d][p] = sources[i][p] | 0xFF000000u;
      }
      drawn = true;
    }
  }
  if (drawn) {
    // Held by value: the loop clears this very pixel first, and a reference would turn to 0 with
    // it and match none of the black pixels that follow.
    const uint32_t mask = combined[0][0];
    for (TFieldImage& image : combined) {
      for (uint32_t& p : image) {
        if (p == mask) p = 0;
      }
    }
  }
  AList.Sources = std::move(sources);
  AList.Images = std::move(combined);
}

// ----- Field definitions -----------------------------------------------------------------------

TFieldImageList* FieldImages(const TMetaFieldDef& ADef) {
  // Null means either no image list or one of another class.
  return dynamic_cast<TFieldImageList*>(ADef.ImageList());
}

// The definition owns the list, so the reference lasts until its image list is replaced.
// ATransparent matters only when a list is made here.
TFieldImageList& EnsureFieldImages(TMetaFieldDef& ADef, bool ATransparent) {
  if (TFieldImageList* list = FieldImages(ADef)) return *list;
  auto list = std::make_unique<TFieldImageList>(16, ATransparent);
  TFieldImageList& made = *list;
  ADef.SetImageList(std::move(list));
  return made;
}

void AssignFieldImages(TMetaFieldDef& ADef, const TFieldImageList& AList) {
  std::vector<TFieldImage> given = GivenImages(AList);  // AList may be the definition's own
  const int32_t size = AList.Size;
  TFieldImageList& list = EnsureFieldImages(ADef, true);
  list.Clear();
  list.Size = size;
  list.Images = std::move(given);
  if (list.Count() > 0 && ADef.FieldType() == ftFlags) BuildFlagCombinations(list);
}

void LoadFieldImages(TMetaFieldDefs& ADefs, TXmlNode AElement) {
  for (TXmlNode node = AElement.FirstElement(); node; node = node.NextElement()) {
    if (!XmlNodeIsElement(node, u"Field")) continue;
    TMetaFieldDef* def = ADefs.GetFields(XmlNodeGetAttribute(node, u"Name"));
    // An unknown name gives a null-object definition rather than a null pointer.
    if (def->IsNull()) continue;
    auto list = std::make_unique<TFieldImageList>();
    if (!DecodeImageStrip(node.BinaryString(), *list)) list->Clear();
    if (list->Count() > 0 && def->FieldType() == ftFlags) BuildFlagCombinations(*list);
    // Set even when the strip did not read, so the field ends up with an empty list instead of its
    // former images.
    def->SetImageList(std::move(list));
  }
}

int SaveFieldImages(const TMetaFieldDefs& ADefs, TXmlNode AElement) {
  int written = 0;
  for (int32_t i = 0; i < ADefs.Count(); ++i) {
    const TMetaFieldDef* def = ADefs.GetFieldByIndex(i);
    const TFieldImageList* list = FieldImages(*def);
    if (list == nullptr || list->Count() == 0) continue;
    TXmlNode node = XmlNodeAddChild(AElement, u"Field");
    XmlNodeAddAttribute(node, u"Name", def->Name());
    node.SetBinaryString(EncodeImageStrip(*list));
    ++written;
  }
  return written;
}

// ----- The manager -----------------------------------------------------------------------------

bool TItemMetaDataManagerGraphic::LoadFileImg() {
  return LoadFromFileImg(GetConfigFileName(FieldDefsImgFileName));
}

bool TItemMetaDataManagerGraphic::SaveFileImg() {
  return SaveToFileImg(GetConfigFileName(FieldDefsImgFileName));
}

bool TItemMetaDataManagerGraphic::LoadFromFileImg(WideStringView AFileName) {
  TNativeXml doc;
  if (!XmlLoadFromFile(doc, AFileName, true)) return false;
  const TXmlNode root = doc.Root();
  // A section the file lacks leaves the definitions of that item type as they are.
  if (const TXmlNode notes = XmlNodeFindChild(root, u"ImagesNote")) {
    LoadFieldImages(*GetFieldDefs(itNote), notes);
  }
  if (const TXmlNode refs = XmlNodeFindChild(root, u"ImagesRef")) {
    LoadFieldImages(*GetFieldDefs(itRef), refs);
  }
  return true;
}

bool TItemMetaDataManagerGraphic::SaveToFileImg(WideStringView AFileName) {
  TNativeXml doc("Images");
  const TXmlNode notes = XmlNodeAddChild(doc.Root(), u"ImagesNote");
  const TXmlNode refs = XmlNodeAddChild(doc.Root(), u"ImagesRef");
  const int written =
      SaveFieldImages(*GetFieldDefs(itNote), notes) + SaveFieldImages(*GetFieldDefs(itRef), refs);
  if (written == 0) return true;
  return XmlSaveToFile(doc, AFileName, true);
}

void InstallItemMetaDataManagerGraphic() {
  // Replaces the factory for managers made from now on; one that already exists keeps its class.
  // The cast gives the lambda the base-class pointer as its return type.
  ItemMetaDataManagerClass = [] {
    return std::unique_ptr<TItemMetaDataManager>(std::make_unique<TItemMetaDataManagerGraphic>());
  };
}

}  // namespace qz::addin
