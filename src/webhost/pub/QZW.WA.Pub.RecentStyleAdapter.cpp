#include "webhost/pub/QZW.WA.Pub.RecentStyleAdapter.h"

#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "foundation/config/QZXObservers.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "model/QZStyleClasses.h"
#include "webhost/pub/QZW.WA.Pub.Consts.h"
#include "webhost/pub/QZW.WA.Pub.Utils.h"

namespace qzw::wa::pub {

namespace {
constinit ::qz::TProcessObject<TRecentStyleAdapter> gRecentStyleAdapter;
}  // namespace

TRecentStyleAdapter& RecentStyleAdapter() { return gRecentStyleAdapter.Get(); }

WideString AddinUserConfigFileName() { return ::qz::GetConfigFileName(u"WordAddinConfig.dat"); }

// The hot keys' commands are the web host's own, by name in the file and by code in memory.
void LoadAddinUserConfig() {
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  settings.SetShortcutNaming(ShortcutCommandNaming());
  settings.LoadFromFile(AddinUserConfigFileName());
}

void SaveAddinUserConfig() {
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  settings.SetShortcutNaming(ShortcutCommandNaming());
  settings.SaveToFile(AddinUserConfigFileName());
}

void TRecentStyleAdapter::ReloadStyleList() {
  ::qz::TStyleConfigList::InstanceUser()->Load();
  ::qz::CfgFileObservers().NotifyAll(nullptr);
}

void TRecentStyleAdapter::RebuildTitles() {
  ::qz::TStyleConfigList::FillRecentConfigTitles(FStyles, FTitles, WideString());
}

void TRecentStyleAdapter::Load() {
  ReloadStyleList();
  const ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  FStyles.Clear();
  for (const WideString& name : settings.RecentStyles()) FStyles.Add(name);
  FCurrent = settings.StyleName();
  // No maximum here: a current style missing from the list makes it eleven until the next Add.
  AddToMRU(FCurrent, FStyles, 0, 0);
  RebuildTitles();
}

void TRecentStyleAdapter::Add(const WideString& styleName) {
  ReloadStyleList();
  FCurrent = styleName;
  AddToMRU(styleName, FStyles, kRecentStylesMaximum, 0);
  RebuildTitles();
}

void TRecentStyleAdapter::LoadTitles(TWideStringList& destination) const {
  destination.Assign(FTitles);
}

void TRecentStyleAdapter::StoreInto(::qz::TQZConfigAddinUser& settings) const {
  settings.RecentStyles().clear();
  for (int32_t i = 0; i < FStyles.Count(); ++i) settings.RecentStyles().push_back(FStyles.Strings(i));
  settings.SetStyleName(FCurrent);
}

void TRecentStyleAdapter::Save() {
  StoreInto(::qz::AddinUserConfig());
  SaveAddinUserConfig();
}

void TRecentStyleAdapter::Switch(const WideString& styleName) {
  // On the recent styles as the settings file holds them now: another window may have chosen a
  // style since this one read them.
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  settings.SetShortcutNaming(ShortcutCommandNaming());
  settings.ChangeFile(AddinUserConfigFileName(), [&](::qz::TQZConfigAddinUser& changed) {
    Load();
    Add(styleName);
    StoreInto(changed);
  });
}

void TRecentStyleAdapter::SetCurrentIndex(int32_t index) {
  if (index < 0 || index >= Count()) return;
  FCurrent = FStyles.Strings(index);
  FStyles.Move(index, 0);
  if (index < FTitles.Count()) FTitles.Move(index, 0);
}

bool TRecentStyleAdapter::GetExists(int32_t index) const {
  return index >= 0 && index < Count() &&
         ::qz::TCfgFileInfoMatrixStyle::Class().FileExists(FStyles.Strings(index));
}

}  // namespace qzw::wa::pub
