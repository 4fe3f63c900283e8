// The dialog service of the web host: what the document model and the command executor may ask
// of the user beyond message boxes. The add-in holds the one service; the model only borrows it.
#pragma once

#include <cstdint>

#include <functional>

#include "foundation/text/QZXUtils.h"
#include "hosts/UserInterface.h"

namespace qz {
class TFmtRefGroups;
}  // namespace qz

namespace qzw::wa::addin {
class TCitation;
class TQZDocument;
}  // namespace qzw::wa::addin

namespace qzw::wa::host {
class IHostManager;
}  // namespace qzw::wa::host

namespace qzw::wa::ui {

class IAddinUI {
 public:
  virtual ~IAddinUI() = default;
  virtual void CloseProgress() = 0;
  // No comment editor is offered: always declines.
  virtual bool ShowEditCommentForm(addin::TCitation* citation) = 0;
  virtual bool ShowEditGroupForm(addin::TCitation* citation, bool secondTemplatesEnabled) = 0;
  virtual bool ShowEditReferenceForm(addin::TCitation* citation, bool secondTemplatesEnabled) = 0;
  virtual bool ShowFormatForm(addin::TQZDocument* document) = 0;
  virtual bool ShowPreferenceForm(addin::TQZDocument* document) = 0;
  // The reference the user picked among the groups' references; false when cancelled.
  virtual bool ShowSelectReferenceForm(::qz::TFmtRefGroups& groups, ::qz::TGUID& uid) = 0;
  virtual void UpdateProgress(int32_t total, int32_t current) = 0;
};

// The host's dialog service: the dialogs as view-models shown by the user-interface service; no
// progress window, no comment editor.
class TAddinUI final : public IAddinUI {
 public:
  // hostManager answers the add-in's main-application client (made after the dialog service).
  TAddinUI(::qz::hosts::IUserInterface& ui, std::function<host::IHostManager&()> hostManager)
      : FUI(ui), FHostManager(std::move(hostManager)) {}

  void CloseProgress() override {}
  bool ShowEditCommentForm(addin::TCitation*) override { return false; }
  bool ShowEditGroupForm(addin::TCitation* citation, bool secondTemplatesEnabled) override;
  bool ShowEditReferenceForm(addin::TCitation* citation, bool secondTemplatesEnabled) override;
  bool ShowFormatForm(addin::TQZDocument* document) override;
  bool ShowPreferenceForm(addin::TQZDocument* document) override;
  bool ShowSelectReferenceForm(::qz::TFmtRefGroups& groups, ::qz::TGUID& uid) override;
  void UpdateProgress(int32_t, int32_t) override {}

 private:
  ::qz::hosts::IUserInterface& FUI;
  std::function<host::IHostManager&()> FHostManager;
};

}  // namespace qzw::wa::ui
