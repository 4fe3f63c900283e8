// A generated document for the formatter's benchmarks and the road's tests: N references of a
// realistic mix (journal articles, books, book sections, theses, web pages; 1 to 12 authors, about
// a third of them with Chinese names), cited in clusters of three, one group per reference, in the
// order of the pool, with some clusters citing earlier references again (their groups are
// mirrors of the first ones). Some author lists and years repeat, so a style that tells
// citations apart needs year letters, initials and added authors.
//
// The same seed gives the same document. Before making one, a program sets its folders (the
// formatter writes its data files there) and calls PrepareCitationMetaData once.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "base/QZXBase.h"
#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZFmtReferences.h"
#include "foundation/text/QZXUtils.h"
#include "model/QZMetaData.h"

namespace qz::bench {

// The reference fields and templates the generated references use.
inline void PrepareCitationMetaData() {
  TItemMetaDataManager& m = *GetItemMetaDataManager();
  TMetaFieldDefs& defs = *m.GetFieldDefs(itRef);
  if (!defs.GetFields(u"_short_title")->IsNull()) return;  // prepared before
  const char16_t* const fields[] = {
      u"title",  u"author",     u"year", u"_journal",     u"_volume",          u"_issue",
      u"_pages", u"_publisher", u"_url", u"_short_title", u"_secondary_author"};
  for (const char16_t* name : fields) {
    if (defs.GetFields(name)->IsNull()) defs.Add(name);
  }
  defs.GetFields(u"author")->SetFieldType(ftName);
  defs.GetFields(u"_secondary_author")->SetFieldType(ftName);
  defs.GetFields(u"year")->SetFieldType(ftInteger);
  for (const char16_t* type :
       {u"Generic", u"Journal Article", u"Book", u"Book Section", u"Thesis", u"Web Page"}) {
    TMetaTemplate* tmpl = m.GetTemplates(itRef)->Add(type);
    tmpl->SetTitle(type);
    for (const char16_t* name : fields) tmpl->Add(name);
  }
  m.SynchronizeFields();
}

struct TCitationDocumentOptions {
  int32_t References = 1000;
  uint32_t Seed = 1;
  // One citation in this many cites earlier references again.
  int32_t RecitedEvery = 10;
};

class TCitationDocument {
 public:
  explicit TCitationDocument(const TCitationDocumentOptions& Options = {}) : FRandom(Options.Seed) {
    for (int32_t i = 0; i < Options.References; ++i) AddReference(i);
    int32_t next = 0;
    int32_t citation = 0;
    while (next < Options.References) {
      std::vector<TFmtRefGroup*> groups;
      if (Options.RecitedEvery > 0 && citation % Options.RecitedEvery == Options.RecitedEvery - 1 &&
          next >= 3) {
        for (int32_t k = 0; k < 3; ++k) groups.push_back(Mirror(Pick(next)));
      } else {
        for (int32_t k = 0; k < 3 && next < Options.References; ++k, ++next) {
          groups.push_back(Main(next));
        }
      }
      auto list = std::make_unique<TFmtRefGroups>();
      for (TFmtRefGroup* group : groups) list->Add(group);
      FCitations.push_back(std::move(list));
      ++citation;
    }
  }

  // Every reference, in the order of their first citation.
  TFmtReferences& References() { return FPool; }
  // Every group of the document, in document order.
  TFmtRefGroupStore& Groups() { return FGroups; }
  // The groups of each citation, in document order.
  const std::vector<std::unique_ptr<TFmtRefGroups>>& Citations() const { return FCitations; }

  // Numbers the groups as a bibliography in order of appearance does: the first groups of the
  // references 1, 2, 3, ..., the mirrors their main group's number.
  void NumberByAppearance() {
    int32_t number = 0;
    for (TFmtRefGroup* group : FGroups) {
      group->SetBibNum(group->IsMirror() ? group->MirrorMain()->BibNum() : ++number);
    }
  }

