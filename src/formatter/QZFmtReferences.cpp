/*
 * Ties a reference's stored values to what a formatting pass works out from them. Loading ends in
 * name translation, which reads the role values, fills the parsed and translated lists and stores
 * new translated values; a stamp of the values then lets the next call return at once. The
 * citation's texts sit in a block made on demand and travel as name=value extras. Back links to
 * the holding groups are a plain list with a lazily built order beside it, and each change to the
 * list must reach that order or drop it.
 */
#include "formatter/QZFmtReferences.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "formatter/QZFmtHolderOrder.h"
#include "formatter/QZFmtNameLists.h"
#include "foundation/config/QZConsts.h"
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

// Empties the parsed names of a list that has any; an empty list is left as it is, without
// values of its own.
void ClearNames(TFmtPersonNames& List) {
  // The count is read through the const overload, so that merely asking does not go through the
  // writable Names().
  if (std::as_const(List).Names().Count() > 0) List.Names().Clear();
}

// Whether a role's lists are as translating a role without names leaves them: no parsed or
// translated names and no untranslated source.
bool IsBlankRole(const TFmtPersonNames& Names, const TFmtPersonNames& Translated) noexcept {
  return Names.Names().Count() == 0 && Translated.Names().Count() == 0 &&
         Names.UntranslatedSource().empty();
}

// Builds one "name=value" line: "CitPages" with "12" gives "CitPages=12". The value goes in as it
// is, blanks and markup characters included.
void AddExtra(TWideStringList& List, WideStringView Name, const WideString& Value) {
  WideString line(Name);
  line += u'=';
  line += Value;
  List.Add(line);
}

}  // namespace

// The copy constructor runs through this operator as well, so a member added to the struct but not
// here would be lost from both kinds of copy, and a saved and restored pass would not get it back.
TFmtRunValues& TFmtRunValues::operator=(const TFmtRunValues& Other) {
  if (this == &Other) return *this;
  AmbAddInitial = Other.AmbAddInitial;
  AmbAuthors = Other.AmbAuthors;
  AmbTitle = Other.AmbTitle;
  AmbYearLetter = Other.AmbYearLetter;
  AuthorNames.Assign(Other.AuthorNames);
  EditorNames.Assign(Other.EditorNames);
  SubsidiaryNames.Assign(Other.SubsidiaryNames);
  OtherNames.Assign(Other.OtherNames);
  SecondaryNames.Assign(Other.SecondaryNames);
  TranslatedNames.Assign(Other.TranslatedNames);
  TranslatedEditorNames.Assign(Other.TranslatedEditorNames);
  TranslatedSubsidiaryNames.Assign(Other.TranslatedSubsidiaryNames);
  TranslatedOtherNames.Assign(Other.TranslatedOtherNames);
  AnonymousOutputed = Other.AnonymousOutputed;
  IsAnonymous = Other.IsAnonymous;
  Journal = Other.Journal;
  JournalUseAbbrevFont = Other.JournalUseAbbrevFont;
  OmitAuthors = Other.OmitAuthors;
  PageCount = Other.PageCount;
  Pages = Other.Pages;
  PublisherText = Other.PublisherText;
  TranslatedPublisherText = Other.TranslatedPublisherText;
  VolumeCount = Other.VolumeCount;
  return *this;
}

// Constructor and destructor are defined here because the header only declares TFmtHolderOrder:
// destroying the unique_ptr to it needs the complete type.
TFmtReference::TFmtReference() = default;

TFmtReference::~TFmtReference() = default;

TFmtRefGroupList& TFmtReference::Groups() noexcept {
  // The caller may change the list through the returned reference, so the order is dropped first.
  // The reference must not be written through after a later Holders() call, which would have built
  // the order from the earlier links.
  FHolderOrder.reset();
  return FGroups;
}

const TFmtHolderOrder& TFmtReference::Holders() const {
  // The result is valid until the order is dropped, by the writable Groups() or by an addition
  // that fails.
  if (!FHolderOrder) FHolderOrder = std::make_unique<TFmtHolderOrder>(FGroups);
  return *FHolderOrder;
}

