// What an add-in waits for when it connects and when a dialog applies changes: loading and
// saving the add-in user settings (a dozen recent styles, the fourteen hot keys) and loading the
// system settings with every address set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/files/QZXFileUtils.h"

namespace {

using qz::bench::ScratchDir;

void FillUser(qz::TQZConfigAddinUser& c) {
  c.SetStyleName(u"Nature");
  for (int i = 0; i < 12; ++i) c.RecentStyles().push_back(u"Style " + qz::IntToStr(i));
  c.SetLiveFormat(false);
  c.SetGenerateReport(true);
  for (int i = 0; i < 14; ++i) {
    qz::TQZAShortcut& key = c.ShortCutKeys().Add();
    key.SetCmd(static_cast<qz::TQZAddinCommand>(i));
    key.SetHotkey(static_cast<uint16_t>(0x4000 + 'A' + i));
  }
}

void FillSys(qz::TQZConfigSys& c) {
  const qz::WideString site = u"https://www.example.org/";
  c.SetHelpFile(u"help.chm");
  c.SetURLWebsite(site);
  c.SetURLForum(site + u"forum");
  c.SetURLOnlineHelp(site + u"help");
  c.SetURLWordAddinHelp(site + u"addin/help");
  c.SetURLWordAddinFindDup(site + u"addin/dup");
  c.SetExRptCGI(site + u"report");
  c.FrequentlyRefType() = {u"Book", u"Journal Article", u"Thesis", u"Patent"};
  for (int i = 0; i < 40; ++i) {
    c.FileExtAndFilterNameMaps().push_back(u".x" + qz::IntToStr(i) + u"=Filter " + qz::IntToStr(i));
  }
  c.ServersAvailable() = {u"alpha", u"beta gamma", u"delta"};
}

// Times loading the file that Fill's settings were saved to once; probe reads the result.
template <typename Config, typename Probe>
void TimeLoad(benchmark::State& state, const char* fileName, void (*Fill)(Config&), Probe probe) {
  ScratchDir dir;
  const qz::WideString file = dir.File(fileName);
  {
    Config c;
    Fill(c);
    c.SaveToFile(file);
  }
  for (auto _ : state) {
    Config c;
    c.LoadFromFile(file);
    benchmark::DoNotOptimize(probe(c));
  }
}

void BM_LoadAddinUserSettings(benchmark::State& state) {
  TimeLoad<qz::TQZConfigAddinUser>(
      state, "WordAddinConfig.dat", FillUser,
      [](qz::TQZConfigAddinUser& c) { return c.ShortCutKeys().Count(); });
}
BENCHMARK(BM_LoadAddinUserSettings);

void BM_SaveAddinUserSettings(benchmark::State& state) {
  ScratchDir dir;
  const qz::WideString file = dir.File("WordAddinConfig.dat");
  qz::TQZConfigAddinUser c;
  FillUser(c);
  for (auto _ : state) {
    c.SaveToFile(file);
    benchmark::DoNotOptimize(c.SaveSuccess());
  }
}
BENCHMARK(BM_SaveAddinUserSettings);

void BM_LoadSystemSettings(benchmark::State& state) {
  TimeLoad<qz::TQZConfigSys>(state, "SysConfig.dat", FillSys, [](qz::TQZConfigSys& c) {
    return c.FileExtAndFilterNameMaps().size();
  });
}
BENCHMARK(BM_LoadSystemSettings);

}  // namespace
