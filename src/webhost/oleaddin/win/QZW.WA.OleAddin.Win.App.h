// The web host's editor application bound to the running Word (or WPS Writer), and the factory
// that finds it: the running object of "Word.Application", or of "kwps.Application" in the
// build for WPS Office. The web host never starts the word processor; it is loaded by one.
#pragma once

#include "hosts/ComRuntime.h"
#include "webhost/oleaddin/QZW.WA.OleAddin.App.h"
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.Doc.h"

namespace qzw::wa::oleaddin {

class TWinWordApplication : public TQZOleApplication {
 public:
  TWinWordApplication(IQZOleEnvironment* env, TOleWorker worker,
                      std::shared_ptr<const wordstore::TWordStorePolicy> policy = nullptr);

  TOleWorker GetActiveDocumentWorker() override;
  int32_t GetDocumentCount() override;
  TOleWorker GetDocumentWorker(int32_t index) override;
  TQZOleDocumentClass DocumentClass() override;
  WideString GetDocID(const TOleWorker& docWorker) override;

  word::TRef<word::IWordApplication> WordApplication() const;
  const std::shared_ptr<const wordstore::TWordStorePolicy>& Policy() const noexcept {
    return FPolicy;
  }

 private:
  std::shared_ptr<const wordstore::TWordStorePolicy> FPolicy;
};

inline constexpr WideStringView kWordApplicationProgID = u"word.Application";
inline constexpr WideStringView kWPSApplicationProgID = u"kwps.Application";

// The running word processor of "word.Application" (wps: "kwps.Application"). Raises the
// internal error "Get Word COM interface failed." when none runs.
word::TRef<word::IWordApplication> GetActiveWordApplication(::qz::hosts::TComRuntime& com,
                                                            bool wps);
// The model's application: the running word processor with the environment; without a running
// one, an application without worker (what follows is the application model's to decide).
std::unique_ptr<TWinWordApplication> CreateWinWordApplication(
    IQZOleEnvironment* env, ::qz::hosts::TComRuntime& com,
    std::shared_ptr<const wordstore::TWordStorePolicy> policy);

}  // namespace qzw::wa::oleaddin
