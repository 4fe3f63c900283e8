// What the citation formatter's preparation waits for in author-year styles: writing every
// cited reference's author list, finding the references whose citations read alike, and
// writing the marked ones again; and one consortium paper's list of 448 authors.
//
// The documents are generated: N references, 1 to 12 authors (most 1 to 3), a third of them
// Chinese names, years from 1990 to 2023, one reference in five repeating the authors of an
// earlier one, half of those in the same year. Surnames come from fixed pools of common names
// ("grown" 0: groups of alike first authors and years grow with N, so the pairs inside them
// grow with the square of N) or from pools that grow with N ("grown" 1: groups keep their
// size, and the time shows how the detection itself scales).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "BenchFolders.h"
#include "base/QZXBase.h"
#include "formatter/QZFmtAmbiguity.h"
#include "formatter/QZFmtNameLists.h"
#include "formatter/QZFmtReferences.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "model/QZCfgTermList.h"
#include "model/QZPersonNames.h"
#include "testsupport/ScratchFolders.h"

namespace {

using namespace qz;

class Scratch {
 public:
  Scratch() {
    if (!WideForceDirectories(GetConfigFolder()) ||
        !SaveUTF8File(GetConfigFolder() + u"NameTitleList.dat", u"Dr.\r\nProf.\r\nJr.", false) ||
        !SaveUTF8File(GetConfigFolder() + u"NameParticleList.dat", u"van\r\nvan der\r\nde",
                      false)) {
      std::abort();
    }
  }
  // The name parser and lists are the process's until it ends (their holders are statics that
  // may be gone before this one).

