// The editor process as the web host sees it: the editor application and one document object
// per editor document a command has touched, matched by the editor's document ID without regard
// to letter case. It answers the editor layer's progress and cross-document data requests.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "webhost/addin/QZW.WA.Addin.BaseApp.h"
#include "webhost/addin/QZW.WA.Addin.Doc.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.App.h"
#include "webhost/ui/QZW.WA.UI.h"

namespace qzw::wa::addin {

using oleaddin::IQZOleEnvironment;
using oleaddin::TOleWorker;
using oleaddin::TQZOleApplication;

// Makes the editor application for the environment of a new application model.
using TQZOleApplicationFactory =
    std::function<std::unique_ptr<TQZOleApplication>(IQZOleEnvironment* env)>;

class TQZApplication : public TQZBaseApplication, public IQZOleEnvironment {
 public:
  // ui is borrowed and outlives the application.
  TQZApplication(ui::IAddinUI* ui, const TQZOleApplicationFactory& oleFactory);
  ~TQZApplication() override;

  // A new document object around the editor document, appended to the known documents.
  TQZDocument* Add(const TOleWorker& documentWorker);
  // The known document of the editor document (same ID, letter case aside), else a new one.
  TQZDocument* GetItems(const TOleWorker& documentWorker);
  // The known documents brought in line with the editor's open documents.
  void DocumentChanged();
  TQZDocument* GetActiveDocument();
  int32_t GetDocumentCount();

  // ----- TQZBaseApplication
  bool GetLiveFormat() override;
  void Close() override;
  void Update(int32_t total, int32_t current) override;
  host::IHostManager* GetHostManager() override { return FHostManager; }
  void SetHostManager(host::IHostManager* hostManager) noexcept { FHostManager = hostManager; }

  // ----- IQZOleEnvironment
  IProgress* GetProgress() override { return this; }
  WideString RequireCrossDocumentFieldData(const oleaddin::TQZOleFieldDataProvider& requester,
                                           const WideString& fieldID) override;

  TQZDocument* ActiveDocument() { return GetActiveDocument(); }
  int32_t Count() const noexcept { return static_cast<int32_t>(FDocuments.size()); }
  TQZDocument* Items(int32_t index) const { return FDocuments.at(index).get(); }
  int32_t DocumentCount() { return GetDocumentCount(); }
  TQZOleApplication& OleApp() noexcept { return *FOleApp; }
  ui::IAddinUI* UI() const noexcept { return FUI; }

 private:
  ui::IAddinUI* FUI;
  host::IHostManager* FHostManager = nullptr;
  // Before the documents, so the documents (and the editor documents they hold) go first.
  std::unique_ptr<TQZOleApplication> FOleApp;
  std::vector<std::unique_ptr<TQZDocument>> FDocuments;
};

}  // namespace qzw::wa::addin
