/*
 * Binds the application model to a running word processor. The factory looks the running object up
 * by its ProgID and wraps it; the wrapper casts its untyped worker to the Word interface at each
 * use and passes its policy on to the documents it makes. An application without a worker can be
 * made, but asking it for documents raises an internal error.
 */
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.App.h"

namespace qzw::wa::oleaddin {

using namespace ::qz::hosts;
using namespace ::qz::hosts::word;

TWinWordApplication::TWinWordApplication(IQZOleEnvironment* env, TOleWorker worker,
                                         std::shared_ptr<const wordstore::TWordStorePolicy> policy)
    : TQZOleApplication(env, std::move(worker)),
      FPolicy(policy ? std::move(policy) : WebHostPolicy()) {}

TRef<IWordApplication> TWinWordApplication::WordApplication() const {
  auto app = std::dynamic_pointer_cast<IWordApplication>(Worker());
  if (!app) ::qz::RaiseInternalError(u"No Word application");
  return app;
}

TOleWorker TWinWordApplication::GetActiveDocumentWorker() {
  return WordApplication()->ActiveDocument();
}

int32_t TWinWordApplication::GetDocumentCount() { return WordApplication()->Documents()->Count(); }

TOleWorker TWinWordApplication::GetDocumentWorker(int32_t index) {
  // The model counts documents from 0 and Word's collection from 1, so index 0 asks for Item(1).
  return WordApplication()->Documents()->Item(index + 1);
}

TQZOleDocumentClass TWinWordApplication::DocumentClass() {
  // The returned function holds its own share of the policy and not this object, so it can still
  // be called after the application is gone.
  auto policy = FPolicy;
  return [policy](IQZOleEnvironment* env, TOleWorker docWorker,
                  TOleWorker appWorker) -> std::unique_ptr<TQZOleDocument> {
    return TQZOleDocument::New<TWinWordDocument>(env, std::move(docWorker), std::move(appWorker),
                                                 policy);
  };
}

WideString TWinWordApplication::GetDocID(const TOleWorker& docWorker) {
  auto doc = std::dynamic_pointer_cast<IWordDocument>(docWorker);
  if (!doc) ::qz::RaiseInternalError(u"No Word document");
  return doc->FullName();
}

TRef<IWordApplication> GetActiveWordApplication(TComRuntime& com, bool wps) {
  TCLSID classID;
  std::shared_ptr<IComObject> object;
  // An unregistered ProgID, no running instance and an object of another kind all end in the one
  // error below.
  if (com.CLSIDFromProgID(wps ? kWPSApplicationProgID : kWordApplicationProgID, classID).Succeeded() &&
      com.GetActiveObject(classID, object).Succeeded()) {
    if (auto app = std::dynamic_pointer_cast<IWordApplication>(object)) return app;
  }
  ::qz::RaiseInternalError(u"Get Word COM interface failed.");
}

std::unique_ptr<TWinWordApplication> CreateWinWordApplication(
    IQZOleEnvironment* env, TComRuntime& com,
    std::shared_ptr<const wordstore::TWordStorePolicy> policy) {
  // Read before policy is moved into the application. A null policy selects Word here, and the
  // constructor then puts WebHostPolicy() in its place.
  const bool wps = policy && policy->WPSHost;
  TRef<IWordApplication> worker;
  try {
    worker = GetActiveWordApplication(com, wps);
  } catch (const ::qz::EAssertionFailed&) {
    // What follows without a worker is the application model's to decide.
  }
  return std::make_unique<TWinWordApplication>(env, std::move(worker), std::move(policy));
}

}  // namespace qzw::wa::oleaddin
