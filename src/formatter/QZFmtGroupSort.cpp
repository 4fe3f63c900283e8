#include "formatter/QZFmtGroupSort.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/QZMetaData.h"

namespace qz {

namespace {

// The collation of WideCompareText (the root locale, letter case not counted, accents
// counted) as sort keys: two texts' keys compare as the texts do, so each text is collated
// once per sort instead of once per comparison.
class TTextKeys {
 public:
  TTextKeys() {
    UErrorCode status = U_ZERO_ERROR;
    FCollator = ucol_open("", &status);
    if (U_FAILURE(status) || FCollator == nullptr) {
      RaiseInternalError(u"The Unicode collation data cannot be opened");
    }
    ucol_setStrength(FCollator, UCOL_SECONDARY);
  }
  ~TTextKeys() { ucol_close(FCollator); }
  TTextKeys(const TTextKeys&) = delete;
  TTextKeys& operator=(const TTextKeys&) = delete;

  std::string KeyOf(WideStringView Text) const {
    std::string key(Text.size() * 2 + 16, '\0');
    for (;;) {
      const int32_t length =
          ucol_getSortKey(FCollator, Text.data(), static_cast<int32_t>(Text.size()),
                          reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
      if (length <= static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(length));  // the terminating zero included
        return key;
      }
      key.resize(static_cast<size_t>(length));
    }
  }

