// How data fields stand in a reference list: the field handlers of TBibFormater, the formatting
// of the name lists they write, and the journal names.
#include <utility>

#include "base/QZScopeGuard.h"
#include "formatter/QZBibFormater.h"
#include "formatter/QZCasePrefs.h"
#include "formatter/QZFmtAmbiguity.h"
#include "formatter/QZFmtNameLists.h"
#include "foundation/text/QZWideStrUtils.h"
#include "foundation/text/QZXUnicode.h"
#include "model/QZJournalList.h"

namespace qz {

namespace {

WideString TwinValue(TQZCustomFormater& AFormater, TFmtReference& ARef, WideStringView AFieldName) {
  const WideStringView twin = AFormater.TranslatedField(AFieldName);
  return twin.empty() ? WideString() : ARef.GetValues(twin);
}

// The list of a name field, parsed from the field when it holds no names yet.
TFmtPersonNames& ParsedList(TFmtReference& ARef, TFmtPersonNames& AList,
                            WideStringView AFieldName) {
  // A list that stays empty is not given values of its own.
  if (std::as_const(AList).Names().Count() == 0) {
    WideString buffer;
    const WideStringView text = ARef.ValueView(AFieldName, buffer);
    if (!text.empty()) AList.Names().Parse(text);
  }
  return AList;
}

}  // namespace

// A name field of the list: its list, the translated twin, and whether the editor settings
// write it.
struct TBibFormater::TNameRole {
  bool IsAuthor;
  bool UsesEditorLists;
  TFmtPersonNames& (*List)(TFmtReference&);
  TFmtPersonNames& (*Translated)(TFmtReference&);
};

// ---------------------------------------------------------------------------------------------
// Composition of a field with its translated twin
// ---------------------------------------------------------------------------------------------

TBibFormater::TComposed TBibFormater::ComposeChoice(WideStringView AValue,
                                                    WideStringView ATranslated) const {
  const TQZStyleDualLanguageSetting& dual = Style()->DualLanguageOptions();
  if (dual.IsSingleMixed()) {
    return !AValue.empty() && !ATranslated.empty() ? TComposed::Both : TComposed::Value;
  }
  if (!dual.IsSingleFullEnglish() && !OutputTranslated()) return TComposed::Value;
  return ATranslated.empty() ? TComposed::Value : TComposed::Translated;
}

WideString TBibFormater::ComposeFieldValue(WideStringView AValue, WideStringView ATranslated) {
  if (Style() == nullptr) return WideString(AValue);
  switch (ComposeChoice(AValue, ATranslated)) {
    case TComposed::Value:
      return WideString(AValue);
    case TComposed::Translated:
      return WideString(ATranslated);
    case TComposed::Both:
      break;
  }
  const TQZStyleDualLanguageSetting& dual = Style()->DualLanguageOptions();
  const WideString& prefix = dual.TranslatedPrefix().Text();
  const WideString& suffix = dual.TranslatedSuffix().Text();
  auto joined = [](std::initializer_list<WideStringView> Parts) {
    WideString text;
    size_t size = 0;
    for (WideStringView part : Parts) size += part.size();
    text.reserve(size);
    for (WideStringView part : Parts) text += part;
    return text;
  };
  if (dual.OutputOrder() == scdloTranslatedFirst) {
    // The WPS web host encloses the part written second.
    if (IsWpsHost()) return joined({ATranslated, prefix, AValue, suffix});
    return joined({prefix, ATranslated, suffix, AValue});
  }
  return joined({AValue, prefix, ATranslated, suffix});
}

// ---------------------------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------------------------

void TBibFormater::RegisterFieldHandlers() {
  TQZCustomFormater::RegisterFieldHandlers();
  RegisterFieldHandler(u"_date", &TBibFormater::OutputDate);
  RegisterFieldHandler(u"year", &TBibFormater::OutputYear);
  RegisterFieldHandler(u"author", &TBibFormater::OutputAuthor);
  RegisterFieldHandler(u"_secondary_author", &TBibFormater::OutputSecondaryAuthor);
  RegisterFieldHandler(u"_translated_author", &TBibFormater::OutputTranslatedAuthor);
  RegisterFieldHandler(u"_tertiary_author", &TBibFormater::OutputTertiaryAuthor);
  RegisterFieldHandler(u"_subsidiary_author", &TBibFormater::OutputSubsidiaryAuthor);
  RegisterFieldHandler(u"_journal", &TBibFormater::OutputJournal);
  RegisterFieldHandler(u"title", &TBibFormater::OutputTitle);
  RegisterFieldHandler(u"_tertiary_title", &TBibFormater::OutputOtherTitle);
  RegisterFieldHandler(u"_secondary_title", &TBibFormater::OutputOtherTitle);
  RegisterFieldHandler(u"_publisher", &TBibFormater::OutputPublisher);
  RegisterFieldHandler(u"_volume", &TBibFormater::OutputVolume);
}

WideString TBibFormater::GetAnonymousText(TFmtReference& ARef) { return ARef.Title(); }

void TBibFormater::OutputDate(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  OutputTextRuns(ARef.GetValues(u"_date"), &AField.Font(), false);
}

void TBibFormater::OutputYear(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  OutputTextRuns(IntToStr(ARef.Year()), &AField.Font(), false);
  if (ARef.AmbYearLetter() > 0) {
    OutputTextRuns(AmbYearLetterText(ARef.AmbYearLetter()),
                   &Style()->AmbiguousCitationSetting().YearLetterFont(), false);
  }
}

void TBibFormater::OutputAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  static const TNameRole role{true, false, [](TFmtReference & R) -> auto& {return R.AuthorNames();
}
, [](TFmtReference& R) -> auto& { return R.TranslatedNames(); }
};  // namespace qz
OutputNameRole(ARef, AField, role);
}

