// Page fields ("_pages", "_volume") come from items XML and documents, which are outside input.
// The input is read as UTF-16LE code units (a last odd byte is dropped):
// - as a page field: every range read must be well formed, the page count must be their sum
//   (saturated), and the ranges written in full or abbreviated form must read back the same;
// - as a numbered citation: the first code unit gives the interval (1 + unit % 4), each further
//   one (up to 64) one number item: bit 0 clear, a plain number 1 + (bits 1-5) % 24; bit 0 set,
//   member 1 + (bits 4-7) % size of group (bits 1-3) % 6; bits 8-15 choose the template. After
//   the compression no item has children, every position fits its fields, and the numbers
//   written are the numbers cited, in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "formatter/QZFmtUtils.h"
#include "base/QZXBase.h"
#include "foundation/text/QZXUnicode.h"
#include "platform/SystemFolders.h"

namespace {

using namespace qz;
using fuzz::Check;

void CheckPages(const WideString& Text) {
  const TFmtPages pages = ParsePageRanges(Text);
  int64_t sum = 0;
  for (const TFmtPageRange& r : pages) {
    Check(r.Start > 0 && r.Stop >= r.Start);
    Check(r.Prefix == 0 || IsLetterChar(r.Prefix));
    Check(r.Suffix == 0 || IsLetterChar(r.Suffix));
    sum += int64_t{r.Stop} - r.Start + 1;
  }
  const int32_t count = CountPages(pages);
  Check(count == std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
  for (TSCPageNumbering mode : {scpnFirst, scpnAbbrevLast, scpnAbbrevLast2, scpnFull}) {
    int32_t reported = -1;
    const WideString written = FormatPageRanges(pages, mode, u"-", u", ", &reported);
    Check(reported == count);
    if (mode != scpnFirst) Check(ParsePageRanges(written) == pages);
  }
}

// Numbered groups of 1 to 4 references, a mirror of the last one (numbered as it is) and a
// mirror without its main group. Plain citation numbers are 1 to 24; group numbers from 100.
struct TGroups {
  TFmtReferences Pool{true, false};
  TFmtRefGroupStore Groups;
  std::vector<std::pair<TFmtRefGroup*, int32_t>> Numbered;  // group and its number
  int32_t Sizes[8] = {};                                    // by number - 100

  TGroups() {
    for (int32_t size = 1; size <= 4; ++size) Add(size, 99 + size);
    TFmtRefGroup* mirror = Add(1, 103);
    mirror->SetIsMirror(true);
    mirror->SetMirrorMain(Numbered[3].first);
    Add(3, 105)->SetIsMirror(true);
    for (int32_t k = 0; k < 4; ++k) Sizes[k] = k + 1;
  }

  TFmtRefGroup* Add(int32_t Size, int32_t Number) {
    TFmtRefGroup* group = Groups.Add(TFmtRefGroup::New());
    for (int32_t k = 0; k < Size; ++k) {
      auto ref = MakeItem<TFmtReference>();
      Pool.AddItem(ref);
      group->AddReference(ref.get());
    }
    Numbered.emplace_back(group, Number);
    return group;
  }
};

const std::vector<std::vector<const char16_t*>>& Templates() {
  static const std::vector<std::vector<const char16_t*>> templates = {
      {u"[", u"#", u"]"},
      {u"#"},
      {u"(", u"#", u")"},
      {u"[", u"#"},
      {u"#", u"]"},
      {u"see [", u"#", u"]"},
      {u"[", u"#", u"], p. 4"},
  };
  return templates;
}

// A cited number: Member 0 for a plain number.
using TCited = std::pair<int32_t, int32_t>;

void AddItem(TFmtBibNumItems& Items, const std::vector<const char16_t*>& Template) {
  TFmtBibNumItem& item = Items.AddNew();
  for (const char16_t* text : Template) {
    TQZStyleTemplateField& field = item.Fields().Add();
    if (WideStringView(text) == u"#") {
      field.SetFieldType(scftBibNum);
      item.SetPosBibNum(field.Index());
    } else {
      field.SetText(text);
    }
  }
  item.SplitBrackets();
}

bool FitsItsFields(const TFmtBibNumItem& Item) {
  const TQZStyleTemplateFields& fields = Item.Fields();
  const int32_t number = Item.PosBibNum();
  if (number < 0 || number >= fields.Count()) return false;
  if (fields.Items(number).FieldType() != scftBibNum) return false;
  const int32_t open = Item.PosBracketStart();
  if (open != -1 && (open < 0 || open >= number || fields.Items(open).Text().size() != 1 ||
                     !IsOpenPunctuation(fields.Items(open).Text()[0]))) {
    return false;
  }
  const int32_t close = Item.PosBracketStop();
  return close == -1 ||
         (close > number && close < fields.Count() && fields.Items(close).Text().size() == 1 &&
          IsClosePunctuation(fields.Items(close).Text()[0]));
}

void CheckNumberRuns(const WideString& Text) {
  static TGroups* groups = new TGroups();  // lives as long as the process
  if (Text.empty()) return;
  const int32_t interval = 1 + Text[0] % 4;
  TFmtBibNumItems items;
  std::vector<TCited> cited;
  for (std::size_t k = 1; k < Text.size() && k <= 64; ++k) {
    const WideChar unit = Text[k];
    const auto& tmpl = Templates()[(unit >> 8) % Templates().size()];
    if ((unit & 1) == 0) {
      const int32_t number = 1 + ((unit >> 1) & 31) % 24;
      // The same plain number twice in a row is no citation the formatter builds.
      if (!cited.empty() && cited.back() == TCited{number, 0}) continue;
      AddItem(items, tmpl);
      items.Last()->SetNumGroup(number);
      cited.emplace_back(number, 0);
    } else {
      const auto& [group, number] = groups->Numbered[((unit >> 1) & 7) % groups->Numbered.size()];
      const int32_t size = group->References().Count();
      const int32_t member = 1 + ((unit >> 4) & 15) % size;
      AddItem(items, tmpl);
      TFmtBibNumItem& item = *items.Last();
      item.SetGroup(group);
      item.SetNumGroup(number);
      item.SetIsInGroupRef(true);
      item.SetNumStart(member);
      item.SetNumStop(member);
      cited.emplace_back(number, member);
    }
  }
  CompressNumberRuns(items, interval);

  std::vector<TCited> written;
  for (int32_t k = 0; k < items.Count(); ++k) {
    const TFmtBibNumItem& item = items.Items(k);
    Check(item.Children().Count() == 0);
    Check(FitsItsFields(item));
    Check(item.NumStart() <= item.NumStop());
    if (item.IsInGroupRef()) {
      for (int32_t m = item.NumStart(); m <= item.NumStop(); ++m) {
        written.emplace_back(item.NumGroup(), m);
      }
      continue;
    }
    // A plain number, or a run of them; a group number stands for every member.
    for (int32_t n = item.NumStart(); n <= item.NumStop(); ++n) {
      if (n < 100) {
        written.emplace_back(n, 0);
      } else {
        for (int32_t m = 1; m <= groups->Sizes[n - 100]; ++m) written.emplace_back(n, m);
      }
    }
  }
  Check(written == cited);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No definition files: the references that make the groups get the null template.
  static const bool folders = [] {
    auto fixed = std::make_unique<platform::TFixedSystemFolders>();
    fixed->FAppData = "/nonexistent/qz-page-range-fuzz";
    fixed->FModuleFileName = "/nonexistent/qz-page-range-fuzz/bin/fuzz";
    platform::ProcessSystemFolders.Set(std::move(fixed));
    return true;
  }();
  static_cast<void>(folders);

  const WideString text = fuzz::Utf16LEText(data, size);
  CheckPages(text);
  CheckNumberRuns(text);
  return 0;
}
