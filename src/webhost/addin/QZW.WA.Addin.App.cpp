/*
 * Keeps a list of document objects in step with the documents open in the editor. Lookups go
 * through GetItems, which compares editor document IDs and falls back to Add, so the list grows on
 * demand; DocumentChanged removes entries that are no longer valid. Searches for a field's data in
 * other documents walk the same list under the citation-updating flag.
 */
#include "webhost/addin/QZW.WA.Addin.App.h"

#include "base/QZScopeGuard.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/text/QZWideStrUtils.h"

namespace qzw::wa::addin {

// The factory receives this while FDocuments is not yet constructed, so it may keep the
// environment pointer but must not request field data through it.
TQZApplication::TQZApplication(ui::IAddinUI* ui, const TQZOleApplicationFactory& oleFactory)
    : FUI(ui), FOleApp(oleFactory(this)) {
  if (!FOleApp) ::qz::RaiseInternalError(u"No editor application");
}

// Clearing here lets the documents go while the application they point to is still whole.
TQZApplication::~TQZApplication() { FDocuments.clear(); }

TQZDocument* TQZApplication::Add(const TOleWorker& documentWorker) {
  auto oleDoc = FOleApp->DocumentClass()(this, documentWorker, FOleApp->Worker());
  // Add does not look for an existing entry; GetItems does. The list holds pointers, so a returned
  // document stays at its address when the list grows.
  FDocuments.push_back(std::make_unique<TQZDocument>(this, std::move(oleDoc)));
  return FDocuments.back().get();
}

TQZDocument* TQZApplication::GetItems(const TOleWorker& documentWorker) {
  // Outside the try block on purpose to be noted: if the requested document cannot give its ID,
  // the exception goes to the caller.
  const WideString id = FOleApp->GetDocID(documentWorker);
  for (const auto& document : FDocuments) {
    WideString known;
    try {
      known = FOleApp->GetDocID(document->OleDoc()->Worker());
    } catch (const ::qz::Exception&) {
      continue;  // a document that cannot tell its ID is passed over
    }
    if (known == id || ::qz::WideCompareText(known, id) == 0) return document.get();
  }
  return Add(documentWorker);
}

TQZDocument* TQZApplication::GetActiveDocument() {
  return GetItems(FOleApp->ActiveDocumentWorker());
}

int32_t TQZApplication::GetDocumentCount() { return FOleApp->DocumentCount(); }

void TQZApplication::DocumentChanged() {
  const int32_t open = FOleApp->DocumentCount();
  if (open == 0) {
    FDocuments.clear();
    return;
  }
  // Runs backwards so that erasing shifts only entries already checked: with entry 1 of 0 to 2
  // invalid, 2 is checked, 1 erased, then 0 checked.
  for (auto i = static_cast<int32_t>(FDocuments.size()) - 1; i >= 0; --i) {
    if (!FDocuments[i]->OleDoc()->IsValid()) FDocuments.erase(FDocuments.begin() + i);
  }
  if (open == Count()) return;
  // GetItems is called for its side effect of adding the documents not yet known.
  for (int32_t i = 0; i < open; ++i) GetItems(FOleApp->DocumentWorker(i));
}

bool TQZApplication::GetLiveFormat() { return ::qz::AddinUserConfig().LiveFormat(); }

void TQZApplication::Close() {
  // The UI may be null; progress calls then do nothing.
  if (FUI) FUI->CloseProgress();
}

void TQZApplication::Update(int32_t total, int32_t current) {
  if (FUI) FUI->UpdateProgress(total, current);
}

WideString TQZApplication::RequireCrossDocumentFieldData(
    const oleaddin::TQZOleFieldDataProvider& requester, const WideString& fieldID) {
  // Enumerating another document can ask for cross-document data again: the flag keeps the
  // search from re-entering itself and from running while a citation is being inserted.
  if (CitationUpdating()) return {};
  SetCitationUpdating(true);
  // Resets the flag on each way out, exceptions included. The guard needs a name, as an unnamed
  // one would end at once.
  const auto cleared = ::qz::OnScopeExit([this] { SetCitationUpdating(false); });
  // Index and size are read anew each round, so the loop stands a document being appended during
  // the enumeration.
  for (size_t i = 0; i < FDocuments.size(); ++i) {
    TQZDocument* document = FDocuments[i].get();
    oleaddin::TQZOleDocument* oleDoc = document->OleDoc();
    if (!oleDoc->IsValid()) continue;
    // Enumerating the asking document would free the field that is reading its data.
    if (&oleDoc->FieldData() == &requester) continue;
    document->Enumerate(true);
    WideString data = oleDoc->FindFieldData(fieldID);
    // Empty data counts as not found, and the search goes on with the next document.
    if (!data.empty()) return data;
  }
  return {};
}

}  // namespace qzw::wa::addin
