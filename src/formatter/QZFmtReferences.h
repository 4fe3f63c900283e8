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
#include <optional>
#include <typeinfo>
#include <vector>

#include "base/QZXBase.h"
#include "formatter/QZFmtPersonNames.h"
#include "foundation/xml/QZXPublished.h"
#include "model/QZItemClasses.h"
#include "model/QZStyleConsts.h"

namespace qz {

class TFmtHolderOrder;
class TFmtRefGroup;
class TQZStyleAuthorLists;
// Groups by their address; such a list never owns its groups.
using TFmtRefGroupList = std::vector<TFmtRefGroup*>;

// What one formatting pass works out for a reference and writes onto it: nothing of it is
// stored in documents (the reference's items XML holds none of it), and a caller that lets a
// pass work on shared references and wants them as they were saves and restores it whole:
//
//   const TFmtRunValues kept = Ref.RunValues();   // one copy
//   ...                                            // a pass changes names, marks, pages
//   Ref.RunValues() = kept;                        // all of it back
struct TFmtRunValues {
  TFmtRunValues() = default;
  TFmtRunValues(const TFmtRunValues& Other) { *this = Other; }
  TFmtRunValues& operator=(const TFmtRunValues& Other);

  // Ambiguity marks.
  int32_t AmbAddInitial = 0;
  int32_t AmbAuthors = 0;
  WideString AmbTitle;
  int32_t AmbYearLetter = 0;
  // The name lists as parsed and formatted.
  TFmtPersonNames AuthorNames;
  TFmtPersonNames EditorNames;
  TFmtPersonNames SubsidiaryNames;
  TFmtPersonNames OtherNames;
  TFmtPersonNames SecondaryNames;
  TFmtPersonNames TranslatedNames;
  TFmtPersonNames TranslatedEditorNames;
  TFmtPersonNames TranslatedSubsidiaryNames;
  TFmtPersonNames TranslatedOtherNames;
  // The work's anonymity and whether its anonymous text was written.
  bool AnonymousOutputed = false;
  bool IsAnonymous = false;
  // Prepared texts and counts.
  WideString Journal;
  bool JournalUseAbbrevFont = false;
  bool OmitAuthors = false;
  int32_t PageCount = 0;
  WideString Pages;
  WideString PublisherText;
  WideString TranslatedPublisherText;
  int32_t VolumeCount = 0;
};

class TFmtReference : public TReference {
  QZ_PUBLISHED(TFmtReference, TReference);

 public:
  TFmtReference();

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
  // Those large values are the library's as fetched for a bibliography that prints them: from
  // MarkHugeItemsFetched until any value of the reference changes (ClearHugeItems, a copy, an
  // update from the library).
  bool HugeItemsFetched() const noexcept {
    return FHugeItemsFetchedAt && *FHugeItemsFetchedAt == ValuesStamp();
  }
  void MarkHugeItemsFetched() noexcept { FHugeItemsFetchedAt = ValuesStamp(); }
  // For each name role (authors, secondary, subsidiary, tertiary) whose translated detail value
  // is empty: parses the role's names, transliterates the CJK ones (TranslateNamesToPinyin),
  // parses the result into the translated list and stores it as the translated value. A role
  // with a translated value is not touched; an empty role empties both lists; a role whose text
  // was found without CJK names before (its UntranslatedSource) keeps what it has, so the work
  // is done once per reference and role, copies included. CJK names without the readings table
  // raise EPinyinMapError. A reference whose values did not change since the last call
  // (ValuesStamp), nor its run values through RunValues, is not looked at again: a pass that
  // translates every reference it loaded finds them done at the cost of a comparison.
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
  int32_t AmbAddInitial() const noexcept { return FRun.AmbAddInitial; }
  void SetAmbAddInitial(int32_t Value) noexcept { FRun.AmbAddInitial = Value; }
  int32_t AmbAuthors() const noexcept { return FRun.AmbAuthors; }
  void SetAmbAuthors(int32_t Value) noexcept { FRun.AmbAuthors = Value; }
  const WideString& AmbTitle() const noexcept { return FRun.AmbTitle; }
  void SetAmbTitle(const WideString& Value) { FRun.AmbTitle = Value; }
  // The number of the letter after the year; 0 for none.
  int32_t AmbYearLetter() const noexcept { return FRun.AmbYearLetter; }
  void SetAmbYearLetter(int32_t Value) noexcept { FRun.AmbYearLetter = Value; }

