// References as the formatters see them: a reference of the items model that also carries what
// one formatting pass needs (parsed and formatted name lists, the citation's own additions,
// ambiguity marks, prepared page, volume, journal and publisher texts), and the list that makes
// such references when it reads the items XML.
//
// One formatting of a document shares its formatted references between the citation, the
// bibliography and the report: what one run writes into a reference, the later ones read.
//
// The citation's additions travel through the items XML inside each item's "Extra" element, one
// child per value in this order, each only when set: "DBUID" (text), "CitOmitAuthors" and
// "CitOmitYear" ("1"), "CitPages", "CitPrefix", "CitSuffix" (text). Reading takes these six
// names (letter case counts) and passes over any other.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formatter/QZFmtPersonNames.h"
#include "base/QZXBase.h"
#include "foundation/xml/QZXPublished.h"
#include "model/QZItemClasses.h"
#include "model/QZStyleConsts.h"

namespace qz {

class TFmtRefGroup;
class TQZStyleAuthorLists;
// Groups by their address; such a list never owns its groups.
using TFmtRefGroupList = std::vector<TFmtRefGroup*>;

class TFmtReference : public TReference {
  QZ_PUBLISHED(TFmtReference, TReference);

 public:
  TFmtReference() = default;

  // The reference's copy; from a TFmtReference also DBUID, the five citation additions,
  // AuthorNames, EditorNames, SubsidiaryNames, OtherNames and their translated twins, the
  // ambiguity marks, OmitAuthors, PageCount, Pages, VolumeCount, Journal, JournalUseAbbrevFont,
  // AnonymousOutputed and PublisherText. IsAnonymous becomes whether the author text, trimmed,
  // is empty. SecondaryNames, Index, Groups and TranslatedPublisherText stay as they are.
  void Assign(const TPersistent& Source) override;
  TItemPtr<TQZItem> Create() const override;

  // The citation's additions cleared (DBUID stays).
  void ClearExtraInfo() noexcept;
  // Whether the citation omits something or adds a prefix or suffix (cited pages do not count).
  bool HasExtraInfo() const noexcept;
  // Empties the detail values "_abstract", "_notes" and "_ref_cite", large texts that no
  // formatting reads.
  void ClearHugeItems();
  // For each name role (authors, secondary, subsidiary, tertiary) whose translated detail value
  // is empty: parses the role's names, transliterates the CJK ones (TranslateNamesToPinyin),
  // parses the result into the translated list and stores it as the translated value. A role
  // with a translated value is not touched; an empty role empties both lists; a role whose text
  // was found without CJK names before (its UntranslatedSource) keeps what it has, so the work
  // is done once per reference and role, copies included. CJK names without the readings table
  // raise EPinyinMapError.
  void DoTranslateNames();
  // The number of values of a field, for singular and plural texts: the parsed authors or
  // editors, PageCount for "_pages", VolumeCount for "_volume", the names of another name field,
  // 1 or 0 for any other field by whether it has a value; "" counts the cited pages: 0 for
  // none, 2 when they hold ",", "-" or ";", else 1.
  int32_t GetPluralCount(const WideString& AField);
  // Whether the detail value "_translated_title", trimmed, is not empty.
  bool HasTranslatedInfo();

  void AfterLoadFromNode() override;
  void SetExtraValue(const WideString& Name, const WideString& Value) override;
  void GetExtraValues(TWideStringList& List) override;

  // Whether the reference carries an authors or initials mark (FindAmbiguities). When it does
  // and Lists is given (the caller's private copy of the selected layer's author lists, which
  // this changes): an authors mark n makes AbbrevFirst keep n names from n names on, an
  // initials mark sets the lists' initials to InitialsFormat, and the author names are
  // formatted again by Lists under the first-citation abbreviation.
  bool ApplyAmbiguity(TQZStyleAuthorLists* Lists = nullptr,
                      TSCNameInitial InitialsFormat = scniUndefined);