void TBibFormater::OutputSecondaryAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  static const TNameRole role{false, true, [](TFmtReference & R) -> auto& {return R.EditorNames();
}
, [](TFmtReference& R) -> auto& { return R.TranslatedEditorNames(); }
}
;
OutputNameRole(ARef, AField, role);
}

void TBibFormater::OutputTertiaryAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  static const TNameRole role{false, false, [](TFmtReference & R) -> auto& {return R.OtherNames();
}
, [](TFmtReference& R) -> auto& { return R.TranslatedOtherNames(); }
}
;
OutputNameRole(ARef, AField, role);
}

void TBibFormater::OutputSubsidiaryAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  static const TNameRole role{false, true,
                              [](TFmtReference & R) -> auto& {return R.SubsidiaryNames();
}
, [](TFmtReference& R) -> auto& { return R.TranslatedSubsidiaryNames(); }
}
;
OutputNameRole(ARef, AField, role);
}

void TBibFormater::OutputNameRole(TFmtReference& ARef, TQZStyleTemplateField& AField,
                                  const TNameRole& ARole) {
  TFmtPersonNames& names = ARole.List(ARef);
  TFmtPersonNames& twins = ARole.Translated(ARef);
  TQZStyleFont& font = AField.Font();
  if (ARole.IsAuthor && !names.AnonymousText().empty()) {
    OutputTextRuns(names.AnonymousText(), &font, false);
    ARef.SetAnonymousOutputed(true);
    return;
  }
  if (StyleLayer() == nullptr) SelectStyleLayer(&ARef);  // a field written outside a list
  auto settingsOf = [&ARole](const TQZStyleLayer& Layer) -> TQZStyleAuthorLists& {
    TQZStyleBibliography& bib = Layer.Current().Bibliography();
    return ARole.UsesEditorLists ? bib.EditorLists() : bib.AuthorLists();
  };
  TQZStyleAuthorLists& settings = settingsOf(*StyleLayer());
  const bool smallCaps = settings.NameFormat_Capitalization() == scncSmallCaps;
  auto writeList = [&](const TFmtPersonNames& List, bool SmallCaps) {
    OutputNameList(List, font, SmallCaps, &settings.AbbrevFirst());
  };

  const TQZStyleDualLanguageSetting& dual = Style()->DualLanguageOptions();
  const bool wps = IsWpsHost();
  const bool fullEnglish =
      dual.IsSingleFullEnglish() && (wps || !ARole.IsAuthor || ContainsCJKChar(ARef.Title()));
  if ((OutputTranslated() || fullEnglish) && twins.Names().Count() > 0) {
    writeList(twins, smallCaps);
    return;
  }
  if (!dual.IsSingleMixedAuthorTied()) {
    writeList(names, smallCaps);
    return;
  }

  const TQZStyleLayer* other = OtherStyleLayer();
  const bool twinSmallCaps =
      (other != nullptr ? settingsOf(*other) : settings).NameFormat_Capitalization() ==
      scncSmallCaps;
  const TQZStyleText& prefix = dual.TranslatedPrefix();
  const TQZStyleText& suffix = dual.TranslatedSuffix();
  const bool authorFirst = dual.OutputOrder() == scdloAuthorFirst;
  if (wps) {
    // The four parts always, the translated names where the order puts the second list.
    writeList(authorFirst ? names : twins, authorFirst ? smallCaps : twinSmallCaps);
    OutputText(prefix.Text(), &prefix.Font(), false);
    writeList(authorFirst ? twins : names, authorFirst ? twinSmallCaps : smallCaps);
    OutputText(suffix.Text(), &suffix.Font(), false);
    return;
  }
  const bool hasTwins = ARole.IsAuthor ? !twins.NamesFmt().empty() : twins.NamesFmtCount() > 0;
  auto writeTwins = [&] {
    if (!hasTwins) return;
    OutputText(prefix.Text(), &prefix.Font(), false);
    writeList(twins, twinSmallCaps);
    OutputText(suffix.Text(), &suffix.Font(), false);
  };
  if (authorFirst) {
    writeList(names, smallCaps);
    writeTwins();
  } else {
    writeTwins();
    writeList(names, smallCaps);
  }
}

