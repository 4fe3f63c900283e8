/*
 * Carries out the document model's operations on one Word or WPS Writer document. The worker is
 * cast to a Word interface at each use, and most of the work goes to the shared wordstore
 * functions, steered by the policy fixed at construction. A new field passes through GetFieldRange
 * for its place, InsertFieldAt for the field itself and AfterFieldCreated for its first text.
 * Stored field data is read through the cache returned by FieldData(), which the collecting and
 * loading methods also receive.
 */
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.Doc.h"

#include "formatter/QZRtfProducer.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "webhost/oleaddin/win/OleMessageFilter.h"

namespace qzw::wa::oleaddin {

using namespace ::qz::hosts::word;

namespace {

// Gives null for a missing worker or one of another kind. Callers decide what that means:
// WordDocument raises, while GetIsValid answers false.
template <class I>
TRef<I> As(const TOleWorker& worker) {
  return std::dynamic_pointer_cast<I>(worker);
}

// Never passes on a library exception: a worker that is no Word document, or whose name can't be
// read, has the empty name.
WideString FullNameOf(const TOleWorker& worker) {
  try {
    auto doc = As<IWordDocument>(worker);
    return doc ? doc->FullName() : WideString();
  } catch (const ::qz::Exception&) {
    return {};
  }
}

}  // namespace

TWinWordDocument::TWinWordDocument(IQZOleEnvironment* env, TOleWorker worker, TOleWorker appWorker,
                                   std::shared_ptr<const wordstore::TWordStorePolicy> policy)
    : TQZOleDocument(env, std::move(worker), std::move(appWorker)),
      FPolicy(policy ? std::move(policy) : WebHostPolicy()) {}

TWinWordDocument::~TWinWordDocument() = default;

TRef<IWordDocument> TWinWordDocument::WordDocument() const {
  auto doc = As<IWordDocument>(Worker());
  if (!doc) ::qz::RaiseInternalError(u"No Word document");
  return doc;
}

TRef<IWordApplication> TWinWordDocument::WordApplication() const {
  // Without a usable application worker, the application is reached through the document's own
  // content range.
  if (auto app = As<IWordApplication>(AppWorker())) return app;
  return WordDocument()->Content()->Application();
}

void TWinWordDocument::AfterFieldCreated(TOleFieldType fieldType, ::qz::TOleFieldPos,
                                         const TOleWorker&, TQZOleField& field) {
  switch (fieldType) {
    case ::qz::oftBib:
    case ::qz::oftCommentList:
    case ::qz::oftCheckReport: {
      auto word = As<IWordField>(field.Worker());
      if (!word) return;
      auto result = word->Result();
      // Collapsing to the start makes SetText insert the break in front of the result; on the
      // whole range it would replace the result.
      result->Collapse(wdCollapseStart);
      result->SetText(u"\r\n");
      return;
    }
    default:
      return;
  }
}

TOleWorker TWinWordDocument::GetFieldRange(TOleFieldType, ::qz::TOleFieldPos fieldPos) {
  if (fieldPos == ::qz::ofpSelection) {
    auto range = WordApplication()->Selection()->Range();
    // Collapsing to the end puts the new field behind selected text, not over it.
    range->Collapse(wdCollapseEnd);
    return range;
  }
  auto doc = WordDocument();
  // Each position other than ofpSelection means the end of the document. With the content ending
  // at 120 the range is 119 to 120, which in Word is the closing paragraph mark.
  const int32_t end = doc->Content()->End();
  return doc->Range(end - 1, end);
}

std::unique_ptr<TQZOleField> TWinWordDocument::InsertFieldAt(TOleFieldType fieldType,
                                                             const TOleWorker& range) {
  // This test relies on the add-in kinds being consecutive in the enumeration, from oftCitation to
  // oftCheckReport.
  if (fieldType < ::qz::oftCitation || fieldType > ::qz::oftCheckReport) {
    ::qz::RaiseInternalError(u"Only add-in fields are inserted");
  }
  auto wordRange = As<IWordRange>(range);
  if (!wordRange) ::qz::RaiseInternalError(u"No Word range");
  auto field = std::make_unique<TWinWordField>(&FieldData(), fieldType, FPolicy);
  TRef<IWordField> word =
      InsertAddinField(*WordDocument(), *wordRange, ::qz::FieldKindOfType(fieldType));
  // The story has to be read before the next line moves word away.
  field->SetFieldStory(wordstore::StoryOfField(*word));
  field->SetWorkers(std::move(word), Worker(), AppWorker());
  // Marks the field as made by the running command: data over the size limit deletes a marked
  // field but leaves an older one alone. NewSession takes the mark off again.
  field->SetCreatedInCommand(true);
  return field;
}

TQZOleFieldClass TWinWordDocument::GetFieldClass() {
  auto policy = FPolicy;
  return [policy](TQZOleFieldDataProvider* fieldData,
                  TOleFieldType fieldType) -> std::unique_ptr<TQZOleField> {
    return std::make_unique<TWinWordField>(fieldData, fieldType, policy);
  };
}

WideString TWinWordDocument::GetDocID(const TOleWorker& worker) const { return FullNameOf(worker); }

void TWinWordDocument::DoBeginUpdate() {
  TQZOleDocument::DoBeginUpdate();
  FSavedSmartCutPaste = wordstore::BeginWordUpdate(*WordApplication(), *FPolicy);
}

void TWinWordDocument::DoEndUpdate() {
  // Ends in the reverse order of DoBeginUpdate: Word's part first, with the value saved there,
  // then the base class.
  wordstore::EndWordUpdate(*WordApplication(), FSavedSmartCutPaste, *FPolicy);
  TQZOleDocument::DoEndUpdate();
}

void TWinWordDocument::CollectAllFields(TQZOleFields& fields) {
  wordstore::TCollectOptions options;
  options.IncludeTextFrames = ::qz::AddinUserConfig().IncTextFrames();
  // Repair of emptied fields is asked for in Word only, not in WPS Writer.
  options.RepairEmptied = !FPolicy->WPSHost;
  options.OnProgress = [this](int32_t total, int32_t current) { UpdateProgress(total, current); };
  wordstore::CollectWordFields(*WordDocument(), options, *FPolicy, FieldData(),
                               [&fields](TRef<IWordField> field, ::qz::TOleFieldStory story) {
                                 // Add wraps the Word field in a model object and returns it, so
                                 // the story is noted while it is still known from the walk.
                                 fields.Add(std::move(field))->SetFieldStory(story);
                               });
}

void TWinWordDocument::LoadFieldDataCache() {
  wordstore::RebuildFieldDataMap(*WordDocument(), FieldData());
}

WideString TWinWordDocument::GetCurrentBibUID() {
  return wordstore::GetCurrentBibUID(*WordDocument());
}

// Returns an object even when the cursor is in no field; it then has a null field worker and no
// story set, with the kind that GetCurrentWordField reported.
std::unique_ptr<TQZOleField> TWinWordDocument::GetCurrentField() {
  const wordstore::TCurrentWordField current = GetCurrentWordField(*WordDocument());
  auto field = std::make_unique<TWinWordField>(&FieldData(), current.Kind, FPolicy);
  if (current.Field) field->SetFieldStory(wordstore::StoryOfField(*current.Field));
  field->SetWorkers(current.Field, Worker(), AppWorker());
  return field;
}

bool TWinWordDocument::GetIsValid() {
  try {
    auto doc = As<IWordDocument>(Worker());
    if (!doc) return false;
    (void)doc->Creator();
    return true;
  } catch (const ::qz::Exception&) {
    return false;
  }
}

TQZOleEditorProp& TWinWordDocument::GetOleEditorProp() {
  TQZOleEditorProp& prop = TQZOleDocument::GetOleEditorProp();
  // These two values are the fallback; the tab stop gives way to the document's own when a Word
  // document is attached.
  prop.SetTabStop(21.0);
  prop.SetCharSpace(0.25);
  if (auto doc = As<IWordDocument>(Worker())) prop.SetTabStop(doc->DefaultTabStop());
  return prop;
}

::qz::TQZCustomProducerClass TWinWordDocument::GetProducerClass() {
  return &::qz::TQZRtfProducerEx::Create;
}

void TWinWordDocument::RestoreTempBookmark(const WideString& name) {
  GoToAndDeleteBookmark(*WordApplication(), name);
}

void TWinWordDocument::SaveTempBookmark(const WideString& name) {
  // The bookmark is added through the application and not through this document, so this document
  // has to be the active one first.
  Activate();
  AddTempBookmark(*WordApplication(), name);
}

void TWinWordDocument::Activate() {
  // The document comes first, so that it is the active one when the application is brought
  // forward.
  WordDocument()->Activate();
  WordApplication()->Activate();
}

bool TWinWordDocument::CheckSubDocumentOpened() {
  return wordstore::CheckSubDocumentOpened(*WordApplication(), *WordDocument(), *FPolicy);
}

// Asks the cache alone; a variable changed directly in Word is not seen until the cache is filled
// again, as LoadFieldDataCache does.
WideString TWinWordDocument::FindFieldData(const WideString& fieldID) {
  WideString data;
  FieldData().LoadCachedData(fieldID, data);
  return data;
}

WideString TWinWordDocument::GetEditorCaption() {
  // The host test of the web host's services answers false in every build.
  return ::qz::Translate(u"MS Word");
}

void TWinWordDocument::GetFieldExtraPageNumber(TQZOleField& field) {
  auto word = As<IWordField>(field.Worker());
  if (!word) return;
  // This is the page on which the result ends: one running from page 3 to page 4 gets 4. A field
  // without a Word worker keeps the number it had.
  field.SetPageNumber(word->Result()->Information(wdActiveEndPageNumber));
}

void TWinWordDocument::GetFieldExtraPageNumbers(TQZOleFields& fields) {
  for (int32_t i = 0; i < fields.Count(); ++i) {
    if (TQZOleField* field = fields.Fields(i)) GetFieldExtraPageNumber(*field);
  }
}

void TWinWordDocument::GetFootnoteFont(WideString& fontName, double& size) {
  // Drops the caller's old name, so it can't be taken for an answer. The size is not reset here.
  fontName.clear();
  wordstore::GetFootnoteFont(*WordDocument(), ::qz::Translate(u"Footnote Text"), fontName, size,
                             *FPolicy);
}

bool TWinWordDocument::InsertRTF(const ::qz::RawByteString& rtf) {
  if (rtf.empty()) ::qz::RaiseInternalError(u"No RTF to insert");
  return wordstore::InsertRTFAtSelection(*WordDocument(), rtf, *FPolicy);
}

bool TWinWordDocument::LocateBookmark(const WideString& bookmarkName) {
  return GoToBookmark(*WordDocument(), bookmarkName);
}

TOleSession TWinWordDocument::NewSession() {
  std::shared_ptr<IOleMessageFilter> filter = NewOleMessageFilter();
  InvalidateIndexes();
  // Walks six lists, three for references and three for comments, so that fields made by an
  // earlier command count as existing ones in this session.
  for (TQZOleFieldsOfDocument* set : {&RefFields(), &CommentFields()}) {
    for (TQZOleFields* list : {&set->CitationFields(), &set->BibFields(), &set->ReportFields()}) {
      for (int32_t i = 0; i < list->Count(); ++i) {
        if (auto* word = dynamic_cast<TWinWordField*>(list->Fields(i))) {
          word->SetCreatedInCommand(false);
        }
      }
    }
  }
  return filter;
}

WideString TWinWordDocument::ReadDocVarible(const WideString& varName) {
  // The temporary reference lives until the call returns, which keeps the raw pointer good for
  // that long. The pointer is null when the worker is no Word document.
  return oleaddin::ReadDocVariableValue(As<IWordDocument>(Worker()).get(), varName, *FPolicy);
}

void TWinWordDocument::WriteDocVarible(const WideString& varName, const WideString& varValue) {
  oleaddin::WriteDocVariableValue(As<IWordDocument>(Worker()).get(), varName, varValue, *FPolicy);
}

}  // namespace qzw::wa::oleaddin
