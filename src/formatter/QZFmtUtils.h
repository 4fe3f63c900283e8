// The formatter's small utilities:
//
// - Page ranges: a "_pages" or "_volume" value (12-15, 18; S3a) read into ranges with an
//   optional letter before and after the numbers, counted, and written back in the style's
//   page-number format.
// - Citation number runs: the number items of a numbered citation, merged by group, stripped of
//   the brackets between neighbours, joined into ranges and split where a range is too short.
// - Field conditions: which fields of a template are written for a reference, and whether a
//   field uses its plural text.
// - Automatic dependences: the literal text between data fields cut once per template into
//   pieces that go with the neighbouring data field, steered by a small markup in the text.
// - Run merging: the seam between the buffered text run and the next text, where doubled or
//   clashing punctuation goes.
//
// Template preparation rewrites the field lists it is given. A formatting run therefore works on
// its own copy of the style (CopyStyleForRun), never on a style that may be saved.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/QZXBase.h"
#include "formatter/QZFmtRefGroups.h"
#include "formatter/QZFmtReferences.h"
#include "foundation/xml/QZXPublished.h"
#include "model/QZStyleClasses.h"
#include "model/QZStyleConsts.h"

namespace qz {

// ---------------------------------------------------------------------------------------------
// Page ranges
// ---------------------------------------------------------------------------------------------

// One range of a page field, as read: 0 < Start <= Stop.
struct TFmtPageRange {
  WideChar Prefix = 0;  // letter written before each number of the range; 0 for none
  WideChar Suffix = 0;  // letter written after each number of the range; 0 for none
  int32_t Start = 0;
  int32_t Stop = 0;

  friend bool operator==(const TFmtPageRange&, const TFmtPageRange&) = default;
};
// The ranges of a page field in the order of the text.
using TFmtPages = std::vector<TFmtPageRange>;

// The ranges of a field value: pieces between "," and ";" (the character after a separator
// always begins the next piece), each read as [letter]digits[letter][anything]digits. Numbers
// are taken without sign; a number beyond the 32-bit range counts as 2147483647. A shortened
// stop takes the leading digits of the start (123-5 is 123 to 125); a stop still below the
// start is exchanged with it. A piece without digits gives nothing. Never fails.
TFmtPages ParsePageRanges(WideStringView Text);
// The number of pages of all ranges; 2147483647 when the sum is beyond the 32-bit range.
int32_t CountPages(const TFmtPages& Pages) noexcept;
// The ranges written in a page-number format: scpnFirst (the first page only), scpnAbbrevLast
// (123-5), scpnAbbrevLast2 (123-25) or scpnFull (123-125); a range with a suffix letter is
// always written in full. Connector stands between the first and last page, Separator between
// the ranges. PageCount, when given, receives CountPages of the same ranges. Any other Mode
// fails the internal check: callers resolve scpnAsIs and scpnJournal before.
WideString FormatPageRanges(const TFmtPages& Pages, TSCPageNumbering Mode, WideStringView Connector,
                            WideStringView Separator, int32_t* PageCount = nullptr);

// ---------------------------------------------------------------------------------------------
// Citation number runs
// ---------------------------------------------------------------------------------------------

class TFmtBibNumItem;

// Number items in citation order; the list owns them.
class TFmtBibNumItems {
 public:
  TFmtBibNumItems();
  ~TFmtBibNumItems();
  TFmtBibNumItems(const TFmtBibNumItems&) = delete;
  TFmtBibNumItems& operator=(const TFmtBibNumItems&) = delete;

  // Appends a new item and answers it.
  TFmtBibNumItem& AddNew();
  // Inserts a new item at Index (0..Count) and answers it; another position raises EListError.
  TFmtBibNumItem& InsertNew(int32_t Index);
  // Removes and frees the item at Index; a position outside the list raises EListError.
  void Delete(int32_t Index);
  void Clear() noexcept;

  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }
  // nullptr when the list is empty.
  TFmtBibNumItem* First() const noexcept;
  TFmtBibNumItem* Last() const noexcept;
  // A position outside the list raises EListError.
  TFmtBibNumItem& Items(int32_t Index) const;

 private:
  std::vector<std::unique_ptr<TFmtBibNumItem>> FList;
};

