// What a user waits for when a configuration list opens: scanning a folder of 2,000
// configuration files into a list and writing its "index.dat", against loading the same list
// back from the index. The counter ScanPerLoad of the load benchmark is the time of one scan
// divided by the time of one load: the saving that the index brings.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/config/QZXCustomConfigList.h"
#include "foundation/files/QZXFileUtils.h"
#include "testsupport/ScratchFolders.h"
#include "foundation/xml/QZXXml.h"

namespace {

using namespace qz;
namespace fs = std::filesystem;

constexpr int kFileCount = 2000;

// A style-like file whose definition is of a realistic size, so that the quick description read
// has something to skip.
class TBenchFile : public TQZCustomConfigFile {
 public:
  static TQZConfigFileType ClassCfgFileType() { return cftStyle; }
  TQZConfigFileType CfgFileType() const override { return ClassCfgFileType(); }
  WideString RootName() const override { return u"Style"; }
  bool WatchForReload() const override { return false; }
  void WriteDef(TXmlNode node) override {
    for (int i = 0; i < 60; ++i) {
      TXmlNode field = XmlNodeAddChild(node, u"Field");
      XmlNodeAddAttribute(field, u"Name", u"Field" + IntToStr(i));
      XmlNodeAddAttribute(field, u"Template", u"{Author}. {Title}. {Journal}, {Year}; {Volume}");
    }
  }
};

// The user's styles folder of a scratch home with the 2,000 files, made once.
class TBenchFolder {
 public:
  TBenchFolder() {
    const fs::path styles = FRoot.Path() / "docs" / "Bibrix" / "Styles";
    fs::create_directories(styles);
    for (int i = 0; i < kFileCount; ++i) {
      TBenchFile file;
      file.SetTitle(u"Style number " + IntToStr(i));
      file.SetCategory(i % 3 == 0 ? u"Chinese" : u"English");
      file.SetCreator(u"bench");
      file.SaveToFile(SysPathToWide((styles / ("style" + std::to_string(i) + ".qzs")).string()));
    }
  }

 private:
  test::TScratchFolders FRoot{{.Module = "bin/module",
                               .ModuleIsLibrary = false,
                               .AppData = "appdata",
                               .Documents = "docs",
                               .Temp = ""}};
};

TBenchFolder& Folder() {
  static TBenchFolder folder;
  return folder;
}

// One scan of the folder into a user list and its index; answers the seconds it took.
double ScanOnce() {
  const auto start = std::chrono::steady_clock::now();
  TQZCustomConfigList list(true, ConfigFileClassOf<TBenchFile>());
  list.RefreshCache();
  if (list.Count() != kFileCount) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScanFolderAndWriteIndex(benchmark::State& state) {
  Folder();
  for (auto _ : state) benchmark::DoNotOptimize(ScanOnce());
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_ScanFolderAndWriteIndex)->Unit(benchmark::kMillisecond);

void BM_LoadFromIndex(benchmark::State& state) {
  Folder();
  const double scanSeconds = ScanOnce();  // also writes the index that the loads read
  double loadSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TQZCustomConfigList list(true, ConfigFileClassOf<TBenchFile>());
    list.Load();
    if (list.Count() != kFileCount) std::abort();
    loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
  state.counters["ScanPerLoad"] =
      scanSeconds / (loadSeconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LoadFromIndex)->Unit(benchmark::kMillisecond);

}  // namespace
