#include "tools/fmtroad/QZFmtRoadData.h"

#include <stdlib.h>

#include <string>
#include <system_error>

#include "base/QZScopeGuard.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"

namespace qz::tools::fmtroad {

namespace fs = std::filesystem;

void FillRoadFieldDefs(TItemMetaDataManager& Manager) {
  struct TField {
    const char16_t* Name;
    TFieldType Type;
    const char16_t* Title;
  };
  static const TField kFields[] = {
      {u"title", ftString, u"Title"},
      {u"author", ftName, u"Author"},
      {u"year", ftInteger, u"Year"},
      {u"_secondary_author", ftName, u"Editor"},
      {u"_tertiary_author", ftName, u"Series Editor"},
      {u"_subsidiary_author", ftName, u"Translator"},
      {u"_translated_author", ftName, u"Translated Author"},
      {u"_translated_title", ftString, u"Translated Title"},
      {u"_short_title", ftString, u"Short Title"},
      {u"_secondary_title", ftString, u"Book Title"},
      {u"_tertiary_title", ftString, u"Series Title"},
      {u"_journal", ftString, u"Journal"},
      {u"_volume", ftString, u"Volume"},
      {u"_issue", ftString, u"Issue"},
      {u"_pages", ftString, u"Pages"},
      {u"_publisher", ftString, u"Publisher"},
      {u"_place_published", ftString, u"Place Published"},
      {u"_date", ftString, u"Date"},
      {u"_url", ftString, u"URL"},
      {u"_isbn", ftMultiple, u"ISBN/ISSN"},
      {u"_keywords", ftCate, u"Keywords"},
      {u"_abstract", ftString, u"Abstract"},
      {u"_notes", ftString, u"Notes"},
      {u"_ref_cite", ftString, u"Cited References"},
  };
  static const char16_t* const kTypes[] = {u"Generic",      u"Journal Article", u"Book",
                                           u"Book Section", u"Thesis",          u"Web Page"};
  Manager.Clear();
  TMetaFieldDefs& defs = *Manager.GetFieldDefs(itRef);
  for (const TField& f : kFields) defs.Add(f.Name)->SetFieldType(f.Type);
  TMetaTemplates& templates = *Manager.GetTemplates(itRef);
  for (const char16_t* type : kTypes) {
    TMetaTemplate* t = templates.Add(type);
    t->SetTitle(type);
    for (const TField& f : kFields) t->Add(f.Name)->SetTitle(f.Title);
  }
  TMetaFieldDefs& notes = *Manager.GetFieldDefs(itNote);
  notes.Add(u"title");
  TMetaTemplate* general = Manager.GetTemplates(itNote)->Add(u"General");
  general->SetTitle(u"General");
  general->Add(u"title")->SetTitle(u"Title");
  Manager.SynchronizeFields();
}

TFmtRoadData::TFmtRoadData(const std::vector<fs::path>& Files) {
  const std::string temp = platform::SystemFolders().PrivateTempFolder();
  if (temp.empty()) throw EInOutError(u"No private temporary folder for the run's data files");
  std::string root = temp + "/fmtroad-XXXXXX";
  if (::mkdtemp(root.data()) == nullptr) {
    throw EInOutError(u"Cannot make a folder for the run's data files in " + UTF8ToWide(temp));
  }
  FRoot = root;
  // A staging that fails leaves nothing behind: the folder goes and the process's own folders
  // come back (the lent ones go with the member).
  auto undo = OnScopeExit([this] { Unstage(); });
  auto folders = std::make_unique<platform::TFixedSystemFolders>();
  // A module folder of the run's own, so that no "Roaming" folder beside the program turns
  // the portable mode on.
  folders->FModuleFileName = (FRoot / "bin" / "qzfmtroad").string();
  folders->FAppData = (FRoot / "appdata").string();
  folders->FDocuments = (FRoot / "documents").string();
  folders->FTemp = (FRoot / "temp").string();
  std::error_code error;
  fs::create_directories(FRoot / "temp", error);
  ResetProcessObjects();
  FLent = std::make_unique<TScopedProcessObject<platform::ISystemFolders>>(
      platform::ProcessSystemFolders, std::move(folders));
  const fs::path config(WideToUTF8(GetConfigFolder()));
  if (!fs::create_directories(config, error) && error) {
    throw EInOutError(u"Cannot make the configuration folder " + UTF8ToWide(config.string()));
  }
  for (const fs::path& file : Files) {
    if (!fs::is_regular_file(file, error)) continue;
    if (!fs::copy_file(file, config / file.filename(), fs::copy_options::overwrite_existing,
                       error)) {
      throw EInOutError(u"Cannot copy the data file " + UTF8ToWide(file.string()));
    }
  }
  undo.Release();
}

TFmtRoadData::~TFmtRoadData() { Unstage(); }

void TFmtRoadData::Unstage() noexcept {
  ResetProcessObjects();
  FLent.reset();
  ResetProcessObjects();
  std::error_code ignored;
  fs::remove_all(FRoot, ignored);
}

WideString TFmtRoadData::ConfigFolder() const { return GetConfigFolder(); }

bool TFmtRoadData::LoadFieldDefs() {
  TItemMetaDataManager* manager = nullptr;
  try {
    manager = GetItemMetaDataManager();
  } catch (const Exception&) {
    // A file that does not decrypt: the manager is kept as far as it got.
    manager = GetItemMetaDataManager();
  }
  if (manager->GetFieldDefs(itRef)->Count() > 0 && manager->GetTemplates(itRef)->Count() > 0) {
    return true;
  }
  FillRoadFieldDefs(*manager);
  return false;
}

}  // namespace qz::tools::fmtroad
