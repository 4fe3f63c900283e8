// Shared by the model's tests: every per-user folder inside a scratch folder, fresh metadata
// managers, and a small set of field definitions and templates to fill them with.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/QZXCfgPathUtils.h"
#include "foundation/QZXIOUtils.h"
#include "model/QZMetaData.h"
#include "platform/SystemFolders.h"
#include "testsupport/TestSupport.h"

namespace qz::test {

class ModelEnv {
 public:
  ModelEnv() {
    auto folders = std::make_shared<platform::TFixedSystemFolders>();
    folders->FModuleFileName = FDir.Dir() + "bin/qz_model_tests";
    folders->FAppData = FDir.Dir() + "appdata";
    folders->FDocuments = FDir.Dir() + "documents";
    folders->FTemp = FDir.Dir() + "run";
    platform::SetSystemFolders(folders);
    ResetRoamingMode();
    ResetItemMetaDataManagers();
  }
  ~ModelEnv() {
    ResetItemMetaDataManagers();
    platform::SetSystemFolders(nullptr);
    ResetRoamingMode();
  }
  ModelEnv(const ModelEnv&) = delete;
  ModelEnv& operator=(const ModelEnv&) = delete;

  // The configuration folder, made on request.
  std::filesystem::path ConfigDir() const {
    const std::filesystem::path dir = FDir.Path() / "appdata" / "Bibrix" / "Config";
    std::filesystem::create_directories(dir);
    return dir;
  }
  // Writes an encrypted data file with the given XML into the configuration folder.
  void WriteConfigXml(const std::string& name, WideStringView xml) const {
    const std::string file = (ConfigDir() / name).string();
    if (!SaveUTF8File(AsciiToWide(file), xml, true)) throw std::runtime_error("cannot write");
  }
  const TempDir& Dir() const { return FDir; }

 private:
  TempDir FDir;
};

// Reference fields: the author and year columns, journal and pages, a second author (names),
// keywords (categories), ISBNs (several values), a date and a date-time, a flags field, a user
// field. Templates "Generic" and "Journal Article". Notes: a category field, template "General".
inline void FillStandardMetaData(TItemMetaDataManager& m) {
  TMetaFieldDefs& ref = *m.GetFieldDefs(itRef);
  struct {
    const char16_t* Name;
    TFieldType Type;
  } const refFields[] = {
      {u"title", ftString},           {u"author", ftName},        {u"year", ftInteger},
      {u"_journal", ftString},        {u"_pages", ftString},      {u"_date", ftString},
      {u"_secondary_author", ftName}, {u"_keywords", ftCate},     {u"_isbn", ftMultiple},
      {u"_pub_date", ftDate},         {u"_accessed", ftDateTime}, {u"rel_flags", ftFlags},
      {u"__user1", ftString},
  };
  for (const auto& f : refFields) ref.Add(f.Name)->SetFieldType(f.Type);
  TMetaTemplates& refTmpl = *m.GetTemplates(itRef);
  for (const char16_t* name : {u"Generic", u"Journal Article"}) {
    TMetaTemplate* t = refTmpl.Add(name);
    t->SetTitle(name);
    for (const auto& f : refFields) t->Add(f.Name)->SetTitle(f.Name);
  }
  TMetaFieldDefs& note = *m.GetFieldDefs(itNote);
  note.Add(u"title");
  note.Add(u"_cate")->SetFieldType(ftCate);
  TMetaTemplate* general = m.GetTemplates(itNote)->Add(u"General");
  general->Add(u"title");
  general->Add(u"_cate");
  m.SynchronizeFields();
}

}  // namespace qz::test