void TFmtReference::AddGroup(TFmtRefGroup* Group) {
  // A few back links are looked through faster than their order is made.
  constexpr size_t kFewHolders = 16;
  // With no order yet, the first 16 links are checked by a plain search. The next call finds 16
  // links and goes on to Holders(), which builds the order from them.
  if (!FHolderOrder && FGroups.size() < kFewHolders) {
    if (std::find(FGroups.begin(), FGroups.end(), Group) == FGroups.end()) {
      FGroups.push_back(Group);
    }
    return;
  }
  if (Holders().Holds(Group)) return;
  // Holders() above has made sure that FHolderOrder is set. The link is appended before the order
  // learns of it: if push_back throws, both are unchanged, and if Add throws, the link stays in
  // the list and only the order is dropped.
  FGroups.push_back(Group);
  try {
    FHolderOrder->Add(Group);
  } catch (...) {
    FHolderOrder.reset();  // made again from the back links when next asked for
    throw;
  }
}

void TFmtReference::RemoveGroup(const TFmtRefGroup* Group) noexcept {
  if (FHolderOrder) FHolderOrder->Remove(Group);
  // Groups mostly go the latest first (TFmtRefGroupStore::Clear).
  const auto it = std::find(FGroups.rbegin(), FGroups.rend(), Group);
  // The base of a reverse iterator lies one past the element it names, so stepping once further
  // gives the forward iterator of the element itself. In a list of three with the match last,
  // base() is the end and the stepped base is index 2. A group that is not in the list changes
  // nothing.
  if (it != FGroups.rend()) FGroups.erase(std::next(it).base());
}

void TFmtReference::GroupMoved(const TFmtRefGroup* Group) noexcept {
  if (FHolderOrder) FHolderOrder->Move(Group);
}

const TFmtReference::TCitationTexts& TFmtReference::ReadTexts() const noexcept {
  // One shared empty block lets the getters return references without allocating. A reference
  // taken from it stays empty even after a setter makes the real block, so it should not be kept
  // across a set.
  static const TCitationTexts kNone;
  return FTexts ? *FTexts : kNone;
}

void TFmtReference::SetText(WideString TCitationTexts::*Text, const WideString& Value) {
  // Emptying a text that was not set makes no block. Once there is one, an empty value is written
  // into it like any other.
  if (!FTexts && Value.empty()) return;
  if (!FTexts) FTexts = std::make_unique<TCitationTexts>();
  (*FTexts).*Text = Value;
}

void TFmtReference::Assign(const TPersistent& Source) {
  // The base copies the values first, because IsAnonymous and the stamp below are both taken from
  // the values as they are after the copy.
  TReference::Assign(Source);
  const auto* src = dynamic_cast<const TFmtReference*>(&Source);
  // From a plain reference only the base part arrives: the additions, the run values and even
  // IsAnonymous stay as they were.
  if (src == nullptr || src == this) return;
  if (src->FTexts) {
    FTexts = std::make_unique<TCitationTexts>(*src->FTexts);
  } else {
    FTexts.reset();
  }
  FCitOmitAuthors = src->FCitOmitAuthors;
  FCitOmitYear = src->FCitOmitYear;
  FRun.AuthorNames.Assign(src->FRun.AuthorNames);
  FRun.EditorNames.Assign(src->FRun.EditorNames);
  FRun.OtherNames.Assign(src->FRun.OtherNames);
  // The parsed and translated names travel with the values they were made from, so that a
  // copy translates nothing again.
  FRun.SubsidiaryNames.Assign(src->FRun.SubsidiaryNames);
  FRun.TranslatedNames.Assign(src->FRun.TranslatedNames);
  FRun.TranslatedEditorNames.Assign(src->FRun.TranslatedEditorNames);
  FRun.TranslatedSubsidiaryNames.Assign(src->FRun.TranslatedSubsidiaryNames);
  FRun.TranslatedOtherNames.Assign(src->FRun.TranslatedOtherNames);
  FRun.AmbAddInitial = src->FRun.AmbAddInitial;
  FRun.AmbAuthors = src->FRun.AmbAuthors;
  FRun.AmbTitle = src->FRun.AmbTitle;
  FRun.AmbYearLetter = src->FRun.AmbYearLetter;
  FRun.OmitAuthors = src->FRun.OmitAuthors;
  FRun.PageCount = src->FRun.PageCount;
  FRun.Pages = src->FRun.Pages;
  FRun.VolumeCount = src->FRun.VolumeCount;
  FRun.Journal = src->FRun.Journal;
  FRun.JournalUseAbbrevFont = src->FRun.JournalUseAbbrevFont;
  FRun.AnonymousOutputed = src->FRun.AnonymousOutputed;
  FRun.PublisherText = src->FRun.PublisherText;
  // Worked out from the author just copied, not taken over: a source marked anonymous whose author
  // is "Berg, Jan" gives false here.
  FRun.IsAnonymous = Trim(Author()).empty();
  // Every role's lists came with the values they were made from: in step here when they were
  // in step there.
  if (src->FNamesTranslatedAt && *src->FNamesTranslatedAt == src->ValuesStamp()) {
    // The copy records its own stamp rather than the source's, since DoTranslateNames compares
    // with the ValuesStamp() of the reference it runs on.
    FNamesTranslatedAt = ValuesStamp();
  } else {
    FNamesTranslatedAt.reset();
  }
}

