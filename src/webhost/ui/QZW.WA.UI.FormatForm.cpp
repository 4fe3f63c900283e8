#include "webhost/ui/QZW.WA.UI.FormatForm.h"

#include "foundation/addin/QZAddinConfigClasses.h"
#include "webhost/pub/QZW.WA.Pub.RecentStyleAdapter.h"

namespace qzw::wa::ui {

using pub::RecentStyleAdapter;

void TfrmFormat::LoadData() {
  pub::TRecentStyleAdapter& styles = RecentStyleAdapter();
  styles.Load();
  styles.LoadTitles(StyleTitles);
  StyleRow = styles.CurrentIndex();
  const ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  UpdateFields = settings.SynchronizedFormat();
  StartingNumber = ::qz::IntToStr(settings.StartingNumber());
  PrimaryColor = SwapRedBlue(settings.TemplateColor());
  SecondaryColor = SwapRedBlue(settings.SecondTemplateColor());
  GenerateReport = settings.GenerateReport();
  StylesChanged();
}

void TfrmFormat::StylesChanged() { FOkEnabled = RecentStyleAdapter().GetExists(StyleRow); }

void TfrmFormat::SelectStyle(int32_t row) {
  StyleRow = row;
  StylesChanged();
}

void TfrmFormat::Browse() {
  FHost.EnsureHost();
  const WideString style = FHost.SelectStyle();
  if (style.empty()) return;
  pub::TRecentStyleAdapter& styles = RecentStyleAdapter();
  styles.Add(style);
  styles.LoadTitles(StyleTitles);
  SelectStyle(0);
}

WideString TfrmFormat::Validate() {
  StylesChanged();
  return FOkEnabled ? WideString() : ::qz::Translate(u"The selected style does not exist.");
}

void TfrmFormat::SaveData() {
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  settings.SetSynchronizedFormat(UpdateFields);
  settings.SetIncTextFrames(true);
  int32_t number = 1;
  if (!::qz::TryStrToInt(StartingNumber, number)) number = 1;
  settings.SetStartingNumber(number);
  settings.SetTemplateColor(SwapRedBlue(PrimaryColor));
  settings.SetSecondTemplateColor(SwapRedBlue(SecondaryColor));
  settings.SetGenerateReport(GenerateReport);
  pub::TRecentStyleAdapter& styles = RecentStyleAdapter();
  styles.SetCurrentIndex(StyleRow);
  styles.Save();
}

}  // namespace qzw::wa::ui
