// Shared by the model's tests: every per-user folder inside a scratch folder, fresh
// process-wide objects (metadata managers, name lists and parser, file watchers) on both ends
// (those of the scratch folders), helpers to write small files into the configuration folder,
// and a small set of field definitions and templates to fill a metadata manager with.
#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "foundation/files/QZXCfgPathUtils.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "base/QZProcessObject.h"
#include "model/QZMetaData.h"
#include "testsupport/ScratchFolders.h"

namespace qz::test {

class ModelEnv {
 public:
  ModelEnv() = default;
  ModelEnv(const ModelEnv&) = delete;
  ModelEnv& operator=(const ModelEnv&) = delete;

  // The configuration folder, made on request.
  std::filesystem::path ConfigDir() const {
    const std::filesystem::path dir = FDir.Path() / "appdata" / "Bibrix" / "Config";
    std::filesystem::create_directories(dir);
    return dir;
  }
  std::filesystem::path ConfigFile(const std::string& name) const { return ConfigDir() / name; }
  WideString ConfigFileW(const std::string& name) const {
    return SysPathToWide(ConfigFile(name).string());
  }
  // Writes an encrypted data file with the given XML into the configuration folder.
  void WriteConfigXml(const std::string& name, WideStringView xml) const {
    if (!SaveUTF8File(ConfigFileW(name), xml, true)) throw std::runtime_error("cannot write");
  }
  // Writes raw bytes into the configuration folder.
  void WriteConfigBytes(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(ConfigFile(name), bytes);
  }
  // Writes UTF-8 text (without byte-order mark) into the configuration folder.
  void WriteConfigText(const std::string& name, WideStringView text) const {
    if (!SaveUTF8File(ConfigFileW(name), text, false)) throw std::runtime_error("cannot write");
  }
  // Moves a file's write time by whole seconds, so that the watchers see a change.
  void TouchLater(const std::string& name, int seconds) const {
    const auto file = ConfigFile(name);
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) + std::chrono::seconds(seconds));
  }
  // Title and particle files with a few entries, then fresh process-wide objects.
  void WriteNameLists(WideStringView titles, WideStringView particles) const {
    WriteConfigText("NameTitleList.dat", titles);
    WriteConfigText("NameParticleList.dat", particles);
    ResetProcessObjects();
  }
  const TempDir& Dir() const { return FDir; }

 private:
  TScratchFolders FDir{{.Module = "bin/qz_model_tests",
                        .ModuleIsLibrary = false,
                        .AppData = "appdata",
                        .Documents = "documents",
                        .Temp = "run"}};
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