 private:
  static constexpr const char16_t* kSurnames[] = {
      u"Smith",    u"Johnson",  u"Williams", u"Brown",    u"Jones",    u"Garcia",  u"Miller",
      u"Davis",    u"Wilson",   u"Anderson", u"Taylor",   u"Thomas",   u"Moore",   u"Martin",
      u"Lee",      u"Thompson", u"White",    u"Harris",   u"Clark",    u"Lewis",   u"Walker",
      u"Hall",     u"Young",    u"King",     u"Wright",   u"Scott",    u"Green",   u"Baker",
      u"Adams",    u"Nelson",   u"Hill",     u"Campbell", u"Mitchell", u"Roberts", u"Carter",
      u"Phillips", u"Evans",    u"Turner",   u"Torres",   u"Parker"};
  static constexpr const char16_t* kGivenNames[] = {
      u"James",   u"Mary",  u"John",   u"Patricia",  u"Robert",  u"Jennifer",
      u"Michael", u"Linda", u"David",  u"Elizabeth", u"William", u"Barbara",
      u"Richard", u"Susan", u"Joseph", u"Jessica",   u"Thomas",  u"Sarah",
      u"Charles", u"Karen", u"Paul",   u"Anne"};
  static constexpr const char16_t* kChineseSurnames[] = {u"王", u"李", u"张", u"刘", u"陈",
                                                         u"杨", u"黄", u"赵", u"吴", u"周"};
  static constexpr char16_t kChineseGiven[] = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚";
  static constexpr const char16_t* kTypes[] = {u"Journal Article", u"Book", u"Book Section",
                                               u"Thesis", u"Web Page"};
  static constexpr const char16_t* kWords[] = {
      u"study",   u"analysis", u"effects", u"model",   u"theory",    u"evidence",  u"methods",
      u"systems", u"networks", u"growth",  u"climate", u"learning",  u"structure", u"history",
      u"policy",  u"markets",  u"cells",   u"signals", u"languages", u"design"};

  int32_t Below(int32_t N) { return static_cast<int32_t>(FRandom() % static_cast<uint32_t>(N)); }
  template <class T, std::size_t N>
  const T& OneOf(const T (&Table)[N]) {
    return Table[Below(static_cast<int32_t>(N))];
  }

  WideString Person() {
    if (Below(3) == 0) {
      WideString name = OneOf(kChineseSurnames);
      const int32_t given = 1 + Below(2);
      for (int32_t k = 0; k < given; ++k) {
        name += kChineseGiven[Below(static_cast<int32_t>(std::size(kChineseGiven)) - 1)];
      }
      return name;
    }
    WideString name = Surname() + u", " + OneOf(kGivenNames);
    if (Below(3) == 0) name += WideString(u" ") + WideChar(u'A' + Below(26)) + u".";
    return name;
  }

  // Half of the surnames from the common ones, half from a long tail of made-up ones.
  WideString Surname() {
    if (Below(2) == 0) return OneOf(kSurnames);
    static constexpr const char16_t* kStarts[] = {
        u"Ab",  u"Bel", u"Cor", u"Dun", u"Es",  u"Fal", u"Gar", u"Hol", u"Ing", u"Kel",
        u"Lom", u"Mar", u"Nor", u"Ost", u"Pel", u"Ros", u"Sal", u"Tor", u"Val", u"Wes"};
    static constexpr const char16_t* kEnds[] = {u"ton",   u"berg", u"ley", u"man",  u"ford", u"ard",
                                                u"ini",   u"ova",  u"sen", u"well", u"ez",   u"ier",
                                                u"stein", u"wood", u"ar",  u"is"};
    return WideString(OneOf(kStarts)) + OneOf(kEnds) + OneOf(kEnds);
  }

  int32_t AuthorCount() {
    static constexpr int32_t kCounts[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 6, 7, 8, 12};
    return OneOf(kCounts);
  }

