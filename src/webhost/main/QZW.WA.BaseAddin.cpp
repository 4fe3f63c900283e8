/*
 * Builds the add-in's parts, takes them down again and settles which style a document works in.
 * Initialize loads the user settings first, then makes the client and the dialogs, and last the
 * application, which is given plain pointers to both. PrepareDocument reads and updates those same
 * settings, and CommandExecuted saves them.
 */
#include "webhost/main/QZW.WA.BaseAddin.h"

#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/config/QZCfgFileInfo.h"
#include "webhost/pub/QZW.WA.Pub.ExceptionHandler.h"
#include "webhost/pub/QZW.WA.Pub.RecentStyleAdapter.h"

namespace qzw::wa {

TBaseAddin::~TBaseAddin() {
  // The application goes first, as it was given pointers to the two objects released after it.
  FQZApp.reset();
  FUI.reset();
  FHostManager.reset();
}

void TBaseAddin::Initialize() {
  pub::LoadAddinUserConfig();
  FHostManager = CreateHostManager();
  FUI = CreateUI();
  CreateApplication();
}

void TBaseAddin::CreateApplication() {
  FQZApp = std::make_unique<TQZApplication>(FUI.get(), GetOleFactory());
  FQZApp->SetHostManager(FHostManager.get());
  // The flag is passed on here, so SetWPSBuild has to be called before Initialize to reach the
  // application.
  FQZApp->SetWPSBuild(FWPSBuild);
}

void TBaseAddin::CommandExecuted(const TAddinCommand&) {
  pub::SaveAddinUserConfig();
  // There are no dialogs before Initialize has made them.
  if (FUI) FUI->CloseProgress();
}

void TBaseAddin::DocumentChanged() { FQZApp->DocumentChanged(); }

TQZDocument* TBaseAddin::ObtainActiveDocument() {
  TQZDocument* document = FQZApp->GetActiveDocument();
  PrepareDocument(document);
  return document;
}

void TBaseAddin::PrepareDocument(TQZDocument* document) {
  QZ_CHECK_MSG(document && document->OleDoc(), u"No document to prepare");
  ::qz::TQZConfigAddinUser& settings = ::qz::AddinUserConfig();
  const ::qz::WideString& stored = document->OleDoc()->StyleName();
  // A stored style whose file is missing leaves the user's own choice in place.
  if (!stored.empty() && ::qz::TCfgFileInfoMatrixStyle::Class().FileExists(stored)) {
    settings.SetStyleName(stored);
  }
  try {
    document->LoadStyle(settings.StyleName(), false);
  } catch (const ::qz::Exception&) {
    pub::DebugTrace(::qz::Format(u"load style error , style name is %s", {settings.StyleName()}));
  }
  // A user who never chose a style works in the one the document is formatted in, which later
  // commands switch to by the current style's name.
  if (settings.StyleName().empty()) settings.SetStyleName(document->Style().Name());
}

}  // namespace qzw::wa
