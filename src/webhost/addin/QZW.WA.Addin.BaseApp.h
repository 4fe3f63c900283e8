// The application model's base: the progress display the formatters report to, the instant
// formatting setting, and the flag that stops a search of the other documents for a copied
// field's data while a citation is inserted or while such a search already runs.
#pragma once

#include "formatter/QZFmtProgress.h"

namespace qzw::wa::host {
class IHostManager;
}  // namespace qzw::wa::host

namespace qzw::wa::addin {

using IProgress = ::qz::IProgress;

class TQZBaseApplication : public IProgress {
 public:
  TQZBaseApplication() = default;
  ~TQZBaseApplication() override = default;
  TQZBaseApplication(const TQZBaseApplication&) = delete;
  TQZBaseApplication& operator=(const TQZBaseApplication&) = delete;

  virtual bool GetLiveFormat() = 0;
  void Close() override = 0;
  void Update(int32_t total, int32_t current) override = 0;
  // The main-application client the documents' format systems use; nullptr before one is set.
  virtual host::IHostManager* GetHostManager() { return nullptr; }

  bool CitationUpdating() const noexcept { return FCitationUpdating; }
  void SetCitationUpdating(bool value) noexcept { FCitationUpdating = value; }
  bool LiveFormat() { return GetLiveFormat(); }
  // The build for WPS Office keeps the bibliography field when a style writes footnotes.
  bool WPSBuild() const noexcept { return FWPSBuild; }
  void SetWPSBuild(bool value) noexcept { FWPSBuild = value; }

 private:
  bool FCitationUpdating = false;
  bool FWPSBuild = false;
};

}  // namespace qzw::wa::addin
