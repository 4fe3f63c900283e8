/*
 * Turns the citation fields of a document into citation objects and back: stored XML becomes
 * groups of references, and formatted text, footnotes and data are written to the fields. A
 * citation manager holds its citations in a list. Loading puts references into the format
 * manager's pool and groups into its group manager, so citations share both. Formatting works out
 * the results first, mostly by looking them up in a shared pass by list position, and output then
 * writes them. The subclasses for references and comments decide how data are stored, where the
 * text comes from and what else a change makes the manager format.
 */
#include "addin/doc/QZAddinCitations.h"

#include <algorithm>
#include <exception>

#include "addin/doc/QZAddinDocs.h"
#include "addin/doc/QZAddinFormatManagers.h"
#include "base/QZScopeGuard.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/xml/QZXXml.h"
#include "wordstore/CitationModel.h"
#include "wordstore/StoredReferences.h"

namespace qz::addin {

namespace {

// Without a style the answer is no, so callers may hand over the manager's style unchecked.
bool MakesFootnotes(const TStyleConfigFile* style) {
  return style != nullptr && CurrentFormat(*style).GenFootnotes();
}

}  // namespace

// ----- TCitation --------------------------------------------------------------------------------

TCitation::TCitation(TCitationManager& manager, TQZOleField* field,
                     std::unique_ptr<TQZOleField> owned)
    : TManagedFormatableElement(manager),
      FManager(manager),
      FField(owned ? owned.get() : field),
      FOwnedField(std::move(owned)) {
  // Either a borrowed field, which must outlive the citation, or an owned one has to be given; the
  // owned one wins if both are. FField takes its address before the move empties the parameter,
  // which holds only while FField is declared before FOwnedField.
  QZ_CHECK(FField != nullptr);
}

TCitation::~TCitation() = default;

void TCitation::LoadData() { LoadData({}); }

// Replaces what the citation holds by what its field stores. The caller may pass the text, which
// spares reading the field, and a tree parsed ahead, which spares parsing it. A failing read of
// the field itself is not caught here, unlike faults in its content.
void TCitation::LoadData(const TDataRead& read) {
  TGroupManager& groups = FManager.FormatMgr().GroupMgr();
  // The group manager lists these groups too, so it has to let go of them before the citation's
  // own list is emptied.
  if (FGroups.Count() > 0) groups.DeleteCitation(*this);
  FGroups.Clear();
  ExtraInfosClear();
  const WideString& data = read.Data != nullptr ? *read.Data : FField->Data();
  if (data.empty()) return;
  try {
    // The tree read ahead belongs to the caller and is valid for this load only; the scope guard
    // drops the pointer even when LoadFromNode throws.
    FReadAhead = read.Ahead;
    auto forget = OnScopeExit([this] { FReadAhead = nullptr; });
    std::unique_ptr<TNativeXml> parsed;
    TXmlNode root;
    if (read.Ahead != nullptr) {
      root = read.Ahead->Root();
    } else {
      // The field's text is only read here: converted once, and parsed in place.
      parsed = std::make_unique<TNativeXml>(TNativeXml::TEmpty{});
      XmlLoadFromWideString(*parsed, data);
      root = parsed->Root();
    }
    // Data under another root name are passed over without an error and leave a citation with no
    // groups.
    if (root && UTF8ToWide(root.Name()) == RootName()) LoadFromNode(root);
  } catch (const Exception&) {
    // Document data are outside input: whatever does not read leaves a citation without
    // groups, and the groups read before the fault go with it.
    groups.DeleteCitation(*this);
    FGroups.Clear();
    ExtraInfosClear();
  }
}

// Writes the groups to the field as XML. With no groups the field is left untouched, so data that
// could not be read on loading are not overwritten by an empty document.
void TCitation::SaveData() {
  if (FGroups.Count() == 0) return;
  // The references come from the shared pool and may carry values set for another citation; this
  // citation's own values go back on them before they are written.
  ExtraInfosRestore();
  TNativeXml doc(WideToUTF8(RootName()));
  SaveToNode(doc.Root());
  // A subclass that had nothing to save leaves the root empty, and the stored data then stay as
  // they are.
  if (doc.Root().NodeCount() == 0) return;
  FField->SetData(XmlSaveToWideString(doc));
}

bool TCitation::HasAnyReferences() const {
  return std::any_of(FGroups.begin(), FGroups.end(),
                     [](const TFmtRefGroup* g) { return g->References().Count() > 0; });
}

bool TCitation::HasReference(const TGUID& uid) const {
  return FGroups.FindReference(uid) != nullptr;
}

// The qualifier is needed: unqualified, the name would find this member function, which takes no
// argument, and not the free function.
bool TCitation::ContainNonMirrorGroup() const { return qz::ContainNonMirrorGroup(FGroups); }

// Returns the outcome of the text alone. The footnote keeps its own outcome, which decides in
// TFootnote::DoOutput whether anything is written. The footnote object is made at the first need
// and reused afterwards.
bool TCitation::DoFormat() {
  const bool result = DoFormatText();
  if (FootnotesMade()) {
    if (!FFootnote) FFootnote = std::make_unique<TFootnote>(*this);
    FFootnote->DoFormatEx();
  }
  return result;
}

bool TCitation::FootnotesMade() const {
  return FManager.FormatMgr().Enabled() && MakesFootnotes(FManager.Style());
}

// Needs a DoFormat under the same conditions beforehand. If the style only starts making footnotes
// between the two calls, no footnote object exists yet and the check fails.
void TCitation::DoOutput() {
  WriteOutput();
  if (FootnotesMade()) {
    QZ_CHECK_MSG(FFootnote != nullptr, u"A footnote citation without its footnote");
    FFootnote->DoOutputEx();
  }
}

// ----- TRefCitation -----------------------------------------------------------------------------

bool TRefCitation::DoFormatText() {
  TFormatManager& formatMgr = Manager().FormatMgr();
  if (formatMgr.Enabled()) {
    // The pass gave the citation's references its values right before it wrote the citation:
    // restoring them again here would cost a walk of every citation's references for nothing.
    TFmtPass& pass = formatMgr.PassFor(*this);
    // The position must lie within the pass's results; with 3 citations in the pass, only 0 to 2
    // have one. Anything else falls through to the failure path below.
    if (ListPosition() >= 0 && ListPosition() < pass.CitationCount()) {
      return pass.CitationResult(ListPosition()).Formatted;
    }
  }
  // Formatting is off or the pass has no result for this citation. The references still get this
  // citation's values back, and false reports that there is no text to write.
  ExtraInfosRestore();
  return false;
}

// Returns the text written, or an empty one when the field was left alone.
WideString TRefCitation::WriteOutput() {
  TFormatManager& formatMgr = Manager().FormatMgr();
  if (!FormatSuccess()) return {};
  TFmtPass& pass = formatMgr.PassFor(*this);
  if (ListPosition() < 0 || ListPosition() >= pass.CitationCount()) return {};
  const TFmtPassCitationResult& result = pass.CitationResult(ListPosition());
  Field().WriteResult(result.Rtf, true);
  SetOutputText(result.Text);
  return result.Text;
}

void TRefCitation::LoadFromNode(TXmlNode root) {
  // Either attribute name switches the secondary templates on, and only with the value "1";
  // SaveToNode writes the shorter name.
  FUseSecondaryTemplates = root.ReadAttributeString("SecTmpl") == "1" ||
                           root.ReadAttributeString("SecondaryTemplates") == "1";
  // Every child is a group: the groups XML reads its prefix and suffix, the pool and the group
  // manager its references.
  Groups().LoadXML(root, [this](std::unique_ptr<TFmtRefGroup> group, TXmlNode node, TObject*) {
    LoadGroupReferences(std::move(group), node);
  });
}

// Called for each group while the citation loads. A group without a "References" node is dropped,
// since the unique pointer is then the only thing holding it.
void TRefCitation::LoadGroupReferences(std::unique_ptr<TFmtRefGroup> group, TXmlNode node) {
  const TXmlNode refsNode = node.NodeByName("References");
  if (!refsNode) return;
  TFormatManager& formatMgr = Manager().FormatMgr();
  TFmtReferences read(true, false);
  const TAddinReferences& pool = formatMgr.AddinRefs();
  wordstore::ReadStoredReferences(
      refsNode, [&pool](const TGUID& uid) { return pool.Contains(uid); }, read, ReadAhead());
  // Copies the citation's own values from the items as they were read. The group is built
  // afterwards from the references Adopt returns, not from the list read here.
  ExtraInfosAdd(read);
  const TFmtReferences& added = formatMgr.AddinRefs().Adopt(read);
  formatMgr.GroupMgr().AddRefsAndGroup(std::move(group), *this, added);
}

// The attribute is written only when set; its absence reads back as false.
void TRefCitation::SaveToNode(TXmlNode root) {
  if (FUseSecondaryTemplates) root.WriteAttributeString("SecTmpl", "1");
  Groups().SaveXML(root, [](TFmtRefGroup& group, TXmlNode node, TObject*) {
    wordstore::SaveStoredReferences(group.References(), node);
  });
}

bool TRefCitation::GetHandleGroups() const {
  const TStyleConfigFile* style = Manager().Style();
  return style != nullptr && style->GroupOptions().Enabled();
}

// False only when the style makes footnotes and its setting for consecutive repeated references is
// other than scfcrOmit. Without a style the answer is true, whereas a comment citation answers
// false.
bool TRefCitation::GetHandleMirrorGroups() const {
  const TStyleConfigFile* style = Manager().Style();
  if (style == nullptr) return true;
  const TQZStyleFormatReferences& refs = style->DefaultLayer().References();
  return !refs.GenFootnotes() || refs.Footnotes().Repeated().ConsecutiveRef() == scfcrOmit;
}

void TRefCitation::ExtraInfosAdd(const TReferences& references) {
  for (int32_t i = 0; i < references.Count(); ++i) {
    const auto* ref = dynamic_cast<const TFmtReference*>(references.GetItems(i));
    if (ref != nullptr) FExtraInfos.Add().LoadFromItem(*ref);
  }
}

// The counterpart of ExtraInfosRestore: takes the values now on the references, in group order, as
// this citation's own. Whatever was kept before is lost.
void TRefCitation::ExtraInfosBackup() {
  FExtraInfos.Clear();
  for (TFmtRefGroup* group : Groups()) {
    for (int32_t i = 0; i < group->References().Count(); ++i) {
      FExtraInfos.Add().LoadFromItem(*group->References().GetItems(i));
    }
  }
}

void TRefCitation::ExtraInfosClear() { FExtraInfos.Clear(); }

void TRefCitation::ExtraInfosRestore() {
  // The citation's references in group order, taken once: each value set goes to the first of
  // them with its UID, as a search of the groups would find it. This runs before every format of
  // the citation.
  std::vector<TFmtReference*> references;
  // Every reference is cleared before any value set is applied, so nothing remains from another
  // citation that used the same reference.
  for (TFmtRefGroup* group : Groups()) {
    const TFmtReferences& list = group->References();
    for (int32_t i = 0; i < list.Count(); ++i) {
      TFmtReference* ref = list.GetItems(i);
      ref->ClearExtraInfo();
      references.push_back(ref);
    }
  }
  // Value sets whose UID is no longer cited are skipped. When a UID occurs twice, as in references
  // A, B, A with sets a1, b, a2, both a1 and a2 go to the first A, a2 last.
  for (int32_t k = 0; k < FExtraInfos.Count(); ++k) {
    const TCitationExtraInfo& info = FExtraInfos.GetItem(k);
    const auto found =
        std::find_if(references.begin(), references.end(),
                     [&info](const TFmtReference* ref) { return ref->UID() == info.UID(); });
    if (found != references.end()) info.SaveToItem(**found);
  }
}

bool TRefCitation::Format() {
  Manager().PrepareFormat();
  // Formatted alone, the citation needs no other citation's text: a new pass writes it alone,
  // unless every citation is formatted right after it from a whole pass.
  TFormatManager& formatMgr = Manager().FormatMgr();
  // An existing pass is used as it stands, so whoever has changed citations must start a new
  // computation first, as CitationChanged does. Passing this citation limits the new pass to it; a
  // null pointer asks for all citations.
  if (!formatMgr.HasPass()) {
    formatMgr.NewComputation(Manager().FormatsEveryCitationAfterAChange() ? nullptr : this);
  }
  return TCitation::Format();
}

// ----- TCmtCitation -----------------------------------------------------------------------------

void TCmtCitation::LoadFromNode(TXmlNode root) {
  // Unlike a reference citation, a comment stores no group nodes: the references stand directly
  // under the root, and the one group is made here.
  const TXmlNode refsNode = root.NodeByName("References");
  if (!refsNode) return;
  TFmtReferences read(true, false);
  read.LoadFromXML(refsNode);
  // Stored data of a comment hold one reference; anything else is a broken comment, which the
  // document reports as such.
  if (read.Count() != 1) return;
  TFormatManager& formatMgr = Manager().FormatMgr();
  const TFmtReferences& added = formatMgr.AddinRefs().Add(read);
  formatMgr.GroupMgr().AddRefsAndGroup(TFmtRefGroup::New(), *this, added);
}

// The text is the parameter handed over by InsertCitation, not a formatted result. It is used up
// by the first output; later calls write nothing and return an empty text.
WideString TCmtCitation::WriteOutput() {
  if (Param().empty()) return {};
  // Copied because the parameter is emptied below, before the text is returned.
  const WideString text = Param();
  Field().WriteResult(text, false);
  SetOutputText(text);
  SetParam({});
  return text;
}

void TCmtCitation::SaveToNode(TXmlNode root) {
  // Leaves the root without children, upon which TCitation::SaveData does not touch the field.
  if (Groups().Count() == 0 || Groups().Items(0)->References().Count() == 0) return;
  wordstore::SaveStoredReferences(Groups().Items(0)->References(), root);
}

// When the style's references make footnotes, the comments' own footnote setting for consecutive
// repeats decides; otherwise it depends on whether comments get a bibliography.
bool TCmtCitation::GetHandleMirrorGroups() const {
  const TStyleConfigFile* style = Manager().Style();
  if (style == nullptr) return false;
  const TQZStyleLayer& layer = style->DefaultLayer();
  if (layer.References().GenFootnotes()) {
    return layer.Comments().Footnotes().Repeated().ConsecutiveRef() == scfcrOmit;
  }
  return layer.Comments().GenBib();
}

// ----- TFootnote --------------------------------------------------------------------------------

TFootnote::TFootnote(TCitation& citation)
    : FAutoNumbering(citation.Manager().FormatMgr().Kind() == TFormatManager::fmkComments),
      FCitation(citation) {}

// Groups of the nearest earlier citation that has a non-mirror group, or null when there is none,
// as for the first citation.
TFmtRefGroups* TFootnote::PrevGroups() const {
  TCitation* prev = FCitation.Manager().GetPrevCitationWithNonMirrorGroup(&FCitation);
  return prev != nullptr ? &prev->Groups() : nullptr;
}

bool TFootnote::DoFormat() {
  // Emptied first, so that a failed format does not leave the footnotes of the previous one.
  FResults.Clear();
  TFormatManager& formatMgr = FCitation.Manager().FormatMgr();
  // Without a pass the footnote is formatted directly. The formater belongs to the format manager
  // and serves one citation after another, so all its inputs are set anew each time.
  if (!formatMgr.UsesPass()) {
    TFootnoteFormater& formater = formatMgr.FormaterFN();
    formater.SetAllRefGroups(&formatMgr.GroupMgr().Groups().View());
    formater.SetGroups(&FCitation.Groups());
    formater.SetPrevGroups(PrevGroups());
    formater.SetStyle(formatMgr.Style());
    formater.SetOmitLayoutStartBeforeBibNumber(FAutoNumbering);
    formater.SetProducer(&formatMgr.FootnoteProducer());
    if (!formater.Execute()) return false;
    FResults.Assign(formater.Results());
    FResults.SetAutoNumbering(FAutoNumbering);
    return true;
  }
  TFmtPass& pass = formatMgr.PassFor(FCitation);
  const int32_t position = FCitation.ListPosition();
  if (position < 0 || position >= pass.CitationCount()) return false;
  const TFmtPassCitationResult& result = pass.CitationResult(position);
  // No footnotes for this citation counts as failure, which keeps DoOutput from writing to the
  // field.
  if (result.Footnotes.Count() == 0) return false;
  FResults.Assign(result.Footnotes);
  FResults.SetAutoNumbering(FAutoNumbering);
  return true;
}

void TFootnote::DoOutput() {
  if (FormatSuccess()) FCitation.Field().WriteFootnotes(FResults);
}

// ----- TCitationManager -------------------------------------------------------------------------

TCitationManager::TCitationManager(TFormatManager& owner)
    : TManagedFormatableManager(owner), FFormatMgr(owner) {}

TCitationManager::~TCitationManager() = default;

TQZDoc& TCitationManager::Doc() const { return FFormatMgr.Owner(); }

TStyleConfigFile* TCitationManager::Style() const { return FFormatMgr.Style(); }

TCitation* TCitationManager::Items(int32_t index) const {
  // A bad index throws, a negative one too, because the cast turns it into a huge number.
  return FCitations.at(static_cast<size_t>(index)).get();
}

int32_t TCitationManager::IndexOf(const TCitation* citation) const {
  for (size_t i = 0; i < FCitations.size(); ++i) {
    if (FCitations[i].get() == citation) return static_cast<int32_t>(i);
  }
  return -1;
}

void TCitationManager::AddCitationGroups(TCitation& citation) {
  FFormatMgr.GroupMgr().InsertCitation(citation);
}

void TCitationManager::Clear() { FCitations.clear(); }

// PrepareFormat must come before the loop: for references it empties the set of cited UIDs that
// CitationFormatted then fills citation by citation. The result is true even if single citations
// fail; each keeps its own outcome.
bool TCitationManager::DoFormat() {
  PrepareFormat();
  for (int32_t i = 0; i < Count(); ++i) {
    FCitations[static_cast<size_t>(i)]->DoFormatEx();
    CitationFormatted(i);
  }
  return true;
}

void TCitationManager::DoOutput() {
  for (const auto& citation : FCitations) citation->DoOutputEx();
}

// The citation joins the list before its data are loaded, so it stays there without groups if
// reading the field throws.
TCitation* TCitationManager::AddCitation(TQZOleField* field, std::unique_ptr<TQZOleField> owned) {
  FCitations.push_back(CreateCitation(field, std::move(owned)));
  TCitation* citation = FCitations.back().get();
  citation->LoadData();
  return citation;
}

TCitation* TCitationManager::AddCitation(TQZOleField* field, const TCitation::TDataRead& read) {
  FCitations.push_back(CreateCitation(field, nullptr));
  TCitation* citation = FCitations.back().get();
  citation->LoadData(read);
  return citation;
}

namespace {

// The stored data of a document's citation fields as read before their citations are made.
struct TFieldDataReading {
  // The reader makes the items its list's class makes (TRefCitation::LoadGroupReferences).
  const TFmtReferences Factory{true, false};
  // Declared after Factory so that it is destroyed first: its item maker holds a pointer to
  // Factory. Null when there are too few fields to read ahead.
  std::unique_ptr<wordstore::TStoredDataReadAhead> Ahead;
  // Points at the text held by each field, so the fields must stay alive and unchanged while this
  // is in use. After a failure the size is the index of the field that could not be read.
  std::vector<const WideString*> Texts;
  std::exception_ptr Failure;
};

// Reads the data in the fields' order, as the citations would read them one by one, and reads
// them ahead as they come when there are enough; the first read that fails ends the reading.
void ReadCitationData(const TQZOleFields& fields, std::string_view root, TFieldDataReading& reading,
                      std::function<void()>& alongside) {
  const auto count = static_cast<size_t>(fields.Count());
  // The extra task is either handed to the read-ahead or run here at once, before any field is
  // read.
  if (const int workers = wordstore::TStoredDataReadAhead::WorkersFor(count); workers > 1) {
    reading.Ahead = std::make_unique<wordstore::TStoredDataReadAhead>(
        count, root, [factory = &reading.Factory] { return factory->CreateItem(); }, workers,
        std::move(alongside));
  } else if (alongside) {
    alongside();
  }
  reading.Texts.reserve(count);
  for (const auto& field : fields) {
    try {
      reading.Texts.push_back(&field->Data());
    } catch (...) {
      // Kept for later instead of thrown, because the fields read before this one must still
      // become citations.
      reading.Failure = std::current_exception();
      break;
    }
    // Added in field order, so that Take finds each read under its field's index.
    if (reading.Ahead) reading.Ahead->Add(reading.Texts.back());
  }
}

}  // namespace

// Makes one citation per field, in order, calling added after each one has loaded. The outcome
// equals adding them singly; reading all texts first merely allows parsing ahead.
void TCitationManager::AddCitations(const TQZOleFields& fields,
                                    const std::function<void(TCitation&)>& added,
                                    std::function<void()> alongside) {
  const std::string_view root = StoredDataRoot();
  // Without a root name to expect, or with fewer than two fields, reading ahead is not tried and
  // the fields are loaded one by one.
  if (root.empty() || fields.Count() < 2) {
    if (alongside) alongside();
    for (const auto& field : fields) {
      TCitation* citation = AddCitation(field.get());
      if (added) added(*citation);
    }
    return;
  }
  TFieldDataReading reading;
  ReadCitationData(fields, root, reading, alongside);
  for (size_t i = 0; i < static_cast<size_t>(fields.Count()); ++i) {
    TQZOleField* field = fields.Fields(static_cast<int32_t>(i));
    // Reached only after a failed read. If the third of five fields fails, two texts exist:
    // indexes 0 and 1 become full citations, index 2 gets one without data, and the error goes on
    // to the caller. AddCitation leaves the list the same way when the field throws.
    if (i == reading.Texts.size()) {
      FCitations.push_back(CreateCitation(field, nullptr));
      std::rethrow_exception(reading.Failure);
    }
    std::unique_ptr<wordstore::TStoredDataRead> read =
        reading.Ahead ? reading.Ahead->Take(i) : nullptr;
    TCitation* citation = AddCitation(field, {reading.Texts[i], read.get()});
    // Given back only now, since the citation uses the parsed tree while it loads.
    if (reading.Ahead) reading.Ahead->Return(i, std::move(read));
    if (added) added(*citation);
  }
}

TCitation* TCitationManager::NewCitation() {
  TQZOleField* field = GetFormatFields().NewCitationField();
  TCitation* citation = AddCitation(field);
  if (MakesFootnotes(Style())) Doc().OleDoc().GetFieldExtraPageNumber(*field);
  return citation;
}

// Finds the citation of the field by its ID. The caller's pointer is emptied only when a new
// citation has to be made, which then owns the field; otherwise the caller keeps it.
TCitation* TCitationManager::GetCitation(std::unique_ptr<TQZOleField>& field) {
  const bool live = Doc().LiveFormat();
  // Without instant formatting the model is rebuilt at the first enumeration of each command;
  // a citation made before that enumeration would stand twice for one field.
  if (!live) Doc().Enumerate(false);
  const WideString id = field->ID();
  for (const auto& citation : FCitations) {
    if (citation->Field().ID() == id) return citation.get();
  }
  return AddCitation(nullptr, std::move(field));
}

// Enumerates first, which may rebuild the model, so citation pointers taken before this call
// should not be used after it. The search by UID below does not enumerate and answers the first
// citation in the list.
TCitation* TCitationManager::FindCitation(const WideString& fieldID) {
  Doc().Enumerate(false);
  for (const auto& citation : FCitations) {
    if (citation->Field().ID() == fieldID) return citation.get();
  }
  return nullptr;
}

TCitation* TCitationManager::FindCitation(const TGUID& uid) const {
  for (const auto& citation : FCitations) {
    if (citation->HasReference(uid)) return citation.get();
  }
  return nullptr;
}

void TCitationManager::DeleteCitation(TCitation* citation) {
  const int32_t position = IndexOf(citation);
  // A null pointer or a citation of another manager is ignored.
  if (position < 0) return;
  // Always, not only with instant formatting: no group may stay listed with a link to a citation
  // that is gone (without instant formatting the next command rebuilds the model anyway).
  FFormatMgr.GroupMgr().DeleteCitation(*citation);
  // Destroys the citation; the caller's pointer is invalid from here on.
  FCitations.erase(FCitations.begin() + position);
}

void TCitationManager::DeleteCitation(const WideString& fieldID) {
  if (TCitation* citation = FindCitation(fieldID)) DeleteCitation(citation);
}

void TCitationManager::CitationChanged(TCitation& citation) {
  QZ_CHECK(Style() != nullptr);
  // Remembered as a number because the formatting below can rebuild the model and destroy the
  // object; the citation is then looked up again by its place.
  const int32_t position = IndexOf(&citation);
  // Discards the pass computed before the change, which Format would otherwise go on using.
  FFormatMgr.NewComputation();
  FormatRelativeAsNeeded(&citation);
  if (position >= 0 && position < Count()) Items(position)->Field().MoveCursor();
}

// Adds references at the cursor: to a new citation when no field is there, otherwise to whatever
// FindCitationAtField answers. If that is null, nothing is inserted and fieldID keeps its value.
void TCitationManager::InsertCitation(TFmtReferences& references, WideString& fieldID,
                                      const WideString& param) {
  TQZDocManager& docMgr = Doc().DocMgr();
  TCitation* citation = nullptr;
  {
    // Covers finding and creating the field only; the guard takes the mark off again even when one
    // of them throws.
    docMgr.SetUpdating(true);
    const auto updating = OnScopeExit([&] { docMgr.SetUpdating(false); });
    std::unique_ptr<TQZOleField> field = Doc().OleDoc().CurrentField();
    if (field->FieldType() != oftNone) {
      citation = FindCitationAtField(field);
    } else {
      citation = NewCitation();
    }
  }
  if (citation == nullptr) return;
  FilterInsertReferences(references);
  citation->SetParam(param);
  fieldID = citation->Field().ID();
  // A new citation was appended at the end of the list and must move to its place before
  // formatting, because results are looked up by list position.
  if (!FCitations.empty() && FCitations.back().get() == citation) MoveLastToDocumentOrder();
  FFormatMgr.AddinRefs().Add(references);
  AddCitationGroups(*citation);
  citation->SaveData();
  citation->Format();
}

void TCitationManager::MoveLastToDocumentOrder() {
  // Orders by the story the field stands in and its index there.
  wordstore::MoveLastToDocumentOrder(FCitations, [](const TCitation& citation) {
    return wordstore::TDocumentPlace::Of(citation.Field().FieldStory(), citation.Index());
  });
}

void TCitationManager::SaveAllData() {
  for (const auto& citation : FCitations) citation->SaveData();
}

bool TCitationManager::CheckFiledValid() {
  TQZOleFields& bibs = GetFormatFields().BibFields();
  // Of several bibliography fields only the last is checked; having none is no fault.
  if (bibs.Count() > 0 && !bibs.Fields(bibs.Count() - 1)->Validate()) return false;
  return std::all_of(FCitations.begin(), FCitations.end(),
                     [](const auto& c) { return c->Field().Validate(); });
}

bool TCitationManager::CitationHasBibNumber() const {
  const TStyleConfigFile* style = Style();
  if (style == nullptr) return false;
  const TQZStyleTemplates& templates = style->DefaultLayer().References().Citation().Templates();
  if (templates.Count() == 0) return false;
  // Looks at the first citation template of the default layer only.
  return TQZCustomFormater::FindBibNumField(templates.Items(0).Fields());
}

TCitation* TCitationManager::GetPrevCitationWithNonMirrorGroup(const TCitation* citation) const {
  // Starts one before the citation. For the first citation, and for one not in the list (index
  // -1), the start is already below 0 and the answer is null.
  for (int32_t i = IndexOf(citation) - 1; i >= 0; --i) {
    if (Items(i)->ContainNonMirrorGroup()) return Items(i);
  }
  return nullptr;
}

// Splits every group of two or more references into groups of one, in the citations and in the
// list of all groups. Returns whether anything was split; saving and formatting are left to the
// caller.
bool TCitationManager::BreakAllGroups() {
  if (!Doc().Enumerated()) Doc().Enumerate(false);
  TFmtRefGroupStore& all = FFormatMgr.GroupMgr().Groups();
  bool split = false;
  for (const auto& citation : FCitations) {
    TFmtRefGroups& groups = citation->Groups();
    // Backwards, so that pieces inserted after a group do not shift the groups still to be
    // visited.
    for (int32_t g = groups.Count() - 1; g >= 0; --g) {
      TFmtRefGroup* group = groups.Items(g);
      TFmtReferences& refs = group->References();
      if (refs.Count() < 2) continue;
      split = true;
      const WideString suffix = group->Suffix();
      // Remains right throughout the split, since all pieces are inserted behind this position.
      const int32_t at = all.IndexOf(group);
      // Taken before the list shrinks: the piece of the last reference alone takes the suffix.
      const int32_t last = refs.Count() - 1;
      // From the last reference to the second, each into a new group right after the split
      // one: the pieces keep the references' order.
      for (int32_t r = last; r >= 1; --r) {
        TFmtReference* ref = refs.GetItems(r);
        auto piece = TFmtRefGroup::New();
        piece->SetCitation(citation.get());
        piece->SetPageNumber(group->PageNumber());
        piece->AddReference(ref);
        if (r == last) piece->SetSuffix(suffix);
        // The reference leaves the split group, which no longer links to it.
        std::erase(ref->Groups(), group);
        refs.Delete(r);
        // For references 1, 2, 3 the piece with 3 goes in first, then the one with 2 at the same
        // place, pushing 3 back: the order stays 1, 2, 3. The citation's own list gets the same
        // order below.
        TFmtRefGroup* added = all.Insert(std::move(piece), at + 1);
        groups.Insert(added, g + 1);
      }
      // The original group keeps the first reference only; its suffix has moved to the last piece.
      group->SetSuffix({});
    }
  }
  if (split) FFormatMgr.GroupMgr().Renumber();
  return split;
}

// ----- TRefCitationManager ----------------------------------------------------------------------

TRefCitationManager::TRefCitationManager(TFormatManager& owner) : TCitationManager(owner) {}

std::unique_ptr<TCitation> TRefCitationManager::CreateCitation(TQZOleField* field,
                                                               std::unique_ptr<TQZOleField> owned) {
  return std::make_unique<TRefCitation>(*this, field, std::move(owned));
}

TCitation* TRefCitationManager::FindCitationAtField(std::unique_ptr<TQZOleField>& field) {
  if (field->FieldType() == oftComment) {
    // Right after a comment still counts as in it for the field at the cursor; the citation
    // goes after the comment.
    field->MoveCursor();
    return NewCitation();
  }
  // At any other kind of field nothing is inserted, as InsertCitation gives up on null.
  if (field->FieldType() != oftCitation) return nullptr;
  return GetCitation(field);
}

TQZOleFormatFields& TRefCitationManager::GetFormatFields() { return Doc().OleDoc().RefFields(); }

void TRefCitationManager::CitationFormatted(int32_t position) {
  TCitation* citation = Items(position);
  for (TFmtRefGroup* group : citation->Groups()) {
    for (int32_t k = 0; k < group->References().Count(); ++k) {
      FCitedRefUIDs.Add(GUIDToWideString(group->References().GetItems(k)->UID()));
    }
  }
}

void TRefCitationManager::PrepareFormat() {
  FCitedRefUIDs.Clear();
  if (TStyleConfigFile* style = Style()) {
    const TQZConfigAddinUser& settings = Doc().Context().Settings;
    for (int i = 0; i < style->Layers().Count(); ++i) {
      TQZStyleCitation& citation = style->Layers().GetItem(i)->References().Citation();
      // The user's colours are set on the loaded style itself, in every layer, so changed settings
      // take effect at the next format.
      citation.SetColor(static_cast<TColor>(settings.TemplateColor()));
      citation.SetSecondaryColor(static_cast<TColor>(settings.SecondTemplateColor()));
    }
  }
}

void TRefCitationManager::FormatRelativeAsNeeded(TCitation* citation) {
  TFormatManager& formatMgr = FormatMgr();
  // A disabled kind writes and removes nothing.
  if (!formatMgr.Enabled()) return;
  if (FormatsEveryCitationAfterAChange()) {
    // A citation's year letter, added names and first-citation form follow the citations
    // around it, so every citation is formatted; only the results that changed are written.
    Format();
    formatMgr.BibMgr().Format();
    return;
  }
  // With the case above ruled out, instant formatting gets here only when citations show
  // bibliography numbers; a change can shift those, so the whole document is formatted.
  if (Doc().LiveFormat()) {
    Doc().OleFormat();
    return;
  }
  if (CitationHasBibNumber()) {
    // The numbers only: the bibliography in the document stays as it is.
    formatMgr.BibMgr().ComputeNumbers();
    // After the numbers, which the citations' text contains.
    Format();
    return;
  }
  // No instant formatting and no numbers: the changed citation is the only one written.
  if (citation != nullptr) citation->Format();
}

bool TRefCitationManager::FormatsEveryCitationAfterAChange() {
  return FormatMgr().Enabled() && Doc().LiveFormat() && !CitationHasBibNumber();
}

bool TRefCitationManager::NeedFullFormat() {
  // The fields are validated only if the citations show no bibliography numbers; with numbers the
  // answer is already yes.
  return Doc().LiveFormat() && (CitationHasBibNumber() || !CheckFiledValid());
}

// ----- TCmtCitationManager ----------------------------------------------------------------------

TCmtCitationManager::TCmtCitationManager(TFormatManager& owner) : TCitationManager(owner) {}

// A comment belongs to a single reference: the first one is kept. This changes the caller's list.
void TCmtCitationManager::FilterInsertReferences(TFmtReferences& references) {
  while (references.Count() > 1) references.Delete(references.Count() - 1);
}

std::unique_ptr<TCitation> TCmtCitationManager::CreateCitation(TQZOleField* field,
                                                               std::unique_ptr<TQZOleField> owned) {
  return std::make_unique<TCmtCitation>(*this, field, std::move(owned));
}

TCitation* TCmtCitationManager::FindCitationAtField(std::unique_ptr<TQZOleField>& field) {
  // A comment can be added where another comment stands, as a new one; at any other field nothing
  // is inserted.
  if (field->FieldType() != oftComment) return nullptr;
  return NewCitation();
}

TQZOleFormatFields& TCmtCitationManager::GetFormatFields() {
  return Doc().OleDoc().CommentFields();
}

// Other comments are not rewritten after a change. Only their bibliography is, and only with
// instant formatting and a style that places comments as endnotes.
void TCmtCitationManager::FormatRelativeAsNeeded(TCitation*) {
  if (!FormatMgr().Enabled()) return;
  const TStyleConfigFile* style = Style();
  if (Doc().LiveFormat() && style != nullptr &&
      style->DefaultLayer().Comments().Position() == scfpEndnote) {
    FormatMgr().BibMgr().Format();
  }
}

}  // namespace qz::addin
