#include "formatter/QZFmtAmbiguity.h"

#include <algorithm>
#include <climits>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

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
    BuildSameClasses();
    BuildTitleClasses();
    if (FS.CheckAuthor) BuildDiffBuckets();
    for (int32_t i = 0; i < Count(); ++i) Walk(i);
    if (FRemovedInitials) DropLoneInitials();
    return FTreated;
  }

 private:
  int32_t Count() const noexcept { return static_cast<int32_t>(FRefs.size()); }
  int32_t YearKey(int32_t r) const noexcept { return FS.CheckYear ? FRefs[r]->Year() : 0; }
  const TPersonNames& NamesOf(int32_t r) const { return FRefs[r]->AuthorNames().Names(); }

  // References whose pairs are "the same citation": equal years (with CheckYear) and, with
  // CheckAuthor, the same parsed authors. Sameness of names is an equivalence, so each
  // reference joins the first class whose representative it equals; the hash only narrows
  // the search.
  void BuildSameClasses() {
    FSameClass.assign(FRefs.size(), kNone);
    std::unordered_map<uint64_t, std::vector<int32_t>> buckets;  // key -> class representatives
    std::vector<int32_t> representative;
    for (int32_t r = 0; r < Count(); ++r) {
      uint64_t key = Mix(0, static_cast<uint32_t>(YearKey(r)));
      if (FS.CheckAuthor) {
        const TPersonNames& names = NamesOf(r);
        key = Mix(key, static_cast<uint64_t>(names.Count()));
        for (int32_t k = 0; k < names.Count(); ++k) {
          const TPersonName& name = names.Names(k);
          key = Mix(key, (static_cast<uint64_t>(name.HashSurname()) << 32) | name.HashGivenNames());
          key = Mix(key, static_cast<uint64_t>(name.GivenNameCount()));
        }
      }
      std::vector<int32_t>& classes = buckets[key];
      for (int32_t c : classes) {
        const int32_t rep = representative[static_cast<size_t>(c)];
        if (YearKey(rep) == YearKey(r) && (!FS.CheckAuthor || NamesOf(rep).SameTo(NamesOf(r)))) {
          FSameClass[static_cast<size_t>(r)] = c;
          break;
        }
      }
      if (FSameClass[static_cast<size_t>(r)] == kNone) {
        const auto c = static_cast<int32_t>(representative.size());
        representative.push_back(r);
        classes.push_back(c);
        FSameClass[static_cast<size_t>(r)] = c;
      }
    }
    FClassSize.assign(representative.size(), 0);
    for (int32_t c : FSameClass) ++FClassSize[static_cast<size_t>(c)];
  }

  // Every pair of one class compares titles (each of its references takes its title, once)
  // and goes on to letters only when the titles are equal: a class splits into title classes.
  // The members of each title class are kept in list order, as slots followed by an end slot,
  // with a link to the next member still without a letter.
  void BuildTitleClasses() {
    const bool titles = FS.AddTitle() != scaatAsIs;
    std::vector<std::unordered_map<WideString, int32_t>> byTitle(FClassSize.size());
    std::vector<std::vector<int32_t>> members;
    std::vector<int32_t> titleClass(FRefs.size(), kNone);
    for (int32_t r = 0; r < Count(); ++r) {
      const auto c = static_cast<size_t>(FSameClass[static_cast<size_t>(r)]);
      if (FClassSize[c] < 2) continue;
      if (titles || FLetters) FTreated = true;
      WideString title;
      if (titles) {
        title = TitleFor(*FRefs[static_cast<size_t>(r)], FS.AddTitle());
        FRefs[static_cast<size_t>(r)]->SetAmbTitle(title);
      }
      auto [it, added] = byTitle[c].try_emplace(std::move(title), 0);
      if (added) {
        it->second = static_cast<int32_t>(members.size());
        members.emplace_back();
      }
      titleClass[static_cast<size_t>(r)] = it->second;
      members[static_cast<size_t>(it->second)].push_back(r);
    }
    if (!FLetters) return;
    FSlot.assign(FRefs.size(), kNone);
    for (const std::vector<int32_t>& m : members) {
      for (int32_t r : m) {
        FSlot[static_cast<size_t>(r)] = static_cast<int32_t>(FSlotRef.size());
        FSlotRef.push_back(r);
      }
      FSlotRef.push_back(kNone);
    }
    FSlotNext.resize(FSlotRef.size());
    for (size_t s = 0; s < FSlotNext.size(); ++s) FSlotNext[s] = static_cast<int32_t>(s);
  }

  // Pairs of different authors need as many formatted entries, as many names shown and the
  // shown names alike, which needs equal surname hashes name by name, except where a literal
  // name meets a parsed one: a reference whose compared names hold a literal name is checked
  // against every reference of its coarse bucket.
  void BuildDiffBuckets() {
    struct TCoarseKey {
      int32_t Year;
      size_t Entries;
      int32_t Shown;
      bool operator==(const TCoarseKey&) const = default;
    };
    struct TCoarseHash {
      size_t operator()(const TCoarseKey& k) const noexcept {
        return Mix(Mix(static_cast<uint32_t>(k.Year), k.Entries), static_cast<uint32_t>(k.Shown));
      }
    };
    std::unordered_map<TCoarseKey, int32_t, TCoarseHash> coarseIds;
    std::vector<std::unordered_map<uint64_t, int32_t>> fineIds;
    FShown.resize(FRefs.size());
    FCoarse.resize(FRefs.size());
    FFine.resize(FRefs.size());
    FFinePos.resize(FRefs.size());
    FCoarsePos.resize(FRefs.size());
    for (int32_t r = 0; r < Count(); ++r) {
      const auto ru = static_cast<size_t>(r);
      const TFmtPersonNames& fmt = FRefs[ru]->AuthorNames();
      const int32_t shown = ShownNames(fmt);
      FShown[ru] = shown;
      auto [it, added] =
          coarseIds.try_emplace(TCoarseKey{YearKey(r), fmt.NamesFmt().size(), shown}, 0);
      if (added) {
        it->second = static_cast<int32_t>(FCoarseMembers.size());
        FCoarseMembers.emplace_back();
        FCoarseWild.emplace_back();
        fineIds.emplace_back();
      }
      const int32_t coarse = it->second;
      FCoarse[ru] = coarse;
      FCoarsePos[ru] = static_cast<int32_t>(FCoarseMembers[static_cast<size_t>(coarse)].size());
      FCoarseMembers[static_cast<size_t>(coarse)].push_back(r);

      // The names that TPersonNames::Like compares: the first `shown`, or all of a shorter
      // list (which then matches only a list of its own length).
      const TPersonNames& names = fmt.Names();
      const bool shorter = shown > 0 && names.Count() < shown;
      const int32_t compared = shown <= 0 ? 0 : std::min(shown, names.Count());
      uint64_t fine = Mix(shorter ? 1 : 0, shorter ? static_cast<uint64_t>(names.Count()) : 0);
      bool literal = false;
      for (int32_t k = 0; k < compared && !literal; ++k) {
        literal = names.Names(k).IsReserved();
        fine = Mix(fine, names.Names(k).HashSurname());
      }
      if (literal) {
        FFine[ru] = kNone;
        FCoarseWild[static_cast<size_t>(coarse)].push_back(r);
        continue;
      }
      auto [fit, fadded] = fineIds[static_cast<size_t>(coarse)].try_emplace(fine, 0);
      if (fadded) {
        fit->second = static_cast<int32_t>(FFineMembers.size());
        FFineMembers.emplace_back();
      }
      FFine[ru] = fit->second;
      FFinePos[ru] = static_cast<int32_t>(FFineMembers[static_cast<size_t>(fit->second)].size());
      FFineMembers[static_cast<size_t>(fit->second)].push_back(r);
    }
  }

  // The first slot from S on whose reference has no letter yet (an end slot at the latest).
  int32_t FindOpenSlot(int32_t S) {
    int32_t root = S;
    while (FSlotNext[static_cast<size_t>(root)] != root)
      root = FSlotNext[static_cast<size_t>(root)];
    while (FSlotNext[static_cast<size_t>(S)] != root) {
      S = std::exchange(FSlotNext[static_cast<size_t>(S)], root);
    }
    return root;
  }

  void GiveLetter(int32_t r, int32_t& Counter) {
    TFmtReference& ref = *FRefs[static_cast<size_t>(r)];
    if (ref.AmbYearLetter() == 0) ref.SetAmbYearLetter(Counter++);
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
      const auto& coarse = FCoarseMembers[static_cast<size_t>(FCoarse[iu])];
      if (FFine[iu] == kNone) {
        a.Items = std::span<const int32_t>(coarse).subspan(static_cast<size_t>(FCoarsePos[iu]) + 1);
      } else {
        const auto& fine = FFineMembers[static_cast<size_t>(FFine[iu])];
        a.Items = std::span<const int32_t>(fine).subspan(static_cast<size_t>(FFinePos[iu]) + 1);
        const auto& wild = FCoarseWild[static_cast<size_t>(FCoarse[iu])];
        b.Items =
            std::span<const int32_t>(std::upper_bound(wild.begin(), wild.end(), i), wild.end());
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

  // The reference of a slot; INT32_MAX for none or an end slot.
  int32_t SlotReference(int32_t Slot) const noexcept {
    if (Slot == kNone) return INT32_MAX;
    const int32_t r = FSlotRef[static_cast<size_t>(Slot)];
    return r == kNone ? INT32_MAX : r;
  }

  void DifferentAuthors(int32_t a, int32_t b, int32_t& Counter) {
    TFmtReference& A = *FRefs[static_cast<size_t>(a)];
    TFmtReference& B = *FRefs[static_cast<size_t>(b)];
    const TPersonNames& an = A.AuthorNames().Names();
    const TPersonNames& bn = B.AuthorNames().Names();
    const int32_t n = FShown[static_cast<size_t>(a)];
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

  std::vector<int32_t> FSameClass;
  std::vector<int32_t> FClassSize;
  std::vector<int32_t> FSlot;
  std::vector<int32_t> FSlotRef;
  std::vector<int32_t> FSlotNext;

  std::vector<int32_t> FShown;
  std::vector<int32_t> FCoarse;
  std::vector<int32_t> FCoarsePos;
  std::vector<int32_t> FFine;
  std::vector<int32_t> FFinePos;
  std::vector<std::vector<int32_t>> FCoarseMembers;
  std::vector<std::vector<int32_t>> FCoarseWild;
  std::vector<std::vector<int32_t>> FFineMembers;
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
  Ref.AuthorNames().ApplyFormat(Lists, !CitedBefore, false);
}

}  // namespace qz