TItemPtr<TQZItem> TFmtReference::Create() const { return MakeItem<TFmtReference>(); }

void TFmtReference::ClearExtraInfo() noexcept {
  FCitOmitAuthors = false;
  FCitOmitYear = false;
  // The texts are emptied one by one instead of dropping the block, because DBUID lives in it too.
  if (FTexts) {
    FTexts->Pages.clear();
    FTexts->Prefix.clear();
    FTexts->Suffix.clear();
  }
}

bool TFmtReference::HasExtraInfo() const noexcept {
  return FCitOmitAuthors || FCitOmitYear || !CitPrefix().empty() || !CitSuffix().empty();
}

void TFmtReference::ClearHugeItems() {
  for (WideStringView name : FormatDroppedDetailFields) SetValues(WideString(name), {});
}

void TFmtReference::DoTranslateNames() {
  if (FNamesTranslatedAt && *FNamesTranslatedAt == ValuesStamp()) return;
  // Not known to be in step until every role is done (a missing readings table stops midway).
  FNamesTranslatedAt.reset();
  struct Role {
    const char16_t* Field;
    TFmtPersonNames& Names;
    const char16_t* TranslatedField;
    TFmtPersonNames& Translated;
  };
  // The entries refer straight to the lists in FRun, so the loop below fills the reference itself.
  const Role roles[] = {
      {u"author", FRun.AuthorNames, u"_translated_author", FRun.TranslatedNames},
      {u"_secondary_author", FRun.EditorNames, u"_translated_secondary_author",
       FRun.TranslatedEditorNames},
      {u"_subsidiary_author", FRun.SubsidiaryNames, u"_translated_subsidiary_author",
       FRun.TranslatedSubsidiaryNames},
      {u"_tertiary_author", FRun.OtherNames, u"_translated_tertiary_author",
       FRun.TranslatedOtherNames},
  };
  // The names are still in use after the translated value is looked up, so each lookup has its own
  // buffer; with a shared one the second lookup could overwrite the text behind the first view.
  WideString namesBuffer;
  WideString buffer;
  for (const Role& role : roles) {
    const WideStringView names = ValueView(role.Field, namesBuffer);
    // A role without names whose lists hold nothing stays as it is whatever its translated
    // value: most roles of most references, found without the translated value's lookup.
    if (names.empty() && IsBlankRole(role.Names, role.Translated)) continue;
    // A translation stored by an earlier call ends up here too: when the names change afterwards,
    // the role is translated again only once its translated value has been emptied.
    if (!ValueView(role.TranslatedField, buffer).empty()) continue;
    if (names.empty()) {
      // Nothing to parse and nothing to translate; a list without values stays without.
      ClearNames(role.Names);
      ClearNames(role.Translated);
      role.Names.SetUntranslatedSource({});
      continue;
    }
    // The same text was parsed before and gave no translation, so its lists still fit. A changed
    // text differs from the remembered one and goes on to be parsed.
    if (!role.Names.UntranslatedSource().empty() && role.Names.UntranslatedSource() == names) {
      continue;
    }
    TPersonNames& parsed = role.Names.Names();
    parsed.Parse(names);
    // An empty result means that nothing needed transliterating. An EPinyinMapError leaves from
    // here with the stamp still unset, so the next call looks at the roles again.
    const WideString translated = TranslateNamesToPinyin(parsed, names);
    if (translated.empty()) {
      ClearNames(role.Translated);
      role.Names.SetUntranslatedSource(names);
      continue;
    }
    role.Names.SetUntranslatedSource({});
    role.Translated.Names().Parse(translated);
    // Storing comes last for the role because it changes the values, which the view of the names
    // may still look into. For the same reason the stamp is taken only after the loop.
    SetValues(role.TranslatedField, translated);
  }
  FNamesTranslatedAt = ValuesStamp();
}

