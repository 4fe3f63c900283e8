#include "formatter/QZReportFormater.h"

#include <functional>
#include <unordered_map>
#include <utility>

#include "foundation/app/QZLangUtils.h"
#include "model/QZMetaData.h"

namespace qz {

namespace {

// References that look like copies of each other agree in these, compared exactly.
struct TDuplicateKey {
  int32_t Year;
  WideString Title;
  WideString Author;

  friend bool operator==(const TDuplicateKey&, const TDuplicateKey&) = default;
};

struct TDuplicateKeyHash {
  std::size_t operator()(const TDuplicateKey& Key) const noexcept {
    const std::hash<WideString> hashText;
    std::size_t h = hashText(Key.Title);
    h = h * 31 + hashText(Key.Author);
    return h * 31 + static_cast<std::size_t>(static_cast<uint32_t>(Key.Year));
  }
};

TDuplicateKey DuplicateKeyOf(const TReportItem& AItem) {
  return {AItem.Year, AItem.Title, AItem.Author};
}

const WideString kReportLineBreak = u"\r\n";

}  // namespace

// ---------------------------------------------------------------------------------------------
// TReportItems
// ---------------------------------------------------------------------------------------------

TReportItem& TReportItems::Add() {
  QZ_CHECK(FOwnsItems);
  TReportItem* item = FOwned.emplace_back(std::make_unique<TReportItem>()).get();
  FList.push_back(item);
  return *item;
}

void TReportItems::Add(TReportItem* AItem) {
  QZ_CHECK(!FOwnsItems && AItem != nullptr);
  FList.push_back(AItem);
}

void TReportItems::Clear() {
  FList.clear();
  FOwned.clear();
  FIncorrectCount = 0;
  FRepeatCount = 0;
}

TReportItem& TReportItems::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) {
    throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  }
  return *FList[static_cast<std::size_t>(Index)];
}

