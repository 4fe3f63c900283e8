#include "webhost/addin/QZW.WA.Addin.BibManager.h"

#include "foundation/addin/QZAddinConfigClasses.h"

namespace qzw::wa::addin {

TFmtRefItemCitToBib::TFmtRefItemCitToBib(TFmtReferences& refsDst) : FRefsDst(refsDst) {
  for (int32_t i = 0; i < refsDst.Count(); ++i) {
    auto copy = ::qz::MakeItem<TFmtReference>();
    copy->Assign(*refsDst.Items(i));
    FRefsOri.AddItemPtr(copy.get());
  }
}

void TFmtRefItemCitToBib::Restore(TRefCitToBibFlags flags) {
  const int32_t count = std::min(FRefsOri.Count(), FRefsDst.Count());
  for (int32_t i = 0; i < count; ++i) {
    TFmtReference* ref = FRefsDst.Items(i);
    const int32_t yearLetter = ref->AmbYearLetter();
    const int32_t addInitial = ref->AmbAddInitial();
    const int32_t authors = ref->AmbAuthors();
    ref->Assign(*FRefsOri.Items(i));
    if (flags & rcbfAmbYearLetter) ref->SetAmbYearLetter(yearLetter);
    if (flags & rcbfAmbAuthors) {
      ref->SetAmbAddInitial(addInitial);
      ref->SetAmbAuthors(authors);
    }
  }
}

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
  TRefCitToBibFlags flags = 0;
  const ::qz::TQZStyleAmbiguousSetting& ambiguity = style->AmbiguousCitationSetting();
  if (ambiguity.AddLetterForYear() != ::qz::scaylAsIs) flags |= rcbfAmbYearLetter;
  if (ambiguity.AddAuthors() || ambiguity.IncludeNameInitials() != ::qz::scniUndefined) {
    flags |= rcbfAmbAuthors;
  }
  if (flags != 0) {
    TFmtRefItemCitToBib copies(Env()->GetAddinRefs()->References());
    Env()->PrepareCitationFormat();
    copies.Restore(flags);
  }
  Env()->SortGroups();
  FFormater->SetStartingNumber(::qz::AddinUserConfig().StartingNumber());
  FFormater->CalculateBibNumberings();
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