 private:
  UCollator* FCollator = nullptr;
};

// One sort item's value for one group: a number (with the year letter after it) or a text's
// sort key.
struct TSortKey {
  bool IsText = false;
  int64_t Number = 0;
  int64_t Letter = 0;
  std::string Text;
};

struct TGroupKeys {
  TFmtRefGroup* Group = nullptr;
  bool HasRefs = false;
  int64_t Order = 0;  // BibNum or citation position
  std::vector<TSortKey> Keys;
};

// The sort key of the names of a formatted author list from the From-th on, the separators
// between them left out (", " sorting before " & " must not put "Smith, Adams & Zed" after
// "Smith & Brown"): each name's own key in turn. A name's key ends in the only zero byte it
// holds, so two lists compare name by name, and a list that begins a longer one goes first.
std::string NameKeys(const TFmtPersonNames& Names, size_t From, const TTextKeys& Keys) {
  std::string key;
  size_t position = 0;
  for (const TFmtNameEntry& entry : Names.NamesFmt()) {
    if (entry.Tag == 1) continue;
    if (position++ >= From) key += Keys.KeyOf(entry.Text);
  }
  return key;
}

TSortKey KeyOf(TFmtReference& Ref, const TQZStyleTemplateField& Item, const TTextKeys& Keys) {
  TSortKey key;
  WideString text;
  const TFmtPersonNames& names = Ref.AuthorNames();
  switch (Item.FieldType()) {
    case scftField:
    case scftText: {
      const WideString& name = Item.Text();
      switch (GetItemMetaDataManager()->GetFieldDefs(itRef)->GetFields(name)->FieldType()) {
        case ftInteger: {
          int32_t number = 0;
          if (!TryStrToInt(Ref.GetValues(name), number)) number = 0;
          key.Number = number;
          if (name == u"year") key.Letter = Ref.AmbYearLetter();
          break;
        }
        case ftName:
          key.IsText = true;
          if (names.NamesFmt().empty()) {
            text = names.AnonymousText();
          } else {
            key.Text = NameKeys(names, 0, Keys);
          }
          break;
        default:
          key.IsText = true;
          text = Ref.GetValues(name);
          break;
      }
      break;
    }
    case scftAuthorCount:
      key.Number = names.Names().Count();
      break;
    case scftAuthorFirst:
      key.IsText = true;
      text = names.NamesFmt().empty() ? names.AnonymousText() : names.NamesFmt()[0].Text;
      break;
    case scftAuthorOthers:
      key.IsText = true;
      key.Text = NameKeys(names, 1, Keys);
      break;
    default:
      break;
  }
  // A key of names is made already; a single name has none after it, and sorts as no text.
  if (key.IsText && key.Text.empty()) key.Text = Keys.KeyOf(text);
  return key;
}

int Compare3(int64_t A, int64_t B) { return (A > B) - (A < B); }

int CompareKeys(const TGroupKeys& A, const TGroupKeys& B, TSCSortType SortType) {
  if (!A.HasRefs) return B.HasRefs ? 1 : 0;
  if (!B.HasRefs) return -1;
  switch (SortType) {
    case scstDontSort:
      return 0;
    case scstByBibliography:
    case scstByAppearance:
      return Compare3(A.Order, B.Order);
    case scstByFields:
      for (size_t i = 0; i < A.Keys.size(); ++i) {
        const TSortKey& a = A.Keys[i];
        const TSortKey& b = B.Keys[i];
        int result = 0;
        if (a.IsText) {
          result = a.Text.compare(b.Text);
          result = result < 0 ? -1 : result > 0 ? 1 : 0;
        } else {
          result = Compare3(a.Number, b.Number);
          if (result == 0) result = Compare3(a.Letter, b.Letter);
        }
        if (result != 0) return result;
      }
      return 0;
  }
  return 0;
}

// One group's keys: its number or position, or its first reference's value of every item of the
// sort order.
TGroupKeys KeysOf(TFmtRefGroup& Group, TSCSortType SortType,
                  const TQZStyleTemplateFields& SortOrder, const TTextKeys* Texts) {
  TGroupKeys k;
  k.Group = &Group;
  k.HasRefs = Group.References().Count() > 0;
  if (SortType == scstByBibliography) {
    k.Order = Group.BibNum();
  } else if (SortType == scstByAppearance) {
    k.Order = Group.CitationIndex();
  } else if (SortType == scstByFields && k.HasRefs) {
    TFmtReference& first = *Group.References().GetItems(0);
    k.Keys.reserve(static_cast<size_t>(SortOrder.Count()));
    for (int32_t j = 0; j < SortOrder.Count(); ++j) {
      k.Keys.push_back(KeyOf(first, SortOrder.Items(j), *Texts));
    }
  }
  return k;
}

void CheckSortType(TSCSortType SortType) {
  QZ_CHECK_MSG(SortType == scstDontSort || SortType == scstByBibliography ||
                   SortType == scstByAppearance || SortType == scstByFields,
               u"Unknown sort type");
}

// The groups in their sorted order; nothing when the sort leaves them as they are.
std::optional<TFmtRefGroupList> SortedGroups(const TFmtRefGroups& Groups, TSCSortType SortType,
                                             const TQZStyleTemplateFields& SortOrder) {
  CheckSortType(SortType);
  if (SortOrder.Count() == 0 || SortType == scstDontSort || Groups.Count() < 2) return {};
  std::unique_ptr<TTextKeys> texts;
  if (SortType == scstByFields) texts = std::make_unique<TTextKeys>();
  std::vector<TGroupKeys> keys;
  keys.reserve(static_cast<size_t>(Groups.Count()));
  for (TFmtRefGroup* group : Groups) keys.push_back(KeysOf(*group, SortType, SortOrder, texts.get()));
  std::vector<const TGroupKeys*> order;
  order.reserve(keys.size());
  for (const TGroupKeys& k : keys) order.push_back(&k);
  std::stable_sort(order.begin(), order.end(),
                   [SortType](const TGroupKeys* A, const TGroupKeys* B) {
                     return CompareKeys(*A, *B, SortType) < 0;
                   });
  TFmtRefGroupList sorted;
  sorted.reserve(order.size());
  for (const TGroupKeys* k : order) sorted.push_back(k->Group);
  return sorted;
}

}  // namespace

int CompareGroups(TFmtRefGroup& A, TFmtRefGroup& B, TSCSortType SortType,
                  const TQZStyleTemplateFields& SortOrder) {
  CheckSortType(SortType);
  if (SortOrder.Count() == 0) return 0;
  std::unique_ptr<TTextKeys> texts;
  if (SortType == scstByFields) texts = std::make_unique<TTextKeys>();
  return CompareKeys(KeysOf(A, SortType, SortOrder, texts.get()),
                     KeysOf(B, SortType, SortOrder, texts.get()), SortType);
}

void SortGroups(TFmtRefGroups& Groups, TSCSortType SortType,
                const TQZStyleTemplateFields& SortOrder) {
  if (auto sorted = SortedGroups(Groups, SortType, SortOrder)) Groups.ApplySortResults(*sorted);
}

void SortGroups(TFmtRefGroupStore& Groups, TSCSortType SortType,
                const TQZStyleTemplateFields& SortOrder) {
  if (auto sorted = SortedGroups(Groups.View(), SortType, SortOrder)) {
    Groups.ApplySortResults(*sorted);
  }
}

}  // namespace qz
