// The whole document formatted as a user's refresh formats it, timed: every reference of an
// items XML cited once, in document order, in citations of K references; then the
// bibliography, all of it written as RTF. Prints one JSON line:
//
//   {"load_ms":..,"citations_ms":..,"bibliography_ms":..,"total_ms":..,"refs_per_s":..,
//    "rss_mb":..,"n":..}
//
// load_ms: the data files staged and read, the style and the items XML read, the citations
// made; citations_ms and bibliography_ms: those steps of the road with their RTF read back (the
// bibliography step includes the list's preparation, the ambiguity marks, sorting and
// numbering); total_ms: everything, the one RTF document included; refs_per_s: references per
// second of citations and bibliography; rss_mb: the peak resident memory (getrusage).
//
//   qzfmtbench --data ITEMS.xml --style STYLE.qzs [--cluster K] [--config DIR] [--out FILE]
//              [--phases 1] [--widths fixed] [--allocs 1]
//
// --phases 1 writes where the bibliography and citation times went to stderr; --widths fixed
// measures the number column by the fixed table instead of the fonts (no font library start);
// --allocs 1 writes to stderr how many allocations the whole run made (operator new, counted by
// this program), in all and per reference.
// The main application's data files (field definitions, name lists, "UnicodeMap.dat") are taken
// from DIR, else from the folder of ITEMS.xml; the build's pinyin table when neither has one;
// built-in field definitions when no definitions file reads.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "model/QZStyleClasses.h"
#include "tools/fmtroad/QZFmtRoad.h"
#include "tools/fmtroad/QZFmtRoadData.h"

// Every allocation through operator new is counted (one relaxed increment, so the timing is
// the same with or without --allocs).
namespace {
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gAllocatedBytes{0};

void* CountedNew(std::size_t Size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  gAllocatedBytes.fetch_add(Size, std::memory_order_relaxed);
  if (void* p = std::malloc(Size == 0 ? 1 : Size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t Size) { return CountedNew(Size); }
void* operator new[](std::size_t Size) { return CountedNew(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(Size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept {
  return operator new(Size, Tag);
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }

namespace fs = std::filesystem;
using namespace qz;
using namespace qz::tools::fmtroad;

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

int Usage() {
  std::fprintf(stderr,
               "usage: qzfmtbench --data ITEMS.xml --style STYLE.qzs [--cluster K] "
               "[--config DIR] [--out FILE] [--phases 1] [--widths fixed] [--allocs 1]\n");
  return 2;
}

std::vector<fs::path> DataFiles(const fs::path& Folder) {
  std::vector<fs::path> files;
  for (const char* name :
       {"FieldDefsSys.dat", "FieldDefsUser.dat", "NameTitleList.dat", "NameParticleList.dat",
        "UnicodeMap.dat", "JournalListNew.dat", "JournalListUser.dat", "TermLists.dat",
        "TranslatedFieldsDef.dat", "CasePref.dat"}) {
    if (fs::exists(Folder / name)) files.push_back(Folder / name);
  }
  if (!fs::exists(Folder / "UnicodeMap.dat")) files.emplace_back(QZ_UNICODE_MAP_FILE);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data;
  std::string styleFile;
  std::string config;
  std::string out;
  bool phases = false;
  bool fixedWidths = false;
  bool allocs = false;
  int32_t cluster = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--data") == 0) {
      data = argv[i + 1];
    } else if (std::strcmp(argv[i], "--style") == 0) {
      styleFile = argv[i + 1];
    } else if (std::strcmp(argv[i], "--cluster") == 0) {
      cluster = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--config") == 0) {
      config = argv[i + 1];
    } else if (std::strcmp(argv[i], "--out") == 0) {
      out = argv[i + 1];
    } else if (std::strcmp(argv[i], "--widths") == 0) {
      fixedWidths = std::strcmp(argv[i + 1], "fixed") == 0;
    } else if (std::strcmp(argv[i], "--allocs") == 0) {
      allocs = std::strcmp(argv[i + 1], "0") != 0;
    } else if (std::strcmp(argv[i], "--phases") == 0) {
      phases = std::strcmp(argv[i + 1], "0") != 0;
    } else {
      return Usage();
    }
  }
  if (data.empty() || styleFile.empty() || argc % 2 == 0 || cluster < 1) return Usage();
  try {
    const TClock::time_point start = TClock::now();
    TFmtRoadData staged(
        DataFiles(config.empty() ? fs::path(data).parent_path() : fs::path(config)));
    staged.LoadFieldDefs();
    TStyleConfigFile style;
    style.LoadFromFile(UTF8ToWide(styleFile));
    TFmtRoadDocument document;
    {
      TNativeXml items;
      if (!XmlLoadFromFile(items, UTF8ToWide(data), false)) {
        std::fprintf(stderr, "qzfmtbench: cannot read %s\n", data.c_str());
        return 1;
      }
      document.LoadLibrary(items.Root());
    }
    document.CiteLibrary(cluster, 4, style.GroupOptions().Enabled());
    const double loadMs = MsSince(start);

    TFmtPassSettings settings;
    settings.GenerateReport = false;
    platform::TFixedTextMeasurer fixed;
    if (fixedWidths) settings.Context.TextMeasurer = &fixed;
    TFmtRoad road(document, style, settings);
    road.Run();
    const TClock::time_point documentStart = TClock::now();
    const std::string rtf = road.DocumentRtf();
    if (!out.empty()) std::ofstream(out, std::ios::binary | std::ios::trunc) << rtf;
    const double totalMs = MsSince(start);

    if (phases) {
      const TFmtPassTimes& t = road.Times();
      std::fprintf(stderr,
                   "list: preparation %.1f, ambiguity %.1f, sorting %.1f, output %.1f; "
                   "citations: preparation %.1f, each %.1f; document %.1f ms\n",
                   t.ListPreparation, t.ListAmbiguity, t.ListSorting, t.ListOutput,
                   t.CitationPreparation, t.CitationEach, MsSince(documentStart));
    }
    if (allocs) {
      const uint64_t count = gAllocations.load(std::memory_order_relaxed);
      const int32_t refs = document.Library().Count();
      std::fprintf(stderr, "allocations: %llu (%.0f per reference), %.1f MB allocated in all\n",
                   static_cast<unsigned long long>(count),
                   refs > 0 ? static_cast<double>(count) / refs : 0.0,
                   static_cast<double>(gAllocatedBytes.load(std::memory_order_relaxed)) / 1e6);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double citationsMs = road.Times().Citations;
    const double bibliographyMs = road.Times().Bibliography;
    const int32_t n = document.Library().Count();
    const double formatMs = citationsMs + bibliographyMs;
    std::printf(
        "{\"load_ms\":%.1f,\"citations_ms\":%.1f,\"bibliography_ms\":%.1f,\"total_ms\":%.1f,"
        "\"refs_per_s\":%.0f,\"rss_mb\":%.1f,\"n\":%d}\n",
        loadMs, citationsMs, bibliographyMs, totalMs, formatMs > 0 ? n * 1000.0 / formatMs : 0.0,
        static_cast<double>(usage.ru_maxrss) / 1024.0, n);
    return 0;
  } catch (const Exception& e) {
    std::fprintf(stderr, "qzfmtbench: %s\n", e.what());
    return 1;
  }
}
