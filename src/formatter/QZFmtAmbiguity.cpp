#include "formatter/QZFmtAmbiguity.h"

#include <algorithm>
#include <climits>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formatter/QZFmtNameLists.h"
#include "foundation/text/QZXUnicode.h"
#include "model/QZPersonNames.h"

namespace qz {

namespace {

constexpr int32_t kNone = -1;

uint64_t Mix(uint64_t Hash, uint64_t Value) noexcept {
  Hash ^= Value + 0x9E3779B97F4A7C15ull + (Hash << 6) + (Hash >> 2);
  return Hash;
}

// The names a citation shows before the abbreviation: those left by a shortening rule, or all
// names when no rule is enabled (the count then stays 0 though every name is written, and
// comparing no names would take every two lists for alike).
int32_t ShownNames(const TFmtPersonNames& Names) {
  if (Names.NamesFmtCount() > 0) return Names.NamesFmtCount();
  return static_cast<int32_t>(std::count_if(Names.NamesFmt().begin(), Names.NamesFmt().end(),
                                            [](const TFmtNameEntry& e) { return e.Tag == 0; }));
}

WideString TitleFor(TFmtReference& Ref, TSCAmbAddTitle AddTitle) {
  if (AddTitle == scaatShort) {
    WideString shortTitle = Ref.GetValues(u"_short_title");
    if (!shortTitle.empty()) return shortTitle;
  }
  return Ref.Title();
}

// The number of names to show so that two lists differ: the first count from Start on at which
// the first names no longer match at Depth, or Max + 1 when the first Max names all match.
int32_t NamesToTellApart(const TPersonNames& A, const TPersonNames& B, int32_t Start, int32_t Max,
                         int32_t Depth) {
  int32_t p = 0;
  while (p < Max && TPersonName::Match(A.Names(p), B.Names(p), Depth)) ++p;
  return std::max(Start, p + 1);
}

// A sorted run of reference positions, read from the front.
struct TRun {
  std::span<const int32_t> Items;
  int32_t Peek() const noexcept { return Items.empty() ? INT32_MAX : Items.front(); }
  void Next() noexcept { Items = Items.subspan(1); }
};

// What the detection compares of one reference, read once: references are large objects
// spread over memory, and the buckets below are built from these rows alone.
struct TKeyRow {
  uint64_t SameKey = 0;  // year, name count and each name's hashes: equal for the same authors
  uint64_t FineKey = 0;  // the surname hashes of the names compared for alike lists
  int32_t Year = 0;      // 0 when the citation shows no year
  int32_t Entries = 0;   // formatted entries
  int32_t Shown = 0;     // names shown
  bool Literal = false;  // a literal name among the compared ones
};

// The detection. It gives the marks of walking every pair (A, B) of the list in order, but
// visits only pairs that can do something:
// - pairs of the same citation (same year and authors) fall into classes; titles are set for
//   every member of a class of two or more, and letters go through a class split by title,
//   so each A only visits its partners still without a letter;
// - pairs of different authors need the same year, entries and names shown, and equal surname
//   hashes over the compared names (a literal name compares with anything), so each A visits
//   its bucket; these pairs run the rules one by one, since their marks depend on the order.
class TAmbiguityRun {
 public:
  TAmbiguityRun(std::vector<TFmtReference*> Refs, const TQZStyleAmbiguousSetting& S)
      : FRefs(std::move(Refs)),
        FS(S),
        FLetters(S.AddLetterForYear() != scaylAsIs),
        FDiffLetters(S.AddLetterForYearDiffAuthor() && FLetters),
        FInitials(S.IncludeNameInitials() != scniUndefined),
        FCurDepth(AmbNameDepth(S.CurrInitial)),
        FIncDepth(AmbNameDepth(S.IncludeNameInitials())) {}

  bool Execute() {
    ReadKeys();
    BuildSameClasses();
    BuildTitleClasses();
    if (FS.CheckAuthor) BuildDiffBuckets();
    for (int32_t i = 0; i < Count(); ++i) Walk(i);
    if (FRemovedInitials) DropLoneInitials();
    return FTreated;
  }

 private:
  using TIndexes = std::vector<int32_t>;

  int32_t Count() const noexcept { return static_cast<int32_t>(FRefs.size()); }
  TFmtReference& Ref(int32_t r) const noexcept { return *FRefs[static_cast<size_t>(r)]; }
  const TKeyRow& Row(int32_t r) const noexcept { return FRows[static_cast<size_t>(r)]; }
  const TPersonNames& NamesOf(int32_t r) const { return Ref(r).AuthorNames().Names(); }

