// The main application's data files that a formatting run reads from the per-user
// configuration folder: the field definitions ("FieldDefsSys.dat"), the name titles and
// particles ("NameTitleList.dat", "NameParticleList.dat"), the pinyin readings table
// ("UnicodeMap.dat"), and the journal lists, term lists, translated-field pairs and case
// preferences when they are given. Outside the add-ins no main application has put them in
// place, so a run stages them: a fresh private folder becomes the process's application-data
// folder for the run's life, and the files given are copied into its configuration folder
// under their own names. The process-wide objects made from the folders before (lists, field
// definitions, the readings table) are freed when the staging begins and when it ends.
//
// Field definitions that no file gives come from the built-in set below, the reference types
// and fields of the road's samples and generated data.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "base/QZProcessObject.h"
#include "base/QZXBase.h"
#include "model/QZMetaData.h"
#include "platform/SystemFolders.h"

namespace qz::tools::fmtroad {

// The reference types "Generic", "Journal Article", "Book", "Book Section", "Thesis" and
// "Web Page", each with every reference field of the set (titles, names, year, journal,
// volume, issue, pages, publisher and place, the book of a chapter, address and date of a web
// page, short and translated titles, and the large texts that insertion strips), and one
// template "General" of notes.
void FillRoadFieldDefs(TItemMetaDataManager& Manager);

class TFmtRoadData {
 public:
  // Stages the files that exist among Files (a name that does not exist is passed over).
  // Raises EInOutError when the folder cannot be made or a file cannot be copied.
  explicit TFmtRoadData(const std::vector<std::filesystem::path>& Files);
  // Frees the process-wide objects and removes the folder with everything in it.
  ~TFmtRoadData();
  TFmtRoadData(const TFmtRoadData&) = delete;
  TFmtRoadData& operator=(const TFmtRoadData&) = delete;

  // The configuration folder the run reads (ends with "/").
  WideString ConfigFolder() const;
  // Loads the process-wide field definitions: those of the staged "FieldDefsSys.dat", or the
  // built-in set when none was staged or it does not read (a file enciphered with another
  // key). Answers whether the staged file gave them.
  bool LoadFieldDefs();

 private:
  // The process's own folders back, its objects made from the staged ones freed, the folder
  // removed.
  void Unstage() noexcept;

  std::filesystem::path FRoot;
  std::unique_ptr<TScopedProcessObject<platform::ISystemFolders>> FLent;
};

}  // namespace qz::tools::fmtroad
