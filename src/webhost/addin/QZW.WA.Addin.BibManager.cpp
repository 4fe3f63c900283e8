/*
 * Drives one bibliography formatter through numbering and formatting, then writes its result into
 * the document. Format clears per-reference state in the shared pool before the inherited Format
 * runs. DoFormat hands the formatter the current style, groups and producer, and DoOutput writes
 * the result when that formatting succeeded. The formatter uses the producer through a raw
 * pointer, so both stay members of this object.
 */
#include "webhost/addin/QZW.WA.Addin.BibManager.h"

#include "foundation/addin/QZAddinConfigClasses.h"

namespace qzw::wa::addin {

TBibManager::TBibManager(IFormatManagerEnvironment* env) : TFormatManager(env) {
  FFormater = std::make_unique<::qz::TEndnoteFormater>();
  FProducer = OleDoc()->CreateProducer();
  FFormater->SetProducer(FProducer.get());
}

TBibManager::~TBibManager() = default;

std::unique_ptr<::qz::TEndnoteFormater> TBibManager::CreateFormater() {
  return std::make_unique<::qz::TEndnoteFormater>();
}

void TBibManager::SetOleEditorProp(const oleaddin::TQZOleEditorProp* prop) {
  if (prop) FFormater->OleEditorProp().Assign(prop);
}

void TBibManager::SetProgress(::qz::IProgress* progress) {
  if (!progress) {
    FFormater->SetOnProgress({});
    return;
  }
  // The callback keeps the raw pointer, so the progress object must outlive it or be cleared with
  // a null call. The arguments swap places: position 3 of 10 becomes Update(10, 3).
  FFormater->SetOnProgress(
      [progress](int32_t position, int32_t range) { progress->Update(range, position); });
}

bool TBibManager::Format() {
  if (TAddinReferences* pool = Env()->GetAddinRefs()) {
    for (int32_t i = 0; i < pool->Count(); ++i) pool->Items(i)->SetOmitAuthors(false);
  }
  return TFormatable::Format();
}

bool TBibManager::DoFormat() {
  ::qz::TStyleConfigFile* style = Env()->GetStyle();
  QZ_CHECK_MSG(style, u"The bibliography is formatted with a style");
  ::qz::TFmtRefGroupStore* groups = Env()->GetRefGroups();
  if (!groups || groups->Count() == 0) return false;
  FFormater->SetStyle(style);
  FFormater->SetGroups(&groups->View());
  FFormater->SetProducer(FProducer.get());
  if (!FFormater->CanExecute()) return false;
  FFormater->DoPrepare();
  // The citation formatter's ambiguity marks reach the bibliography.
  const TRefCitToBibFlags flags = ::qz::AmbiguityFlags(*style);
  if (flags != 0) {
    // The keeper is built over the pooled references before the citation formatter prepares, and
    // applied after it with just the flags this style yields.
    TFmtRefItemCitToBib copies(Env()->GetAddinRefs()->References());
    Env()->PrepareCitationFormat();
    copies.Restore(flags);
  }
  Env()->SortGroups();
  FFormater->SetStartingNumber(::qz::AddinUserConfig().StartingNumber());
  FFormater->CalculateBibNumberings();
  // Numbers are calculated before this test, so a style that generates no bibliography still
  // numbers its references.
  if (!style->DefaultLayer().Current().GenBib()) {
    FFormater->DoClearup();
    return false;
  }
  return FFormater->DoExecute();
}

void TBibManager::DoOutput() {
  if (!FormatSuccess()) return;
  oleaddin::TQZOleFieldsOfDocument* fields = Env()->GetFormatFields();
  if (fields->BibFields().Count() == 0) fields->NewBibField();
  FFormater->SetProducer(FProducer.get());
  fields->BibFields().Last()->WriteResult(FFormater->GetResult(), true);
}

void TBibManager::DeleteField() { Env()->GetFormatFields()->DeleteBibFields(); }

}  // namespace qzw::wa::addin
