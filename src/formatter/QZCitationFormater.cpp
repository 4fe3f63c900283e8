#include "formatter/QZCitationFormater.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "formatter/QZFmtAmbiguity.h"
#include "formatter/QZFmtNameLists.h"
#include "formatter/QZFmtUtils.h"
#include "foundation/text/QZXUnicode.h"
#include "foundation/text/QZXUtils.h"

namespace qz {

namespace {

bool HasCitedPagesField(const TQZStyleTemplateFields& Fields) {
  for (int32_t k = 0; k < Fields.Count(); ++k) {
    if (Fields.Items(k).FieldType() == scftCitedPages) return true;
  }
  return false;
}

// In a template that writes the author and then, with no other data field between them, the
// year, the text between the two goes with a left-out author: "Smith, 2001; 2003".
void SkipBetweenAuthorAndYear(TQZStyleTemplateFields& Fields) {
  const int32_t author = Fields.IndexOfField(u"author", scftField);
  if (author < 0) return;
  int32_t next = author + 1;
  while (next < Fields.Count() && Fields.Items(next).FieldType() != scftField) ++next;
  if (next >= Fields.Count() || Fields.Items(next).Text() != u"year") return;
  for (int32_t k = author + 1; k < next; ++k) Fields.Items(k).SetStatus(scfsSkip);
}

TQZStyleTemplateField& AddTextField(TQZStyleTemplateFields& Fields, const WideString& Text) {
  TQZStyleTemplateField& field = Fields.Add();
  field.SetFieldType(scftText);
  field.SetText(Text);
  return field;
}

// The GUID of a braced GUID text (either letter case, as the list's lookup by text ignores
// case); false for any other text.
bool TryTextToGUID(const WideString& Text, TGUID& Uid) {
  if (Text.size() != 38 || Text.front() != u'{') return false;
  try {
    Uid = WideStringToGUID(Text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace

std::size_t TCitationFormater::TGUIDHash::operator()(const TGUID& G) const noexcept {
  uint8_t bytes[16];
  GUIDToBytes(G, bytes);
  uint64_t low = 0;
  uint64_t high = 0;
  std::memcpy(&low, bytes, 8);
  std::memcpy(&high, bytes + 8, 8);
  return static_cast<std::size_t>(low ^ (high * 0x9E3779B97F4A7C15ull));
}

TCitationFormater::TCitationFormater()
    : FStyleFontForPlain(std::make_unique<TQZStyleFont>()),
      FStyleFontForYearLetter(std::make_unique<TQZStyleFont>()) {}

TCitationFormater::~TCitationFormater() = default;

void TCitationFormater::SetStyle(const TStyleConfigFile* Value) {
  TQZCustomFormater::SetStyle(Value);
  FPrepareForAllExecuted = false;
}

TQZStyleCitation& TCitationFormater::DefaultCitation() const {
  QZ_CHECK(Style() != nullptr);
  return Style()->DefaultLayer().References().Citation();
}

TQZStyleCitation& TCitationFormater::SelectedCitation() const {
  TQZStyleLayer* layer = StyleLayer();
  return layer != nullptr ? layer->References().Citation() : DefaultCitation();
}

TQZStyleTemplateFields* TCitationFormater::CurrentFields(TQZStyleLayer& ALayer) const {
  TQZStyleTemplates& templates =
      ALayer.References().Citation().CurrentTemplates(FUseSecondTemplates);
  return templates.Count() > 0 ? &templates.GetItem(0).Fields() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// What the caller sets
// ---------------------------------------------------------------------------------------------

void TCitationFormater::SetCitedRefUIDs(TWideStringList* Value) {
  FCitedRefUIDs = Value;
  FCitedIndex.clear();
  FCitedIndexed = 0;
}

bool TCitationFormater::IsCitedBefore(const TFmtReference& ARef) {
  if (FCitedRefUIDs == nullptr) return false;
  const int32_t count = FCitedRefUIDs->Count();
  if (count < FCitedIndexed) {
    FCitedIndex.clear();
    FCitedIndexed = 0;
  }
  for (; FCitedIndexed < count; ++FCitedIndexed) {
    // A line that is no GUID text never equals one.
    TGUID uid;
    if (TryTextToGUID(FCitedRefUIDs->Strings(FCitedIndexed), uid)) FCitedIndex.insert(uid);
  }
  return FCitedIndex.count(ARef.UID()) > 0;
}

void TCitationFormater::SetUseSecondTemplates(bool Value) {
  FUseSecondTemplates = false;
  if (!Value || Style() == nullptr) return;
  const TQZStyleCitation& citation = DefaultCitation();
  FUseSecondTemplates =
      citation.SecondTemplatesEnabled() && citation.SecondaryTemplates().Count() > 0;
}

bool TCitationFormater::CanExecute() {
  if (!TQZCustomFormater::CanExecute() || FReferences == nullptr) return false;
  const TQZStyleCitation& citation = DefaultCitation();
  if (citation.Templates().Count() == 0 || Groups()->Count() == 0) return false;
  return !FUseSecondTemplates || citation.SecondaryTemplates().Count() > 0;
}

// ---------------------------------------------------------------------------------------------
// Preparation
// ---------------------------------------------------------------------------------------------

void TCitationFormater::PrepareLayer(TQZStyleLayer& ALayer) {
  TQZStyleCitation& citation = ALayer.References().Citation();
  PrepareTemplates(citation.Templates());
  PrepareTemplates(citation.SecondaryTemplates());
}

WideString TCitationFormater::GetAnonymousText(TFmtReference& ARef) {
  const WideString shortTitle = ARef.GetValues(u"_short_title");
  return shortTitle.empty() ? ARef.Title() : shortTitle;
}

bool TCitationFormater::PreparesAuthorNames(const TStyleConfigFile& AStyle) {
  return AStyle.Layers().Count() > 0 &&
         AStyle.DefaultLayer().References().Citation().Templates().Count() > 0;
}

void TCitationFormater::DoPrepareForAll() {
  if (Style() == nullptr || FReferences == nullptr) return;
  TQZStyleCitation& citation = DefaultCitation();
  if (citation.Templates().Count() == 0) return;
  FPrepareForAllExecuted = true;
  SetStyleLayer(nullptr);
  SetCitedRefUIDs(FCitedRefUIDs);  // a new document: the list is read afresh

  SetStyleHasBibNum(FindBibNumField(citation.Templates().GetItem(0).Fields()));
  // Every style prepares the names and looks for ambiguities; the detection also clears the
  // marks an earlier formatting left on the references.
  const bool hasLayers = Style()->Layers().Count() > 0;
  FStyleHasAuthor = hasLayers;
  FStyleHasTranslatedName = hasLayers;
  FStyleHasYear = hasLayers;
  FStyleHas2ndTmpls = citation.SecondaryTemplates().Count() > 0;
  FStyleHasBibNum2ndTmpls =
      FStyleHas2ndTmpls && FindBibNumField(citation.SecondaryTemplates().GetItem(0).Fields());

  PrepareLayers();
  // Pages, volumes and names of one reference depend on nothing of the others: one walk over
  // the references (large objects spread over memory) does all three.
  const int32_t count = FReferences->Count();
  for (int32_t i = 0; i < count; ++i) {
    TFmtReference* ref = FReferences->GetItems(i);
    if (ref == nullptr) continue;
    PreparePages(*ref);
    PrepareVolumeCount(*ref);
    if (!FStyleHasAuthor) continue;
    SelectStyleLayer(ref);
    TFmtPersonNames& names = ref->AuthorNames();
    if (names.Names().Count() == 0) names.Names().Parse(ref->Author());
    ApplyNameFormat(names, StyleLayer()->References().Citation().AuthorLists(), true, false);
  }
  if (FStyleHasAuthor || FStyleHasYear) FindAmbiguitiesForAll();
}

void TCitationFormater::FindAmbiguitiesForAll() {
  TQZStyleAmbiguousSetting& setting = Style()->AmbiguousCitationSetting();
  TQZStyleCitation& citation = DefaultCitation();
  const TQZStyleTemplateFields& fields = citation.Templates().GetItem(0).Fields();
  setting.CurrInitial = citation.AuthorLists().NameFormat_Initials();
  setting.CheckAuthor = fields.IndexOfField(u"author", scftField) >= 0;
  setting.CheckYear = fields.IndexOfField(u"year", scftField) >= 0;
  if (!FindAmbiguities(*FReferences, setting)) return;
  TQZStyleAuthorLists lists;  // a private copy of the layer's lists for each marked reference
  for (int32_t i = 0; i < FReferences->Count(); ++i) {
    TFmtReference* ref = FReferences->GetItems(i);
    if (ref == nullptr || !ref->ApplyAmbiguity()) continue;
    SelectStyleLayer(ref);
    lists.Assign(StyleLayer()->References().Citation().AuthorLists());
    ref->ApplyAmbiguity(&lists, setting.IncludeNameInitials());
  }
}

void TCitationFormater::PrepareRun() {
  TQZCustomFormater::PrepareRun();
  if (!FPrepareForAllExecuted) DoPrepareForAll();
  for (TFmtRefGroup* group : *Groups()) {
    TFmtReferences& refs = group->References();
    for (int32_t j = 0; j < refs.Count(); ++j) {
      if (TFmtReference* ref = refs.GetItems(j)) PrepareAnonymous(*ref);
    }
  }
  if (FStyleHasAuthor) PrepareAuthors(false, true);
  if (FStyleHasTranslatedName) PrepareAuthors(true, false);
  CalculateBibNumberings();
}

void TCitationFormater::PrepareAuthors(bool ATranslated, bool AOmission) {
  TQZStyleAuthorLists& defaultLists = DefaultCitation().AuthorLists();
  const bool abbrevDiffer = !defaultLists.AbbrevFirst().EqualTo(defaultLists.AbbrevThereAfter());
  const TSCNameInitial initials = Style()->AmbiguousCitationSetting().IncludeNameInitials();
  auto namesOf = [ATranslated](TFmtReference& Ref) -> TFmtPersonNames& {
    return ATranslated ? Ref.TranslatedNames() : Ref.AuthorNames();
  };
  TFmtReference* previous = nullptr;  // the reference before in this walk
  const TFmtRefGroups& groups = *Groups();
  for (int32_t i = 0; i < groups.Count(); ++i) {
    TFmtReferences& refs = groups.Items(i)->References();
    for (int32_t j = 0; j < refs.Count(); ++j) {
      TFmtReference* ref = refs.GetItems(j);
      if (ref == nullptr) continue;
      SelectStyleLayer(ref);
      TQZStyleCitation& citation = StyleLayer()->References().Citation();
      if (abbrevDiffer && IsCitedBefore(*ref)) {
        if (ATranslated) {
          ApplyNameFormat(namesOf(*ref), citation.AuthorLists(), false, false);
        } else {
          // A reference told apart by its authors keeps the form that tells it apart.
          FormatCitationAuthors(*ref, citation.AuthorLists(), initials, true);
        }
      }
      if (AOmission) {
        bool omit = false;
        if (i > 0 && j == 0 && citation.Templates().Count() > 0 &&
            citation.IsOmmitConsecutiveAuthor(FUseSecondTemplates)) {
          const bool suffixesAllow =
              !citation.OmitRepeated_NoOmit() ||
              (previous != nullptr && previous->CitSuffix().empty() && ref->CitSuffix().empty());
          const TFmtReferences& before = groups.Items(i - 1)->References();
          TFmtReference* prior = before.Count() == 1 ? before.GetItems(0) : nullptr;
          const bool repeated =
              refs.Count() == 1 && prior != nullptr &&
              (namesOf(*prior).SameTo(namesOf(*ref)) ||
               (citation.OmitRepeated_ForAmb() && namesOf(*prior).Like(namesOf(*ref))));
          omit = suffixesAllow && repeated;
        }
        ref->SetOmitAuthors(omit);
      }
      previous = ref;
    }
  }
}

void TCitationFormater::CalculateBibNumberings() {
  if (Style() != nullptr && Style()->DefaultLayer().Current().IsNumberingPerPage()) {
    NumberGroupsPerPage();
  }
}

// ---------------------------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------------------------

void TCitationFormater::OutputText(const WideString& AText, const TQZStyleFont* AFont,
                                   bool AFlush) {
  if (AFont == nullptr) return TQZCustomFormater::OutputText(AText, nullptr, AFlush);
  TQZStyleFont& font = *FStyleFontForPlain;
  font.QuickAssign(*AFont);
  if (AFont->PlainSize()) {
    font.SetSize(FCurrentPositionFontSize);
    font.SetPlainSize(false);
  }
  if (AFont->PlainName()) {
    font.SetName(FCurrentPositionFontName);
    font.SetPlainName(false);
  }
  TQZCustomFormater::OutputText(AText, &font, AFlush);
}

bool TCitationFormater::ExecuteRun() {
  TQZStyleCitation& citation = DefaultCitation();
  TQZStyleTemplateFields* fields = CurrentFields(Style()->DefaultLayer());
  if (fields == nullptr || fields->Count() == 0) return false;
  const TQZStyleText& prefix = citation.CurrentPrefix(FUseSecondTemplates);
  OutputTextRuns(prefix.Text(), &prefix.Font(), false);
  FPrevRef = nullptr;
  if (FindBibNumField(*fields) && citation.UseNumberRange()) {
    OutputNumberRanges();
  } else {
    OutputGeneral();
  }
  const TQZStyleText& suffix = citation.CurrentSuffix(FUseSecondTemplates);
  OutputTextRuns(suffix.Text(), &suffix.Font(), false);
  return true;
}

void TCitationFormater::OutputGeneral() {
  TQZStyleTemplateFields& defaultFields = *CurrentFields(Style()->DefaultLayer());
  bool pagesBefore = true;
  bool partWritten = false;
  for (TFmtRefGroup* group : *Groups()) {
    if (group->References().Count() == 0) continue;
    // Further references of a group are not written by this path.
    TFmtReference* ref = group->References().GetItems(0);
    if (ref == nullptr) continue;
    SelectStyleLayer(ref);
    TQZStyleCitation& citation = StyleLayer()->References().Citation();
    TQZStyleTemplateFields* own = CurrentFields(*StyleLayer());
    TQZStyleTemplateFields& fields = own != nullptr ? *own : defaultFields;

    // A left-out author comes back where cited pages stand next to it.
    const bool hasPages = HasCitedPagesField(fields) && !ref->CitPages().empty();
    if (ref->OmitAuthors() && citation.OmitRepeated_NoOmit() && (pagesBefore || hasPages)) {
      ref->SetOmitAuthors(false);
    }
    pagesBefore = hasPages;
    ref->SetAnonymousOutputed(false);  // set again when this part writes the anonymous text
    EvaluateTemplateFields(*ref, fields, true);

    if (partWritten) {
      const TQZStyleText& separator = citation.CurrentSeparator(FUseSecondTemplates);
      if (ref->OmitAuthors()) {
        const WideString& held = BufferedText();
        if (!held.empty() && IsClosePunctuation(held.back())) {
          SetBufferedText(held.substr(0, held.size() - 1));
        }
        SkipBetweenAuthorAndYear(fields);
      }
      const WideString& text = ref->OmitAuthors() && !citation.OmitRepeated_Sep().empty()
                                   ? citation.OmitRepeated_Sep()
                                   : separator.Text();
      OutputTextRuns(text, &separator.Font(), false);
    }
    partWritten = true;
    OutputTextRuns(ref->CitPrefix(), &BufferedFont(), false);
    for (int32_t k = 0; k < fields.Count(); ++k) {
      TQZStyleTemplateField& field = fields.Items(k);
      if (field.Status() != scfsSkip) OutputTemplateField(*ref, group, field);
    }
    if (!ref->AmbTitle().empty()) {
      OutputTextRuns(u", ", &BufferedFont(), false);
      OutputTextRuns(ref->AmbTitle(), &BufferedFont(), false);
    }
    OutputTextRuns(ref->CitSuffix(), &BufferedFont(), false);
    FPrevRef = ref;
  }
}

void TCitationFormater::OutputNumberRanges() {
  const TStyleConfigFile& style = *Style();
  TQZStyleCitation& citation = DefaultCitation();
  const TSCGroupNumbering numbering =
      style.GroupOptions().Enabled() ? style.GroupOptions().Numbering() : scgnNone;
  const TSCNumberType numberType = citation.NumberType();
  const int32_t interval = std::max(1, citation.NumberRngInterval());
  const TQZStyleText& separator = citation.CurrentSeparator(FUseSecondTemplates);
  const WideString connector =
      citation.NumberRngConn().empty() ? WideString(u"-") : citation.NumberRngConn();

  TFmtBibNumItems items;
  const TFmtRefGroups& groups = *Groups();
  for (int32_t g = 0; g < groups.Count(); ++g) {
    TFmtRefGroup& group = *groups.Items(g);
    TFmtReferences& refs = group.References();
    if (refs.Count() == 0) continue;
    if (group.IsMirror()) {
      // A mirror without its main group is a broken group list.
      QZ_CHECK_MSG(group.MirrorMain() != nullptr, u"mirror group without its main group");
      const TFmtRefGroup& main = *group.MirrorMain();
      const TFmtReferences& mainRefs = main.References();
      if (numbering == scgnNone) {
        FillNumberItem(items.AddNew(), *refs.GetItems(0), group, main.BibNum(), 1, false);
      } else if (refs.Count() == mainRefs.Count()) {
        for (int32_t j = 0; j < refs.Count(); ++j) {
          FillNumberItem(items.AddNew(), *refs.GetItems(j), group, main.BibNum(), j + 1, true);
        }
      } else {
        for (int32_t p = 0; p < mainRefs.Count(); ++p) {
          TFmtReference* ref = mainRefs.GetItems(p);
          if (refs.IndexOf(ref) < 0) continue;
          FillNumberItem(items.AddNew(), *ref, group, main.BibNum(), p + 1, true);
        }
      }
      continue;
    }
    const int32_t number = group.BibNum() > 0 ? group.BibNum() : g + 1;
    if (refs.Count() > 1 && numbering != scgnNone) {
      for (int32_t j = 0; j < refs.Count(); ++j) {
        FillNumberItem(items.AddNew(), *refs.GetItems(j), group, number, j + 1, true);
      }
    } else {
      FillNumberItem(items.AddNew(), *refs.GetItems(0), group, number, 1, false);
    }
  }
  CompressNumberRuns(items, interval);
  for (int32_t k = 0; k < items.Count(); ++k) {
    if (k > 0) OutputTextRuns(separator.Text(), &separator.Font(), false);
    OutputNumberItem(items.Items(k), numbering, numberType, connector, separator.Font());
  }
}

void TCitationFormater::FillNumberItem(TFmtBibNumItem& AItem, TFmtReference& ARef,
                                       TFmtRefGroup& AGroup, int32_t ANumber, int32_t AMember,
                                       bool AIsMember) {
  AItem.SetGroup(&AGroup);
  AItem.SetNumGroup(ANumber);
  AItem.SetNumStart(AMember);
  AItem.SetNumStop(AMember);
  AItem.SetIsInGroupRef(AIsMember);
  AItem.SetRef(&ARef);
  SelectStyleLayer(&ARef);
  TQZStyleTemplateFields* own = CurrentFields(*StyleLayer());
  TQZStyleTemplateFields& fields = own != nullptr ? *own : *CurrentFields(Style()->DefaultLayer());
  ARef.SetAnonymousOutputed(false);
  EvaluateTemplateFields(ARef, fields, true);

  TQZStyleTemplateFields& out = AItem.Fields();
  const bool hasPrefix = !ARef.CitPrefix().empty();
  if (hasPrefix) AddTextField(out, ARef.CitPrefix());
  for (int32_t k = 0; k < fields.Count(); ++k) {
    const TQZStyleTemplateField& field = fields.Items(k);
    if (field.Status() == scfsSkip) continue;
    if (field.FieldType() == scftBibNum && AItem.PosBibNum() < 0) AItem.SetPosBibNum(out.Count());
    out.Add().Assign(field);
  }
  // The citation's own texts take the font of the field they stand beside.
  if (hasPrefix && out.Count() > 1) out.Items(0).Font().Assign(out.Items(1).Font());
  if (!ARef.CitSuffix().empty()) {
    TQZStyleTemplateField& suffix = AddTextField(out, ARef.CitSuffix());
    if (out.Count() > 1) suffix.Font().Assign(out.Items(out.Count() - 2).Font());
  }
  AItem.SplitBrackets();
}

void TCitationFormater::OutputNumberItem(const TFmtBibNumItem& AItem, TSCGroupNumbering ANumbering,
                                         TSCNumberType ANumberType, const WideString& AConnector,
                                         const TQZStyleFont& ASeparatorFont) {
  TQZStyleFont working;
  working.Assign(ASeparatorFont);
  const TQZStyleTemplateFields& fields = AItem.Fields();
  for (int32_t k = 0; k < fields.Count(); ++k) {
    TQZStyleTemplateField& field = fields.Items(k);
    const TQZStyleFont* font = &field.Font();
    working.SetSubscript(field.Font().Subscript());
    working.SetSuperscript(field.Font().Superscript());
    if (k != AItem.PosBibNum()) {
      OutputTemplateField(*AItem.Ref(), AItem.Group(), field);
    } else if (AItem.IsInGroupRef()) {
      if (!AItem.IsOmitGroupNum()) {
        OutputText(FormatNumberByType(ANumberType, AItem.NumGroup()), font, false);
      }
      OutputText(FormatGroupNumber(ANumbering, AItem.NumStart()), font, false);
      if (AItem.NumStart() < AItem.NumStop()) {
        OutputText(AConnector, &working, false);
        OutputText(FormatGroupNumber(ANumbering, AItem.NumStop()), font, false);
      }
    } else if (AItem.NumStart() < AItem.NumStop()) {
      OutputText(FormatNumberByType(ANumberType, AItem.NumStart()), font, false);
      OutputText(AConnector, &working, false);
      OutputText(FormatNumberByType(ANumberType, AItem.NumStop()), font, false);
    } else {
      OutputText(FormatNumberByType(ANumberType, AItem.NumGroup()), font, false);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Field handlers
// ---------------------------------------------------------------------------------------------

void TCitationFormater::RegisterFieldHandlers() {
  TQZCustomFormater::RegisterFieldHandlers();
  RegisterFieldHandler(u"year", &TCitationFormater::OutputYear);
  RegisterFieldHandler(u"author", &TCitationFormater::OutputAuthor);
  RegisterFieldHandler(u"_translated_author", &TCitationFormater::OutputTranslatedAuthor);
  RegisterFieldHandler(u"title", &TCitationFormater::OutputTitle);
}

void TCitationFormater::OutputNames(TFmtReference& ARef, const TFmtPersonNames& ANames,
                                    TQZStyleFont& AFont) {
  TQZStyleAuthorLists& lists = SelectedCitation().AuthorLists();
  const bool smallCaps = lists.NameFormat_Capitalization() == scncSmallCaps;
  const bool first = CitesAsFirst(ARef, IsCitedBefore(ARef));
  OutputNameList(ANames, AFont, smallCaps,
                 first ? &lists.AbbrevFirst() : &lists.AbbrevThereAfter());
}

void TCitationFormater::OutputAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  const TFmtPersonNames& names = ARef.AuthorNames();
  if (!names.AnonymousText().empty()) {
    OutputTextRuns(names.AnonymousText(), &AField.Font(), false);
    ARef.SetAnonymousOutputed(true);
    return;
  }
  OutputNames(ARef, names, AField.Font());
}

void TCitationFormater::OutputTranslatedAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  TFmtPersonNames& names = ARef.TranslatedNames();
  if (names.Names().Count() == 0) names.Names().Parse(ARef.GetValues(u"_translated_author"));
  ApplyNameFormat(names, SelectedCitation().AuthorLists(), true, false);
  OutputNames(ARef, names, AField.Font());
}

void TCitationFormater::OutputYear(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  TQZStyleCitation& citation = DefaultCitation();
  const int32_t year = ARef.Year();
  const WideString yearText = citation.CurrentYearFormat(FUseSecondTemplates) == scyfTwoDigits
                                  ? Format(u"'%.2d", {year % 100})
                                  : IntToStr(year);
  const TQZStyleFont& font = AField.Font();
  const int32_t letter = ARef.AmbYearLetter();
  if (letter <= 0) {
    OutputText(yearText, &font, false);
    return;
  }
  const TQZStyleAmbiguousSetting& setting = Style()->AmbiguousCitationSetting();
  TQZStyleFont& letterFont = *FStyleFontForYearLetter;
  letterFont.Assign(font);
  letterFont.AssignFontStyles(&setting.YearLetterFont());
  letterFont.SetColor(FUseSecondTemplates ? citation.SecondaryColor() : citation.Color());
  bool writeYear = true;
  if (setting.AddLetterForYear() == scaylLetter && letter > 1) {
    // "2001a, b": the year goes only where this part left out the author of the part before,
    // which has the same year; a letter after another author's year would read as that year's.
    TQZStyleCitation& selected = SelectedCitation();
    writeYear = !(ARef.OmitAuthors() && selected.Templates().Count() > 0 &&
                  selected.IsOmmitConsecutiveAuthor(FUseSecondTemplates) && FPrevRef != nullptr &&
                  FPrevRef->Year() == year);
  }
  if (writeYear) OutputText(yearText, &font, false);
  OutputText(AmbYearLetterText(letter), &letterFont, false);
}

void TCitationFormater::OutputTitle(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  if (ARef.Title().empty()) return;
  if (!ARef.AuthorNames().AnonymousText().empty() && Style()->AnonymousWorks() == scawFullTitle &&
      ARef.AnonymousOutputed()) {
    return;  // the anonymous text written as the author is this title
  }
  OutputText(ARef.Title(), &AField.Font(), false);
}

}  // namespace qz
