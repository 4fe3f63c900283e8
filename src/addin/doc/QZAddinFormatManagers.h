// One kind of formatting of a document (references: citation fields, bibliography, proofread
// report; comments: comment fields and the comment list). The document owns one format manager
// per kind, which owns the kind's reference pool, citation manager, group manager, bibliography
// manager and report manager.
//
// The reference kind is computed by the formatter's pass over the whole document (QZFmtPass.h):
// bibliography (sort, ambiguity marks, numbers), citations in document order with their
// footnotes, report. The managers' first phases take their part of one pass result; their second
// phases write it into the document. Whatever starts a formatting (the whole kind, one citation,
// the bibliography, what an insertion touches) starts a new pass, so every part written is the
// part a full format would write. The comment kind has no citation formatter: its citations
// write the typed comment and its list is the endnote formatter's run below.
//
// Full pass of one kind (TFormatManager::DoFormat): the large fields that the style prints are
// fetched from the main application; the style's current format becomes the kind's; the
// bibliography's first phase (the old bibliography is removed first: a successful pass makes a
// new one at the end of the document); the citations' first phases; the report's when the
// setting GenerateReport is on, else the report fields are removed. DoOutput: bibliography,
// citations, report.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "addin/QZAddinClasses.h"
#include "addin/doc/QZAddinCitations.h"
#include "formatter/QZCitationFormater.h"
#include "formatter/QZEndnoteFormater.h"
#include "formatter/QZFmtPass.h"
#include "formatter/QZFmtPassDocument.h"
#include "formatter/QZFootnoteFormater.h"
#include "formatter/QZReportFormater.h"
#include "foundation/text/HashMapGUID.h"
#include "hosts/mainapp/QZHostIntf.h"

namespace qz::addin {

class TFormatManager;
class TQZDoc;

// The format of the style's default layer as it stands (the layer's current format type).
inline TQZStyleFormat& CurrentFormat(const TStyleConfigFile& style) {
  return style.DefaultLayer().Current();
}

// Every group of one kind in the document; a group's Index is its position here.
class TGroupManager {
 public:
  explicit TGroupManager(TFormatManager& owner) : FOwner(owner) {}
  TGroupManager(const TGroupManager&) = delete;
  TGroupManager& operator=(const TGroupManager&) = delete;

  // The new groups of a citation from the pool's newly added references: one group for all of
  // them when the citation handles groups, otherwise one per reference.
  void InsertCitation(TCitation& citation);
  // Fills the group with those of references the citation does not hold yet and registers it
  // (document's groups at PositionAfter, citation's groups, mirrors marked); a group that stays
  // empty goes.
  void AddRefsAndGroup(std::unique_ptr<TFmtRefGroup> group, TCitation& citation,
                       const TFmtReferences& references);
  // A new group of the citation that repeats earlier groups becomes a mirror (the formatter's
  // rule, MarkMirrorGroup); in footnote mode only groups on its page count.
  void MarkMirrorGroups(TCitation& citation, TFmtRefGroup& group, bool footnoteMode);
  // Sorts every group by the style's bibliography sort settings (by appearance in footnote
  // styles) and renumbers them.
  void Sort();
  // The groups of one citation after an edit: groups made by the edit (Index below 0; handed
  // over here) go after the citation's other groups in the document's groups, in their order,
  // or go when empty; a registered group the edit emptied leaves the citation and the document's
  // groups, so that the list prints no empty entry; the Index values are renumbered.
  void AddNewGroups(TFmtRefGroups& groups);
  // Forgets the citation's groups: out of the pool's references, the references released, the
  // groups gone.
  void DeleteCitation(TCitation& citation);
  void Clear() { FGroups.Clear(); }
  // Index := position, from a position on.
  void Renumber(int32_t from = 0);
  // Where a new group of the citation goes: after the last group of the citations up to it in
  // document order, so that the document's groups stay in the order of appearance (the end for
  // the last citation).
  int32_t PositionAfter(const TCitation& citation) const;

  TFmtRefGroupStore& Groups() noexcept { return FGroups; }
  TFormatManager& Owner() const noexcept { return FOwner; }

 private:
  // The groups leave the document's groups (their owner), and no group stays a mirror of one.
  void DeleteGroups(const std::vector<TFmtRefGroup*>& leaving);

  TFormatManager& FOwner;
  TFmtRefGroupStore FGroups;
};

// The reference marks of one list kept while the citation formatter works the ambiguity out,
// then put back with the new marks (the formatter's rule, shared with its pass).
using qz::TFmtRefItemCitToBib;

class TBibManager : public TManagedFormatableManager {
 public:
  explicit TBibManager(TFormatManager& owner);
  ~TBibManager() override;

  virtual std::unique_ptr<TEndnoteFormater> CreateFormater();

  // Removes the old bibliography first; then computes the new one (false without groups, when
  // the formatter refuses, or when the format makes no list).
  bool DoFormat() override;
  // Success: the first bibliography field (a new one at the end of the document when there is
  // none valid) takes the result. Otherwise the fields go when the format makes no list or
  // there are no groups.
  void DoOutput() override;
  // Both phases, the pooled references' omitted authors cleared first and the large fields the
  // list prints fetched for the pooled references that lack them.
  bool Format() override;
  // The first phase alone, which sorts and numbers the groups, leaving the bibliography in the
  // document as it is (nothing is written).
  void ComputeNumbers();
  // Removes every bibliography field of the kind and empties the list.
  void DeleteField();
  // The comment list's ambiguity marks: the references are kept, the citation manager's
  // preparation runs, and only the marks the style adds come back.
  void ApplyAmbiguityToBibliography();

