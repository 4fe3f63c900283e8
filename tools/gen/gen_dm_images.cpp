// Writes the placeholder pictures of the add-in's data module: for every image list that shows
// pictures, "<list name>.png", a strip of plain squares of distinct colours (a transparent border
// of one pixel), as many as the list holds, in the data module's own strip format.
//
// Usage:
//   gen_dm_images <output folder>   writes the pictures into the folder (made when missing)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "addin/QZAddinDmImg.h"
#include "addin/lists/QZDmImg.h"

namespace {

using qz::WideStringView;
using qz::addin::TFieldImage;
using qz::addin::TFieldImageList;

// How many pictures each list holds; a list not named here (ilEmpty) has none.
struct TListCount {
  WideStringView Name;
  int Count;
};
constexpr TListCount kCounts[] = {
    {u"ilQZTree", 12},
    {u"ilItemEditorRef", 8},
    {u"ilItemEditorNote", 8},
    {u"ilCfgFileList", 6},
    {u"ilSearchOnline", 4},
    {u"ilListViewRelations", 4},
    {u"ilListViewTemplateRef", 32},
    {u"ilListViewTemplateNote", 4},
    {u"ilFrameDetail", 8},
    {u"ilControls", 8},
    {u"ilFrameListRef", 4},
    {u"ilFrameListNote", 4},
    {u"ilListViewStars", 2},
    {u"ilListViewTags", 8},
    {u"ilItemEditorBase", 8},
    {u"ilSystem", 8},
    {u"ilRegister", 4},
    {u"ilBrowser", 15},
    {u"ilMain", 33},
    {u"ilTagsCloud", 1},
    // The front ends: one face per command, and the ribbon's pictures up to the style menu's 99.
    {u"ilToolbarSmall", 18},
    {u"ilToolbarLarge", 100},
};

int CountOf(WideStringView Name) {
  for (const TListCount& c : kCounts) {
    if (c.Name == Name) return c.Count;
  }
  return 0;
}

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

// The list names are plain ASCII.
std::string Ascii(WideStringView Text) {
  std::string out;
  for (const char16_t c : Text) out += static_cast<char>(c);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_dm_images <output folder>\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "gen_dm_images: cannot make %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  qz::addin::TdmImages images;
  qz::addin::TAddinDmImg toolbars;
  auto lists = images.Lists();
  for (auto& entry : toolbars.Lists()) lists.push_back(entry);
  for (auto& [name, list] : lists) {
    const int count = CountOf(name);
    if (count == 0) continue;
    Fill(*list, count);
    const std::filesystem::path file = folder / (Ascii(name) + Ascii(qz::addin::DmImagesFileExt));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << qz::addin::EncodeImageStrip(*list);
    out.close();
    if (!out) {
      std::fprintf(stderr, "gen_dm_images: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
