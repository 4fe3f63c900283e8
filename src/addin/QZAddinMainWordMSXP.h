// The add-in object for Word before version 12: a command bar "Bibrix3 Toolbar" with one button
// per command (fifteen: the style menu, the style switch and quick format have none), its faces
// from the small toolbar images, and a click sink per button that runs the button's command. The
// bar stays in Word from one run to the next; it is removed when the user unloads the add-in.
#pragma once

#include <array>

#include "addin/QZAddInMainWord.h"

namespace qz::addin {

inline constexpr WideStringView kCommandBarName = u"Bibrix3 Toolbar";

// A button's tag: ACaption + "$$$".
WideString GetCommandButtonTag(WideStringView ACaption);
// Whether a command has a button (every command but nacStyleMenu, nacSelStyle, nacQuickFormat).
bool CommandHasButton(TQZAddinCommand cmd) noexcept;
// The order in which the buttons are added, each in front of the first control: so a new bar
// reads from the left nacRunQZ, nacFindDuplicate, nacSearch, ..., nacWindows, nacHelp.
inline constexpr std::array<TQZAddinCommand, 15> kButtonOrder = {
    nacHelp,       nacWindows, nacPref,   nacUpdate, nacUnformat, nacLocate,
    nacLocateBib,  nacEdit,    nacFormat, nacInsertNote, nacInsertComment,
    nacInsert,     nacSearch,  nacFindDuplicate, nacRunQZ};

class TQZAddInMainWordMSXP : public TQZAddInMainWord {
 public:
  TQZAddInMainWordMSXP(qz::hosts::TAddinEnvironment& environment, TQZAddinParts parts);

  const qz::hosts::word::TRef<qz::hosts::word::ICommandBar>& CommandBar() const noexcept {
    return FCommandBar;
  }
  // The click handler: runs the command whose button tag equals the control's tag without regard
  // to case.
  void OnButtonClick(const qz::hosts::word::TRef<qz::hosts::word::ICommandBarButton>& Ctrl,
                     bool& CancelDefault);

 protected:
  bool InitAddin() override;
  void FinalizeAddin() override;
  void DoOnDisconnection(int32_t RemoveMode, TCustom& custom) override;
  WideString QZGetContent(const WideString& ControlID) override;

 private:
  void BuildBar();
  void AddButton(TQZAddinCommand cmd);
  void SetFace(qz::hosts::word::ICommandBarButton& button, TQZAddinCommand cmd);
  void ConnectSinks();

  std::array<std::shared_ptr<TCommandBarButtonEventsSink>, AddinCommandCount> FBtnEventSinks{};
  qz::hosts::word::TRef<qz::hosts::word::ICommandBar> FCommandBar;
  std::array<qz::hosts::word::TRef<qz::hosts::word::ICommandBarButton>, AddinCommandCount>
      FCommandBarBtns{};
};

}  // namespace qz::addin
