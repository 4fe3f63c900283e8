// What the formatter waits for in the name and journal data: parsing and composing the author
// names of every reference, resolving journal names to their abbreviations, and writing the
// Chinese authors of bilingual output in pinyin.
//
// The configuration folder is a scratch folder with lists of a realistic size: 60 titles and 40
// particles, a journal list of 50,000 entries, and readings for every CJK unified ideograph.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchFolders.h"
#include "base/QZProcessObject.h"
#include "base/QZXBase.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "model/QZCfgTermList.h"
#include "model/QZJournalList.h"
#include "model/QZPersonNames.h"
#include "model/QZPinyin.h"
#include "testsupport/ScratchFolders.h"

namespace {

using namespace qz;

const char16_t* const kGiven[] = {u"John", u"Mary", u"Jan",    u"Anne-Marie", u"Pierre", u"Yoko",
                                  u"Li",   u"Hans", u"Sophie", u"Ahmed",      u"Olga",   u"Carlos",
                                  u"J.",   u"P.",   u"K.",     u"Wei",        u"Ming",   u"Lars"};
const char16_t* const kSurnames[] = {u"Smith",  u"Berg",    u"Müller",    u"O'Brien",   u"Dupont",
                                     u"Tanaka", u"Johnson", u"Kowalski",  u"Rossi",     u"Nguyen",
                                     u"Garcia", u"Ivanova", u"Andersson", u"Beethoven", u"Vries"};
const char16_t* const kParticles[] = {u"van", u"van der", u"de", u"von", u"de la", u"da"};
const char16_t* const kSyllables[] = {u"wang",  u"li",   u"zhang", u"liu",  u"chen", u"yang",
                                      u"huang", u"zhao", u"wu",    u"zhou", u"xu",   u"sun",
                                      u"ma",    u"zhu",  u"hu",    u"guo",  u"he",   u"gao",
                                      u"lin",   u"luo",  u"xiao",  u"ming", u"an",   u"er"};

class Scratch {
 public:
  Scratch() {
    if (!WideForceDirectories(GetConfigFolder())) std::abort();
    WriteNameLists();
    WritePinyinTable();
  }

 private:
  static void WriteNameLists() {
    WideString titles;
    for (const char16_t* t : {u"Dr.", u"Prof.", u"Jr.", u"Sr.", u"Sir", u"Mr.", u"Mrs.", u"Ms."}) {
      titles += WideString(t) + u"\r\n";
    }
    for (int i = 0; i < 52; ++i) {
      titles += u"Title" + IntToStr(i) + u".\r\n";  // 60 titles in all
    }
    WideString particles;
    for (const char16_t* p : kParticles) particles += WideString(p) + u"\r\n";
    for (int i = 0; i < 34; ++i) particles += u"par" + IntToStr(i) + u" ticle\r\n";
    if (!SaveUTF8File(GetConfigFolder() + u"NameTitleList.dat", titles, false) ||
        !SaveUTF8File(GetConfigFolder() + u"NameParticleList.dat", particles, false)) {
      std::abort();
    }
  }

  static void WritePinyinTable() {
    WideString table;
    for (int c = 0x4E00; c <= 0x9FA5; ++c) {
      const WideString syllable = kSyllables[c % std::size(kSyllables)];
      table += IntToHex(static_cast<uint64_t>(c), 4) + u" (" + syllable + IntToStr(1 + c % 4) +
               u"," + syllable + u"5)\r\n";
    }
    if (!SaveUTF8File(GetConfigFolder() + u"UnicodeMap.dat", table, true)) std::abort();
  }

  test::TScratchFolders FPath{bench::kBenchFolderNames};
};

Scratch& Env() {
  static Scratch scratch;
  return scratch;
}

WideString ChineseName(std::mt19937& random, int chars) {
  WideString name;
  for (int i = 0; i < chars; ++i) name += static_cast<WideChar>(0x4E00 + random() % 0x51A6);
  return name;
}

// Three in four Western (surname first or given names first, with initials, particles and
// titles), one in four Chinese (with or without a comma).
std::vector<WideString> MixedNames(int64_t n) {
  std::mt19937 random(11);
  std::vector<WideString> names;
  names.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    const WideString surname = kSurnames[random() % std::size(kSurnames)];
    const WideString given = kGiven[random() % std::size(kGiven)];
    const WideString given2 = kGiven[random() % std::size(kGiven)];
    const WideString particle = kParticles[random() % std::size(kParticles)];
    switch (i % 8) {
      case 0:
        names.push_back(surname + u", " + given);
        break;
      case 1:
        names.push_back(given + u" " + given2 + u" " + surname);
        break;
      case 2:
        names.push_back(particle + u" " + surname + u", " + given + u" " + given2);
        break;
      case 3:
        names.push_back(u"Dr. " + given + u" " + particle + u" " + surname + u" Jr.");
        break;
      case 4:
        names.push_back(surname + u", J.P.");
        break;
      case 5:
        names.push_back(given + u" " + surname);
        break;
      case 6:
        names.push_back(ChineseName(random, 3));
        break;
      default:
        names.push_back(ChineseName(random, 1) + u", " + ChineseName(random, 2));
        break;
    }
  }
  return names;
}