  // The positions 0..N-1 ordered by a key of each (ties by position). The keys are sorted as
  // values, which keeps the sort inside the processor's caches.
  template <class TKeyOf>
  TIndexes Sorted(TKeyOf KeyOf) const {
    using TKey = decltype(KeyOf(0));
    std::vector<std::pair<TKey, int32_t>> keyed;
    keyed.reserve(FRefs.size());
    for (int32_t r = 0; r < Count(); ++r) keyed.emplace_back(KeyOf(r), r);
    std::sort(keyed.begin(), keyed.end());
    TIndexes order;
    order.reserve(keyed.size());
    for (const auto& k : keyed) order.push_back(k.second);
    return order;
  }

  void ReadKeys() {
    FRows.resize(FRefs.size());
    for (int32_t r = 0; r < Count(); ++r) {
      TKeyRow& row = FRows[static_cast<size_t>(r)];
      row.Year = FS.CheckYear ? Ref(r).Year() : 0;
      row.SameKey = static_cast<uint32_t>(row.Year);
      // Without authors in the citation only the year counts.
      if (!FS.CheckAuthor) continue;
      const TFmtPersonNames& fmt = Ref(r).AuthorNames();
      const TPersonNames& names = fmt.Names();
      row.Entries = static_cast<int32_t>(fmt.NamesFmt().size());
      row.Shown = ShownNames(fmt);
      row.SameKey = Mix(row.SameKey, static_cast<uint64_t>(names.Count()));
      // The names that TPersonNames::Like compares: the first `Shown`, or all of a shorter
      // list (which then matches only a list of its own length).
      const bool shorter = row.Shown > 0 && names.Count() < row.Shown;
      const int32_t compared = row.Shown <= 0 ? 0 : std::min(row.Shown, names.Count());
      row.FineKey = Mix(shorter ? 1 : 0, shorter ? static_cast<uint64_t>(names.Count()) : 0);
      for (int32_t k = 0; k < names.Count(); ++k) {
        const TPersonName& name = names.Names(k);
        row.SameKey = Mix(row.SameKey, (static_cast<uint64_t>(name.HashSurname()) << 32) |
                                           (name.HashGivenNames() ^
                                            static_cast<uint32_t>(name.GivenNameCount())));
        if (k < compared) {
          row.Literal = row.Literal || name.IsReserved();
          row.FineKey = Mix(row.FineKey, name.HashSurname());
          if (FCurDepth == 0 && name.IsCJK()) {
            // At this depth a CJK name reads alike only with the same given names: without them
            // in the key, the few common CJK surnames make buckets that grow with the list.
            row.FineKey = Mix(row.FineKey, (static_cast<uint64_t>(name.HashGivenNames()) << 8) ^
                                               static_cast<uint64_t>(name.GivenNameCount()));
          } else if (FCurDepth == 0 && ContainsCJKChar(name.Surname())) {
            // A name whose surname only partly is CJK matches a CJK name of that surname
            // whatever its given names: it is compared with the whole bucket.
            row.Literal = true;
          }
        }
      }
      if (row.Literal) row.FineKey = 0;
    }
  }

  // References whose pairs are "the same citation": equal years (with CheckYear) and, with
  // CheckAuthor, the same parsed authors. Sameness of names is an equivalence, so within a run
  // of equal keys each reference joins the first class whose representative it equals.
  void BuildSameClasses() {
    const TIndexes order = Sorted([this](int32_t r) { return Row(r).SameKey; });
    FSameClass.assign(FRefs.size(), kNone);
    TIndexes representatives;  // of the classes of the current run of keys
    for (size_t k = 0; k < order.size(); ++k) {
      const int32_t r = order[k];
      if (k == 0 || Row(order[k - 1]).SameKey != Row(r).SameKey) representatives.clear();
      for (int32_t rep : representatives) {
        if (Row(rep).Year == Row(r).Year && (!FS.CheckAuthor || NamesOf(rep).SameTo(NamesOf(r)))) {
          FSameClass[static_cast<size_t>(r)] = FSameClass[static_cast<size_t>(rep)];
          break;
        }
      }
      if (FSameClass[static_cast<size_t>(r)] == kNone) {
        FSameClass[static_cast<size_t>(r)] = static_cast<int32_t>(FClassSize.size());
        FClassSize.push_back(0);
        representatives.push_back(r);
      }
      ++FClassSize[static_cast<size_t>(FSameClass[static_cast<size_t>(r)])];
    }
  }

  int32_t ClassSizeOf(int32_t r) const noexcept {
    return FClassSize[static_cast<size_t>(FSameClass[static_cast<size_t>(r)])];
  }