  TEndnoteFormater& Formater() noexcept { return *FFormater; }

 private:
  TFormatManager& FFormatMgr;
  std::unique_ptr<TEndnoteFormater> FFormater;
  std::unique_ptr<TQZCustomProducer> FProducer;
  bool FKeepFields = false;
};

class TReportManager : public TManagedFormatableManager {
 public:
  explicit TReportManager(TFormatManager& owner);
  ~TReportManager() override;

  bool DoFormat() override;
  void DoOutput() override;
  void DeleteField();

 private:
  TFormatManager& FFormatMgr;
};

class TFormatManager : public TFormatableQZAddinObject, public IFormatManagerOwner {
 public:
  enum TKind { fmkReferences, fmkComments };

  TFormatManager(TQZDoc& document, TKind kind);
  ~TFormatManager() override;

  TQZOleDoc* OleDoc() const override;
  void ActivateCorrespondingStyleLayerFormatType() override;

  // FetchExtraFields, the switch, bibliography, citations, report (or its fields removed).
  bool DoFormat() override;
  void DoOutput() override;

  // Rebuilds the kind's model from the document's field lists; a citation left without groups
  // marks the document as holding a broken citation.
  void AfterEnumerate();
  // Enabled when the default layer's current format is enabled and every layer's bibliography
  // has a first template with a field; then SetupFootnoteFont.
  void DecideEnabled();
  // The document's footnote font for the footnote producer, when the editor wants the default
  // font in footnotes.
  void SetupFootnoteFont();
  // Deletes the citations whose field objects are no longer in the kind's field list.
  void NewSession();
  // Placeholders "{#n}" in every citation; bibliography and report removed.
  void Unformat();
  // Updates the pooled references from the main application; asked and answer serve both kinds
  // of one update. Each citation keeps its own values of a reference (cited pages, prefix,
  // suffix, omit flags); when a reference took another UID (matched by author, title and year),
  // the model is made again from what was saved, so the pool knows it by its new UID.
  void UpdateReferences(bool& asked, bool& answer);
  // Exports the pooled references to a folder of the library; true when the main application
  // says it worked.
  bool ExportReferences(const std::shared_ptr<qz::hosts::mainapp::IQZFolder>& folder);
  // The large fields "_abstract", "_notes" and "_ref_cite" that some layer's bibliography
  // prints, read from the main application for every pooled reference (with onlyMissing, for
  // those that do not hold them yet); nothing without the main application.
  void FetchExtraFields(bool onlyMissing = false);

  // The pass of the reference kind: a new computation starts at the next Pass(). With only, the
  // next pass writes that citation alone (no other citation's text, no report), for what an
  // insertion or an edit formats; its bibliography is computed whole all the same.
  void NewComputation(const TCitation* only = nullptr) noexcept;
  bool HasPass() const noexcept { return FPass != nullptr; }
  // The current pass, run now when there is none.
  TFmtPass& Pass();
  // The current pass when it wrote the citation (a pass for another citation alone is run again
  // whole).
  TFmtPass& PassFor(const TCitation& citation);
  // The current pass when it wrote everything.
  TFmtPass& FullPass();
  bool UsesPass() const noexcept { return FKind == fmkReferences; }
  TKind Kind() const noexcept { return FKind; }

  TAddinReferences& AddinRefs() noexcept { return FAddinRefs; }
  TBibManager& BibMgr() noexcept { return *FBibMgr; }
  TCitationManager& CitationMgr() noexcept { return *FCitationMgr; }
  TGroupManager& GroupMgr() noexcept { return *FGroupMgr; }
  TReportManager& ReportMgr() noexcept { return *FReportMgr; }
  TQZDoc& Owner() const noexcept { return FOwner; }
  TStyleConfigFile* Style() const;
  TCitationFormater& FormaterCt() noexcept { return *FFormaterCt; }
  TFootnoteFormater& FormaterFN() noexcept { return *FFormaterFN; }
  TQZCustomProducer& FootnoteProducer() noexcept { return *FFootnoteProducer; }
  // The editor's tab stop and character spacing for the bibliography.
  void SetOleEditorProp(const TOleEditorProp* value);
  // The time the formatter spent in the last pass (milliseconds).
  double LastPassMilliseconds() const noexcept { return FLastPassMs; }

 private:
  class TPassDocument;
  // Pairs of a pooled reference's former UID and the one it took.
  using TRenamedReferences = std::vector<std::pair<TGUID, TGUID>>;

  void RunPass();
  // The citations' own values of the renamed references follow them to their new UIDs, so that
  // saving writes them with the references again.
  void KeepCitationValues(const TRenamedReferences& renamed);

  TQZDoc& FOwner;
  TKind FKind;
  TAddinReferences FAddinRefs;
  std::unique_ptr<TCitationFormater> FFormaterCt;
  std::unique_ptr<TFootnoteFormater> FFormaterFN;
  std::unique_ptr<TQZCustomProducer> FFootnoteProducer;
  std::unique_ptr<TBibManager> FBibMgr;
  std::unique_ptr<TReportManager> FReportMgr;
  std::unique_ptr<TCitationManager> FCitationMgr;
  std::unique_ptr<TGroupManager> FGroupMgr;
  std::unique_ptr<TPassDocument> FPassDocument;
  std::unique_ptr<TFmtPass> FPass;
  const TCitation* FPassOnly = nullptr;
  TOleEditorProp FEditorProp;
  double FLastPassMs = 0;
};

}  // namespace qz::addin