void TBibFormater::OutputTranslatedAuthor(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  TFmtPersonNames& names = ARef.TranslatedNames();
  names.Names().Parse(ARef.GetValues(u"_translated_author"));
  if (StyleLayer() == nullptr) SelectStyleLayer(&ARef);
  TQZStyleBibliography& current = StyleLayer()->Current().Bibliography();
  TQZStyleAuthorLists& settings =
      current.DefaultLayerForTranslatedAuthor()
          ? Style()->DefaultLayer().Current().Bibliography().AuthorLists()
          : current.AuthorLists();
  ApplyNameFormat(names, settings, true, true);
  OutputNameList(names, AField.Font(), settings.NameFormat_Capitalization() == scncSmallCaps,
                 &settings.AbbrevFirst());
}

void TBibFormater::OutputJournal(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  const TQZStyleFont& font =
      ARef.JournalUseAbbrevFont() ? Style()->JournalAbbrevFont() : AField.Font();
  OutputTextRuns(ARef.Journal(), &font, false);
}

WideString TBibFormater::FormatTitleText(TFmtReference& ARef, const WideString& ATitle) {
  if (!ARef.AuthorNames().AnonymousText().empty() && Style()->AnonymousWorks() == scawFullTitle &&
      ARef.AnonymousOutputed()) {
    return WideString();
  }
  SelectStyleLayer(&ARef);
  switch (StyleLayer()->Current().Bibliography().TitleCapitalization()) {
    case sccHandling:
      return GetCasePreferences().HeadlineCapitalize2(ATitle);
    case sccSentence:
      return GetCasePreferences().SentenceCapitalize2(ATitle);
    default:
      return ATitle;
  }
}

void TBibFormater::OutputTitle(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  const WideString title = FormatTitleText(ARef, ARef.GetValues(u"title"));
  const WideString twin = FormatTitleText(ARef, TwinValue(*this, ARef, u"title"));
  if (title.empty()) return;
  const WideString text = ComposeFieldValue(GetFieldText(ARef, u"title", title), twin);
  OutputTextRuns(text, &AField.Font(), false);
}

void TBibFormater::OutputOtherTitle(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  const WideString& name = AField.Text();
  const WideString text = ComposeFieldValue(GetFieldText(ARef, name, ARef.GetValues(name)),
                                            TwinValue(*this, ARef, name));
  OutputTextRuns(text, &AField.Font(), false);
}

void TBibFormater::OutputPublisher(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  OutputTextRuns(ComposeFieldValue(ARef.PublisherText(), ARef.TranslatedPublisherText()),
                 &AField.Font(), false);
}

void TBibFormater::OutputVolume(TFmtReference& ARef, TQZStyleTemplateField& AField) {
  WideString value = ARef.GetValues(u"_volume");
  const TQZStyleDualLanguageSetting& dual = Style()->DualLanguageOptions();
  if (dual.Enabled() && ARef.MetaTemplateName() == u"Thesis" &&
      (OutputTranslated() || dual.IsSingleMixed() || dual.IsSingleFullEnglish())) {
    auto holds = [&value](const char16_t* Word) { return value.find(Word) != WideString::npos; };
    WideString degree;
    if (!dual.TranslatedDoctor().empty() && holds(u"博士")) {
      degree = dual.TranslatedDoctor();
    } else if (!dual.TranslatedMaster().empty() && holds(u"硕士")) {
      degree = dual.TranslatedMaster();
    } else if (!dual.TranslatedBachelor().empty() && holds(u"学士")) {
      degree = dual.TranslatedBachelor();
    }
    value = ComposeFieldValue(value, degree);
  }
  OutputText(value, &AField.Font(), false);
}

// ---------------------------------------------------------------------------------------------
// Name lists
// ---------------------------------------------------------------------------------------------

