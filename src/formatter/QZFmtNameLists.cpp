/*
 * Turns a list of person names into the text pieces a style asks for. FormatNameList writes each
 * name with FormatPersonName, adding its translated twin where the settings ask for one, then
 * ApplyEtAl shortens the list and InsertSeparators puts the separators between what is left. That
 * order matters: the shortening counts entries as names, and the separators depend on how many
 * remain. The other list functions only fill in the bilingual settings and hand over to
 * FormatNameList.
 */
#include "formatter/QZFmtNameLists.h"

#include <utility>

#include "foundation/text/QZWideStrUtils.h"
#include "foundation/text/QZXUnicode.h"

namespace qz {

namespace {

// The surname-only and undefined kinds give an empty text, which FormatPersonName takes as a
// surname standing alone.
WideString GivenNamePart(const TPersonName& Name, TSCNameInitial Initials) {
  switch (Initials) {
    case scniFullName:
      return Name.ComposeGivenNames(true);
    case scniAbbrevDotSpace:
      return Name.ComposeGivenNamesAbbrev(u". ");
    case scniAbbrevDot:
      return Name.ComposeGivenNamesAbbrev(u".");
    case scniAbbrevSpace:
      return Name.ComposeGivenNamesAbbrev(u" ");
    case scniAbbrev:
      return Name.ComposeGivenNamesAbbrev(u"");
    case scniFullNameMinus:
      return Name.ComposeGivenNames(u"-");
    case scniAbbrevDotMinus:
      return Name.ComposeGivenNamesAbbrev(u".-");
    case scniAbbrevMinus:
      return Name.ComposeGivenNamesAbbrev(u"-");
    case scniLastNamePinyin:
      return Name.ComposeGivenNamePinyin();
    case scniUndefined:
    case scniLastName:
    case scniLastNameAsian:
      break;
  }
  return {};
}

bool SurnameOnly(TSCNameInitial Initials) noexcept {
  return Initials == scniLastName || Initials == scniLastNameAsian;
}

// Raised before anything is removed, so the list keeps every name.
void CheckKeptCount(int32_t Kept, int32_t Threshold) {
  // Callers get here only with at least Threshold names, so a Kept that passes is also within the
  // list and the erase that follows stays in range. Kept 3 with threshold 3 passes; 4 with 3
  // raises.
  if (Kept < 0 || Kept > Threshold) {
    throw ENameListSettings(
        Format(Translate(u"Invalid author list settings: %d authors to list, shortening from %d "
                         u"authors on."),
               {Kept, Threshold}));
  }
}

}  // namespace

// Lowers the whole text first, then raises a letter at the start or after a space or hyphen:
// "JEAN-paul" becomes "Jean-Paul". Only a to z are raised, so a word that starts with an accented
// letter stays in lower case.
WideString CapitalizeWords(WideStringView Text) {
  if (Text.empty()) return {};
  WideString s = WideLowerCase(Text);
  for (size_t k = 0; k < s.size(); ++k) {
    const bool wordStart = k == 0 || s[k - 1] == u' ' || s[k - 1] == u'-';
    if (wordStart && s[k] >= u'a' && s[k] <= u'z') s[k] = static_cast<WideChar>(s[k] - 0x20);
  }
  return s;
}

WideString FormatPersonName(const TPersonName& Name, TSCNameCapitalization Capitalization,
                            TSCNameInitial Initials, TSCNameOrder Order, TSCNameTitlePos TitlePos) {
  // Reserved and CJK names leave here, before the capitalization, order, particle and title rules
  // below can touch them.
  if (Name.IsReserved()) return Name.Surname();
  if (Name.IsCJK()) return Initials == scniLastNameAsian ? Name.Surname() : Name.ComposeAll();

  WideString given = GivenNamePart(Name, Initials);
  WideString surname = Name.Surname();
  switch (Capitalization) {
    case scncNormal: {
      surname = CapitalizeWords(surname);
      // CapitalizeWords does not see an apostrophe as a word start, so "O'BRIEN" arrives as
      // "O'brien" and becomes "O'Brien" here. Only the first apostrophe counts, and one at the
      // very end has no letter to raise.
      const size_t apostrophe = surname.find(u'\'');
      if (apostrophe != WideString::npos && apostrophe + 1 < surname.size() &&
          IsLowerChar(surname[apostrophe + 1])) {
        surname[apostrophe + 1] = WideUpCaseChar(surname[apostrophe + 1]);
      }
      // Full given names are capitalized word by word, initials go to upper case, and pinyin stays
      // as it was composed.
      if (Initials == scniFullName || Initials == scniFullNameMinus) {
        given = CapitalizeWords(given);
      } else if (!SurnameOnly(Initials) && Initials != scniLastNamePinyin) {
        given = WideUpperCase(given);
      }
      break;
    }
    case scncAllUpper:
      surname = WideUpperCase(surname);
      given = WideUpperCase(given);
      break;
    case scncSurnameUpper:
      surname = WideUpperCase(surname);
      break;
    case scncAsIs:
    case scncSmallCaps:
      break;
  }
  // Joined after the capitalization, so the particle keeps its own case: "van" with "Gogh" in all
  // capitals gives "van GOGH".
  if (!Name.Particle().empty()) surname = Name.Particle() + u" " + surname;

  WideString result;
  // An empty given name also ends here, so no comma or space is left dangling after the surname.
  if (SurnameOnly(Initials) || given.empty()) {
    result = std::move(surname);
  } else if (Order == scnoGivennameFirst) {
    result = given + u" " + surname;
  } else if (Order == scnoSurnameCommaFirst) {
    result = surname + u", " + given;
  } else {
    result = surname + u" " + given;
  }

  if (Name.Title().empty()) return result;
  switch (TitlePos) {
    case scntpBefore:
      return Name.Title() + u" " + result;
    case scntpAfter:
      return result + u" " + Name.Title();
    case scntpAfterDot:
      return result + u", " + Name.Title();
    case scntpNone:
      break;
  }
  return result;
}

// Shortens the formatted list and returns the number of names left. Abbrev goes first: Keep is
// looked at only when Abbrev is null or switched off. The list must not hold separators yet, as
// each entry is counted as a name.
int32_t ApplyEtAl(TFmtPersonNames& Names, const TQZStyleAuthorAbbrev* Abbrev,
                  const TQZStyleKeepLastAuthor* Keep) {
  TFmtNameList& list = Names.NamesFmt();
  const auto n = static_cast<int32_t>(list.size());
  if (Abbrev == nullptr && Keep == nullptr) return n;
  if (Abbrev != nullptr && Abbrev->Enabled()) {
    // Cleared even when the list turns out too short to cut, so the suffix of an earlier
    // formatting does not linger.
    Names.SetSuffix({});
    if (n >= Abbrev->NumMore()) {
      const int32_t kept = Abbrev->NumList();
      CheckKeptCount(kept, Abbrev->NumMore());
      // With both settings at 3 and three names, nothing is cut and so no suffix is set.
      if (n > kept) {
        Names.SetSuffix(Abbrev->Text());
        list.erase(list.begin() + kept, list.end());
      }
    }
  } else if (Keep != nullptr && Keep->Enabled()) {
    Names.SetSuffix({});
    if (n >= Keep->NumberGEAuthors()) {
      const int32_t kept = Keep->NumberListAuthors();
      CheckKeptCount(kept, Keep->NumberGEAuthors());
      // Removes the names between the first kept ones and the last. With 8 names and 6 kept, the
      // seventh goes and 7 are left; with 7 names there is nothing in between.
      if (kept < n - 1) list.erase(list.begin() + kept, list.begin() + (n - 1));
    }
  } else {
    return n;
  }
  const auto left = static_cast<int32_t>(list.size());
  Names.SetNamesFmtCount(left);
  return left;
}

void InsertSeparators(TFmtPersonNames& Names, TQZStyleAuthorLists& Lists, bool AAbbreviated) {
  Lists.FixSeparators();
  TFmtNameList& list = Names.NamesFmt();
  const size_t count = list.size();
  // Chosen by the number of names left after shortening: with a NumEnd of 2, two names use the
  // first set and three the second.
  const TQZStyleAuthorSeparator& set = static_cast<int64_t>(count) <= Lists.Separator1().NumEnd()
                                           ? Lists.Separator1()
                                           : Lists.Separator2();
  if (count <= 1) return;
  // The threshold is measured against all the names, since the shortened list may be below it: 8
  // names with a threshold of 8 and 6 kept leave only 7 entries.
  const TQZStyleKeepLastAuthor& keep = Lists.KeepLastAuthor();
  // The separator before the last name closes a list that ends with its last author; one cut
  // short for the abbreviation's text goes on after its last name.
  const WideString& beforeLast = keep.Enabled() && Names.Names().Count() >= keep.NumberGEAuthors()
                                     ? keep.TextInserted()
                                 : AAbbreviated ? set.SepBetween()
                                                : set.SepBeforeLast();
  // Built anew rather than inserted in place, so that long lists stay linear.
  TFmtNameList joined;
  // At least two names reach this point, so the size cannot wrap below zero. Three names make five
  // entries, the separators marked 1.
  joined.reserve(2 * count - 1);
  for (size_t k = 0; k < count; ++k) {
    if (k > 0) joined.push_back({k + 1 == count ? beforeLast : set.SepBetween(), 1});
    joined.push_back(std::move(list[k]));
  }
  list = std::move(joined);
}

int32_t FormatNameList(TFmtPersonNames* Names, const TFmtPersonNames* TransNames,
                       TQZStyleAuthorLists& Lists, const TQZStyleAuthorLists* OtherLists,
                       bool First, const TAuthorBilingualSetting& Setting) {
  // The WPS web host writes names by one set of lists and joins every twin, even an empty one.
  const bool wps = Setting.WpsHost;
  // The writer decides how a single name looks; shortening and separators come from Lists in
  // either case.
  const TQZStyleAuthorLists& writer = OtherLists != nullptr && !wps ? *OtherLists : Lists;
  // Leaves at once, so an earlier formatted list is not cleared in this case.
  if (Names == nullptr || std::as_const(*Names).Names().Count() == 0) return 0;

  const TPersonNames& names = std::as_const(*Names).Names();
  const TPersonNames* twins = TransNames != nullptr ? &TransNames->Names() : nullptr;
  // The two hosts read different settings: WPS adds twins unless the authors are tied, the others
  // only when they are mixed crosswise.
  const bool withTwins = Setting.TranslatedCombine &&
                         (wps ? !Setting.TransAuthorTied : Setting.TransAuthorMixedCross) &&
                         twins != nullptr;
  const TSCNameCapitalization capitalization = writer.NameFormat_Capitalization();
  const TSCNameInitial initials = writer.NameFormat_Initials();
  const TSCNameTitlePos titlePos = writer.TitlePos();

  TFmtNameList& list = Names->NamesFmt();
  list.clear();
  Names->SetNamesFmtCount(0);
  list.reserve(2 * static_cast<size_t>(names.Count()));
  for (int32_t i = 0; i < names.Count(); ++i) {
    // Combining switches each name to the translated order, the first included, whether or not a
    // twin is added.
    const TSCNameOrder order = Setting.TranslatedCombine ? writer.NameFormat_NameOrderTranslated()
                               : i == 0                  ? writer.NameFormat_NameOrderFirst()
                                                         : writer.NameFormat_NameOrderOther();
    WideString text = FormatPersonName(names.Names(i), capitalization, initials, order, titlePos);
    // Twins are matched by position, so names beyond the end of a shorter twin list stand alone.
    if (withTwins && i < twins->Count()) {
      const WideString twin =
          FormatPersonName(twins->Names(i), capitalization, initials, order, titlePos);
      if (wps || !twin.empty()) {
        const WideString decorated = Setting.TranslatedBefore + twin + Setting.TranslatedAfter;
        // With "[" and "]" around the twin, name A and twin B give "A[B]" when the author goes
        // first, otherwise "[B]A".
        text = Setting.TransOutputOrder == scdloAuthorFirst ? text + decorated : decorated + text;
      }
    }
    list.push_back({std::move(text), 0});
  }
  const TQZStyleAuthorAbbrev& abbrev = First ? Lists.AbbrevFirst() : Lists.AbbrevThereAfter();
  const int32_t count = ApplyEtAl(*Names, &abbrev, &Lists.KeepLastAuthor());
  // The list counts as cut short only if the abbreviation is on and names were really dropped, as
  // when 5 become 1.
  InsertSeparators(*Names, Lists, abbrev.Enabled() && count < names.Count());
  // Counts names, not entries: the list itself now holds the separators too.
  return count;
}

int32_t FormatNameListSimple(TFmtPersonNames* Names, const TFmtPersonNames* TransNames,
                             TQZStyleAuthorLists& Lists, bool First, bool Translated) {
  TAuthorBilingualSetting setting;
  setting.TranslatedCombine = Translated;
  setting.TranslatedAfter = Lists.TranslatedAfter();
  setting.TranslatedBefore = Lists.TranslatedBefore();
  setting.TransOutputOrder = Lists.TranslatedCombinePosition() == cpTranslatedNameFirst
                                 ? scdloTranslatedFirst
                                 : scdloAuthorFirst;
  // No twins under either host's rule: Translated only chooses the name order.
  setting.TransAuthorMixedCross = false;
  setting.TransAuthorTied = true;
  return FormatNameList(Names, TransNames, Lists, nullptr, First, setting);
}

int32_t ApplyNameFormat(TFmtPersonNames& Names, TQZStyleAuthorLists& Lists, bool First,
                        bool Translated) {
  return FormatNameListSimple(&Names, nullptr, Lists, First, Translated);
}

// Takes the twins' settings from the style's dual language setting. On the WPS host OtherLists has
// no effect, as FormatNameList then writes with Lists.
int32_t FormatNameListBilingual(TFmtPersonNames* Names, const TFmtPersonNames* TransNames,
                                TQZStyleAuthorLists& Lists, const TQZStyleAuthorLists* OtherLists,
                                bool First, const TQZStyleDualLanguageSetting& DualSetting,
                                bool WpsHost) {
  TAuthorBilingualSetting setting;
  setting.TranslatedCombine = DualSetting.Enabled();
  setting.TranslatedBefore = DualSetting.TranslatedPrefix().Text();
  setting.TranslatedAfter = DualSetting.TranslatedSuffix().Text();
  setting.TransOutputOrder = DualSetting.OutputOrder();
  setting.TransAuthorMixedCross = DualSetting.IsSingleMixedAuthorCross();
  setting.TransAuthorTied = DualSetting.IsSingleMixedAuthorTied();
  setting.WpsHost = WpsHost;
  return FormatNameList(Names, TransNames, Lists, OtherLists, First, setting);
}

}  // namespace qz
