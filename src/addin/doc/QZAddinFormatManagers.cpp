/*
 * Computes a document's formatted citations, bibliography and optional report and writes them into
 * its fields. TFormatManager drives the citation, group, bibliography and report managers in two
 * phases: DoFormat computes, DoOutput writes. With UsesPass() on, the bibliography and report come
 * from one TFmtPass, which is run on first request and kept until NewComputation drops it, so code
 * that changes references, groups or citations has to call NewComputation. The group manager's
 * store owns the groups while citations and the pool hold plain pointers to them, which fixes the
 * order of deletion. AfterEnumerate throws the model away and builds it again from the stored
 * citation fields.
 */
#include "addin/doc/QZAddinFormatManagers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "addin/doc/QZAddinDocs.h"
#include "base/QZScopeGuard.h"
#include "formatter/QZFmtGroupSort.h"
#include "formatter/QZRtfProducer.h"
#include "foundation/app/Common.h"
#include "foundation/config/QZConsts.h"
#include "hosts/ComTypes.h"
#include "wordstore/CitationModel.h"
#include "wordstore/StoredReferences.h"

namespace qz::addin {

namespace {

// Removes every field of the list from the document and empties the list.
void DeleteFields(TQZOleFields& fields) {
  for (const auto& field : fields) field->DeleteWorker();
  fields.Clear();
}

// The first field of the list, renewed at the end of the document when there is none that is
// still valid; the result goes into it.
void WriteIntoFirstField(TQZOleFields& fields, TQZOleField* (TQZOleFormatFields::*make)(),
                         TQZOleFormatFields& kind, const WideString& rtf) {
  // Only the first field is checked. If it is no longer valid the whole list is dropped, so the
  // count is 0 and the next line makes a new field.
  if (fields.Count() > 0 && !fields.Fields(0)->Validate()) fields.Clear();
  // The member pointer lets the bibliography and the report share this code: the caller passes
  // NewBibField or NewReportField.
  TQZOleField* field = fields.Count() == 0 ? (kind.*make)() : fields.Fields(0);
  field->WriteResult(rtf, true);
}

// Tells the document the list's progress.
class TDocProgress final : public IProgress {
 public:
  explicit TDocProgress(TQZOleDoc& document) : FDocument(document) {}
  void Close() override {}
  void Update(int32_t total, int32_t current) override { FDocument.DoProgress(total, current); }

 private:
  TQZOleDoc& FDocument;
};

}  // namespace

// ----- the document of the pass -----------------------------------------------------------------

// The reference kind as the formatter's pass asks for it: the citations in list order (their
// list position is the position the pass knows them by, and their groups' CitationIndex), the
// pool, the groups, and the first citation of each reference.
class TFormatManager::TPassDocument final : public IFmtPassDocument {
  // Shows one citation to the pass through the pass's interface. It holds a reference and a fixed
  // position, so the views are stale once the citation list changes, and Setup has to make them
  // again.
  class TCitationView final : public IFmtPassCitation {
   public:
    TCitationView(TCitation& citation, int32_t position)
        : FCitation(citation), FPosition(position) {}
    int32_t Index() const override { return FPosition; }
    TFmtRefGroups& Groups() override { return FCitation.Groups(); }
    int32_t PageNumber() const override { return FCitation.Field().PageNumber(); }
    bool UseSecondTemplates() const override {
      // Only reference citations know second templates; for another kind of citation the cast
      // gives null and the answer is false.
      const auto* ref = dynamic_cast<const TRefCitation*>(&FCitation);
      return ref != nullptr && ref->UseSecondaryTemplates();
    }
    void RestoreExtras() override { FCitation.ExtraInfosRestore(); }
    // Each citation takes the font of its own field, as the word processor has it.
    void Font(WideString& name, int32_t& size) const override {
      // Name and size arrive with the caller's values and are overwritten only where the field
      // gives a name or a positive size. The size is rounded to a whole number, so 10.5 becomes
      // 11.
      WideString fieldName;
      double fieldSize = 0;
      FCitation.Field().GetFieldFont(fieldName, fieldSize);
      if (!fieldName.empty()) name = fieldName;
      if (fieldSize > 0) size = static_cast<int32_t>(std::lround(fieldSize));
    }

   private:
    TCitation& FCitation;
    int32_t FPosition;
  };

 public:
  explicit TPassDocument(TFormatManager& owner) : FOwner(owner) {}

