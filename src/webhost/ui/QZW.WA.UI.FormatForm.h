// The format dialog: the output style among the recently used ones (or one the main application
// lets the user browse for), the proofread report, synchronising records before formatting, the
// starting number and the two template colours. OK is possible only while the chosen style's
// file exists.
#pragma once

#include "foundation/text/WideStrings.h"
#include "webhost/host/QZW.WA.Host.Win.Manager.h"
#include "webhost/ui/QZW.WA.UI.BaseForm.h"

namespace qzw::wa::ui {

// The colour boxes show red-green-blue, the settings keep blue-green-red: the lowest and the
// third-lowest bytes change places, alpha and green stay.
constexpr int32_t SwapRedBlue(int32_t color) noexcept {
  const auto c = static_cast<uint32_t>(color);
  return static_cast<int32_t>((c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu));
}

class TfrmFormat : public TfrmBase {
 public:
  explicit TfrmFormat(host::IHostManager& host) : FHost(host) {}

  WideString Kind() const override { return u"TfrmFormat"; }
  WideString Caption() const override { return ::qz::Translate(u"Format"); }
  void LoadData() override;
  void SaveData() override;
  // OK stays unavailable while the chosen style's file is missing.
  WideString Validate() override;

  // ----- the user's actions by control id
  bool SetText(WideStringView id, WideStringView text) override;
  bool Toggle(WideStringView id) override;
  bool SelectRow(WideStringView id, int row, bool extend = false) override;

  // The user picks another row of the style box.
  void SelectStyle(int32_t row);
  // The main application's style browser; a chosen style goes to the top of the list.
  void Browse();
  bool OkEnabled() const noexcept { return FOkEnabled; }

  // The state the dialog shows and edits.
  ::qz::TWideStringList StyleTitles;
  int32_t StyleRow = -1;
  bool GenerateReport = false;
  bool UpdateFields = false;
  WideString StartingNumber;
  int32_t PrimaryColor = 0;    // red-green-blue
  int32_t SecondaryColor = 0;  // red-green-blue

 protected:
  void AddControls(std::vector<TDialogControl>& controls) override;
  bool DoPress(WideStringView id) override;

 private:
  void StylesChanged();
  // The colour dialog on a colour box's colour (red-green-blue).
  void ChooseColor(int32_t& color);

  host::IHostManager& FHost;
};

}  // namespace qzw::wa::ui