  // Ambiguity marks.
  int32_t AmbAddInitial() const noexcept { return FAmbAddInitial; }
  void SetAmbAddInitial(int32_t Value) noexcept { FAmbAddInitial = Value; }
  int32_t AmbAuthors() const noexcept { return FAmbAuthors; }
  void SetAmbAuthors(int32_t Value) noexcept { FAmbAuthors = Value; }
  const WideString& AmbTitle() const noexcept { return FAmbTitle; }
  void SetAmbTitle(const WideString& Value) { FAmbTitle = Value; }
  // The number of the letter after the year; 0 for none.
  int32_t AmbYearLetter() const noexcept { return FAmbYearLetter; }
  void SetAmbYearLetter(int32_t Value) noexcept { FAmbYearLetter = Value; }

  // The citation's additions.
  bool CitOmitAuthors() const noexcept { return FCitOmitAuthors; }
  void SetCitOmitAuthors(bool Value) noexcept { FCitOmitAuthors = Value; }
  bool CitOmitYear() const noexcept { return FCitOmitYear; }
  void SetCitOmitYear(bool Value) noexcept { FCitOmitYear = Value; }
  const WideString& CitPages() const noexcept { return FCitPages; }
  void SetCitPages(const WideString& Value) { FCitPages = Value; }
  const WideString& CitPrefix() const noexcept { return FCitPrefix; }
  void SetCitPrefix(const WideString& Value) { FCitPrefix = Value; }
  const WideString& CitSuffix() const noexcept { return FCitSuffix; }
  void SetCitSuffix(const WideString& Value) { FCitSuffix = Value; }
  // The library database the reference came from.
  const WideString& DBUID() const noexcept { return FDBUID; }
  void SetDBUID(const WideString& Value) { FDBUID = Value; }

  // Name lists: "author", "_secondary_author", "_subsidiary_author", "_tertiary_author", their
  // translated twins, and one that no part of the formatter fills.
  TFmtPersonNames& AuthorNames() noexcept { return FAuthorNames; }
  TFmtPersonNames& EditorNames() noexcept { return FEditorNames; }
  TFmtPersonNames& SubsidiaryNames() noexcept { return FSubsidiaryNames; }
  TFmtPersonNames& OtherNames() noexcept { return FOtherNames; }
  TFmtPersonNames& TranslatedNames() noexcept { return FTranslatedNames; }
  TFmtPersonNames& TranslatedEditorNames() noexcept { return FTranslatedEditorNames; }
  TFmtPersonNames& TranslatedSubsidiaryNames() noexcept { return FTranslatedSubsidiaryNames; }
  TFmtPersonNames& TranslatedOtherNames() noexcept { return FTranslatedOtherNames; }
  TFmtPersonNames& SecondaryNames() noexcept { return FSecondaryNames; }
  const TFmtPersonNames& AuthorNames() const noexcept { return FAuthorNames; }
  const TFmtPersonNames& EditorNames() const noexcept { return FEditorNames; }
  const TFmtPersonNames& SubsidiaryNames() const noexcept { return FSubsidiaryNames; }
  const TFmtPersonNames& OtherNames() const noexcept { return FOtherNames; }
  const TFmtPersonNames& TranslatedNames() const noexcept { return FTranslatedNames; }
  const TFmtPersonNames& TranslatedEditorNames() const noexcept { return FTranslatedEditorNames; }
  const TFmtPersonNames& TranslatedSubsidiaryNames() const noexcept {
    return FTranslatedSubsidiaryNames;
  }
  const TFmtPersonNames& TranslatedOtherNames() const noexcept { return FTranslatedOtherNames; }
  const TFmtPersonNames& SecondaryNames() const noexcept { return FSecondaryNames; }

  // Back links: every group that holds this reference. A group adds and removes itself (see
  // TFmtRefGroup); the groups are not owned.
  TFmtRefGroupList& Groups() noexcept { return FGroups; }
  const TFmtRefGroupList& Groups() const noexcept { return FGroups; }
  // A position for the caller's use (the reference pool's); Assign leaves it.
  int32_t Index() const noexcept { return FIndex; }
  void SetIndex(int32_t Value) noexcept { FIndex = Value; }