  // The citations' positions as they stand now, and which of them stand in a note.
  void Setup() {
    // The index holds pointers into the views, so both are emptied together.
    FViews.clear();
    FFirst.Clear();
    TCitationManager& citations = FOwner.CitationMgr();
    const TStyleConfigFile* style = FOwner.Style();
    FViews.reserve(static_cast<size_t>(citations.Count()));
    for (int32_t i = 0; i < citations.Count(); ++i) {
      TCitation& citation = *citations.Items(i);
      citation.SetListPosition(i);
      FViews.push_back(std::make_unique<TCitationView>(citation, i));
      const bool inNote = wordstore::WritesInNote(style, citation.Field().FieldStory());
      for (TFmtRefGroup* group : citation.Groups()) {
        // The links from group to citation are set anew on each run, because insertions and
        // deletions shift the list positions.
        group->SetCitation(&citation);
        group->SetCitationIndex(i);
        group->SetInNote(inNote);
        for (int32_t k = 0; k < group->References().Count(); ++k) {
          // The citations are walked in list order, so the first insertion for a UID comes from
          // its earliest citation.
          FFirst.Insert(group->References().GetItems(k)->UID(), FViews.back().get());
        }
      }
    }
  }

  TFmtReferences& Pool() override { return FOwner.AddinRefs().References(); }
  TFmtRefGroupStore& Groups() override { return FOwner.GroupMgr().Groups(); }
  int32_t CitationCount() const override { return static_cast<int32_t>(FViews.size()); }
  IFmtPassCitation& Citations(int32_t index) const override {
    // The checked access throws for an index outside the list.
    return *FViews.at(static_cast<size_t>(index));
  }
  IFmtPassCitation* FindCitation(const TGUID& uid) const override { return FFirst.Find(uid); }