  // Every pair of one class compares titles (each of its references takes its title, once)
  // and goes on to letters only when the titles are equal: a class splits into title classes.
  // The members of each title class are laid out as slots in list order, followed by an end
  // slot, each linked to the next slot still without a letter.
  void BuildTitleClasses() {
    const bool titles = FS.AddTitle() != scaatAsIs;
    TIndexes members;
    for (int32_t r = 0; r < Count(); ++r) {
      if (ClassSizeOf(r) < 2) continue;
      members.push_back(r);
      if (titles) Ref(r).SetAmbTitle(TitleFor(Ref(r), FS.AddTitle()));
    }
    if (!members.empty() && (titles || FLetters)) FTreated = true;
    if (!FLetters) return;
    const auto sameTitle = [&](int32_t a, int32_t b) {
      return FSameClass[static_cast<size_t>(a)] == FSameClass[static_cast<size_t>(b)] &&
             (!titles || Ref(a).AmbTitle() == Ref(b).AmbTitle());
    };
    std::sort(members.begin(), members.end(), [&](int32_t a, int32_t b) {
      const int32_t ca = FSameClass[static_cast<size_t>(a)];
      const int32_t cb = FSameClass[static_cast<size_t>(b)];
      if (ca != cb) return ca < cb;
      if (titles) {
        const int order = Ref(a).AmbTitle().compare(Ref(b).AmbTitle());
        if (order != 0) return order < 0;
      }
      return a < b;
    });
    FSlot.assign(FRefs.size(), kNone);
    FSlotRef.reserve(2 * members.size());
    for (size_t k = 0; k < members.size(); ++k) {
      if (k > 0 && !sameTitle(members[k - 1], members[k])) FSlotRef.push_back(kNone);
      FSlot[static_cast<size_t>(members[k])] = static_cast<int32_t>(FSlotRef.size());
      FSlotRef.push_back(members[k]);
    }
    FSlotRef.push_back(kNone);
    FSlotNext.resize(FSlotRef.size());
    for (size_t s = 0; s < FSlotNext.size(); ++s) FSlotNext[s] = static_cast<int32_t>(s);
  }

  // Buckets of references that may read alike though their authors differ. A bucket ("coarse")
  // holds equal years, entries and names shown, in list order; within it, the references
  // without a literal name fall into runs of equal surname hashes ("fine"), and those with one
  // stand in a run of their own ("wild"), which every reference of the bucket visits.
  void BuildDiffBuckets() {
    const auto coarseOf = [this](int32_t r) {
      return std::tuple(Row(r).Year, Row(r).Entries, Row(r).Shown);
    };
    const auto sameCoarse = [&](int32_t a, int32_t b) { return coarseOf(a) == coarseOf(b); };
    FCoarse = Sorted(coarseOf);
    FFine = Sorted([this](int32_t r) {
      return std::tuple(Row(r).Year, Row(r).Entries, Row(r).Shown, Row(r).Literal, Row(r).FineKey);
    });
    FCoarseRange.resize(FRefs.size());
    FFineRange.resize(FRefs.size());
    FWildRange.resize(FRefs.size());
    for (size_t b = 0; b < FCoarse.size();) {
      size_t e = b + 1;
      while (e < FCoarse.size() && sameCoarse(FCoarse[b], FCoarse[e])) ++e;
      for (size_t k = b; k < e; ++k) {
        FCoarseRange[static_cast<size_t>(FCoarse[k])] = {static_cast<int32_t>(k + 1),
                                                         static_cast<int32_t>(e)};
      }
      b = e;
    }
    for (size_t b = 0; b < FFine.size();) {
      // One coarse bucket: its fine runs, then its wild run.
      size_t e = b + 1;
      while (e < FFine.size() && sameCoarse(FFine[b], FFine[e])) ++e;
      size_t wild = e;
      while (wild > b && Row(FFine[wild - 1]).Literal) --wild;
      for (size_t k = b; k < e; ++k) {
        FWildRange[static_cast<size_t>(FFine[k])] = {static_cast<int32_t>(wild),
                                                     static_cast<int32_t>(e)};
      }
      for (size_t f = b; f < wild;) {
        size_t g = f + 1;
        while (g < wild && Row(FFine[g]).FineKey == Row(FFine[f]).FineKey) ++g;
        for (size_t k = f; k < g; ++k) {
          FFineRange[static_cast<size_t>(FFine[k])] = {static_cast<int32_t>(k + 1),
                                                       static_cast<int32_t>(g)};
        }
        f = g;
      }
      b = e;
    }
  }

