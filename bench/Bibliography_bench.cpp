// What the user waits for when the bibliography of a long document is refreshed: the endnote
// list formatter over every reference of the document, in the add-in's calling order
// (preparation, the author-year list sorted by its names and years, numbering, the list written
// as RTF with a bookmark per entry), with the sample styles of samples/styles.
//
// The references are generated afresh for every run, as the add-in reads them from the
// document each time (their translated names made as reading does, outside the time): N references,
// 1 to 12 authors (most 1 to 3), a third of them Chinese names, years from 1990 to 2023, one in
// five repeating the authors of an earlier one, half of those in the same year; journal articles
// with journal, volume, issue and pages, and books with a publisher. For the author-year style the
// ambiguity marks are those the citations leave (initials, added authors, year letters), found
// before the timed part.
//
// The sample styles are encrypted with the demo key: build with
// -DQZ_DATA_KEY=000102030405060708090A0B0C0D0E0F.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "BenchFolders.h"
#include "base/QZProcessObject.h"
#include "formatter/QZEndnoteFormater.h"
#include "formatter/QZFmtAmbiguity.h"
#include "formatter/QZFmtNameLists.h"
#include "formatter/QZRtfProducer.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/text/QZXUtils.h"
#include "model/QZStyleClasses.h"
#include "testsupport/ScratchFolders.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace qz;

class Scratch {
 public:
  Scratch() {
    const WideString config = GetConfigFolder();
    WideString readings;
    if (!WideForceDirectories(config) ||
        !SaveUTF8File(config + u"NameTitleList.dat", u"Dr.\r\nProf.\r\nJr.", false) ||
        !SaveUTF8File(config + u"NameParticleList.dat", u"van\r\nvan der\r\nde", false) ||
        !LoadUTF8File(SysPathToWide(QZ_UNICODE_MAP_FILE), readings, true) ||
        !SaveUTF8File(config + u"UnicodeMap.dat", readings, true)) {
      std::fprintf(stderr, "cannot set up the configuration folder\n");
      std::abort();
    }
    for (const char* name : {"Numeric", "AuthorYear"}) {
      auto style = std::make_unique<TStyleConfigFile>();
      try {
        style->LoadFromFile(
            SysPathToWide(std::string(QZ_SOURCE_DIR) + "/samples/styles/" + name + ".qzs"));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot read the sample style %s (build with the demo key): %s\n",
                     name, e.what());
        std::abort();
      }
      FStyles.push_back(std::move(style));
    }
  }
  TStyleConfigFile& Style(int64_t Index) { return *FStyles[static_cast<size_t>(Index)]; }

 private:
  test::TScratchFolders FPath{bench::kBenchFolderNames};
  std::vector<std::unique_ptr<TStyleConfigFile>> FStyles;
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
const char16_t kChineseSurnames[] =
    u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾萧田董袁潘蔡蒋余于杜叶程魏苏"
    u"吕丁任沈";