  // The citation's additions.
  bool CitOmitAuthors() const noexcept { return FCitOmitAuthors; }
  void SetCitOmitAuthors(bool Value) noexcept { FCitOmitAuthors = Value; }
  bool CitOmitYear() const noexcept { return FCitOmitYear; }
  void SetCitOmitYear(bool Value) noexcept { FCitOmitYear = Value; }
  const WideString& CitPages() const noexcept { return ReadTexts().Pages; }
  void SetCitPages(const WideString& Value) { SetText(&TCitationTexts::Pages, Value); }
  const WideString& CitPrefix() const noexcept { return ReadTexts().Prefix; }
  void SetCitPrefix(const WideString& Value) { SetText(&TCitationTexts::Prefix, Value); }
  const WideString& CitSuffix() const noexcept { return ReadTexts().Suffix; }
  void SetCitSuffix(const WideString& Value) { SetText(&TCitationTexts::Suffix, Value); }
  // The library database the reference came from.
  const WideString& DBUID() const noexcept { return ReadTexts().DBUID; }
  void SetDBUID(const WideString& Value) { SetText(&TCitationTexts::DBUID, Value); }

  // Name lists: "author", "_secondary_author", "_subsidiary_author", "_tertiary_author", their
  // translated twins, and one that no part of the formatter fills.
  TFmtPersonNames& AuthorNames() noexcept { return FRun.AuthorNames; }
  TFmtPersonNames& EditorNames() noexcept { return FRun.EditorNames; }
  TFmtPersonNames& SubsidiaryNames() noexcept { return FRun.SubsidiaryNames; }
  TFmtPersonNames& OtherNames() noexcept { return FRun.OtherNames; }
  TFmtPersonNames& TranslatedNames() noexcept { return FRun.TranslatedNames; }
  TFmtPersonNames& TranslatedEditorNames() noexcept { return FRun.TranslatedEditorNames; }
  TFmtPersonNames& TranslatedSubsidiaryNames() noexcept { return FRun.TranslatedSubsidiaryNames; }
  TFmtPersonNames& TranslatedOtherNames() noexcept { return FRun.TranslatedOtherNames; }
  TFmtPersonNames& SecondaryNames() noexcept { return FRun.SecondaryNames; }
  const TFmtPersonNames& AuthorNames() const noexcept { return FRun.AuthorNames; }
  const TFmtPersonNames& EditorNames() const noexcept { return FRun.EditorNames; }
  const TFmtPersonNames& SubsidiaryNames() const noexcept { return FRun.SubsidiaryNames; }
  const TFmtPersonNames& OtherNames() const noexcept { return FRun.OtherNames; }
  const TFmtPersonNames& TranslatedNames() const noexcept { return FRun.TranslatedNames; }
  const TFmtPersonNames& TranslatedEditorNames() const noexcept {
    return FRun.TranslatedEditorNames;
  }
  const TFmtPersonNames& TranslatedSubsidiaryNames() const noexcept {
    return FRun.TranslatedSubsidiaryNames;
  }
  const TFmtPersonNames& TranslatedOtherNames() const noexcept { return FRun.TranslatedOtherNames; }
  const TFmtPersonNames& SecondaryNames() const noexcept { return FRun.SecondaryNames; }

  // Back links: every group that holds this reference, in the order they took it. A group adds
  // and removes itself (see TFmtRefGroup); the groups are not owned. The writable list is for a
  // caller that removes a back link itself: the order of the holders is then made again when
  // next asked for.
  TFmtRefGroupList& Groups() noexcept;
  const TFmtRefGroupList& Groups() const noexcept { return FGroups; }
  // The same groups in the orders of the search for a group's earlier twins
  // (QZFmtHolderOrder.h), made from Groups when first asked for and kept in step since.
  const TFmtHolderOrder& Holders() const;
  // A position for the caller's use (the reference pool's); Assign leaves it.
  int32_t Index() const noexcept { return FIndex; }
  void SetIndex(int32_t Value) noexcept { FIndex = Value; }