void BM_ParseAndComposeNames(benchmark::State& state) {
  Env();
  const std::vector<WideString> names = MixedNames(100000);
  GetNameTitles();
  GetNameParticles();
  for (auto _ : state) {
    TPersonName name;
    size_t total = 0;
    for (const WideString& text : names) {
      name.Parse(text);
      total += name.ComposeAll().size() + name.ComposeGivenNamesAbbrev(u". ").size() +
               name.FormatInternal().size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_ParseAndComposeNames)->Unit(benchmark::kMillisecond);

void BM_ResolveJournalNames(benchmark::State& state) {
  Env();
  std::mt19937 random(5);
  const char16_t* const words[] = {u"Journal", u"Chemical", u"Physics", u"Society",  u"Review",
                                   u"Letters", u"Applied",  u"Medical", u"Research", u"Annals"};
  WideString text;
  std::vector<WideString> full;
  std::vector<WideString> abbrev;
  for (int i = 0; i < 50000; ++i) {
    WideString f;
    WideString a;
    for (int w = 0; w < 3; ++w) {
      const WideString word = words[random() % std::size(words)];
      f += word + u" ";
      a += word.substr(0, 4) + u" ";
    }
    f += IntToStr(i);
    a += IntToStr(i);
    text += f + u"\t" + a + u"\t\t\t\t\t\t\t\t\t\r\n";
    full.push_back(f);
    abbrev.push_back(a);
  }
  if (!SaveUTF8File(GetConfigFolder() + u"JournalListNew.dat", text, true)) std::abort();
  ResetProcessObjects();
  TJournalManagerCombined& journals = GetJournalManager();
  if (journals.JournalManagerSys().Count() != 50000) std::abort();

  // Full names, abbreviations in other letter case, and names no list knows.
  std::vector<WideString> queries;
  for (int i = 0; i < 10000; ++i) {
    const size_t k = random() % full.size();
    switch (i % 4) {
      case 0:
        queries.push_back(full[k]);
        break;
      case 1:
        queries.push_back(abbrev[k]);
        break;
      case 2:
        queries.push_back(UpperCase(abbrev[k]));
        break;
      default:
        queries.push_back(u"Unknown Journal " + IntToStr(i));
        break;
    }
  }
  for (auto _ : state) {
    size_t found = 0;
    for (const WideString& q : queries) {
      const TJournalItemPtr journal = journals.GetJournalByAnyName(q);
      if (!journal->FullName().empty()) {
        found += journal->GetAbbrevWithPeriod(journal->Abbrev1()).size();
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}
BENCHMARK(BM_ResolveJournalNames)->Unit(benchmark::kMillisecond);

void BM_TransliterateChineseNames(benchmark::State& state) {
  Env();
  std::mt19937 random(3);
  std::vector<WideString> names;
  for (int i = 0; i < 100000; ++i) {
    names.push_back(i % 3 == 0 ? ChineseName(random, 1) + u", " + ChineseName(random, 2)
                               : ChineseName(random, 2 + i % 2));
  }
  GetPinyinTranslator();
  for (auto _ : state) {
    size_t total = 0;
    for (const WideString& name : names) total += TranslateNamesToPinyin(name).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_TransliterateChineseNames)->Unit(benchmark::kMillisecond);

void BM_LoadPinyinTable(benchmark::State& state) {
  Env();
  for (auto _ : state) {
    ResetProcessObjects();
    benchmark::DoNotOptimize(GetPinyinTranslator().Count());
  }
}
BENCHMARK(BM_LoadPinyinTable)->Unit(benchmark::kMillisecond);

}  // namespace