int32_t TFmtReference::GetPluralCount(const WideString& AField) {
  // The answer tells one from many and is no page count: "12-15" and "3, 7" both give 2. The text
  // is not trimmed, so a single blank gives 1.
  if (AField.empty()) {
    if (CitPages().empty()) return 0;
    return CitPages().find_first_of(u",-;") != WideString::npos ? 2 : 1;
  }
  // These four fields answer from the run values, so the count is as recent as the last parse or
  // formatting, whatever the field's text says now.
  if (AField == u"_secondary_author") return std::as_const(FRun.EditorNames).Names().Count();
  if (AField == u"_pages") return FRun.PageCount;
  if (AField == u"_volume") return FRun.VolumeCount;
  if (AField == u"author") return std::as_const(FRun.AuthorNames).Names().Count();
  const WideString value = GetValues(AField);
  if (GetItemMetaDataManager()->GetFieldDefs(itRef)->GetFields(AField)->FieldType() == ftName) {
    // A list of its own: the tertiary authors' formatted names stay as they are.
    TWideStringList parts;
    return SplitWideTextQuoted(value, &parts, nullptr);
  }
  return value.empty() ? 0 : 1;
}

bool TFmtReference::ApplyAmbiguity(TQZStyleAuthorLists* Lists, TSCNameInitial InitialsFormat) {
  // Marks of zero or below count as none. Without Lists the call is a plain test that changes
  // nothing.
  if (FRun.AmbAuthors <= 0 && FRun.AmbAddInitial <= 0) return false;
  if (Lists == nullptr) return true;
  if (FRun.AmbAuthors > 0) {
    Lists->AbbrevFirst().SetNumMore(FRun.AmbAuthors);
    Lists->AbbrevFirst().SetNumList(FRun.AmbAuthors);
  }
  if (FRun.AmbAddInitial > 0) Lists->SetNameFormat_Initials(InitialsFormat);
  ApplyNameFormat(FRun.AuthorNames, *Lists, true, false);
  return true;
}

bool TFmtReference::HasTranslatedInfo() { return !Trim(GetValues(u"_translated_title")).empty(); }

// An EPinyinMapError raised here leaves through the load of the list that is reading the item.
void TFmtReference::AfterLoadFromNode() { DoTranslateNames(); }

// Children are applied as they arrive, so the last of a repeated name wins: "CitOmitYear" given as
// "1" and then as "x" ends false.
void TFmtReference::SetExtraValue(const WideString& Name, const WideString& Value) {
  if (Name == kExtraDBUID) {
    SetDBUID(Value);
  } else if (Name == kExtraCitOmitAuthors) {
    FCitOmitAuthors = TextToBoolOrFalse(Value);
  } else if (Name == kExtraCitOmitYear) {
    FCitOmitYear = TextToBoolOrFalse(Value);
  } else if (Name == kExtraCitPages) {
    SetCitPages(Value);
  } else if (Name == kExtraCitPrefix) {
    SetCitPrefix(Value);
  } else if (Name == kExtraCitSuffix) {
    SetCitSuffix(Value);
  }
}

void TFmtReference::GetExtraValues(TWideStringList& List) {
  if (!DBUID().empty()) AddExtra(List, kExtraDBUID, DBUID());
  // A false flag is written by leaving it out; the "1" of a true one is read back by
  // TextToBoolOrFalse.
  if (FCitOmitAuthors) AddExtra(List, kExtraCitOmitAuthors, u"1");
  if (FCitOmitYear) AddExtra(List, kExtraCitOmitYear, u"1");
  if (!CitPages().empty()) AddExtra(List, kExtraCitPages, CitPages());
  if (!CitPrefix().empty()) AddExtra(List, kExtraCitPrefix, CitPrefix());
  if (!CitSuffix().empty()) AddExtra(List, kExtraCitSuffix, CitSuffix());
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
    // An item of another class gives a null cast and is passed over.
    if (auto* ref = dynamic_cast<TFmtReference*>(item)) ref->ClearHugeItems();
  }
}

}  // namespace qz
