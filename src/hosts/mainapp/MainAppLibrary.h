// The reference library of the stand-in main application: databases of references read from
// items XML, each with its folders, the database that is open, and what the user has selected
// (references of the open database, notes as RTF).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "model/QZItemClasses.h"

namespace qz::hosts::mainapp {

class TMainAppDatabase {
 public:
  explicit TMainAppDatabase(qz::WideString id);
  TMainAppDatabase(const TMainAppDatabase&) = delete;
  TMainAppDatabase& operator=(const TMainAppDatabase&) = delete;

  // The database ID, the text clients keep with each reference they take from it.
  const qz::WideString& ID() const noexcept { return FID; }
  const qz::TReferences& References() const noexcept { return FReferences; }

  // Appends the references of items XML (see TReferences::LoadFromXML for what it refuses).
  void LoadFromXML(qz::WideStringView xml);
  // The same from a file; a file that cannot be read raises EInOutError.
  void LoadFromFile(const qz::WideString& fileName);

  qz::TReference* FindByID(int32_t id) const;
  qz::TReference* FindByUID(const qz::TGUID& uid) const;
  // A copy of source as a record of the library: a UID the library holds already answers that
  // record unchanged; otherwise the copy gets the next free ID, and a new UID when it has none.
  qz::TReference* Store(const qz::TReference& source);

  // Folders by name, each with the IDs of its references in the order they were added.
  std::vector<int32_t>& Folder(const qz::WideString& name) { return FFolders[name]; }
  const std::map<qz::WideString, std::vector<int32_t>>& Folders() const noexcept {
    return FFolders;
  }

 private:
  qz::WideString FID;
  qz::TReferences FReferences{true, true};
  std::map<qz::WideString, std::vector<int32_t>> FFolders;
};

class TMainAppLibrary {
 public:
  // A new empty database; the first one added is the open one.
  TMainAppDatabase& AddDatabase(qz::WideString id);
  TMainAppDatabase* FindDatabase(qz::WideStringView id) const;
  // The open database; nullptr while there is none.
  TMainAppDatabase* Current() const noexcept { return FCurrent; }
  // Opens the database of that ID; false (and the open one stays) for an unknown ID.
  bool Open(qz::WideStringView id);
  const std::vector<std::unique_ptr<TMainAppDatabase>>& Databases() const noexcept {
    return FDatabases;
  }

  // The IDs of the selected references of the open database, in selection order.
  std::vector<int32_t> SelectedReferenceIDs;
  // The selected notes, each its RTF text.
  std::vector<qz::WideString> SelectedNotes;

  // Selects every reference of the open database.
  void SelectAll();
  // The selected references that the open database holds, in selection order.
  std::vector<qz::TReference*> SelectedReferences() const;

 private:
  std::vector<std::unique_ptr<TMainAppDatabase>> FDatabases;
  TMainAppDatabase* FCurrent = nullptr;
};

// The items XML of references (root "References", one "Item" each).
qz::WideString ReferencesToXML(const std::vector<qz::TReference*>& references);

}  // namespace qz::hosts::mainapp
