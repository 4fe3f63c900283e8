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

WideString JoinNames(const TFmtPersonNames& Names, size_t From) {
  if (Names.NamesFmt().empty()) return From == 0 ? Names.AnonymousText() : WideString();
  WideString text;
  for (size_t i = From; i < Names.NamesFmt().size(); ++i) {
    text += Names.NamesFmt()[i].Text;
    text += u"\r\n";
  }
  return text;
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
          text = JoinNames(names, 0);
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
      // The authors after the first, entries as they are written.
      key.IsText = true;
      text = JoinNames(names, 1);
      break;
    default:
      break;
  }
  if (key.IsText) key.Text = Keys.KeyOf(text);
  return key;
}

int Sign(int64_t Value) { return Value < 0 ? -1 : Value > 0 ? 1 : 0; }

int CompareKeys(const TGroupKeys& A, const TGroupKeys& B, TSCSortType SortType) {
  if (!A.HasRefs) return B.HasRefs ? 1 : 0;
  if (!B.HasRefs) return -1;
  switch (SortType) {
    case scstDontSort:
      return 0;
    case scstByBibliography:
    case scstByAppearance:
      return Sign(A.Order - B.Order);
    case scstByFields:
      for (size_t i = 0; i < A.Keys.size(); ++i) {
        const TSortKey& a = A.Keys[i];
        const TSortKey& b = B.Keys[i];
        int result = 0;
        if (a.IsText) {
          result = a.Text.compare(b.Text);
          result = result < 0 ? -1 : result > 0 ? 1 : 0;
        } else {
          result = Sign(a.Number - b.Number);
          if (result == 0) result = Sign(a.Letter - b.Letter);
        }
        if (result != 0) return result;
      }
      return 0;
  }
  return 0;
}

// The groups in their sorted order; nothing when the sort leaves them as they are.
std::optional<TFmtRefGroupList> SortedGroups(const TFmtRefGroups& Groups, TSCSortType SortType,
                                             const TQZStyleTemplateFields& SortOrder) {
  QZ_CHECK_MSG(SortType == scstDontSort || SortType == scstByBibliography ||
                   SortType == scstByAppearance || SortType == scstByFields,
               u"Unknown sort type");
  if (SortOrder.Count() == 0 || SortType == scstDontSort || Groups.Count() < 2) return {};
  std::vector<TGroupKeys> keys(static_cast<size_t>(Groups.Count()));
  std::unique_ptr<TTextKeys> textKeys;
  if (SortType == scstByFields) textKeys = std::make_unique<TTextKeys>();
  std::vector<const TGroupKeys*> order;
  order.reserve(keys.size());
  for (int32_t i = 0; i < Groups.Count(); ++i) {
    TGroupKeys& k = keys[static_cast<size_t>(i)];
    k.Group = Groups.Items(i);
    k.HasRefs = k.Group->References().Count() > 0;
    if (SortType == scstByBibliography) {
      k.Order = k.Group->BibNum();
    } else if (SortType == scstByAppearance) {
      k.Order = k.Group->CitationIndex();
    } else if (k.HasRefs) {
      TFmtReference& first = *k.Group->References().GetItems(0);
      for (int32_t j = 0; j < SortOrder.Count(); ++j) {
        k.Keys.push_back(KeyOf(first, SortOrder.Items(j), *textKeys));
      }
    }
    order.push_back(&k);
  }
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