  WideString AuthorList(int32_t Count) {
    WideString list;
    for (int32_t k = 0; k < Count; ++k) {
      if (k > 0) list += u"; ";
      list += Person();
    }
    return list;
  }

  void AddReference(int32_t Index) {
    auto ref = MakeItem<TFmtReference>();
    ref->SetID(Index + 1);
    ref->SetUID(WideStringToGUID(Format(u"{%.8X-0000-4000-8000-%.12X}", {Index + 1, Index})));
    ref->SetMetaTemplateName(OneOf(kTypes));
    WideString author;
    int32_t year = 1990 + Below(35);
    const int32_t kind = FTeams.empty() ? 19 : Below(20);
    // An earlier list of authors with its first year; every list is as likely, so no list
    // gathers works as a document grows.
    const TTeam& earlier =
        FTeams.empty() ? TTeam{} : FTeams[Below(static_cast<int32_t>(FTeams.size()))];
    bool newTeam = true;
    if (kind < 3) {
      // The same authors again, often in the same year: year letters.
      author = earlier.Authors;
      if (Below(2) == 0) year = earlier.Year;
      newTeam = false;
    } else if (kind < 5) {
      // One author of a common surname with another given name: initials tell them apart.
      author = WideString(OneOf(kSurnames)) + u", " + OneOf(kGivenNames);
      year = 2000 + Below(4);
    } else if (kind < 6 && earlier.Authors.find(u';') != WideString::npos) {
      // The same first author, then others, in the same year: more authors tell them apart.
      author =
          earlier.Authors.substr(0, earlier.Authors.find(u';')) + u"; " + AuthorList(2 + Below(3));
      year = earlier.Year;
    } else {
      author = AuthorList(AuthorCount());
    }
    if (newTeam) FTeams.push_back({author, year});
    ref->SetAuthor(author);
    ref->SetIsAnonymous(false);
    ref->SetYear(year);
    WideString title = u"On the ";
    title += OneOf(kWords);
    title += u" of ";
    title += OneOf(kWords);
    title += u" " + IntToStr(Index + 1);
    ref->SetTitle(title);
    if (Below(4) == 0) ref->SetValues(u"_short_title", u"On " + WideString(OneOf(kWords)));
    const int32_t first = 1 + Below(900);
    ref->SetValues(u"_pages", IntToStr(first) + u"-" + IntToStr(first + Below(40)));
    ref->SetValues(u"_volume", IntToStr(1 + Below(60)));
    ref->SetValues(u"_journal", u"Journal of " + WideString(OneOf(kWords)));
    ref->SetValues(u"_publisher", u"Academic Press");
    if (Below(10) == 0) ref->SetCitPages(IntToStr(first + 2));
    FPool.AddItem(ref);
  }

  TFmtRefGroup* Main(int32_t Index) {
    TFmtRefGroup* group = FGroups.Add(TFmtRefGroup::New());
    group->AddReference(FPool.GetItems(Index));
    group->SetIndex(FGroups.Count() - 1);
    FMainGroups.push_back(group);
    return group;
  }

  TFmtRefGroup* Mirror(int32_t Index) {
    TFmtRefGroup* main = FMainGroups[static_cast<std::size_t>(Index)];
    TFmtRefGroup* group = FGroups.Add(TFmtRefGroup::New());
    group->AddReference(main->References().GetItems(0));
    group->SetIsMirror(true);
    group->SetMirrorMain(main);
    group->SetIndex(FGroups.Count() - 1);
    return group;
  }

  int32_t Pick(int32_t Below_) { return Below(Below_); }

  struct TTeam {
    WideString Authors;
    int32_t Year = 0;
  };

  std::mt19937 FRandom;
  std::vector<TTeam> FTeams;
  TFmtReferences FPool{true, true};
  TFmtRefGroupStore FGroups;
  std::vector<TFmtRefGroup*> FMainGroups;
  std::vector<std::unique_ptr<TFmtRefGroups>> FCitations;
};

}  // namespace qz::bench