void TBibFormater::FormatAuthorNames() {
  FRepeatedAuthors.clear();
  if (Style() == nullptr || Groups() == nullptr) return;
  // Each reference is formatted in the form this list writes it (the WPS web host chooses the
  // layer by it).
  const bool translated = OutputTranslated();
  auto restore = OnScopeExit([this, translated] { SetOutputTranslated(translated); });
  const TFmtRefGroup* previous = nullptr;
  for (TFmtRefGroup* group : *Groups()) {
    // A mirror repeats a group written elsewhere; it is not written and stands before nothing.
    if (group->IsMirror()) continue;
    TFmtReferences& refs = group->References();
    for (int32_t i = 0; i < refs.Count(); ++i) {
      TFmtReference& ref = *refs.Items(i);
      SetOutputTranslated(TranslatedOutputOf(ref));
      FormatAuthorNamesOf(ref, *group, previous);
    }
    previous = group;
  }
}

void TBibFormater::FormatAuthorNamesOf(TFmtReference& ARef, const TFmtRefGroup& AGroup,
                                       const TFmtRefGroup* APrevious) {
  FormatAuthorPass(ARef, AGroup, APrevious, true);
  FormatAuthorPass(ARef, AGroup, APrevious, false);
}

void TBibFormater::FormatAuthorPass(TFmtReference& ARef, const TFmtRefGroup& AGroup,
                                    const TFmtRefGroup* APrevious, bool ATranslatedPass) {
  SelectStyleLayer(&ARef);
  TQZStyleLayer& layer =
      ATranslatedPass && OtherStyleLayer() != nullptr ? *OtherStyleLayer() : *StyleLayer();
  TQZStyleBibliography& bib = layer.Current().Bibliography();
  auto listOf = [ATranslatedPass](TFmtReference& R) -> TFmtPersonNames& {
    return ATranslatedPass ? R.TranslatedNames() : R.AuthorNames();
  };
  TFmtPersonNames& names =
      ParsedList(ARef, listOf(ARef), ATranslatedPass ? u"_translated_author" : u"author");
  TFmtPersonNames* twins = ATranslatedPass ? nullptr : &ARef.TranslatedNames();

  // The same authors as the entry before: both entries alone in their groups and their parsed
  // names alike (the suffix a list carries from earlier formatting does not count).
  const TSCSubsequentAuthor rule = bib.SubsequentSameAuthor();
  if ((rule == scsaOmit || rule == scsaText) && APrevious != nullptr &&
      AGroup.References().Count() == 1 && APrevious->References().Count() == 1) {
    TFmtPersonNames& before = listOf(*APrevious->References().Items(0));
    if (names.Names().SameTo(before.Names()) && names.AnonymousText() == before.AnonymousText()) {
      names.NamesFmt().clear();
      if (rule == scsaText) names.NamesFmt().push_back({bib.SubsequentSameAuthorText(), 1});
      // The text stands for the whole list; an abbreviation of an earlier formatting does not
      // follow it.
      names.SetSuffix(WideString());
      if (!ATranslatedPass) FRepeatedAuthors.insert(&ARef);
      return;
    }
  }
  if (!ATranslatedPass) FRepeatedAuthors.erase(&ARef);

  const TQZStyleDualLanguageSetting& dual = Style()->DualLanguageOptions();
  TQZStyleAuthorLists& lists = bib.AuthorLists();
  if (IsWpsHost()) {
    // The WPS web host chooses by the dual-language settings, not by the title.
    TQZStyleLayer* opposite = ATranslatedPass ? StyleLayer() : OtherStyleLayer();
    TQZStyleAuthorLists& oppositeLists =
        opposite != nullptr ? opposite->Current().Bibliography().AuthorLists() : lists;
    if (dual.IsSingleMixedAuthorCross()) {
      FormatNameListBilingual(&names, twins, lists, nullptr, true, dual, IsWpsHost());
    } else if (dual.IsSingleFullEnglish() || (ATranslatedPass && dual.IsSingleMixedAuthorTied())) {
      FormatNameListBilingual(&names, twins, oppositeLists, nullptr, true, dual, IsWpsHost());
    } else {
      FormatNameListSimple(&names, twins, lists, true, false);
    }
    return;
  }
  if (ContainsCJKChar(ARef.Title())) {
    TQZStyleAuthorLists* others =
        ATranslatedPass ? &StyleLayer()->Current().Bibliography().AuthorLists() : nullptr;
    FormatNameListBilingual(&names, twins, lists, others, true, dual, IsWpsHost());
  } else {
    FormatNameListSimple(&names, twins, lists, true, false);
  }
}