const char16_t kChineseGiven[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰建国红文斌";
const char16_t* const kJournals[] = {u"Journal of Documentation", u"Scientometrics", u"Nature",
                                     u"图书情报工作", u"Information Processing & Management"};
const char16_t* const kWords[] = {u"citation", u"analysis", u"of",       u"reference",
                                  u"managers", u"in",       u"long",     u"documents",
                                  u"a",        u"study",    u"practice", u"writing"};

WideString Western(std::mt19937& r) {
  WideString name = kWestern[r() % std::size(kWestern)];
  name += u", ";
  name += static_cast<WideChar>(u'A' + r() % 26);
  if (r() % 2 == 0) {
    name += u". ";
    name += static_cast<WideChar>(u'A' + r() % 26);
  }
  return name;
}

WideString Chinese(std::mt19937& r) {
  WideString name(1, kChineseSurnames[r() % (std::size(kChineseSurnames) - 1)]);
  for (int k = 0; k < 2; ++k) name += kChineseGiven[r() % (std::size(kChineseGiven) - 1)];
  return name;
}

int AuthorCount(std::mt19937& r) {
  static const int counts[] = {1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 8, 12};
  return counts[r() % std::size(counts)];
}

// One reference as the items XML would give it.
struct TSource {
  WideString Authors, Title, Journal, Volume, Issue, Pages, Publisher;
  int32_t Year = 0;
  bool Chinese = false;
  bool Article = false;
};

std::vector<TSource> Sources(int64_t N) {
  std::mt19937 r(static_cast<uint32_t>(N));
  std::vector<TSource> sources;
  sources.reserve(static_cast<size_t>(N));
  for (int64_t i = 0; i < N; ++i) {
    TSource s;
    s.Year = 1990 + static_cast<int32_t>(r() % 34);
    if (!sources.empty() && r() % 5 == 0) {
      const TSource& earlier = sources[r() % sources.size()];
      s.Authors = earlier.Authors;
      s.Chinese = earlier.Chinese;
      if (r() % 2 == 0) s.Year = earlier.Year;
    } else {
      s.Chinese = r() % 3 == 0;
      const int count = AuthorCount(r);
      for (int k = 0; k < count; ++k) {
        if (k > 0) s.Authors += u"; ";
        s.Authors += s.Chinese ? Chinese(r) : Western(r);
      }
    }
    if (s.Chinese) {
      s.Title = u"文献管理软件在长篇写作中的使用研究";
    } else {
      for (int k = 0; k < 6; ++k) s.Title += WideString(k ? u" " : u"") + kWords[r() % 12];
    }
    s.Article = r() % 3 != 0;
    if (s.Article) {
      s.Journal = kJournals[r() % std::size(kJournals)];
      s.Volume = IntToStr(1 + r() % 80);
      s.Issue = IntToStr(1 + r() % 12);
      const uint32_t first = 1 + r() % 900;
      s.Pages = IntToStr(first) + u"-" + IntToStr(first + r() % 40);
    } else {
      s.Publisher = u"Academic Press";
    }
    sources.push_back(std::move(s));
  }
  return sources;
}

// The document's references, one citation group each.
struct TDocument {
  TFmtReferences Pool{true, false};
  TFmtRefGroupStore Groups;
};

std::unique_ptr<TDocument> Document(const std::vector<TSource>& Sources) {
  auto doc = std::make_unique<TDocument>();
  int32_t id = 0;
  for (const TSource& s : Sources) {
    auto ref = MakeItem<TFmtReference>();
    ref->SetID(++id);
    TGUID uid;
    ref->SetUID(CreateGUIDValue(uid));
    ref->SetAuthor(s.Authors);
    ref->SetTitle(s.Title);
    ref->SetYear(s.Year);
    ref->SetMetaTemplateName(s.Article ? u"Journal Article" : u"Generic");
    if (s.Article) {
      ref->SetValues(u"_journal", s.Journal);
      ref->SetValues(u"_volume", s.Volume);
      ref->SetValues(u"_issue", s.Issue);
      ref->SetValues(u"_pages", s.Pages);
    } else {
      ref->SetValues(u"_publisher", s.Publisher);
    }
    // As reading the items XML does.
    ref->DoTranslateNames();
    doc->Pool.AddItemPtr(ref.get());
    doc->Groups.Add(TFmtRefGroup::New())->AddReference(ref.get());
  }
  return doc;
}

// The marks the citations of an author-year document leave on its references.
void MarkAmbiguities(TDocument& Doc, TStyleConfigFile& Style) {
  TQZStyleAuthorLists& lists = Style.DefaultLayer().References().Citation().AuthorLists();
  for (int32_t i = 0; i < Doc.Pool.Count(); ++i) {
    TFmtReference& ref = *Doc.Pool.Items(i);
    ref.AuthorNames().Names().Parse(ref.Author());
    ApplyNameFormat(ref.AuthorNames(), lists, true, false);
  }
  TQZStyleAmbiguousSetting& setting = Style.AmbiguousCitationSetting();
  setting.CheckAuthor = true;
  setting.CheckYear = true;
  setting.CurrInitial = lists.NameFormat_Initials();
  FindAmbiguities(Doc.Pool, setting);
}

// The bibliography as the add-in refreshes it; answers the size of the RTF.
size_t FormatBibliography(TDocument& Doc, TStyleConfigFile& Style, bool SortByAuthors) {
  TEndnoteFormater formater;
  TQZRtfProducerEx producer;
  formater.SetStyle(&Style);
  formater.SetGroups(&Doc.Groups.View());
  formater.SetProducer(&producer);
  if (!formater.CanExecute()) std::abort();
  formater.DoPrepare();
  TFmtRefGroups sorted;
  if (SortByAuthors) {
    // The add-in's sort by the names as the list writes them, then the year.
    struct TKey {
      WideString Names;
      int32_t Year;
      TFmtRefGroup* Group;
    };
    std::vector<TKey> keys;
    keys.reserve(static_cast<size_t>(Doc.Groups.Count()));
    for (TFmtRefGroup* group : Doc.Groups) {
      TFmtReference& ref = *group->References().Items(0);
      WideString names;
      for (const TFmtNameEntry& entry : ref.AuthorNames().NamesFmt()) names += entry.Text;
      keys.push_back({std::move(names), ref.Year(), group});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const TKey& A, const TKey& B) {
      return A.Names != B.Names ? A.Names < B.Names : A.Year < B.Year;
    });
    for (const TKey& key : keys) sorted.Add(key.Group);
    formater.SetGroups(&sorted);
  }
  formater.CalculateBibNumberings();
  if (!formater.DoExecute()) std::abort();
  return formater.GetResult().size();
}

// Style 0 Numeric (order of appearance), 1 AuthorYear (sorted, ambiguity marks).
void BM_Bibliography(benchmark::State& state) {
  const int64_t style = state.range(0);
  const int64_t n = state.range(1);
  TStyleConfigFile& sample = Env().Style(style);
  const std::vector<TSource> sources = Sources(n);
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = Document(sources);
    if (style == 1) MarkAmbiguities(*doc, sample);
    state.ResumeTiming();
    bytes = FormatBibliography(*doc, sample, style == 1);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["rtf_kb"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_Bibliography)
    ->ArgNames({"style", "refs"})
    ->ArgsProduct({{0, 1}, {1000, 5000, 20000}})
    ->Unit(benchmark::kMillisecond);

// One consortium paper with 448 authors, alone in the list.
void BM_Bibliography448Authors(benchmark::State& state) {
  const int64_t style = state.range(0);
  TStyleConfigFile& sample = Env().Style(style);
  std::mt19937 r(448);
  std::vector<TSource> sources(1);
  for (int k = 0; k < 448; ++k) {
    if (k > 0) sources[0].Authors += u"; ";
    sources[0].Authors += k % 3 == 0 ? Chinese(r) : Western(r);
  }
  sources[0].Title = u"Observation of a new particle";
  sources[0].Year = 2012;
  sources[0].Article = true;
  sources[0].Journal = u"Physics Letters B";
  sources[0].Pages = u"1-29";
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = Document(sources);
    state.ResumeTiming();
    benchmark::DoNotOptimize(FormatBibliography(*doc, sample, style == 1));
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Bibliography448Authors)
    ->ArgName("style")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