 private:
  TFormatManager& FOwner;
  std::vector<std::unique_ptr<TCitationView>> FViews;
  // The first citation of each reference UID.
  TGUIDIndex<TCitationView> FFirst;
};

// ----- TGroupManager ----------------------------------------------------------------------------

void TGroupManager::InsertCitation(TCitation& citation) {
  // Turns the newly added references into groups: one group for them all when the citation handles
  // groups, otherwise one group each. Three added references give one group or three.
  const TFmtReferences& added = FOwner.AddinRefs().NewlyAddedRefs();
  if (citation.HandleGroups()) {
    AddRefsAndGroup(TFmtRefGroup::New(), citation, added);
    return;
  }
  for (int32_t i = 0; i < added.Count(); ++i) {
    TFmtReferences one(false, false);
    one.AddItemPtr(added.GetItems(i));
    AddRefsAndGroup(TFmtRefGroup::New(), citation, one);
  }
}

// Takes over the group, fills it with the references the citation does not hold yet, and puts it
// into the store and the citation's list. If nothing is left to cite, the group is freed on return
// and neither list changes.
void TGroupManager::AddRefsAndGroup(std::unique_ptr<TFmtRefGroup> group, TCitation& citation,
                                    const TFmtReferences& references) {
  FOwner.NewComputation();
  group->SetCitation(&citation);
  group->SetPageNumber(citation.Field().PageNumber());
  TFmtReferences held(false, false);
  for (int32_t i = 0; i < references.Count(); ++i) {
    TFmtReference* ref = references.GetItems(i);
    // The second test catches repeats within the same call: from A, A, B the group gets A and B,
    // and the second A goes to the held ones.
    if (citation.HasReference(ref->UID()) || group->References().FindByUID(ref->UID()) != nullptr) {
      held.AddItemPtr(ref);
      continue;
    }
    group->AddReference(ref);
  }
  // A reference the citation holds already is not cited again: the pool forgets the use.
  if (held.Count() > 0) FOwner.AddinRefs().Delete(held);
  if (group->References().Count() == 0) return;
  const int32_t at = PositionAfter(citation);
  // An index of 0 or more marks a group as being in the store; AddNewGroups relies on this to tell
  // new groups from known ones.
  group->SetIndex(at);
  TFmtRefGroup* added = FGroups.Insert(std::move(group), at);
  // The new group already has its index; only those pushed back by one need a new value. With five
  // groups and at = 2, the groups at 3, 4 and 5 are numbered again.
  Renumber(at + 1);
  citation.Groups().Add(added);
  if (citation.HandleMirrorGroups()) {
    const TStyleConfigFile* style = FOwner.Style();
    // Without a style the footnote mode counts as off.
    MarkMirrorGroups(citation, *added, style != nullptr && CurrentFormat(*style).GenFootnotes());
  }
}

void TGroupManager::MarkMirrorGroups(TCitation&, TFmtRefGroup& group, bool footnoteMode) {
  MarkMirrorGroup(group, footnoteMode);
}

// Puts the store in the order the style asks for and makes the indexes match it. Without a style,
// or with scstDontSort, order and indexes stay as they are.
void TGroupManager::Sort() {
  const TStyleConfigFile* style = FOwner.Style();
  if (style == nullptr) return;
  const TQZStyleFormat& format = CurrentFormat(*style);
  // Footnotes are ordered by appearance, whatever sort type the bibliography names.
  const TSCSortType type =
      format.GenFootnotes() ? scstByAppearance : format.Bibliography().SortType();
  if (type == scstDontSort) return;
  TCitationManager& citations = FOwner.CitationMgr();
  for (int32_t i = 0; i < citations.Count(); ++i) {
    // The groups get their citation's present list position before sorting, since it may have
    // shifted since they were made.
    for (TFmtRefGroup* group : citations.Items(i)->Groups()) group->SetCitationIndex(i);
  }
  SortGroups(FGroups, type, format.Bibliography().SortOrder());
  Renumber();
}

int32_t TGroupManager::PositionAfter(const TCitation& citation) const {
  return wordstore::GroupPositionAfter(FOwner.CitationMgr(), citation, FGroups.Count());
}

// Brings the store in line with a citation's group list after an edit: new groups are inserted,
// emptied ones removed. A negative index means the edit made the group and the store does not own
// it yet.
void TGroupManager::AddNewGroups(TFmtRefGroups& groups) {
  FOwner.NewComputation();
  TCitationManager& citations = FOwner.CitationMgr();
  int32_t at = FGroups.Count();
  for (int32_t i = 0; i < citations.Count(); ++i) {
    // The citation is recognised by the address of its list, so the caller must pass the
    // citation's own list and not a copy. A list that is not found has its new groups put at the
    // end of the store.
    if (&citations.Items(i)->Groups() == &groups) {
      at = PositionAfter(*citations.Items(i));
      break;
    }
  }
  std::vector<TFmtRefGroup*> emptied;
  // Going backwards keeps the remaining indexes valid when an entry is deleted, and keeps the
  // order of new groups although each is inserted at the same place: for X, Y and at = 4, Y goes
  // to 4, then X goes to 4 and pushes Y to 5.
  for (int32_t i = groups.Count() - 1; i >= 0; --i) {
    TFmtRefGroup* group = groups.Items(i);
    if (group->Index() >= 0) {
      if (group->References().Count() == 0) {
        groups.Delete(i);
        // The group leaves the citation's list now but stays alive in the store, because the pool
        // must still be told about it below.
        emptied.push_back(group);
      }
      continue;
    }
    // A group the edit made is handed over here.
    std::unique_ptr<TFmtRefGroup> owned(group);
    if (group->References().Count() == 0) {
      // An empty new group never reaches the store; owned frees it at the end of this round, so
      // its entry in the list has to go first.
      groups.Delete(i);
      continue;
    }
    FGroups.Insert(std::move(owned), at);
  }
  // The pool forgets the groups before DeleteGroups takes them out of the store; in the other
  // order it would be handed pointers to groups that are gone.
  for (TFmtRefGroup* group : emptied) FOwner.AddinRefs().RemoveGroup(group);
  DeleteGroups(emptied);
  Renumber();
}

// Takes the groups out of the store and cuts mirror links that lead to them. It does not renumber,
// so callers do that afterwards.
void TGroupManager::DeleteGroups(const std::vector<TFmtRefGroup*>& leaving) {
  if (leaving.empty()) return;
  // After the deletions below, these pointers serve only as keys to compare with and must not be
  // followed.
  const std::unordered_set<const TFmtRefGroup*> gone(leaving.begin(), leaving.end());
  for (TFmtRefGroup* group : leaving) FGroups.Delete(group);
  // No group is left a mirror of a group that went.
  for (TFmtRefGroup* group : FGroups) {
    if (gone.contains(group->MirrorMain())) {
      group->SetIsMirror(false);
      group->SetMirrorMain(nullptr);
    }
  }
}

// Removes the citation's groups and their uses in the pool, but not the citation itself. The pool
// goes first, as it reads the groups' references while they still exist.
void TGroupManager::DeleteCitation(TCitation& citation) {
  FOwner.NewComputation();
  TAddinReferences& pool = FOwner.AddinRefs();
  for (TFmtRefGroup* group : citation.Groups()) {
    pool.RemoveGroup(group);
    pool.Delete(group->References());
  }
  // A copy is needed: the next line empties the citation's list, so that it keeps no pointer to a
  // group the store then deletes.
  const std::vector<TFmtRefGroup*> leaving(citation.Groups().begin(), citation.Groups().end());
  citation.Groups().Clear();
  DeleteGroups(leaving);
  Renumber();
}

// Keeps each group's index equal to its place in the store, from the given place to the end. A
// negative start counts as 0.
void TGroupManager::Renumber(int32_t from) {
  for (int32_t i = std::max(from, 0); i < FGroups.Count(); ++i) FGroups.Items(i)->SetIndex(i);
}

// ----- TBibManager ------------------------------------------------------------------------------

TBibManager::TBibManager(TFormatManager& owner)
    : TManagedFormatableManager(owner),
      FFormatMgr(owner),
      FFormater(std::make_unique<TEndnoteFormater>()),
      FProducer(owner.Owner().OleDoc().CreateProducer()) {
  TQZOleDoc& document = owner.Owner().OleDoc();
  // The formatter reports position before range, while DoProgress takes the total first, so the
  // two are swapped here.
  FFormater->SetOnProgress(
      [&document](int32_t position, int32_t range) { document.DoProgress(range, position); });
}

TBibManager::~TBibManager() = default;

std::unique_ptr<TEndnoteFormater> TBibManager::CreateFormater() {
  return std::make_unique<TEndnoteFormater>();
}

void TBibManager::DeleteField() {
  DeleteFields(FFormatMgr.CitationMgr().GetFormatFields().BibFields());
}

// Answers whether there is a bibliography to write. Fields already in the document are removed
// first, unless ComputeNumbers is running and asked to keep them.
bool TBibManager::DoFormat() {
  TStyleConfigFile* style = FFormatMgr.Style();
  QZ_CHECK_MSG(style != nullptr, u"No output style");
  if (!FKeepFields) DeleteField();
  TFmtRefGroupStore& groups = FFormatMgr.GroupMgr().Groups();
  if (groups.Count() == 0) return false;
  // The pass has sorted and numbered by itself; the steps below belong to the separate formatter.
  if (FFormatMgr.UsesPass()) return !FFormatMgr.Pass().BibliographyRtf().empty();
  FFormater->SetStyle(style);
  FFormater->SetGroups(&groups.View());
  FFormater->SetProducer(FProducer.get());
  if (!FFormater->CanExecute()) return false;
  FFormater->DoPrepare();
  // The formatter is cleared up on each way out after DoPrepare: the return for a style without
  // bibliography, the normal end and an exception.
  const auto clearup = OnScopeExit([this] { FFormater->DoClearup(); });
  ApplyAmbiguityToBibliography();
  // Sorting comes before the numbering, which goes by the order of the groups.
  FFormatMgr.GroupMgr().Sort();
  FFormater->SetStartingNumber(FFormatMgr.Owner().Context().Settings.StartingNumber());
  FFormater->CalculateBibNumberings();
  // Asked only after the numbers are calculated, so they exist even for a style that prints no
  // bibliography.
  if (!CurrentFormat(*style).GenBib()) return false;
  return FFormater->DoExecute();
}

void TBibManager::ApplyAmbiguityToBibliography() {
  // With no flags the whole round is skipped, PrepareFormat included. Otherwise the object that
  // restores must be made before PrepareFormat and used after it.
  const TRefCitToBibFlags flags = AmbiguityFlags(*FFormatMgr.Style());
  if (flags == 0) return;
  TFmtRefItemCitToBib kept(FFormatMgr.AddinRefs().References());
  FFormatMgr.CitationMgr().PrepareFormat();
  kept.Restore(flags);
}

void TBibManager::DoOutput() {
  TQZOleFormatFields& kind = FFormatMgr.CitationMgr().GetFormatFields();
  if (FormatSuccess()) {
    if (FFormatMgr.UsesPass()) {
      // The pass keeps the bibliography's RTF, megabytes long, until the next computation.
      WriteIntoFirstField(kind.BibFields(), &TQZOleFormatFields::NewBibField, kind,
                          FFormatMgr.Pass().BibliographyRtf());
    } else {
      FFormater->SetProducer(FProducer.get());
      WriteIntoFirstField(kind.BibFields(), &TQZOleFormatFields::NewBibField, kind,
                          FFormater->GetResult());
    }
    return;
  }
  // A failed format alone does not remove the field here; it goes only when there is nothing to
  // print: no style, no bibliography in the style, or no groups.
  const TStyleConfigFile* style = FFormatMgr.Style();
  if (style == nullptr || !CurrentFormat(*style).GenBib() ||
      FFormatMgr.GroupMgr().Groups().Count() == 0) {
    DeleteField();
  }
}

// Runs the bibliography's format for its numbers only. The flag keeps DoFormat from deleting the
// fields in the document, and is reset even when formatting throws.
void TBibManager::ComputeNumbers() {
  FKeepFields = true;
  const auto restore = OnScopeExit([this] { FKeepFields = false; });
  DoFormatEx();
}

bool TBibManager::Format() {
  // Written outside a full format (an insertion, an edit, a deletion): the references that
  // joined since, or were read from the document since, lack the large values the list prints.
  FFormatMgr.FetchExtraFields(true);
  const TAddinReferences& pool = FFormatMgr.AddinRefs();
  // No reference keeps an omitted-authors mark from earlier work when the bibliography is
  // formatted.
  for (int32_t i = 0; i < pool.Count(); ++i) pool.Items(i)->SetOmitAuthors(false);
  return TManagedFormatableManager::Format();
}

// ----- TReportManager ---------------------------------------------------------------------------

TReportManager::TReportManager(TFormatManager& owner)
    : TManagedFormatableManager(owner), FFormatMgr(owner) {}

TReportManager::~TReportManager() = default;

void TReportManager::DeleteField() {
  DeleteFields(FFormatMgr.CitationMgr().GetFormatFields().ReportFields());
}

// A report needs the setting and the pass; without either there is none.
bool TReportManager::DoFormat() {
  if (!FFormatMgr.Owner().Context().Settings.GenerateReport()) return false;
  if (!FFormatMgr.UsesPass()) return false;
  // A pass limited to one citation makes no report, so the full one is asked for.
  return !FFormatMgr.FullPass().ReportRtf().empty();
}

void TReportManager::DoOutput() {
  TQZOleFormatFields& kind = FFormatMgr.CitationMgr().GetFormatFields();
  if (FormatSuccess()) {
    WriteIntoFirstField(kind.ReportFields(), &TQZOleFormatFields::NewReportField, kind,
                        FFormatMgr.FullPass().ReportRtf());
    return;
  }
  // With the setting on and groups present, a missing report leaves the existing field in place.
  if (!FFormatMgr.Owner().Context().Settings.GenerateReport() ||
      FFormatMgr.GroupMgr().Groups().Count() == 0) {
    DeleteField();
  }
}

// ----- TFormatManager ---------------------------------------------------------------------------

TFormatManager::TFormatManager(TQZDoc& document, TKind kind)
    : FOwner(document),
      FKind(kind),
      FFormaterCt(std::make_unique<TCitationFormater>()),
      FFormaterFN(std::make_unique<TFootnoteFormater>()),
      FFootnoteProducer(document.OleDoc().CreateProducer()) {
  // The managers are made in the body, after the members above: TBibManager's constructor already
  // asks this object for its document.
  FBibMgr = std::make_unique<TBibManager>(*this);
  FReportMgr = std::make_unique<TReportManager>(*this);
  if (kind == fmkReferences) {
    FCitationMgr = std::make_unique<TRefCitationManager>(*this);
  } else {
    FCitationMgr = std::make_unique<TCmtCitationManager>(*this);
    FFormaterFN->Results().SetAutoNumbering(true);
  }
  FGroupMgr = std::make_unique<TGroupManager>(*this);
  FPassDocument = std::make_unique<TPassDocument>(*this);
}

TFormatManager::~TFormatManager() {
  // The pass works on the pass document, whose views refer to the citations, so they are released
  // in that order, before the citations.
  FPass.reset();
  FPassDocument.reset();
  // Citations list groups the group manager owns: they go first.
  FCitationMgr->Clear();
  FGroupMgr->Clear();
  // The references go last, since the groups point to them.
  FAddinRefs.Clear();
}

TQZOleDoc* TFormatManager::OleDoc() const { return &FOwner.OleDoc(); }

TStyleConfigFile* TFormatManager::Style() const { return FOwner.Style(); }

void TFormatManager::ActivateCorrespondingStyleLayerFormatType() {
  // The style carries the layer format type as a state, so DoFormat, DoOutput and AfterEnumerate
  // set it for this manager's kind before they work with the style.
  if (TStyleConfigFile* style = Style()) style->SetLayerFormatType(FCitationMgr->LayerFormatType());
}

void TFormatManager::SetOleEditorProp(const TOleEditorProp* value) {
  // Null leaves the present values. Otherwise they are copied twice, for the pass and for the
  // bibliography's own formatter, so that both see the same.
  if (value == nullptr) return;
  FEditorProp.SetTabStop(value->TabStop());
  FEditorProp.SetCharSpace(value->CharSpace());
  FBibMgr->Formater().OleEditorProp().SetTabStop(value->TabStop());
  FBibMgr->Formater().OleEditorProp().SetCharSpace(value->CharSpace());
}

// Drops the computed pass without running a new one; the next request does that. A citation given
// here limits that next pass to it, null means all citations.
void TFormatManager::NewComputation(const TCitation* only) noexcept {
  FPass.reset();
  FPassOnly = only;
}

TFmtPass& TFormatManager::Pass() {
  if (!FPass) RunPass();
  return *FPass;
}

TFmtPass& TFormatManager::PassFor(const TCitation& citation) {
  // A pass made for one citation has no answer for another. If A's limited pass is at hand and B
  // is asked for, it is dropped and a full one is run; A itself goes on using it.
  if (FPass && FPassOnly != nullptr && FPassOnly != &citation) NewComputation();
  return Pass();
}

TFmtPass& TFormatManager::FullPass() {
  // The limit is checked even if no pass has run yet, so a pending limited one is turned into a
  // full one.
  if (FPassOnly != nullptr) NewComputation();
  return Pass();
}

void TFormatManager::RunPass() {
  TStyleConfigFile* style = Style();
  QZ_CHECK_MSG(style != nullptr, u"No output style");
  const TQZConfigAddinUser& settings = FOwner.Context().Settings;
  TFmtPassSettings passSettings;
  passSettings.StartingNumber = settings.StartingNumber();
  passSettings.GenerateReport = settings.GenerateReport();
  passSettings.TabStop = FEditorProp.TabStop();
  // The footnote font SetupFootnoteFont found.
  if (const auto* producer = dynamic_cast<const TQZRtfProducer*>(FFootnoteProducer.get());
      producer != nullptr && producer->UseDefaultFont()) {
    passSettings.FootnoteFontName = producer->DefaultFontName();
    passSettings.FootnoteFontSize = producer->DefaultFontSizeRTF();
  }
  TDocProgress progress(FOwner.OleDoc());
  passSettings.Context.Progress = &progress;
  // The views and the groups' positions must be current before the pass reads them.
  FPassDocument->Setup();
  if (FPassOnly != nullptr) {
    // The pass knows citations by list position, so the limit is translated from pointer to
    // position.
    const int32_t only = FCitationMgr->IndexOf(FPassOnly);
    passSettings.CitationFilter = [only](int32_t position) { return position == only; };
    passSettings.GenerateReport = false;
  }
  const auto started = std::chrono::steady_clock::now();
  auto pass = std::make_unique<TFmtPass>(*FPassDocument, *style, passSettings);
  pass->Run();
  FLastPassMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // Stored only once Run has finished: if it throws, no pass is kept and the next request tries
  // again.
  FPass = std::move(pass);
}

// The order matters: the large values are read first, the layer type is set before the citations
// are prepared, results from before the preparation are dropped, and the bibliography comes before
// the citations because its format yields their numbers.
bool TFormatManager::DoFormat() {
  FetchExtraFields();
  ActivateCorrespondingStyleLayerFormatType();
  FCitationMgr->PrepareFormat();
  NewComputation();
  FBibMgr->DoFormatEx();
  FCitationMgr->DoFormatEx();
  if (FOwner.Context().Settings.GenerateReport()) {
    FReportMgr->DoFormatEx();
  } else {
    // With the report switched off, a field left from before is removed here, since DoOutput then
    // does not touch the report.
    FReportMgr->DeleteField();
  }
  return true;
}

void TFormatManager::DoOutput() {
  ActivateCorrespondingStyleLayerFormatType();
  FBibMgr->DoOutputEx();
  FCitationMgr->DoOutputEx();
  if (FOwner.Context().Settings.GenerateReport()) FReportMgr->DoOutputEx();
}

void TFormatManager::AfterEnumerate() {
  NewComputation();
  // Citations are cleared before the groups they point to, and the references are taken out after
  // both.
  FCitationMgr->Clear();
  FGroupMgr->Clear();
  // The last model's references are freed by a worker once the stored data are read ahead (or
  // before the reading, without workers): freed on this thread they would cost the command
  // their time, freed while the workers allocate they would hold them up.
  std::shared_ptr<TFmtReferences> last = FAddinRefs.TakeAll();
  ActivateCorrespondingStyleLayerFormatType();
  FCitationMgr->AddCitations(
      FCitationMgr->GetFormatFields().CitationFields(),
      [this](TCitation& citation) {
        // A citation that has no groups after its data were read is a broken one; the document
        // remembers that there is at least one.
        if (citation.Groups().Count() == 0) FOwner.SetHasBrokenCitation(true);
      },
      [last = std::move(last)]() mutable { last.reset(); });
}

// Enables the manager only if the style has layers, its current format is enabled, and in each
// layer the first bibliography template has a field. The style's layer type is changed for the
// test and put back on leaving.
void TFormatManager::DecideEnabled() {
  TStyleConfigFile* style = Style();
  if (style == nullptr) {
    SetEnabled(false);
    return;
  }
  const TSCLayerFormatType saved = style->LayerFormatType();
  const auto restore = OnScopeExit([&] { style->SetLayerFormatType(saved); });
  style->SetLayerFormatType(FCitationMgr->LayerFormatType());
  bool enabled = style->Layers().Count() > 0 && CurrentFormat(*style).Enabled();
  for (int i = 0; enabled && i < style->Layers().Count(); ++i) {
    const TQZStyleTemplates& templates =
        style->Layers().GetItem(i)->Current().Bibliography().Templates();
    // One layer is enough to refuse: with two layers, the second having an empty first template,
    // the manager is disabled.
    if (templates.Count() == 0 || templates.Items(0).Fields().Count() == 0) enabled = false;
  }
  SetEnabled(enabled);
  // Called while the layer type is still this manager's, because the footnote setting is read from
  // the current format.
  if (enabled) SetupFootnoteFont();
}

void TFormatManager::SetupFootnoteFont() {
  TStyleConfigFile* style = Style();
  if (style == nullptr || !FOwner.OleDoc().EditorInfo().FootnoteRequireDefaultFont() ||
      !CurrentFormat(*style).GenFootnotes()) {
    return;
  }
  auto* producer = dynamic_cast<TQZRtfProducer*>(FFootnoteProducer.get());
  if (producer == nullptr) return;
  WideString name;
  // The size used if GetFootnoteFont sets none.
  double size = 10;
  FOwner.OleDoc().GetFootnoteFont(name, size);
  producer->SetDefaultFontName(name);
  producer->SetDefaultFontSizeRTF(static_cast<int32_t>(std::lround(size)));
  // An empty name switches the default font off, and RunPass then passes no footnote font on.
  producer->SetUseDefaultFont(!name.empty());
}

// Drops citations whose field is no longer in the document's list. Fields are compared by address,
// so a citation stays only while the list holds the very same field object.
void TFormatManager::NewSession() {
  std::unordered_set<const TQZOleField*> present;
  for (const auto& field : FCitationMgr->GetFormatFields().CitationFields()) {
    present.insert(field.get());
  }
  // Backwards, because deleting a citation shifts those after it.
  for (int32_t i = FCitationMgr->Count() - 1; i >= 0; --i) {
    TCitation* citation = FCitationMgr->Items(i);
    if (!present.contains(&citation->Field())) FCitationMgr->DeleteCitation(citation);
  }
}

void TFormatManager::Unformat() {
  for (int32_t i = 0; i < FCitationMgr->Count(); ++i) {
    // The placeholder counts from 1 in list order: the first citation becomes {#1}, the second
    // {#2}. Only the field's result is replaced; the model keeps its citations.
    FCitationMgr->Items(i)->Field().WriteResult(qz::Format(u"{#%d}", {i + 1}), false);
  }
  FBibMgr->DeleteField();
  FReportMgr->DeleteField();
}

// Reads each pooled reference again from the host. The two flags belong to the caller and carry
// the answer on, so the question is put at most once over several calls.
void TFormatManager::UpdateReferences(bool& asked, bool& answer) {
  const auto& host = FOwner.QZHost();
  if (!host) return;
  NewComputation();
  const TFmtReferences& pool = FAddinRefs.References();
  TRenamedReferences renamed;
  for (int32_t i = 0; i < pool.Count(); ++i) {
    TFmtReference& ref = *pool.GetItems(i);
    // Remembered because the update may give the reference another UID; the comparison at the end
    // of the round needs the former one.
    const TGUID uid = ref.UID();
    WideString dbID = ref.DBUID();
    WideString xml;
    qz::hosts::OleCheck(host->UpdateReference(dbID, GUIDToWideString(ref.UID()), xml));
    TFmtReferences found(true, false);
    if (!xml.empty()) found.LoadFromXML(xml, false);
    bool updated = false;
    if (found.Count() > 0) {
      ref.Assign(*found.GetItems(0));
      // Assign has taken over the found reference's values, so the library ID is set again.
      ref.SetDBUID(dbID);
      updated = true;
    } else {
      if (!asked) {
        answer = ConfirmWarning(
            Translate(u"You are trying to update references from none original library (maybe "
                      u"not open) which may cause damages to your document. Continue?"),
            1, kNoWindow, true);
        asked = true;
      }
      // After a refusal, references the host did not find stay as they are, while those it finds
      // are still updated.
      if (answer) {
        WideString matches;
        qz::hosts::OleCheck(
            host->FindSpecReference(ref.GetValues(u"author"), ref.Title(), ref.Year(), matches));
        TFmtReferences byFields(true, false);
        if (!matches.empty()) byFields.LoadFromXML(matches, false);
        if (byFields.Count() > 0) {
          wordstore::TakeFoundReference(ref, *byFields.GetItems(0));
          updated = true;
        }
      }
    }
    // The large values belong to the former data; once cleared, they are read again by a later
    // fetch.
    if (updated) ref.ClearHugeItems();
    if (ref.UID() != uid) renamed.emplace_back(uid, ref.UID());
  }
  // A reference matched by author, title and year takes the library's UID.
  KeepCitationValues(renamed);
  // The citations' own values have their new UIDs by now, so what is saved agrees with the pool.
  // The model is rebuilt from it only if a UID changed.
  FCitationMgr->SaveAllData();
  if (!renamed.empty()) AfterEnumerate();
}

// Stores the document's references in the library folder and takes over the IDs given there.
// Returns the host's own verdict; a differing count only brings a message.
bool TFormatManager::ExportReferences(
    const std::shared_ptr<qz::hosts::mainapp::IQZFolder>& folder) {
  const auto& host = FOwner.QZHost();
  if (!host || FAddinRefs.Count() == 0) return false;
  NewComputation();
  const TFmtReferences& pool = FAddinRefs.References();
  WideString xml;
  pool.SaveToXML(xml);
  WideString dbID;
  bool success = false;
  // The XML goes both ways: it holds the pool when the call starts and the stored references when
  // it returns.
  qz::hosts::OleCheck(host->AddReferencesToFolder(xml, dbID, -1, folder, success));
  TFmtReferences stored(true, false);
  if (!xml.empty()) stored.LoadFromXML(xml, false);
  if (stored.Count() != pool.Count()) {
    ShowInformation(Translate(u"Failed to update information from Bibrix"));
  }
  // The library's IDs and UIDs replace the document's; the citations' own values follow, and the
  // model is made again from what is saved, so the pool finds its references by their new UIDs.
  TRenamedReferences renamed;
  const int32_t common = std::min(stored.Count(), pool.Count());
  // References are paired by position, so this relies on the host returning them in the order
  // sent. The smaller count keeps the loop inside both lists.
  for (int32_t i = 0; i < common; ++i) {
    TFmtReference& ref = *pool.GetItems(i);
    const TFmtReference& back = *stored.GetItems(i);
    if (ref.UID() != back.UID()) renamed.emplace_back(ref.UID(), back.UID());
    ref.SetID(back.ID());
    ref.SetUID(back.UID());
  }
  for (int32_t i = 0; i < pool.Count(); ++i) pool.GetItems(i)->SetDBUID(dbID);
  KeepCitationValues(renamed);
  FCitationMgr->SaveAllData();
  AfterEnumerate();
  return success;
}

// Moves the values a citation keeps for a reference over to that reference's new UID; otherwise
// they would no longer be found under it. Only reference citations have such values.
void TFormatManager::KeepCitationValues(const TRenamedReferences& renamed) {
  if (renamed.empty()) return;
  for (int32_t c = 0; c < FCitationMgr->Count(); ++c) {
    auto* ref = dynamic_cast<TRefCitation*>(FCitationMgr->Items(c));
    if (ref == nullptr) continue;
    for (int32_t k = 0; k < ref->ExtraInfos().Count(); ++k) {
      TCitationExtraInfo& info = ref->ExtraInfos().GetItem(k);
      for (const auto& [from, to] : renamed) {
        if (info.UID() == from) {
          info.SetUID(to);
          // One rename per value: with A to B and B to C in the list, a value of A becomes B and
          // must not go on to C.
          break;
        }
      }
    }
  }
}

// Reads the large values the style prints from the host into the pool. Without a host or a style
// the pool stays as it is.
void TFormatManager::FetchExtraFields(bool onlyMissing) {
  const auto& host = FOwner.QZHost();
  const TStyleConfigFile* style = Style();
  if (!host || style == nullptr) return;
  const bool fetched = wordstore::FetchPrintedHugeItems(
      *style, FAddinRefs.References(),
      [&host](const TFmtReference& ref, const WideString& name) {
        WideString value;
        qz::hosts::OleCheck(host->GetReferenceField(ref.DBUID(), ref.ID(), name, value));
        return value;
      },
      onlyMissing);
  // A pass computed before knew the references without their new values.
  if (fetched) NewComputation();
}

}  // namespace qz::addin
