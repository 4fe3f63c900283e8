#include "formatter/QZFmtReferences.h"

#include "formatter/QZFmtNameLists.h"
#include "foundation/text/QZXUtils.h"
#include "foundation/text/WideStrings.h"
#include "model/QZMetaData.h"
#include "model/QZPinyin.h"
#include "model/QZStyleClasses.h"

namespace qz {

QZ_PUBLISH(TFmtReference);
QZ_PUBLISH(TFmtReferences);

namespace {

constexpr WideStringView kExtraDBUID = u"DBUID";
constexpr WideStringView kExtraCitOmitAuthors = u"CitOmitAuthors";
constexpr WideStringView kExtraCitOmitYear = u"CitOmitYear";
constexpr WideStringView kExtraCitPages = u"CitPages";
constexpr WideStringView kExtraCitPrefix = u"CitPrefix";
constexpr WideStringView kExtraCitSuffix = u"CitSuffix";

// A boolean as texts of booleans read: an integer (0 false, any other true) or "True"/"False"
// in any letter case; anything else is false.
bool TextToBoolOrFalse(const WideString& Text) noexcept {
  int32_t number = 0;
  if (TryStrToInt(Text, number)) return number != 0;
  return SameText(Text, u"True");
}

void AddExtra(TWideStringList& List, WideStringView Name, const WideString& Value) {
  WideString line(Name);
  line += u'=';
  line += Value;
  List.Add(line);
}

}  // namespace

TFmtReference::~TFmtReference() = default;

void TFmtReference::Assign(const TPersistent& Source) {
  TReference::Assign(Source);
  const auto* src = dynamic_cast<const TFmtReference*>(&Source);
  if (src == nullptr || src == this) return;
  FDBUID = src->FDBUID;
  FCitOmitAuthors = src->FCitOmitAuthors;
  FCitOmitYear = src->FCitOmitYear;
  FCitPages = src->FCitPages;
  FCitPrefix = src->FCitPrefix;
  FCitSuffix = src->FCitSuffix;
  FAuthorNames.Assign(src->FAuthorNames);
  FEditorNames.Assign(src->FEditorNames);
  FOtherNames.Assign(src->FOtherNames);
  // The parsed and translated names travel with the values they were made from, so that a
  // copy translates nothing again.
  FSubsidiaryNames.Assign(src->FSubsidiaryNames);
  FTranslatedNames.Assign(src->FTranslatedNames);
  FTranslatedEditorNames.Assign(src->FTranslatedEditorNames);
  FTranslatedSubsidiaryNames.Assign(src->FTranslatedSubsidiaryNames);
  FTranslatedOtherNames.Assign(src->FTranslatedOtherNames);
  FAmbAddInitial = src->FAmbAddInitial;
  FAmbAuthors = src->FAmbAuthors;
  FAmbTitle = src->FAmbTitle;
  FAmbYearLetter = src->FAmbYearLetter;
  FOmitAuthors = src->FOmitAuthors;
  FPageCount = src->FPageCount;
  FPages = src->FPages;
  FVolumeCount = src->FVolumeCount;
  FJournal = src->FJournal;
  FJournalUseAbbrevFont = src->FJournalUseAbbrevFont;
  FAnonymousOutputed = src->FAnonymousOutputed;
  FPublisherText = src->FPublisherText;
  FIsAnonymous = Trim(Author()).empty();
}

TItemPtr<TQZItem> TFmtReference::Create() const { return MakeItem<TFmtReference>(); }

void TFmtReference::ClearExtraInfo() noexcept {
  FCitOmitAuthors = false;
  FCitOmitYear = false;
  FCitPages.clear();
  FCitPrefix.clear();
  FCitSuffix.clear();
}

bool TFmtReference::HasExtraInfo() const noexcept {
  return FCitOmitAuthors || FCitOmitYear || !FCitPrefix.empty() || !FCitSuffix.empty();
}

void TFmtReference::ClearHugeItems() {
  for (const char16_t* name : {u"_abstract", u"_notes", u"_ref_cite"}) SetValues(name, {});
}

void TFmtReference::DoTranslateNames() {
  struct Role {
    const char16_t* Field;
    TFmtPersonNames& Names;
    const char16_t* TranslatedField;
    TFmtPersonNames& Translated;
  };
  const Role roles[] = {
      {u"author", FAuthorNames, u"_translated_author", FTranslatedNames},
      {u"_secondary_author", FEditorNames, u"_translated_secondary_author", FTranslatedEditorNames},
      {u"_subsidiary_author", FSubsidiaryNames, u"_translated_subsidiary_author",
       FTranslatedSubsidiaryNames},
      {u"_tertiary_author", FOtherNames, u"_translated_tertiary_author", FTranslatedOtherNames},
  };
  WideString buffer;
  for (const Role& role : roles) {
    if (!ValueView(role.TranslatedField, buffer).empty()) continue;
    const WideStringView names = ValueView(role.Field, buffer);
    TPersonNames& parsed = role.Names.Names();
    if (names.empty()) {
      // Nothing to parse and nothing to translate.
      parsed.Clear();
      role.Translated.Names().Clear();
      role.Names.SetUntranslatedSource({});
      continue;
    }
    if (!role.Names.UntranslatedSource().empty() && role.Names.UntranslatedSource() == names) {
      continue;
    }
    parsed.Parse(names);
    const WideString translated = TranslateNamesToPinyin(parsed, names);
    if (translated.empty()) {
      role.Translated.Names().Clear();
      role.Names.SetUntranslatedSource(names);
      continue;
    }
    role.Names.SetUntranslatedSource({});
    role.Translated.Names().Parse(translated);
    SetValues(role.TranslatedField, translated);
  }
}

int32_t TFmtReference::GetPluralCount(const WideString& AField) {
  if (AField.empty()) {
    if (FCitPages.empty()) return 0;
    return FCitPages.find_first_of(u",-;") != WideString::npos ? 2 : 1;
  }
  if (AField == u"_secondary_author") return FEditorNames.Names().Count();
  if (AField == u"_pages") return FPageCount;
  if (AField == u"_volume") return FVolumeCount;
  if (AField == u"author") return FAuthorNames.Names().Count();
  const WideString value = GetValues(AField);
  if (GetItemMetaDataManager()->GetFieldDefs(itRef)->GetFields(AField)->FieldType() == ftName) {
    // A list of its own: the tertiary authors' formatted names stay as they are.
    TWideStringList parts;
    return SplitWideTextQuoted(value, &parts, nullptr);
  }
  return value.empty() ? 0 : 1;
}

bool TFmtReference::ApplyAmbiguity(TQZStyleAuthorLists* Lists, TSCNameInitial InitialsFormat) {
  if (FAmbAuthors <= 0 && FAmbAddInitial <= 0) return false;
  if (Lists == nullptr) return true;
  if (FAmbAuthors > 0) {
    Lists->AbbrevFirst().SetNumMore(FAmbAuthors);
    Lists->AbbrevFirst().SetNumList(FAmbAuthors);
  }
  if (FAmbAddInitial > 0) Lists->SetNameFormat_Initials(InitialsFormat);
  ApplyNameFormat(FAuthorNames, *Lists, true, false);
  return true;
}

bool TFmtReference::HasTranslatedInfo() { return !Trim(GetValues(u"_translated_title")).empty(); }

void TFmtReference::AfterLoadFromNode() { DoTranslateNames(); }

void TFmtReference::SetExtraValue(const WideString& Name, const WideString& Value) {
  if (Name == kExtraDBUID) {
    FDBUID = Value;
  } else if (Name == kExtraCitOmitAuthors) {
    FCitOmitAuthors = TextToBoolOrFalse(Value);
  } else if (Name == kExtraCitOmitYear) {
    FCitOmitYear = TextToBoolOrFalse(Value);
  } else if (Name == kExtraCitPages) {
    FCitPages = Value;
  } else if (Name == kExtraCitPrefix) {
    FCitPrefix = Value;
  } else if (Name == kExtraCitSuffix) {
    FCitSuffix = Value;
  }
}

void TFmtReference::GetExtraValues(TWideStringList& List) {
  if (!FDBUID.empty()) AddExtra(List, kExtraDBUID, FDBUID);
  if (FCitOmitAuthors) AddExtra(List, kExtraCitOmitAuthors, u"1");
  if (FCitOmitYear) AddExtra(List, kExtraCitOmitYear, u"1");
  if (!FCitPages.empty()) AddExtra(List, kExtraCitPages, FCitPages);
  if (!FCitPrefix.empty()) AddExtra(List, kExtraCitPrefix, FCitPrefix);
  if (!FCitSuffix.empty()) AddExtra(List, kExtraCitSuffix, FCitSuffix);
}

// ---------------------------------------------------------------------------------------------
// TFmtReferences
// ---------------------------------------------------------------------------------------------

std::unique_ptr<TCategorizedItems> TFmtReferences::Create(bool AOwnsItems, bool AHash) const {
  return std::make_unique<TFmtReferences>(AOwnsItems, AHash);
}

TItemPtr<TReference> TFmtReferences::CreateItem() const { return MakeItem<TFmtReference>(); }

TFmtReference* TFmtReferences::AddItemPtr(TFmtReference* AItem) {
  AppendItem(AItem, false);
  return AItem;
}

void TFmtReferences::ClearHugeItems() {
  for (TCategorizedItem* item : List()) {
    if (auto* ref = dynamic_cast<TFmtReference*>(item)) ref->ClearHugeItems();
  }
}

}  // namespace qz