  // The first slot from S on whose reference has no letter yet (an end slot at the latest).
  int32_t FindOpenSlot(int32_t S) {
    int32_t root = S;
    while (FSlotNext[static_cast<size_t>(root)] != root) {
      root = FSlotNext[static_cast<size_t>(root)];
    }
    while (FSlotNext[static_cast<size_t>(S)] != root) {
      S = std::exchange(FSlotNext[static_cast<size_t>(S)], root);
    }
    return root;
  }

  // The reference of a slot; INT32_MAX for none or an end slot.
  int32_t SlotReference(int32_t Slot) const noexcept {
    if (Slot == kNone) return INT32_MAX;
    const int32_t r = FSlotRef[static_cast<size_t>(Slot)];
    return r == kNone ? INT32_MAX : r;
  }

  void GiveLetter(int32_t r, int32_t& Counter) {
    if (Ref(r).AmbYearLetter() == 0) Ref(r).SetAmbYearLetter(Counter++);
    if (!FSlot.empty() && FSlot[static_cast<size_t>(r)] != kNone) {
      const int32_t s = FSlot[static_cast<size_t>(r)];
      FSlotNext[static_cast<size_t>(s)] = s + 1;
    }
  }

  void ShareInitials(TFmtReference& A, TFmtReference& B) {
    if (A.AmbAddInitial() > 0) {
      B.SetAmbAddInitial(A.AmbAddInitial());
    } else if (B.AmbAddInitial() > 0) {
      A.SetAmbAddInitial(B.AmbAddInitial());
    } else {
      A.SetAmbAddInitial(FInitialsCounter);
      B.SetAmbAddInitial(FInitialsCounter);
      ++FInitialsCounter;
    }
  }

  TRun RunOf(const TIndexes& Order, std::pair<int32_t, int32_t> Range) const {
    return {std::span<const int32_t>(Order).subspan(
        static_cast<size_t>(Range.first), static_cast<size_t>(Range.second - Range.first))};
  }

  // The pairs of A = reference i with the references after it, in list order: those of its
  // title class (letters only; the first of them also gives A its letter) merged with those
  // of different authors that may read alike.
  void Walk(int32_t i) {
    const auto iu = static_cast<size_t>(i);
    int32_t counter = 1;
    int32_t same = kNone;
    bool firstSame = true;
    if (FLetters && FSlot[iu] != kNone && FSlotRef[static_cast<size_t>(FSlot[iu] + 1)] != kNone) {
      same = FSlot[iu] + 1;
    }
    TRun a;
    TRun b;
    if (FS.CheckAuthor) {
      if (Row(i).Literal) {
        a = RunOf(FCoarse, FCoarseRange[iu]);
      } else {
        a = RunOf(FFine, FFineRange[iu]);
        b = RunOf(FFine, FWildRange[iu]);
        b.Items = b.Items.subspan(static_cast<size_t>(
            std::upper_bound(b.Items.begin(), b.Items.end(), i) - b.Items.begin()));
      }
    }
    for (;;) {
      const int32_t sj = SlotReference(same);
      const int32_t dj = std::min(a.Peek(), b.Peek());
      if (sj == INT32_MAX && dj == INT32_MAX) break;
      if (sj < dj) {
        if (firstSame) GiveLetter(i, counter);
        firstSame = false;
        GiveLetter(sj, counter);
        same = FindOpenSlot(same + 1);
      } else {
        (a.Peek() == dj ? a : b).Next();
        if (FSameClass[static_cast<size_t>(dj)] != FSameClass[iu]) {
          DifferentAuthors(i, dj, counter);
        }
      }
    }
  }

  void DifferentAuthors(int32_t a, int32_t b, int32_t& Counter) {
    TFmtReference& A = Ref(a);
    TFmtReference& B = Ref(b);
    const TPersonNames& an = A.AuthorNames().Names();
    const TPersonNames& bn = B.AuthorNames().Names();
    const int32_t n = Row(a).Shown;
    if (!an.Like(bn, n, FCurDepth)) return;

    if (FInitials && (A.AmbAddInitial() == 0 || B.AmbAddInitial() == 0) &&
        !an.Like(bn, n, FIncDepth)) {
      ShareInitials(A, B);
      FTreated = true;
      return;
    }
    if (FS.AddAuthors()) {
      const int32_t m = std::min(an.Count(), bn.Count());
      const int32_t start = std::max({n + 1, A.AmbAuthors(), B.AmbAuthors()});
      const int32_t k = NamesToTellApart(an, bn, start, m, FCurDepth);
      if (k <= m) {
        if (A.AmbAddInitial() > 0 || B.AmbAddInitial() > 0) FRemovedInitials = true;
        A.SetAmbAddInitial(0);
        B.SetAmbAddInitial(0);
        A.SetAmbAuthors(k);
        B.SetAmbAuthors(k);
        FTreated = true;
      } else if (FInitials) {
        const int32_t k2 = NamesToTellApart(an, bn, start, m, FIncDepth);
        if (k2 <= m) {
          ShareInitials(A, B);
          A.SetAmbAuthors(k2);
          B.SetAmbAuthors(k2);
          FTreated = true;
        }
      }
    }
    // Letters also where more authors could not tell the two apart: they still read alike.
    if (FDiffLetters) {
      FTreated = true;
      GiveLetter(a, Counter);
      GiveLetter(b, Counter);
    }
  }

