// The proofread report: checks the references cited in a document and writes what it found as
// RTF. The report opens with a red centred title, the style in use, the number of references
// and the number of references that lack a field the style marks required; then one line per
// missing field, naming the citation in which the reference stands, and one line per set of
// references that look like copies of each other (same author text, title and year under
// different identifiers); "All references are correct" when nothing was found.
//
// A run, as the add-ins drive it:
//
//   report.SetGroups(&allGroups);            // every group of the document
//   report.SetStyle(&style);
//   report.SetProducer(&producer);
//   report.Execute();                        // items, checks, duplicates, header
//   report.FillCitationResult(citations);    // per reference, the citation that cites it
//   rtf = report.GetResult();                // the lines, then the document
//
// A reference cited in several groups (a citation repeated, a mirror group) is one reference of
// the report: it is counted, checked and named once, at its first place.
//
// The report's texts are message ids of the translation catalogue and are spelled exactly as the
// catalogue has them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "formatter/QZCustomFormater.h"
#include "foundation/addin/QZAddinConsts.h"
#include "foundation/text/HashMapGUID.h"
#include "foundation/text/QZXUtils.h"

namespace qz {

// What the report knows of one reference.
struct TReportItem {
  // The text that names the citation of the reference (FillCitationResult); empty for a
  // reference that no citation cites.
  WideString CitationOutput;
  // Position of the reference's group in the formatter's groups, and of the reference in it.
  int32_t GroupIndex = 0;
  // Carried for callers; the formatter does not set it.
  int32_t CitationGroupCount = 0;
  // Names of the required fields that are empty, in template order.
  std::vector<WideString> MissedFields;
  int32_t RefIndex = 0;
  // The reference type (template name).
  WideString TypeName;
  TGUID UID;
  // "(author text, year)": names the reference in a citation of several groups.
  WideString Desc;
  WideString Author;
  WideString Title;
  int32_t Year = 0;
};

// A list of report items, owning them or only pointing at items that another list owns (the
// sets of suspected duplicates).
class TReportItems {
 public:
  explicit TReportItems(bool AOwnsItems = true) : FOwnsItems(AOwnsItems) {}
  TReportItems(const TReportItems&) = delete;
  TReportItems& operator=(const TReportItems&) = delete;

  // A new empty item at the end; only an owning list makes items (else the internal check
  // fails).
  TReportItem& Add();
  // Appends an item that another list owns; only a list that does not own its items takes
  // them (else the internal check fails).
  void Add(TReportItem* AItem);
  // Empties the list (an owning list frees its items) and sets both counters to 0.
  void Clear();
  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }
  // A position outside 0..Count-1 raises EListError.
  TReportItem& Items(int32_t Index) const;
  bool Contains(const TReportItem* AItem) const;

  // References with a missing required field.
  int32_t IncorrectCount() const noexcept { return FIncorrectCount; }
  // Of the report's items: the number of suspected duplicate sets; of a set: its members.
  // Spelled as callers know it.
  int32_t ReapeatCount() const noexcept { return FRepeatCount; }
  // The citation text of a set's first member when the set was formed.
  const WideString& RepeatRefDec() const noexcept { return FRepeatRefDec; }
  void SetRepeatRefDec(const WideString& Value) { FRepeatRefDec = Value; }

 private:
  friend class TReportFormater;

  bool FOwnsItems;
  std::vector<TReportItem*> FList;
  std::vector<std::unique_ptr<TReportItem>> FOwned;
  int32_t FIncorrectCount = 0;
  int32_t FRepeatCount = 0;
  WideString FRepeatRefDec;
};

// Per reference identifier, the citation that cites the reference.
using TCitationReportMap = HashMapGUID::TCustomHashMap<TCitationReportInfo>;

class TReportFormater : public TQZCustomFormater {
 public:
  TReportFormater();
  ~TReportFormater() override;

  // Sets CitationOutput of every item whose reference is in AMap, from the entry's citation
  // text: the citation text cut to its first half and the reference's number in its group when
  // the style numbers references inside groups; else the bibliography number between the
  // citation prefix and suffix when the style's citations show bibliography numbers; else the
  // citation text, followed by " Refernce (author, year) " when that citation has several
  // groups. For a footnote style the page of the citation comes first. Items whose reference
  // is not in AMap keep an empty text. Call it after Execute and before GetResult.
  void FillCitationResult(const TCitationReportMap& AMap);

  // One item per reference, in group and reference order.
  const TReportItems& ReportItems() const noexcept { return *FReportItems; }
  // The sets of suspected duplicates, in the order they were formed.
  int32_t RepeatItemCount() const noexcept { return static_cast<int32_t>(FRepeatItems.size()); }
  const TReportItems& RepeatItems(int32_t Index) const;
  // The item of a reference identifier, or nullptr.
  TReportItem* FindItem(const TGUID& AUID) const;

 protected:
  // Items for every reference of the groups.
  void PrepareRun() override;
  // Required fields, duplicates, then the header. Always true.
  bool ExecuteRun() override;
  // The lines of the report, once per run, before the document is read; nothing before a run.
  void DoFinishOutput() override;

 private:
  // Each reference once, at its first place: ARef and its item.
  template <class F>
  void ForEachReportedRef(F&& AVisit);
  // Whether the reference lacks a required field of its bibliography template; fills the
  // item's MissedFields.
  bool CheckRequiredFields(TFmtReference& ARef, TReportItem& AItem);
  void FindDuplicates();
  void WriteHeader();
  void WriteLines();
  // The name a missing field is shown by: its translated title in the reference type's
  // definitions, else its translated name.
  static WideString MissedFieldTitle(const WideString& ATypeName, const WideString& AFieldName);

  HashMapGUID::TCustomHashMap<TReportItem*> FItemMap{4093};
  std::unique_ptr<TReportItems> FReportItems;
  std::vector<std::unique_ptr<TReportItems>> FRepeatItems;
  // The lines of the current run are written (nothing to write before the first run).
  bool FLinesWritten = true;
};

}  // namespace qz