// One number of a numbered citation with the template fields it writes: a plain citation
// number (NumGroup, or the run NumStart..NumStop), or members of a numbered reference group
// (the group number NumGroup with the member positions NumStart..NumStop, from 1).
//
// Positions into Fields are -1 when the item has no such field. An item always has its number
// field (PosBibNum); an opening bracket stands before it and a closing bracket after it.
class TFmtBibNumItem : public TPersistent {
  QZ_PUBLISHED(TFmtBibNumItem, TPersistent);

 public:
  // No fields and no children, positions -1, NumStart = NumStop = 1, NumGroup 0, flags off.
  TFmtBibNumItem();
  ~TFmtBibNumItem() override;

  // From another TFmtBibNumItem: a deep copy of Fields, Group, IsInGroupRef, IsOmitGroupNum,
  // NumGroup, NumStart, NumStop, the three positions and Ref; Children and IsGroupDirty stay as
  // they are. Any other source raises EConvertError.
  void Assign(const TPersistent& Source) override;

  // Cuts the brackets out of the text fields around the number, as the citation formatter
  // does once it has filled Fields and PosBibNum: the nearest text field before the number
  // that holds opening punctuation (Ps) is cut at the last such character, which stays in that
  // field as the opening bracket; the nearest text field after the number that holds closing
  // punctuation (Pe) is cut at the first such character likewise. The text before and after
  // a bracket becomes a text field of its own, with a new field's font, only when it is not
  // empty, so a template "[", number, "]" keeps exactly its three fields.
  void SplitBrackets();

  // Deletes the opening bracket of the first child (of the item itself without children).
  void RemoveBracketStart();
  // Deletes the closing bracket of the last child (of the item itself without children).
  void RemoveBracketStop();
  // Deletes every field after the number; the closing bracket goes with them.
  void TruncateAfterNumber();
  // Deletes every field before the number; the opening bracket goes with them.
  void TruncateBeforeNumber();

  bool HasNoBracketStart() const noexcept { return FPosBracketStart < 0; }
  // The opening bracket, or without one the number, is the first field.
  bool StartsEnclosed() const noexcept;
  // The closing bracket, or without one the number, is the last field.
  bool EndsEnclosed() const noexcept;
  // Writes nothing but brackets and its number (for an item with children: the first child
  // starts and the last child ends enclosed), so it may share brackets with its neighbours.
  bool IsEnclosed() const noexcept;

  // Makes this item the run up to Next's last number: the fields after this item's number
  // give way to copies of the fields after Next's number.
  void JoinRun(const TFmtBibNumItem& Next);
  // Splits the last number off into Target (a copy with NumStart = NumStop = this NumStop):
  // the opening bracket stays here, the closing bracket goes to Target. With SetGroup each of
  // the two takes its NumStart as NumGroup.
  void SplitLast(TFmtBibNumItem& Target, bool SetGroup);

  // Member items while the item stands for several members of one group.
  TFmtBibNumItems& Children() noexcept { return FChildren; }
  const TFmtBibNumItems& Children() const noexcept { return FChildren; }
  // The template fields the item writes, in order.
  TQZStyleTemplateFields& Fields() noexcept { return FFields; }
  const TQZStyleTemplateFields& Fields() const noexcept { return FFields; }
  // The reference group of the number; not owned.
  TFmtRefGroup* Group() const noexcept { return FGroup; }
  void SetGroup(TFmtRefGroup* Value) noexcept { FGroup = Value; }
  // The reference whose values the fields write; not owned.
  TFmtReference* Ref() const noexcept { return FRef; }
  void SetRef(TFmtReference* Value) noexcept { FRef = Value; }