  void DropLoneInitials() {
    std::unordered_map<int32_t, int32_t> carriers;
    for (TFmtReference* ref : FRefs) {
      if (ref->AmbAddInitial() > 0) ++carriers[ref->AmbAddInitial()];
    }
    for (TFmtReference* ref : FRefs) {
      if (ref->AmbAddInitial() > 0 && carriers[ref->AmbAddInitial()] == 1) {
        ref->SetAmbAddInitial(0);
      }
    }
  }

  std::vector<TFmtReference*> FRefs;
  const TQZStyleAmbiguousSetting& FS;
  const bool FLetters;
  const bool FDiffLetters;
  const bool FInitials;
  const int32_t FCurDepth;
  const int32_t FIncDepth;
  bool FTreated = false;
  bool FRemovedInitials = false;
  int32_t FInitialsCounter = 1;

  std::vector<TKeyRow> FRows;
  TIndexes FSameClass;
  TIndexes FClassSize;
  TIndexes FSlot;
  TIndexes FSlotRef;
  TIndexes FSlotNext;

  // Positions in bucket order, and per reference the part after it of its bucket's runs.
  TIndexes FCoarse;
  TIndexes FFine;
  std::vector<std::pair<int32_t, int32_t>> FCoarseRange;
  std::vector<std::pair<int32_t, int32_t>> FFineRange;
  std::vector<std::pair<int32_t, int32_t>> FWildRange;
};

}  // namespace

WideString AmbYearLetterText(int32_t Letter) {
  WideString text;
  for (int64_t rest = Letter; rest > 0; rest = (rest - 1) / 26) {
    text.insert(text.begin(), static_cast<WideChar>(u'a' + (rest - 1) % 26));
  }
  return text;
}

int32_t AmbNameDepth(TSCNameInitial Initials) noexcept {
  switch (Initials) {
    case scniFullName:
    case scniFullNameMinus:
      return 3;
    case scniAbbrevDotSpace:
    case scniAbbrevDot:
    case scniAbbrevSpace:
    case scniAbbrev:
    case scniAbbrevDotMinus:
    case scniAbbrevMinus:
      return 1;
    case scniLastNamePinyin:
    case scniLastNameAsian:
      return 2;
    case scniUndefined:
    case scniLastName:
      break;
  }
  return 0;
}

bool FindAmbiguities(TFmtReferences& References, const TQZStyleAmbiguousSetting& Setting) {
  std::vector<TFmtReference*> refs;
  refs.reserve(static_cast<size_t>(References.Count()));
  for (int32_t i = 0; i < References.Count(); ++i) {
    if (TFmtReference* ref = References.Items(i)) {
      ref->SetAmbAddInitial(0);
      ref->SetAmbAuthors(0);
      ref->SetAmbTitle({});
      ref->SetAmbYearLetter(0);
      refs.push_back(ref);
    }
  }
  const bool resolves = Setting.IncludeNameInitials() != scniUndefined || Setting.AddAuthors() ||
                        Setting.AddTitle() != scaatAsIs || Setting.AddLetterForYear() != scaylAsIs;
  if (!resolves || !(Setting.CheckYear || Setting.CheckAuthor) || refs.size() < 2) return false;
  return TAmbiguityRun(std::move(refs), Setting).Execute();
}

bool CitesAsFirst(const TFmtReference& Ref, bool CitedBefore) {
  return !CitedBefore || Ref.AmbAuthors() > 0 || Ref.AmbAddInitial() > 0;
}

void FormatCitationAuthors(TFmtReference& Ref, TQZStyleAuthorLists& Lists,
                           TSCNameInitial InitialsFormat, bool CitedBefore) {
  if (Ref.ApplyAmbiguity()) {
    TQZStyleAuthorLists marked;
    marked.Assign(Lists);
    Ref.ApplyAmbiguity(&marked, InitialsFormat);
    return;
  }
  ApplyNameFormat(Ref.AuthorNames(), Lists, !CitedBefore, false);
}

}  // namespace qz
