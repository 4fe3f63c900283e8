// The Preferences dialog: starting and quitting the main application with the editor, instant
// formatting, the upgrade of old documents, and the hot keys of the first fourteen add-in
// commands (Alt is part of every one); and exporting the document's references to the library.
// Instant formatting and key binding take effect only when the editor starts again: switching
// one on marks it pending, and the dialog shows the pending note from then on.
#pragma once

#include <array>
#include <cstdint>

#include "addin/ui/QZAddinFrmBase.h"

namespace qz::addin {

// The modifier flags of a hot-key value; its low byte is the key code.
inline constexpr uint16_t kHotKeyShift = 0x2000;
inline constexpr uint16_t kHotKeyCtrl = 0x4000;
inline constexpr uint16_t kHotKeyAlt = 0x8000;

// A hot-key value as text ("Ctrl+Alt+K", "Alt+F5"); empty for 0.
WideString HotKeyToText(uint16_t AValue);
// The reverse: modifiers joined by "+" and one key (a letter, a digit or F1 to F24), any case;
// false for anything else.
bool TextToHotKey(WideStringView AText, uint16_t& AValue);

class TAddinFrmPreference : public TAddinFrmBase {
 public:
  static constexpr WideStringView kKind = u"TAddinFrmPreference";
  // The commands that can have a hot key: nacRunQZ to nacHelp.
  static constexpr int kHotKeyCount = 14;

  TAddinFrmPreference(TAddinDialogContext& AContext, std::function<void()> ASaveSettings = {});

  void LoadSettings() override;
  void ApplySettings() override;
  bool SetText(WideStringView AId, WideStringView AText) override;
  bool Toggle(WideStringView AId) override;
  bool SelectRow(WideStringView AId, int ARow, bool AExtend) override;

  const std::array<uint16_t, kHotKeyCount>& HotKeys() const noexcept { return FHotKeys; }
  // The caption and description of a command of the table, translated.
  static WideString CommandCaption(int ACommand);
  static WideString CommandDescription(int ACommand);

 protected:
  void AddControls(std::vector<TDialogControl>& AControls) override;
  bool DoPress(WideStringView AId) override;

 private:
  WideString EditorCaption() const;
  bool UpgradeVisible() const;

  std::function<void()> FSaveSettings;
  bool FAutoStart = false;
  bool FAutoClose = false;
  bool FLiveFormat = false;
  bool FKeyBinding = false;
  bool FUpgrade = false;
  bool FLiveFormatPending = false;
  bool FKeyBindingPending = false;
  std::array<uint16_t, kHotKeyCount> FHotKeys{};
  int FCommand = -1;
  uint16_t FShortcutKey = 0;
};

}  // namespace qz::addin