 private:
  test::TScratchFolders FPath{bench::kBenchFolderNames};
};

Scratch& Env() {
  static Scratch scratch;
  return scratch;
}

const char16_t* const kWestern[] = {
    u"Smith",  u"Johnson",  u"Williams", u"Brown",    u"Jones",   u"Miller",   u"Davis",
    u"Garcia", u"Wilson",   u"Anderson", u"Taylor",   u"Thomas",  u"Moore",    u"Martin",
    u"Lee",    u"Thompson", u"White",    u"Harris",   u"Clark",   u"Lewis",    u"Robinson",
    u"Walker", u"Young",    u"Allen",    u"King",     u"Wright",  u"Scott",    u"Hill",
    u"Green",  u"Adams",    u"Baker",    u"Nelson",   u"Carter",  u"Mitchell", u"Roberts",
    u"Kim",    u"Park",     u"Berg",     u"Müller",   u"Schmidt", u"Tanaka",   u"Suzuki",
    u"Rossi",  u"Dupont",   u"Novak",    u"Kowalski", u"Ivanov",  u"Nguyen",   u"Silva"};
// The hundred most common Chinese surnames, a few dozen of them here.
const char16_t kChineseSurnames[] =
    u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾萧田董袁潘蔡蒋余于杜叶程魏苏"
    u"吕丁任沈";
const char16_t kChineseGiven[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰建国红文斌";

// Surnames are drawn from the fixed lists above (first authors and years then collide more
// often as the document grows), or from pools that grow with the document (Scale > 1), so that
// groups of alike references keep their size.
struct TNamePools {
  int64_t Scale = 1;

  WideString Western(std::mt19937& r) const {
    WideString name = kWestern[r() % std::size(kWestern)];
    for (int64_t k = static_cast<int64_t>(r() % static_cast<uint32_t>(Scale)); k > 0; k /= 26) {
      name += static_cast<WideChar>(u'a' + k % 26);
    }
    name += u", ";
    name += static_cast<WideChar>(u'A' + r() % 26);
    if (r() % 2 == 0) {
      name += u". ";
      name += static_cast<WideChar>(u'A' + r() % 26);
    }
    return name;
  }

  WideString Chinese(std::mt19937& r) const {
    const size_t surnames = std::size(kChineseSurnames) - 1;
    WideString name(1, kChineseSurnames[r() % surnames]);
    if (const auto k = r() % static_cast<uint32_t>(Scale); k > 0) {
      name += kChineseSurnames[k % surnames];
      if (k >= surnames) name += kChineseSurnames[k / surnames % surnames];
    }
    name += u", ";
    for (int k = 0; k < 2; ++k) name += kChineseGiven[r() % (std::size(kChineseGiven) - 1)];
    return name;
  }
};

int AuthorCount(std::mt19937& r) {
  static const int counts[] = {1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 8, 12};
  return counts[r() % std::size(counts)];
}

// The author-year citation lists: last names, "Smith et al." from three authors on.
void CitationLists(TQZStyleAuthorLists& L) {
  L.SetNameFormat_Initials(scniLastName);
  L.Separator1().SetSepBetween(u", ");
  L.Separator1().SetSepBeforeLast(u" & ");
  L.AbbrevFirst().SetEnabled(true);
  L.AbbrevFirst().SetNumMore(3);
  L.AbbrevFirst().SetNumList(1);
  L.AbbrevFirst().SetText(u" et al.");
}

void AuthorYearSetting(TQZStyleAmbiguousSetting& S) {
  S.CheckAuthor = true;
  S.CheckYear = true;
  S.CurrInitial = scniLastName;
  S.SetAddLetterForYear(scaylYearLetter);
  S.SetIncludeNameInitials(scniAbbrevDot);
  S.SetAddAuthors(true);
}

// A document of N cited references, their author names parsed.
std::unique_ptr<TFmtReferences> Document(int64_t N, bool Scaled) {
  Env();
  std::mt19937 r(static_cast<uint32_t>(N));
  const TNamePools pools{Scaled ? std::max<int64_t>(1, N / 100) : 1};
  auto refs = std::make_unique<TFmtReferences>(true, false);
  std::vector<std::pair<WideString, int32_t>> earlier;
  for (int64_t i = 0; i < N; ++i) {
    WideString authors;
    int32_t year = 1990 + static_cast<int32_t>(r() % 34);
    if (!earlier.empty() && r() % 5 == 0) {
      const auto& [text, itsYear] = earlier[r() % earlier.size()];
      authors = text;
      if (r() % 2 == 0) year = itsYear;
    } else {
      const bool chinese = r() % 3 == 0;
      const int count = AuthorCount(r);
      for (int k = 0; k < count; ++k) {
        authors += (chinese ? pools.Chinese(r) : pools.Western(r)) + u"; ";
      }
    }
    earlier.emplace_back(authors, year);
    auto ref = MakeItem<TFmtReference>();
    ref->SetYear(year);
    ref->SetTitle(u"Title " + IntToStr(i));
    ref->AuthorNames().Names().Parse(authors);
    refs->AddItemPtr(ref.get());
  }
  return refs;
}

// N = 1,000, 5,000 and 20,000; fixed name pools (0) and growing ones (1).
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"refs", "grown"});
  for (int64_t grown : {0, 1}) {
    for (int64_t n : {1000, 5000, 20000}) b->Args({n, grown});
  }
}

void FormatAuthors(TFmtReferences& Refs, TQZStyleAuthorLists& Lists) {
  for (int32_t i = 0; i < Refs.Count(); ++i)
    ApplyNameFormat(Refs.Items(i)->AuthorNames(), Lists, true, false);
}