  // The anonymous text has been written in the author position (the title then leaves the
  // title out).
  bool AnonymousOutputed() const noexcept { return FAnonymousOutputed; }
  void SetAnonymousOutputed(bool Value) noexcept { FAnonymousOutputed = Value; }
  // The work has no author.
  bool IsAnonymous() const noexcept { return FIsAnonymous; }
  void SetIsAnonymous(bool Value) noexcept { FIsAnonymous = Value; }
  // The journal name as prepared for output.
  const WideString& Journal() const noexcept { return FJournal; }
  void SetJournal(const WideString& Value) { FJournal = Value; }
  // The journal name is written in the style's journal-abbreviation font.
  bool JournalUseAbbrevFont() const noexcept { return FJournalUseAbbrevFont; }
  void SetJournalUseAbbrevFont(bool Value) noexcept { FJournalUseAbbrevFont = Value; }
  // The citation formatter leaves the authors out (repeated authors).
  bool OmitAuthors() const noexcept { return FOmitAuthors; }
  void SetOmitAuthors(bool Value) noexcept { FOmitAuthors = Value; }
  // Pages in the page ranges and volumes in the volume ranges, for singular and plural texts.
  int32_t PageCount() const noexcept { return FPageCount; }
  void SetPageCount(int32_t Value) noexcept { FPageCount = Value; }
  int32_t VolumeCount() const noexcept { return FVolumeCount; }
  void SetVolumeCount(int32_t Value) noexcept { FVolumeCount = Value; }
  // The pages in the style's page-number format.
  const WideString& Pages() const noexcept { return FPages; }
  void SetPages(const WideString& Value) { FPages = Value; }
  // The publisher, and that of the translated twin field, as prepared for output.
  const WideString& PublisherText() const noexcept { return FPublisherText; }
  void SetPublisherText(const WideString& Value) { FPublisherText = Value; }
  const WideString& TranslatedPublisherText() const noexcept { return FTranslatedPublisherText; }
  void SetTranslatedPublisherText(const WideString& Value) { FTranslatedPublisherText = Value; }

 protected:
  ~TFmtReference() override;

 private:
  int32_t FAmbAddInitial = 0;
  int32_t FAmbAuthors = 0;
  WideString FAmbTitle;
  int32_t FAmbYearLetter = 0;
  TFmtPersonNames FAuthorNames;
  bool FCitOmitAuthors = false;
  bool FCitOmitYear = false;
  WideString FCitPages;
  WideString FCitPrefix;
  WideString FCitSuffix;
  WideString FDBUID;
  TFmtPersonNames FEditorNames;
  TFmtPersonNames FSubsidiaryNames;
  TFmtRefGroupList FGroups;
  int32_t FIndex = 0;
  bool FAnonymousOutputed = false;
  bool FIsAnonymous = false;
  WideString FJournal;
  bool FJournalUseAbbrevFont = false;
  bool FOmitAuthors = false;
  TFmtPersonNames FOtherNames;
  int32_t FPageCount = 0;
  WideString FPages;
  WideString FPublisherText;
  TFmtPersonNames FSecondaryNames;
  TFmtPersonNames FTranslatedNames;
  int32_t FVolumeCount = 0;
  TFmtPersonNames FTranslatedEditorNames;
  TFmtPersonNames FTranslatedOtherNames;
  WideString FTranslatedPublisherText;
  TFmtPersonNames FTranslatedSubsidiaryNames;
};

// A list of formatted references: reading the items XML into it makes TFmtReference objects.
class TFmtReferences : public TReferences {
  QZ_PUBLISHED(TFmtReferences, TReferences);

 public:
  TFmtReferences(bool AOwnsItems, bool AHash) : TReferences(AOwnsItems, AHash) {}

  std::unique_ptr<TCategorizedItems> Create(bool AOwnsItems, bool AHash) const override;
  TItemPtr<TReference> CreateItem() const override;

  // Appends the reference itself: no copy, no entry in the ID index. A list that owns its
  // items takes a reference of its own, as AddItem does, so the item is shared, never copied.
  TFmtReference* AddItemPtr(TFmtReference* AItem);
  // ClearHugeItems of every reference.
  void ClearHugeItems();

  // The formatted reference at a position; nullptr for an item of another class; a position
  // outside the list raises EListError.
  TFmtReference* GetItems(int32_t Index) const {
    return dynamic_cast<TFmtReference*>(TCategorizedItems::GetItems(Index));
  }
  TFmtReference* Items(int32_t Index) const { return GetItems(Index); }
};

}  // namespace qz