void TBibFormater::FormatEditorNames() {
  if (Style() == nullptr || Groups() == nullptr) return;
  const TQZStyleDualLanguageSetting& dual = Style()->DualLanguageOptions();
  for (TFmtRefGroup* group : *Groups()) {
    if (group->IsMirror()) continue;  // its references are those of a group listed elsewhere
    TFmtReferences& refs = group->References();
    for (int32_t i = 0; i < refs.Count(); ++i) {
      TFmtReference& ref = *refs.Items(i);
      SelectStyleLayer(&ref);
      TQZStyleAuthorLists& editors = StyleLayer()->Current().Bibliography().EditorLists();
      TQZStyleAuthorLists& otherEditors =
          OtherStyleLayer() != nullptr ? OtherStyleLayer()->Current().Bibliography().EditorLists()
                                       : editors;
      ApplyNameFormat(ParsedList(ref, ref.EditorNames(), u"_secondary_author"), editors, true,
                      false);
      ApplyNameFormat(ParsedList(ref, ref.SubsidiaryNames(), u"_subsidiary_author"), editors, true,
                      false);
      ApplyNameFormat(ParsedList(ref, ref.OtherNames(), u"_tertiary_author"), editors, true, false);
      ApplyNameFormat(ParsedList(ref, ref.TranslatedEditorNames(), u"_translated_secondary_author"),
                      otherEditors, true, false);
      ApplyNameFormat(
          ParsedList(ref, ref.TranslatedSubsidiaryNames(), u"_translated_subsidiary_author"),
          otherEditors, true, false);
      ApplyNameFormat(ParsedList(ref, ref.TranslatedOtherNames(), u"_translated_tertiary_author"),
                      otherEditors, true, false);
      if (dual.IsSingleMixedAuthorCross()) {
        FormatNameListBilingual(&ref.EditorNames(), &ref.TranslatedEditorNames(), otherEditors,
                                nullptr, true, dual, IsWpsHost());
        FormatNameListBilingual(&ref.SubsidiaryNames(), &ref.TranslatedSubsidiaryNames(),
                                otherEditors, nullptr, true, dual, IsWpsHost());
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Journals
// ---------------------------------------------------------------------------------------------

WideString TBibFormater::JournalName(TFmtReference& ARef, const WideString& AText,
                                     bool& AAbbrevFont) {
  AAbbrevFont = false;
  if (AText.empty()) return WideString();
  const TStyleConfigFile& style = *Style();
  if (style.JournalAbbrevJournalsOnly() && ARef.MetaTemplateName() != u"Journal Article") {
    return AText;
  }
  WideString name;
  bool abbreviation = false;
  if (style.JournalAbbrev() == scjaAsIs) {
    name = AText;
  } else {
    const TJournalItemPtr journal = GetJournalManager().GetJournalByAnyName(AText);
    switch (style.JournalAbbrev()) {
      case scjaFull:
        name = journal->FullName();
        break;
      case scjaAbbrev1:
        name = journal->Abbrev1();
        abbreviation = true;
        break;
      case scjaAbbrev2:
        name = journal->Abbrev2();
        abbreviation = true;
        break;
      default:
        name = journal->Abbrev3();
        abbreviation = true;
        break;
    }
    if (abbreviation && style.JournalAbbrevAddPeriod()) name = journal->GetAbbrevWithPeriod(name);
  }
  if (style.JournalCapitalization() == scjcHandling) {
    GetCasePreferences().HeadlineCapitalize(name);
  } else if (style.JournalCapitalization() == scjcAllUppercase) {
    name = WideUpperCase(name);
  }
  AAbbrevFont = style.JournalAbbrevUseFont() && abbreviation && !name.empty();
  return name.empty() ? AText : name;
}

void TBibFormater::PrepareJournal(TFmtReference& ARef) {
  bool valueFont = false;
  bool twinFont = false;
  const WideString value = JournalName(ARef, ARef.GetValues(u"_journal"), valueFont);
  const WideString twin = JournalName(ARef, TwinValue(*this, ARef, u"_journal"), twinFont);
  ARef.SetJournal(ComposeFieldValue(value, twin));
  // The font goes with the name written; a text of both names is one run, in the abbreviation
  // font only when both are abbreviations.
  switch (ComposeChoice(value, twin)) {
    case TComposed::Value:
      ARef.SetJournalUseAbbrevFont(valueFont);
      break;
    case TComposed::Translated:
      ARef.SetJournalUseAbbrevFont(twinFont);
      break;
    case TComposed::Both:
      ARef.SetJournalUseAbbrevFont(valueFont && twinFont);
      break;
  }
}

}  // namespace qz
