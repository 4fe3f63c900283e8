/*
 * Keeps a set of in-memory reference databases, one of them current, and a selection stored as
 * reference IDs. Databases are filled from XML or through Store; SelectAll and SelectedReferences
 * work on the current one, and ReferencesToXML turns a list of references back into text.
 */
#include "hosts/mainapp/MainAppLibrary.h"

#include <algorithm>

#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/text/QZXUtils.h"

namespace qz::hosts::mainapp {

using qz::TReference;
using qz::WideString;

TMainAppDatabase::TMainAppDatabase(WideString id) : FID(std::move(id)) {}

void TMainAppDatabase::LoadFromXML(qz::WideStringView xml) { FReferences.LoadFromXML(xml, true); }

void TMainAppDatabase::LoadFromFile(const WideString& fileName) {
  WideString text;
  if (!qz::LoadTextFile(fileName, text)) {
    throw qz::EInOutError(u"Cannot read the library file " + fileName);
  }
  LoadFromXML(text);
}

// An item that is not a TReference comes back as null.
TReference* TMainAppDatabase::FindByID(int32_t id) const {
  return dynamic_cast<TReference*>(FReferences.FindByID(id));
}

TReference* TMainAppDatabase::FindByUID(const qz::TGUID& uid) const {
  return dynamic_cast<TReference*>(FReferences.FindByUID(uid));
}

// A source whose GUID is already present returns the existing entry unchanged. A source with an
// empty GUID skips that lookup, so storing it twice adds two entries.
TReference* TMainAppDatabase::Store(const TReference& source) {
  if (!qz::IsEmptyGUID(source.UID())) {
    if (TReference* known = FindByUID(source.UID())) return known;
  }
  // One above the highest ID in use: 3 and 7 give 8, and an empty list gives 1.
  int32_t nextID = 1;
  for (const auto* item : FReferences) nextID = std::max(nextID, item->ID() + 1);
  auto copy = FReferences.CreateItem();
  copy->Assign(source);
  // Set after Assign, so that the new ID holds whatever Assign copied.
  copy->SetID(nextID);
  if (qz::IsEmptyGUID(copy->UID())) {
    qz::TGUID uid;
    copy->SetUID(qz::CreateGUIDValue(uid));
  }
  FReferences.AddItem(copy);
  return copy.get();
}

// Each database is allocated on its own, so returned references and FCurrent stay valid when the
// vector grows. The first one added becomes current.
TMainAppDatabase& TMainAppLibrary::AddDatabase(WideString id) {
  FDatabases.push_back(std::make_unique<TMainAppDatabase>(std::move(id)));
  if (FCurrent == nullptr) FCurrent = FDatabases.back().get();
  return *FDatabases.back();
}

TMainAppDatabase* TMainAppLibrary::FindDatabase(qz::WideStringView id) const {
  for (const auto& database : FDatabases) {
    if (database->ID() == id) return database.get();
  }
  return nullptr;
}

// An unknown ID leaves the current database as it was.
bool TMainAppLibrary::Open(qz::WideStringView id) {
  TMainAppDatabase* database = FindDatabase(id);
  if (database == nullptr) return false;
  FCurrent = database;
  return true;
}

void TMainAppLibrary::SelectAll() {
  SelectedReferenceIDs.clear();
  if (FCurrent == nullptr) return;
  for (const auto* item : FCurrent->References()) SelectedReferenceIDs.push_back(item->ID());
}

std::vector<TReference*> TMainAppLibrary::SelectedReferences() const {
  std::vector<TReference*> selected;
  if (FCurrent == nullptr) return selected;
  // IDs are looked up at the time of the call in the database that is current then; those it does
  // not find are skipped.
  for (int32_t id : SelectedReferenceIDs) {
    if (TReference* reference = FCurrent->FindByID(id)) selected.push_back(reference);
  }
  return selected;
}

WideString ReferencesToXML(const std::vector<TReference*>& references) {
  qz::TReferences list(false, false);
  for (TReference* reference : references) {
    list.AddItem(qz::TItemPtr<qz::TCategorizedItem>(reference));
  }
  WideString xml;
  list.SaveToXML(xml);
  return xml;
}

}  // namespace qz::hosts::mainapp