  // Two neighbouring members could not share brackets: the item keeps its outer brackets.
  bool IsGroupDirty() const noexcept { return FIsGroupDirty; }
  void SetIsGroupDirty(bool Value) noexcept { FIsGroupDirty = Value; }
  // A member of a numbered group: writes group number and member number.
  bool IsInGroupRef() const noexcept { return FIsInGroupRef; }
  void SetIsInGroupRef(bool Value) noexcept { FIsInGroupRef = Value; }
  // A member that writes only its member number.
  bool IsOmitGroupNum() const noexcept { return FIsOmitGroupNum; }
  void SetIsOmitGroupNum(bool Value) noexcept { FIsOmitGroupNum = Value; }
  int32_t NumGroup() const noexcept { return FNumGroup; }
  void SetNumGroup(int32_t Value) noexcept { FNumGroup = Value; }
  int32_t NumStart() const noexcept { return FNumStart; }
  void SetNumStart(int32_t Value) noexcept { FNumStart = Value; }
  int32_t NumStop() const noexcept { return FNumStop; }
  void SetNumStop(int32_t Value) noexcept { FNumStop = Value; }
  int32_t PosBibNum() const noexcept { return FPosBibNum; }
  void SetPosBibNum(int32_t Value) noexcept { FPosBibNum = Value; }
  int32_t PosBracketStart() const noexcept { return FPosBracketStart; }
  void SetPosBracketStart(int32_t Value) noexcept { FPosBracketStart = Value; }
  int32_t PosBracketStop() const noexcept { return FPosBracketStop; }
  void SetPosBracketStop(int32_t Value) noexcept { FPosBracketStop = Value; }

 private:
  // Deletes Count fields from Index on.
  void DeleteFields(int32_t Index, int32_t Count);

  TFmtBibNumItems FChildren;
  TQZStyleTemplateFields FFields;
  TFmtRefGroup* FGroup = nullptr;
  bool FIsGroupDirty = false;
  bool FIsInGroupRef = false;
  bool FIsOmitGroupNum = false;
  int32_t FNumGroup = 0;
  int32_t FNumStart = 1;
  int32_t FNumStop = 1;
  int32_t FPosBibNum = -1;
  int32_t FPosBracketStart = -1;
  int32_t FPosBracketStop = -1;
  TFmtReference* FRef = nullptr;
};

// Compresses the number items of one citation in place: members of one group are collected,
// brackets between enclosed neighbours are dropped, consecutive numbers are joined into runs,
// a citation of every member of a group becomes the group number, and runs whose last number
// minus their first is below Interval are written number by number. Afterwards no item has
// children. Interval is at least 1 (a smaller value counts as 1). An item whose positions do
// not fit its fields fails the internal check before anything changes.
void CompressNumberRuns(TFmtBibNumItems& Items, int32_t Interval);

// ---------------------------------------------------------------------------------------------
// Field conditions and automatic dependences
// ---------------------------------------------------------------------------------------------

// Sets Status (scfsNormal or scfsSkip) of every field for the reference, and UsePlural of the
// visible fields that have a plural text. IsCitation is true for in-text citations (their
// omitted authors and years count as empty). A reference field or the cited pages without a
// value is skipped; dependences combine strictly left to right by their own relation.
// Fields that depend on each other in a circle are evaluated once each: a field asked about
// while its own evaluation is under way counts as not skipped.
void EvaluateTemplateFields(TFmtReference& Ref, TQZStyleTemplateFields& Fields, bool IsCitation);

// Cuts the literal text of a field list, once, into automatic fields that depend on the data
// field before or after them, and applies the markup of the text: "*" a space that does not
// break, "|" an invisible break, text between grave accents taken literally (two in a row stand
// for one), singular "^" plural. A list prepared before (it holds an automatic field) is left
// as it is.
void PrepareTemplateFields(TQZStyleTemplateFields& Fields);
// PrepareTemplateFields of every template.
void PrepareTemplates(TQZStyleTemplates& Templates);

// A copy of the style for one formatting run. The run prepares its templates and evaluates
// their fields on this copy, so the style the caller keeps (and may save) is never rewritten.
std::unique_ptr<TStyleConfigFile> CopyStyleForRun(const TStyleConfigFile& Style);

// ---------------------------------------------------------------------------------------------
// Run merging
// ---------------------------------------------------------------------------------------------

// Merges the end of the buffered run with the start of the next text: trims the end of Buffer
// in place and answers how many leading characters of NewText are to be dropped (0 up to its
// length). Doubled blanks, full stops and commas collapse, punctuation after "(" or "?" goes,
// a blank, comma, colon or semicolon gives way to following closing punctuation, and "("
// followed by ")" goes altogether. U+0000 on either side ends the merging.
int32_t MergeBufferedRun(WideString& Buffer, WideStringView NewText);

// The bookmark that marks a reference's entry in a list, as GUIDToBookmarkName names it ("_qzb"
// and the GUID's five groups of upper-case digits joined by "_"), in ASCII.
RawByteString ReferenceBookmarkName(const TGUID& G);

}  // namespace qz