  // The anonymous text has been written in the author position (the title then leaves the
  // title out).
  bool AnonymousOutputed() const noexcept { return FRun.AnonymousOutputed; }
  void SetAnonymousOutputed(bool Value) noexcept { FRun.AnonymousOutputed = Value; }
  // The work has no author.
  bool IsAnonymous() const noexcept { return FRun.IsAnonymous; }
  void SetIsAnonymous(bool Value) noexcept { FRun.IsAnonymous = Value; }
  // The journal name as prepared for output.
  const WideString& Journal() const noexcept { return FRun.Journal; }
  void SetJournal(const WideString& Value) { FRun.Journal = Value; }
  // The journal name is written in the style's journal-abbreviation font.
  bool JournalUseAbbrevFont() const noexcept { return FRun.JournalUseAbbrevFont; }
  void SetJournalUseAbbrevFont(bool Value) noexcept { FRun.JournalUseAbbrevFont = Value; }
  // The citation formatter leaves the authors out (repeated authors).
  bool OmitAuthors() const noexcept { return FRun.OmitAuthors; }
  void SetOmitAuthors(bool Value) noexcept { FRun.OmitAuthors = Value; }
  // Pages in the page ranges and volumes in the volume ranges, for singular and plural texts.
  int32_t PageCount() const noexcept { return FRun.PageCount; }
  void SetPageCount(int32_t Value) noexcept { FRun.PageCount = Value; }
  int32_t VolumeCount() const noexcept { return FRun.VolumeCount; }
  void SetVolumeCount(int32_t Value) noexcept { FRun.VolumeCount = Value; }
  // The pages in the style's page-number format.
  const WideString& Pages() const noexcept { return FRun.Pages; }
  void SetPages(const WideString& Value) { FRun.Pages = Value; }
  // The publisher, and that of the translated twin field, as prepared for output.
  const WideString& PublisherText() const noexcept { return FRun.PublisherText; }
  void SetPublisherText(const WideString& Value) { FRun.PublisherText = Value; }
  const WideString& TranslatedPublisherText() const noexcept {
    return FRun.TranslatedPublisherText;
  }
  void SetTranslatedPublisherText(const WideString& Value) { FRun.TranslatedPublisherText = Value; }

  // Everything above that a formatting pass works out (TFmtRunValues). The writable form may
  // bring back other name lists: the next DoTranslateNames looks at every role again.
  TFmtRunValues& RunValues() noexcept {
    FNamesTranslatedAt.reset();
    return FRun;
  }
  const TFmtRunValues& RunValues() const noexcept { return FRun; }

 protected:
  ~TFmtReference() override;

 private:
  friend class TFmtRefGroup;

  // A group that took the reference, and one that let it go; a group held already is added
  // once.
  void AddGroup(TFmtRefGroup* Group);
  void RemoveGroup(const TFmtRefGroup* Group) noexcept;
  // A holder's Index or page changed.
  void GroupMoved(const TFmtRefGroup* Group) noexcept;

  // The citation's texts and DBUID: most references have none, so they are held in a block
  // made when the first is set.
  struct TCitationTexts {
    WideString Pages;
    WideString Prefix;
    WideString Suffix;
    WideString DBUID;
  };
  const TCitationTexts& ReadTexts() const noexcept;
  void SetText(WideString TCitationTexts::*Text, const WideString& Value);

  bool FCitOmitAuthors = false;
  bool FCitOmitYear = false;
  std::unique_ptr<TCitationTexts> FTexts;
  TFmtRefGroupList FGroups;
  mutable std::unique_ptr<TFmtHolderOrder> FHolderOrder;
  int32_t FIndex = 0;
  TFmtRunValues FRun;
  // The values at which DoTranslateNames last left every role's lists in step with them;
  // nothing when not known.
  std::optional<TValuesStamp> FNamesTranslatedAt;
  std::optional<TValuesStamp> FHugeItemsFetchedAt;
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
    TCategorizedItem* item = TCategorizedItems::GetItems(Index);
    // The formatter's loops read every reference many times: the exact class, which is what
    // the list holds, is told by one comparison instead of a walk of the class tree.
    if (item != nullptr && typeid(*item) == typeid(TFmtReference)) {
      return static_cast<TFmtReference*>(item);
    }
    return dynamic_cast<TFmtReference*>(item);
  }
  TFmtReference* Items(int32_t Index) const { return GetItems(Index); }
};

}  // namespace qz