// The floor under every pass over the references: read each one's year and author count and
// write one mark. References are large objects spread over memory, and from a few thousand on
// they no longer fit the processor's caches, so even this grows faster than N.
void BM_TouchReferences(benchmark::State& state) {
  const auto refs = Document(state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t i = 0; i < refs->Count(); ++i) {
      TFmtReference* ref = refs->Items(i);
      sum += ref->Year() + ref->AuthorNames().Names().Count();
      ref->SetAmbYearLetter(0);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TouchReferences)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The detection alone, over names written for the first citation.
void BM_FindAmbiguities(benchmark::State& state) {
  const auto refs = Document(state.range(0), state.range(1) != 0);
  TQZStyleAuthorLists lists;
  CitationLists(lists);
  FormatAuthors(*refs, lists);
  TQZStyleAmbiguousSetting setting;
  AuthorYearSetting(setting);
  for (auto _ : state) benchmark::DoNotOptimize(FindAmbiguities(*refs, setting));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindAmbiguities)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The whole preparation: every author list written, the detection, the marked lists written
// again with their marks on a copy of the lists.
void BM_AuthorsAndAmbiguity(benchmark::State& state) {
  const auto refs = Document(state.range(0), state.range(1) != 0);
  TQZStyleAuthorLists lists;
  CitationLists(lists);
  TQZStyleAmbiguousSetting setting;
  AuthorYearSetting(setting);
  int64_t marked = 0;
  for (auto _ : state) {
    FormatAuthors(*refs, lists);
    if (FindAmbiguities(*refs, setting)) {
      for (int32_t i = 0; i < refs->Count(); ++i) {
        TFmtReference* ref = refs->Items(i);
        if (!ref->ApplyAmbiguity()) continue;
        TQZStyleAuthorLists copy;
        copy.Assign(lists);
        ref->ApplyAmbiguity(&copy, setting.IncludeNameInitials());
        ++marked;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["marked"] =
      benchmark::Counter(static_cast<double>(marked) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AuthorsAndAmbiguity)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// Citations that show years only: every reference of a year reads alike with every other.
void BM_FindAmbiguitiesYearsOnly(benchmark::State& state) {
  const auto refs = Document(state.range(0), state.range(1) != 0);
  TQZStyleAuthorLists lists;
  CitationLists(lists);
  FormatAuthors(*refs, lists);
  TQZStyleAmbiguousSetting setting;
  setting.CheckYear = true;
  setting.SetAddLetterForYear(scaylYearLetter);
  for (auto _ : state) benchmark::DoNotOptimize(FindAmbiguities(*refs, setting));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindAmbiguitiesYearsOnly)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// One reference with 448 authors, written in full and with et al.
void BM_FormatNameList448(benchmark::State& state) {
  Env();
  std::mt19937 r(448);
  WideString authors;
  const TNamePools pools;
  for (int k = 0; k < 448; ++k) {
    authors += (k % 3 == 0 ? pools.Chinese(r) : pools.Western(r)) + u"; ";
  }
  TFmtPersonNames names;
  names.Names().Parse(authors);
  TQZStyleAuthorLists lists;
  CitationLists(lists);
  lists.SetNameFormat_Initials(scniAbbrevDotSpace);
  lists.AbbrevFirst().SetEnabled(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(ApplyNameFormat(names, lists, true, false));
  state.SetItemsProcessed(state.iterations() * 448);
}
BENCHMARK(BM_FormatNameList448)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Two such papers in one year with other references: the detection walks their lists.
void BM_FindAmbiguities448(benchmark::State& state) {
  const auto refs = Document(1000, false);
  std::mt19937 r(449);
  WideString authors;
  const TNamePools pools;
  for (int k = 0; k < 448; ++k) authors += pools.Western(r) + u"; ";
  for (const char16_t* last : {u"Zeta, A", u"Zeta, B"}) {
    auto ref = MakeItem<TFmtReference>();
    ref->SetYear(2012);
    ref->AuthorNames().Names().Parse(authors + last);
    refs->AddItemPtr(ref.get());
  }
  TQZStyleAuthorLists lists;
  CitationLists(lists);
  FormatAuthors(*refs, lists);
  TQZStyleAmbiguousSetting setting;
  AuthorYearSetting(setting);
  for (auto _ : state) benchmark::DoNotOptimize(FindAmbiguities(*refs, setting));
  state.SetItemsProcessed(state.iterations() * refs->Count());
}
BENCHMARK(BM_FindAmbiguities448)->Unit(benchmark::kMillisecond);

}  // namespace
