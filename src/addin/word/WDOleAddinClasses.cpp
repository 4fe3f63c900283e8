/*
 * Adapts Word's object model to the add-in's editor-neutral document and field classes. The editor
 * info creates documents, a document creates fields and gives them a Word field as worker, and
 * most work on ranges and stored data is passed on to wordstore together with the document's
 * policy. Field methods start with Validate and do little or nothing when it fails; deleting or
 * unlinking a field also clears its worker, so later calls on the object find nothing to act on.
 * Begin and end of an update form a pair, since the second restores a setting the first saved.
 */
#include "addin/word/WDOleAddinClasses.h"

#include "formatter/QZRtfProducer.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/addin/QZAddinUtils.h"

namespace qz::addin {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;

namespace {

template <class I>
TRef<I> As(const TOleWorker& worker) {
  // Gives null both for a missing worker and for one of another class, so callers test the result
  // before using it.
  return std::dynamic_pointer_cast<I>(worker);
}

}  // namespace

// Starts from the classic values in a policy object of its own, so the changes below stay local to
// it. The sleeper is kept as a plain pointer and has to outlive the policy.
std::shared_ptr<wordstore::TWordStorePolicy> WordAddinPolicy(IThreadSleep* sleeper, bool wps) {
  auto policy = std::make_shared<wordstore::TWordStorePolicy>(wordstore::ClassicWordPolicy());
  policy->Sleeper = sleeper;
  policy->WPSHost = wps;
  // The exception type matters: TQZWordField::WriteData catches exactly this one to let go of a
  // field that was deleted for its size.
  policy->RaiseTooLarge = [](const WideString& message) { throw EQZWordFieldExpcetion(message); };
  return policy;
}

// ----- TQZWordField ---------------------------------------------------------------------------

TQZWordField::TQZWordField(TQZOleDoc* document, TOleFieldType kind) : TQZOleField(document, kind) {}

// Gives the worker as a Word field without repeating the dynamic cast on each call. The cached
// cast is tied to both the object's address and its class, because a new worker of another class
// may be allocated where an old one was freed, and the old pointer would then be wrong. A failed
// cast is cached too.
TRef<IWordField> TQZWordField::WordFieldWorker() const {
  const TOleWorker& worker = FieldWorker();
  if (!worker) return nullptr;
  const std::type_info& cls = typeid(*worker);
  if (worker.get() != FCastOf || FCastClass == nullptr || cls != *FCastClass) {
    FCast = dynamic_cast<IWordField*>(worker.get());
    FCastOf = worker.get();
    FCastClass = &cls;
  }
  if (FCast == nullptr) return nullptr;
  // Shares ownership with the worker while pointing at its IWordField part, so the worker stays
  // alive as long as the returned reference does.
  return TRef<IWordField>(worker, FCast);
}

TQZWordDoc& TQZWordField::WordDoc() const {
  auto* doc = dynamic_cast<TQZWordDoc*>(Document());
  if (!doc) RaiseInternalError(u"A Word field outside a Word document");
  return *doc;
}

// After the base class's own test, one cheap property is read from the field, because a field the
// user has deleted shows itself only when it is called. Any failure ends in false with the worker
// dropped, so the next call does not try the dead object again.
bool TQZWordField::GetValidate() {
  if (!TQZOleField::GetValidate()) return false;
  try {
    auto field = WordFieldWorker();
    if (!field) throw EArgumentError(u"not a Word field");
    (void)field->Kind();
    return true;
  } catch (const Exception&) {
    SetFieldWorker(nullptr);
    return false;
  }
}

// Besides returning the normalised code, this puts the ID and the rest of the code into the cached
// ID and data. A code that does not parse leaves the result empty and the cache as it was; an
// invalid field clears the cached data.
void TQZWordField::ReadCode(WideString& code) {
  code.clear();
  if (!Validate()) {
    SetCachedData({});
    return;
  }
  WideString id, rest, normCode, kind;
  if (ParseFieldCode(WordFieldWorker()->Code()->Text(), id, rest, normCode, kind)) {
    SetCachedID(id);
    SetCachedData(rest);
    code = normCode;
  }
}

void TQZWordField::ReadData(WideString& data) {
  data.clear();
  if (!Validate()) return;
  TQZWordDoc& doc = WordDoc();
  // Another document's copy is the whole stored text; it is stored here by the read itself,
  // not written through this field as data, which would store the text inside itself.
  const TQZOleRequireCrossDocFieldData& handler = doc.OnRequireCrossDocFieldData();
  wordstore::TCrossDocumentData crossDocument;
  // The lambda refers to the handler and the document by reference, which is enough because it is
  // used only during the read below. Without a handler the function stays empty.
  if (handler) crossDocument = [&](const WideString& id) { return handler(doc, id); };
  wordstore::TFieldDataText read =
      wordstore::ReadFieldData(*WordFieldWorker(), *doc.WordDocument(), FieldType(), ID(),
                               doc.FieldData(), doc.Policy(), crossDocument);
  // An empty ID means that the read determined none, so the cached ID and code are kept.
  if (!read.ID.empty()) {
    SetCachedID(read.ID);
    SetCachedCode(read.Code);
  }
  data = std::move(read.Data);
}

int32_t TQZWordField::ReadIndex() { return Validate() ? WordFieldWorker()->Index() : 0; }

// FCreatedInCommand goes along because it decides what happens to data that is too large: a field
// made in the running command is deleted again, and this object must then forget its worker.
void TQZWordField::WriteData(const WideString& data) {
  if (!Validate()) return;
  TQZWordDoc& doc = WordDoc();
  auto field = WordFieldWorker();
  try {
    wordstore::WriteFieldData(*field, *doc.WordDocument(), FieldType(), ID(), data, doc.FieldData(),
                              doc.Policy(), FCreatedInCommand);
  } catch (const EQZWordFieldExpcetion&) {
    // A field deleted for its size is gone for this object too.
    if (FCreatedInCommand) SetFieldWorker(nullptr);
    // Passed on after the clean-up, so the command still learns that the write failed.
    throw;
  }
}

void TQZWordField::WriteCode(const WideString& id, const WideString& code) {
  // Taken before the ID changes: ReadData looks the data up under ID(), and after the next line
  // that would be the new ID, under which nothing has been written yet.
  const WideString data = Data();
  SetCachedID(id);
  SetCachedCode(code);
  WriteData(data);
}

void TQZWordField::DoWriteFootnotes(const TQZFootnoteResults& results) {
  if (!Validate()) return;
  wordstore::WriteFootnoteCitations(*WordFieldWorker(), results, WordDoc().Policy());
}

// Empty text is ignored, so this cannot be used to clear a result.
void TQZWordField::DoWriteResult(const WideString& text, bool isRTF) {
  if (text.empty() || !Validate()) return;
  auto result = WordFieldWorker()->Result();
  if (isRTF) {
    wordstore::PasteRTFIntoRange(*result, text, WordDoc().Policy());
  } else {
    // As the paste does: text over the hidden marks of footnote citations is not hidden.
    if (result->Footnotes()->Count() > 0) result->Font()->SetHidden(false);
    result->SetText(text);
  }
}

WideString TQZWordField::GetResult() {
  return Validate() ? WordFieldWorker()->Result()->Text() : WideString();
}

void TQZWordField::DeleteWorker() {
  if (!Validate()) return;
  WordFieldWorker()->Delete();
  SetFieldWorker(nullptr);
}

void TQZWordField::GetFieldFont(WideString& fontName, double& size) {
  // An invalid field still makes the call, with null in place of the field. The temporary
  // reference lives until the whole statement ends, so the plain pointer is good for the duration
  // of the call.
  wordstore::GetFieldFont(Validate() ? WordFieldWorker().get() : nullptr, fontName, size);
}

void TQZWordField::Locate() {
  if (Validate()) WordFieldWorker()->Select();
}

void TQZWordField::MoveCursor() {
  if (Validate()) wordstore::MoveAfterField(*WordFieldWorker());
}

// Only citations and comments have neighbours. The type is tested first, so other fields cause no
// call to Word. The field found comes back in a new object owned by the caller, with the kind that
// was found, which may differ from this field's; null means there is none in that direction.
std::unique_ptr<TQZOleField> TQZWordField::Neighbour(bool next) {
  if ((FieldType() != oftCitation && FieldType() != oftComment) || !Validate()) return nullptr;
  const wordstore::TCurrentWordField at =
      wordstore::NeighbourCitationField(*WordFieldWorker(), next);
  if (!at.Field) return nullptr;
  auto found = std::make_unique<TQZWordField>(Document(), at.Kind);
  found->SetFieldWorker(at.Field);
  return found;
}

std::unique_ptr<TQZOleField> TQZWordField::Next() { return Neighbour(true); }
std::unique_ptr<TQZOleField> TQZWordField::Prev() { return Neighbour(false); }

void TQZWordField::Unlink() {
  if (!Validate()) return;
  WordFieldWorker()->Unlink();
  // Unlinking leaves the result as plain text, so there is no field for the worker to stand for
  // any more.
  SetFieldWorker(nullptr);
}

// ----- TQZWordDoc -----------------------------------------------------------------------------

TQZWordDoc::TQZWordDoc(TCreateKey key, TOleWorker worker,
                       std::shared_ptr<const TQZOleEditorInfo> editorInfo,
                       std::shared_ptr<const wordstore::TWordStorePolicy> policy)
    : TQZOleDoc(key, std::move(worker), std::move(editorInfo)), FPolicy(std::move(policy)) {
  // The other methods dereference the policy without a test, so a missing one is replaced by the
  // classic policy without a sleeper.
  if (!FPolicy) FPolicy = WordAddinPolicy(nullptr, false);
}

TQZWordDoc::~TQZWordDoc() = default;

// Raises an error when there is no document. Methods that can do without one, such as GetIsValid
// and GetOleEditorProp, cast the worker themselves instead.
TRef<IWordDocument> TQZWordDoc::WordDocument() const {
  auto doc = As<IWordDocument>(Worker());
  if (!doc) RaiseInternalError(u"No Word document");
  return doc;
}

TRef<IWordApplication> TQZWordDoc::WordApplication() const {
  return WordDocument()->Content()->Application();
}

// Bibliographies, comment lists and reports get a line break at the start of their result, so that
// their text begins on a new line; citations and comments stay inline.
void TQZWordDoc::AfterCreateField(TOleFieldType kind, TOleFieldPos position,
                                  const TOleWorker& range, TQZOleField& field) {
  switch (kind) {
    case oftBib:
    case oftCommentList:
    case oftCheckReport: {
      auto word = As<IWordField>(field.FieldWorker());
      if (!word) return;
      auto result = word->Result();
      // Without collapsing to the start, the line break would replace the whole result instead of
      // standing before it.
      result->Collapse(wdCollapseStart);
      result->SetText(u"\r\n");
      return;
    }
    case oftCitation:
    case oftComment:
      return;
    default:
      RaiseInternalError();
  }
}

TOleWorker TQZWordDoc::GetInsertRange(TOleFieldPos position) {
  switch (position) {
    case ofpSelection: {
      auto range = WordApplication()->Selection()->Range();
      // Collapsing to the end puts the field behind the selection; otherwise the selected text
      // would be part of the insert range.
      range->Collapse(wdCollapseEnd);
      return range;
    }
    case ofpEnd: {
      auto doc = WordDocument();
      const int32_t end = doc->Content()->End();
      // Covers the last character, which in Word is the closing paragraph mark: a text that ends
      // at 120 gives the range 119 to 120.
      return doc->Range(end - 1, end);
    }
    default:
      RaiseInternalError();
  }
}

std::unique_ptr<TQZOleField> TQZWordDoc::InsertEditorField(TOleFieldType kind,
                                                           const TOleWorker& range) {
  // Relies on the order of the enumeration, with oftCitation as the first kind that can be
  // inserted and oftCheckReport as the last.
  if (kind < oftCitation || kind > oftCheckReport) RaiseInternalError();
  auto wordRange = As<IWordRange>(range);
  if (!wordRange) RaiseInternalError(u"No Word range");
  auto field = std::make_unique<TQZWordField>(this, kind);
  field->SetFieldWorker(
      wordstore::InsertAddinField(*WordDocument(), *wordRange, FieldKindOfType(kind)));
  // Has to follow SetFieldWorker, as the story is read from the Word field.
  field->SetFieldStory(wordstore::StoryOfField(*field->WordFieldWorker()));
  // From here until NewSession, data too large for the field makes the write remove it again.
  field->SetCreatedInCommand(true);
  return field;
}

void TQZWordDoc::DoBeginUpdate() {
  TQZOleDoc::DoBeginUpdate();
  // The user's smart cut and paste setting is kept until DoEndUpdate hands it back. The end runs
  // in reverse order, Word first and the base class last.
  FSavedSmartCutPaste = wordstore::BeginWordUpdate(*WordApplication(), *FPolicy);
}

void TQZWordDoc::DoEndUpdate() {
  wordstore::EndWordUpdate(*WordApplication(), FSavedSmartCutPaste, *FPolicy);
  TQZOleDoc::DoEndUpdate();
}

void TQZWordDoc::CollectAllFields(TQZOleFields& list) {
  wordstore::TCollectOptions options;
  options.IncludeTextFrames = AddinUserConfig().IncTextFrames();
  options.OnProgress = [this](int32_t total, int32_t current) { DoProgress(total, current); };
  wordstore::CollectWordFields(*WordDocument(), options, *FPolicy, FFieldData,
                               [&list](TRef<IWordField> field, TOleFieldStory story) {
                                 // The story is set while the collector still knows it, which
                                 // saves asking Word again for each field.
                                 list.Add(std::move(field))->SetFieldStory(story);
                               });
}

WideString TQZWordDoc::GetCurrentBibUID() { return wordstore::GetCurrentBibUID(*WordDocument()); }

// Unlike Neighbour, this returns an object even when the cursor is in no field; the worker is null
// then, so callers check that and not the pointer.
std::unique_ptr<TQZOleField> TQZWordDoc::GetCurrentField() {
  const wordstore::TCurrentWordField current = wordstore::GetCurrentWordField(*WordDocument());
  auto field = std::make_unique<TQZWordField>(this, current.Kind);
  field->SetFieldWorker(current.Field);
  if (current.Field) field->SetFieldStory(wordstore::StoryOfField(*current.Field));
  return field;
}

TQZOleFieldClass TQZWordDoc::FieldClass() const {
  return [](TQZOleDoc* document, TOleFieldType kind) -> std::unique_ptr<TQZOleField> {
    return std::make_unique<TQZWordField>(document, kind);
  };
}

// Reads a property of the document to see whether it still answers; a document closed by the user
// raises an error, which counts as not valid.
bool TQZWordDoc::GetIsValid() {
  try {
    auto doc = As<IWordDocument>(Worker());
    if (!doc) return false;
    (void)doc->Creator();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

TQZCustomProducerClass TQZWordDoc::ProducerClass() const { return &TQZRtfProducerEx::Create; }

TOleEditorProp& TQZWordDoc::GetOleEditorProp() {
  TOleEditorProp& prop = TQZOleDoc::GetOleEditorProp();
  prop.SetTabStop(21.0);
  prop.SetCharSpace(0.25);
  // The values above serve as defaults; the document's own tab stop replaces the first one when
  // there is a document.
  if (auto doc = As<IWordDocument>(Worker())) prop.SetTabStop(doc->DefaultTabStop());
  return prop;
}

void TQZWordDoc::RestoreTempBookmark(const WideString& name) {
  // The bookmark calls get only the application, so this document has to be the active one first.
  // SetTempBookmark does the same.
  Activate();
  wordstore::GoToAndDeleteBookmark(*WordApplication(), name);
}

void TQZWordDoc::SetTempBookmark(const WideString& name) {
  Activate();
  wordstore::AddTempBookmark(*WordApplication(), name);
}

void TQZWordDoc::Activate() {
  WordDocument()->Activate();
  WordApplication()->Activate();
}

bool TQZWordDoc::CheckSubDocumentOpened() {
  if (FPolicy->WPSHost) return TQZOleDoc::CheckSubDocumentOpened();
  return wordstore::CheckSubDocumentOpened(*WordApplication(), *WordDocument(), *FPolicy);
}

WideString TQZWordDoc::FindFieldData(const WideString& fieldID) { return FFieldData.Find(fieldID); }

WideString TQZWordDoc::GetDocID(const TOleWorker& worker) const {
  auto doc = As<IWordDocument>(worker);
  // The full name serves as the ID, so saving the document under another name or in another folder
  // changes it.
  return doc ? doc->FullName() : WideString();
}

void TQZWordDoc::GetFieldExtraPageNumber(TQZOleField& field) {
  auto word = As<IWordField>(field.FieldWorker());
  if (!word) return;
  // Gives the page on which the result ends: a citation that runs over from page 3 to page 4
  // counts as page 4.
  field.SetPageNumber(word->Result()->Information(wdActiveEndPageNumber));
}

void TQZWordDoc::GetFieldExtraPageNumbers(TQZOleFields& fields) {
  for (const auto& field : fields) GetFieldExtraPageNumber(*field);
}

void TQZWordDoc::GetFootnoteFont(WideString& fontName, double& size) {
  // The style name is translated because Word names its built-in styles in the language of its
  // interface.
  wordstore::GetFootnoteFont(*WordDocument(), Translate(u"Footnote Text"), fontName, size,
                             *FPolicy);
}

bool TQZWordDoc::InsertRTF(const RawByteString& rtf) {
  if (rtf.empty()) RaiseInternalError();
  return wordstore::InsertRTFAtSelection(*WordDocument(), rtf, *FPolicy);
}

bool TQZWordDoc::LocateBookmark(const WideString& name) {
  return wordstore::GoToBookmark(*WordDocument(), name);
}

// Ends the period in which fields count as newly created. It goes through the citation,
// bibliography and report lists of both references and comments, and from then on an oversized
// write no longer takes one of these fields away.
void TQZWordDoc::NewSession() {
  InvalidateIndexes();
  for (TQZOleFormatFields* kind : {&RefFields(), &CommentFields()}) {
    for (TQZOleFields* list :
         {&kind->CitationFields(), &kind->BibFields(), &kind->ReportFields()}) {
      for (const auto& field : *list) {
        if (auto* word = dynamic_cast<TQZWordField*>(field.get())) word->SetCreatedInCommand(false);
      }
    }
  }
}

WideString TQZWordDoc::ReadDocVarible(const WideString& name) {
  // Uses the cast instead of WordDocument, so a missing document is passed on as null and raises
  // no error here. WriteDocVarible does the same.
  return wordstore::ReadDocVariableValue(As<IWordDocument>(Worker()).get(), name, *FPolicy);
}

void TQZWordDoc::WriteDocVarible(const WideString& name, const WideString& value) {
  wordstore::WriteDocVariableValue(As<IWordDocument>(Worker()).get(), name, value, *FPolicy);
}

// ----- TQZWordEditorInfo ----------------------------------------------------------------------

TQZWordEditorInfo::TQZWordEditorInfo(std::shared_ptr<const wordstore::TWordStorePolicy> policy)
    : FPolicy(policy ? std::move(policy) : WordAddinPolicy(nullptr, false)) {}

// The same for both hosts; only the caption tells WPS from Word.
WideString TQZWordEditorInfo::Name() const { return u"MSWord"; }

WideString TQZWordEditorInfo::Caption() const {
  return Translate(FPolicy->WPSHost ? u"WPS Word" : u"MS Word");
}

TQZOleDocClass TQZWordEditorInfo::DocClass() const {
  // The function holds its own share of the policy, so it stays usable after this object is gone,
  // and the documents it makes share that one policy.
  auto policy = FPolicy;
  return
      [policy](TOleWorker worker,
               std::shared_ptr<const TQZOleEditorInfo> editorInfo) -> std::unique_ptr<TQZOleDoc> {
        return TQZOleDoc::New<TQZWordDoc>(std::move(worker), std::move(editorInfo), policy);
      };
}

}  // namespace qz::addin
