/*
 * Produces a report from the reference groups and the current style and writes it into the
 * document. DoFormat must run first, because it gives FFormater the groups that DoOutput walks to
 * collect citation text, numbers and pages. Both check the user's setting themselves and do
 * nothing when no report is wanted.
 */
#include "webhost/addin/QZW.WA.Addin.ReportManager.h"

#include "foundation/addin/QZAddinConfigClasses.h"
#include "webhost/addin/QZW.WA.Addin.Citation.h"

namespace qzw::wa::addin {

TReportManager::TReportManager(IFormatManagerEnvironment* env)
    : TFormatManager(env),
      FFormater(std::make_unique<::qz::TReportFormater>()),
      FProducer(OleDoc()->CreateProducer()) {}

TReportManager::~TReportManager() = default;

bool TReportManager::DoFormat() {
  if (!::qz::AddinUserConfig().GenerateReport()) return false;
  FFormater->SetGroups(&Env()->GetRefGroups()->View());
  FFormater->SetStyle(Env()->GetStyle());
  FFormater->SetProducer(FProducer.get());
  return FFormater->Execute();
}

void TReportManager::DoOutput() {
  if (!::qz::AddinUserConfig().GenerateReport()) return;
  const ::qz::TStyleConfigFile* style = Env()->GetStyle();
  // The style and its layer count are tested before DefaultLayer is used; without either, the
  // pages stay 0.
  const bool footnotes = style && style->Layers().Count() > 0 &&
                         style->DefaultLayer().References().GenFootnotes();
  ::qz::TCitationReportMap map(4093);
  if (const ::qz::TFmtRefGroups* groups = FFormater->Groups()) {
    for (const TFmtRefGroup* group : *groups) {
      for (int32_t i = 0; i < group->References().Count(); ++i) {
        const TFmtReference* ref = group->References().Items(i);
        TCitation* citation = Env()->FindCitation(ref->UID());
        // A reference that no citation holds gets no entry in the map.
        if (!citation) continue;
        ::qz::TCitationReportInfo info;
        info.CitationText = citation->OutputText();
        info.BibNum = group->BibNum();
        info.CitationGroupCount = citation->Groups().Count();
        info.CitationPage = footnotes ? citation->Field()->PageNumber() : 0;
        map.Add(ref->UID(), info);
      }
    }
  }
  FFormater->FillCitationResult(map);
  // The citation results are filled in even after a failed format; only the writing to the
  // document is held back.
  if (!FormatSuccess()) return;
  oleaddin::TQZOleFieldsOfDocument* fields = Env()->GetFormatFields();
  // Guarantees that Last below has a field to answer.
  if (fields->ReportFields().Count() == 0) fields->NewReportField();
  FFormater->SetProducer(FProducer.get());
  fields->ReportFields().Last()->WriteResult(FFormater->GetResult(), true);
}

void TReportManager::DeleteField() { Env()->GetFormatFields()->DeleteReportFields(); }

}  // namespace qzw::wa::addin
