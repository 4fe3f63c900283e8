// The pop-up reference picker: a caption-less list of a citation's references at the mouse
// pointer. A click on a row or Enter picks a reference; Escape, and the picker losing the focus
// (the user clicked elsewhere or switched windows), cancel. It is not a dialog with buttons: the
// caller waits until the picker closes itself (CloseWith), while the user-interface service keeps
// the thread's messages flowing.
#pragma once

#include <memory>

#include "addin/lists/QZItemListViews.h"
#include "addin/ui/QZAddinFrmBase.h"
#include "addin/ui/QZDialogLists.h"
#include "formatter/QZFmtRefGroups.h"

namespace qz::addin {

class TAddinPopupFrmBase : public IDialogViewModel {
 public:
  static constexpr WideStringView kKind = u"TAddinPopupFrmBase";

  TAddinPopupFrmBase(TAddinDialogContext& AContext, const TFmtRefGroups& AGroups);
  ~TAddinPopupFrmBase() override;
  TAddinPopupFrmBase(const TAddinPopupFrmBase&) = delete;
  TAddinPopupFrmBase& operator=(const TAddinPopupFrmBase&) = delete;

  // Lists the references of Groups, group by group, at the mouse pointer over the window
  // AAddinHandle. True when the user picked one: UID is then the UID of the current reference
  // (unchanged when Enter was pressed with none). False leaves UID unchanged.
  static bool ShowForm(TAddinDialogContext& AContext, platform::HWND AAddinHandle,
                       const TFmtRefGroups& AGroups, TGUID& UID);

  std::vector<TDialogControl> Controls() override;
  void LoadSettings() override;
  // A click on a row: picks it; a click where no row is does nothing.
  bool SelectRow(WideStringView AId, int ARow, bool AExtend) override;
  // Enter picks, even without a current row, but not on a group's header row; Escape cancels.
  bool KeyPress(WideStringView AKey) override;
  void Deactivate() override;

  // Ends the picker with a result: OK for a pick, Cancel otherwise.
  void CloseWith(bool AOk);

  TFmtReferences& Refs() noexcept { return *FRefs; }
  TQZReferenceListView& lstRef() noexcept { return *FList; }
  // Set once the window is placed, once a result is chosen, and when it closed.
  bool Shown() const noexcept { return FShown; }
  bool Closing() const noexcept { return FClosing; }
  bool CloseEvent() const noexcept { return FCloseEvent; }
  qz::hosts::TPoint Position() const noexcept { return FPosition; }

  platform::HWND AddinHandle = platform::kNoWindow;

 private:
  TAddinDialogContext& FContext;
  std::unique_ptr<TFmtReferences> FRefs;
  std::unique_ptr<TQZReferenceListView> FList;
  TTreeDialogList FRows;
  bool FShown = false;
  bool FClosing = false;
  bool FCloseEvent = false;
  qz::hosts::TPoint FPosition{};
};

}  // namespace qz::addin