bool TReportItems::Contains(const TReportItem* AItem) const {
  for (const TReportItem* item : FList) {
    if (item == AItem) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// TReportFormater
// ---------------------------------------------------------------------------------------------

TReportFormater::TReportFormater() : FReportItems(std::make_unique<TReportItems>(true)) {}

TReportFormater::~TReportFormater() = default;

const TReportItems& TReportFormater::RepeatItems(int32_t Index) const {
  if (Index < 0 || Index >= RepeatItemCount()) {
    throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  }
  return *FRepeatItems[static_cast<std::size_t>(Index)];
}

TReportItem* TReportFormater::FindItem(const TGUID& AUID) const {
  TReportItem* item = nullptr;
  return FItemMap.Find(AUID, item) ? item : nullptr;
}

template <class F>
void TReportFormater::ForEachReportedRef(F&& AVisit) {
  const TFmtRefGroups& groups = *Groups();
  for (int32_t i = 0; i < groups.Count(); ++i) {
    const TFmtReferences& refs = groups.Items(i)->References();
    for (int32_t j = 0; j < refs.Count(); ++j) {
      TFmtReference& ref = *refs.GetItems(j);
      TReportItem* item = FindItem(ref.UID());
      if (item != nullptr && item->GroupIndex == i && item->RefIndex == j) AVisit(ref, *item);
    }
  }
}

void TReportFormater::PrepareRun() {
  TQZCustomFormater::PrepareRun();
  FItemMap.Clear();
  FReportItems->Clear();
  FRepeatItems.clear();
  FLinesWritten = false;
  const TFmtRefGroups& groups = *Groups();
  for (int32_t i = 0; i < groups.Count(); ++i) {
    const TFmtReferences& refs = groups.Items(i)->References();
    for (int32_t j = 0; j < refs.Count(); ++j) {
      TFmtReference& ref = *refs.GetItems(j);
      // A reference cited again is the reference already listed.
      if (FItemMap.Exists(ref.UID())) continue;
      TReportItem& item = FReportItems->Add();
      item.GroupIndex = i;
      item.RefIndex = j;
      item.UID = ref.UID();
      item.Author = ref.Author();
      item.Title = ref.Title();
      item.Year = ref.Year();
      item.TypeName = ref.MetaTemplateName();
      item.Desc = Format(u"(%s, %d)", {ref.Author(), ref.Year()});
      FItemMap.Add(item.UID, &item);
    }
  }
}

bool TReportFormater::ExecuteRun() {
  ForEachReportedRef([this](TFmtReference& ARef, TReportItem& AItem) {
    if (CheckRequiredFields(ARef, AItem)) ++FReportItems->FIncorrectCount;
  });
  // The web host for WPS Office reports no duplicates.
  if (!Context().IsWpsHost()) FindDuplicates();
  WriteHeader();
  return true;
}

bool TReportFormater::CheckRequiredFields(TFmtReference& ARef, TReportItem& AItem) {
  SelectStyleLayer(&ARef);
  const TQZStyleTemplates& templates = StyleLayer()->References().Bibliography().Templates();
  // A style without reference list templates requires nothing.
  if (templates.Count() == 0) return false;
  const TQZStyleTemplateFields& fields =
      templates.GetItemByTypeName(ARef.MetaTemplateName()).Fields();
  bool missed = false;
  WideString buffer;
  for (int32_t k = 0; k < fields.Count(); ++k) {
    const TQZStyleTemplateField& field = fields.Items(k);
    if (field.FieldType() != scftField || !field.Required()) continue;
    if (!ARef.ValueView(field.Text(), buffer).empty()) continue;
    AItem.MissedFields.push_back(field.Text());
    missed = true;
  }
  return missed;
}

// A set is formed by the first of two or more references that agree and takes in the others in
// list order; the count of each key is known up front, so the whole search is linear.
void TReportFormater::FindDuplicates() {
  std::unordered_map<TDuplicateKey, int32_t, TDuplicateKeyHash> counts;
  for (int32_t k = 0; k < FReportItems->Count(); ++k)
    ++counts[DuplicateKeyOf(FReportItems->Items(k))];
  std::unordered_map<TDuplicateKey, TReportItems*, TDuplicateKeyHash> sets;
  for (int32_t k = 0; k < FReportItems->Count(); ++k) {
    TReportItem& item = FReportItems->Items(k);
    TDuplicateKey key = DuplicateKeyOf(item);
    if (const auto it = sets.find(key); it != sets.end()) {
      it->second->Add(&item);
      ++it->second->FRepeatCount;
      continue;
    }
    if (counts[key] < 2) continue;
    TReportItems& set = *FRepeatItems.emplace_back(std::make_unique<TReportItems>(false));
    set.Add(&item);
    set.FRepeatCount = 1;
    set.SetRepeatRefDec(item.CitationOutput);
    sets.emplace(std::move(key), &set);
    ++FReportItems->FRepeatCount;
  }
}

void TReportFormater::WriteHeader() {
  TQZCustomProducer& producer = *Producer();
  TQZStyleLayoutParagraph para;
  para.SetAlignment(sclalCenter);
  producer.WriteParagraph(para);
  // The sizes are the header's own: a size that counted as plain would give way to the
  // producer's default size.
  TQZStyleFont font;
  font.SetPlainSize(false);
  font.SetBold(true);
  font.SetSize(60);
  font.SetColor(255);
  producer.WriteText(Translate(u"Proofread Report"), &font);
  font.SetBold(false);
  font.SetSize(20);
  font.SetColor(0);
  producer.WriteText(kReportLineBreak, &font);
  para.SetAlignment(sclalLeft);
  producer.WriteParagraph(para);
  producer.WriteText(Format(Translate(u"The current use style is [%s]"), {Style()->Title()}),
                     &font);
  producer.WriteText(kReportLineBreak, &font);
  producer.WriteText(
      Format(Translate(u"Reference in current document is %d"), {FReportItems->Count()}), &font);
  producer.WriteText(kReportLineBreak, &font);
  producer.WriteText(Format(Translate(u"There is %d reference which contain incorrect field."),
                            {FReportItems->IncorrectCount()}),
                     &font);
  producer.WriteText(kReportLineBreak, &font);
}

void TReportFormater::FillCitationResult(const TCitationReportMap& AMap) {
  if (Style() == nullptr) return;
  const TQZStyleLayer& defaultLayer = Style()->DefaultLayer();
  const TQZStyleCitation& citation = defaultLayer.References().Citation();
  SetStyleHasBibNum(citation.Templates().Count() > 0 &&
                    FindBibNumField(citation.Templates().GetItem(0).Fields()));
  const TQZStyleLayer& layer = StyleLayer() != nullptr ? *StyleLayer() : defaultLayer;
  const bool footnotes = layer.References().GenFootnotes();
  const TQZStyleGroupOptions& groupOptions = Style()->GroupOptions();
  TCitationReportInfo info;
  for (int32_t k = 0; k < FReportItems->Count(); ++k) {
    TReportItem& item = FReportItems->Items(k);
    if (!AMap.Find(item.UID, info)) continue;
    const WideString& text = info.CitationText;
    WideString output;
    if (groupOptions.Enabled()) {
      output = text.substr(0, (text.size() + 1) / 2) + groupOptions.NumberingPrefix().Text() +
               FormatGroupNumber(groupOptions.Numbering(), item.RefIndex + 1) +
               groupOptions.NumberingSuffix().Text();
    } else if (StyleHasBibNum()) {
      output = Format(u"%s%d%s", {citation.Prefix().Text(), info.BibNum, citation.Suffix().Text()});
    } else if (info.CitationGroupCount == 1) {
      output = text;
    } else {
      output = text + Format(Translate(u" Refernce %s "), {item.Desc});
    }
    // Each entry names its own page; none carries the page of the entry before.
    if (footnotes) output = Format(Translate(u"in page %d :"), {info.CitationPage}) + output;
    item.CitationOutput = std::move(output);
  }
}

void TReportFormater::DoFinishOutput() {
  if (FLinesWritten || Producer() == nullptr) return;
  FLinesWritten = true;
  WriteLines();
}

WideString TReportFormater::MissedFieldTitle(const WideString& ATypeName,
                                             const WideString& AFieldName) {
  const TMetaTemplate* tmpl = GetReferenceTemplates()->FindTemplate(ATypeName);
  if (tmpl != nullptr && tmpl != NullTemplate()) {
    const TMetaFieldTmpl* field = tmpl->GetFields(AFieldName);
    if (field != nullptr && !field->IsNull() && !field->Title().empty()) {
      return TranslateFieldText(field->Title());
    }
  }
  return TranslateFieldText(AFieldName);
}

void TReportFormater::WriteLines() {
  TQZCustomProducer& producer = *Producer();
  const TQZStyleFont font;
  for (int32_t k = 0; k < FReportItems->Count(); ++k) {
    const TReportItem& item = FReportItems->Items(k);
    if (item.MissedFields.empty()) continue;
    producer.WriteText(Format(Translate(u"Refernce %s : "), {item.CitationOutput}), &font);
    for (const WideString& name : item.MissedFields) {
      producer.WriteText(
          Format(Translate(u"Field (%s) Missed; "), {MissedFieldTitle(item.TypeName, name)}),
          &font);
      producer.WriteText(kReportLineBreak, &font);
    }
  }
  int32_t sets = 0;
  for (const std::unique_ptr<TReportItems>& set : FRepeatItems) {
    if (set->Count() < 2) continue;
    ++sets;
    if (FReportItems->IncorrectCount() == 0) producer.WriteText(kReportLineBreak, &font);
    const WideString joint = u" " + Translate(u"And") + u" ";
    WideString names;
    for (int32_t m = 0; m < set->Count(); ++m) {
      const TReportItem* member = FindItem(set->Items(m).UID);
      if (m > 0) names += joint;
      if (member != nullptr) names += member->CitationOutput;
    }
    producer.WriteText(
        Format(Translate(Translate(u"References %s are suspected to be repeated references")),
               {names}),
        &font);
    producer.WriteText(kReportLineBreak, &font);
  }
  if (FReportItems->IncorrectCount() + sets == 0) {
    producer.WriteText(Translate(u"All references are correct"), &font);
  }
}

}  // namespace qz
