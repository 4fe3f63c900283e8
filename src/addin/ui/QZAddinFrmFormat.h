// The Format dialog: the output style (from the user's recent styles, or one chosen in the main
// application's style chooser) and the formatting options kept in the add-in user settings. OK
// is enabled only while a style whose file exists is selected. Clear History empties the recent
// styles in the settings at once, also when the dialog is then cancelled.
#pragma once

#include <memory>
#include <vector>

#include "addin/ui/QZAddinFrmBase.h"
#include "foundation/text/WideStrings.h"

namespace qz::addin {

// What the dialog asks of the output-style lists on disk.
class IFormatStyleLists {
 public:
  virtual ~IFormatStyleLists() = default;
  // Reads the user's style list again and tells every configuration-file observer, so that
  // styles the main application added or changed are seen.
  virtual void ReloadStyles() = 0;
  // The titles of ANames, in their order; a name that neither the system nor the user list
  // knows is dropped from ANames.
  virtual std::vector<WideString> FillRecentTitles(TWideStringList& ANames) = 0;
  // Whether the file of the style exists.
  virtual bool StyleFileExists(WideStringView AName) = 0;
};

// The process's style lists and the style folders.
class TFormatStyleLists : public IFormatStyleLists {
 public:
  void ReloadStyles() override;
  std::vector<WideString> FillRecentTitles(TWideStringList& ANames) override;
  bool StyleFileExists(WideStringView AName) override;
};

class TAddinFrmFormat : public TAddinFrmBase {
 public:
  static constexpr WideStringView kKind = u"TAddinFrmFormat";
  // The number of recent styles kept.
  static constexpr int kMaxRecentStyles = 10;

  // AStyles: the style lists; nullptr: the process's. ASaveSettings: how the settings reach
  // their file after OK has applied them in memory; empty: their Change, on the file as it
  // stands then.
  TAddinFrmFormat(TAddinDialogContext& AContext, IFormatStyleLists* AStyles = nullptr,
                  std::function<void()> ASaveSettings = {});

  void LoadSettings() override;
  void ApplySettings() override;
  WideString Validate() override;
  bool SetText(WideStringView AId, WideStringView AText) override;
  bool Toggle(WideStringView AId) override;
  bool SelectRow(WideStringView AId, int ARow, bool AExtend) override;

  // The styles offered, parallel to the combo box's entries, and the selected entry.
  const TWideStringList& Styles() const noexcept { return FStyles; }
  int StyleIndex() const noexcept { return FStyleIndex; }
  bool OKEnabled() const noexcept { return FOKEnabled; }

 protected:
  void AddControls(std::vector<TDialogControl>& AControls) override;
  bool DoPress(WideStringView AId) override;

 private:
  void RefreshStyles();
  void StyleChange();
  void Browse();
  void ClearHistory();
  void ChooseColor(int32_t& AColor);

  std::unique_ptr<TFormatStyleLists> FOwnStyles;
  IFormatStyleLists& FStyleLists;
  std::function<void()> FSaveSettings;
  bool FLoading = false;
  TWideStringList FStyles;
  std::vector<WideString> FTitles;
  int FStyleIndex = -1;
  bool FUpdateFields = false;
  bool FTextFrameStory = false;
  bool FGenRpt = false;
  WideString FStartingNum = u"1";
  int32_t FColor = 0;
  int32_t FSecondColor = 0;
};

using qz::hosts::ColorSettingText;

}  // namespace qz::addin
