// The Word add-in object: what it does when Word connects and disconnects it, the one entry of
// every command (ExecuteCommand, whatever its source: ribbon, command bar, hot key, command
// field), the session of a document, the progress window of a command, the add-in's dispatch
// interface IWordAddIn2 (31 ribbon callbacks, dispatch ids 201 to 231), Word's application
// events (session refresh, the old-document check, command fields) and the keyboard hook (hot
// keys and instant formatting after Delete or Backspace). The hook's state lives here, one per
// add-in object.
//
// Connection: the user settings are loaded; InitAddin connects the application event sinks
// (three in the x64 build, one in the x86 build), makes the document sessions and the executer,
// and installs the keyboard hook when LiveFormat or KeyBinding is on; then the executer's
// ApplicationStart and the registry marker "Active" = 1. Disconnection undoes it in reverse; the
// marker becomes 0 only when the user unloaded the add-in.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "addin/EventSink.h"
#include "addin/MSOfficeAddIn.h"
#include "addin/QZAddinSession.h"
#include "addin/QZExceptionRpt.h"
#include "addin/QZOleUtils.h"
#include "foundation/addin/QZAddinConfigClasses.h"
#include "foundation/addin/QZAddinConsts.h"
#include "platform/Clock.h"
#include "platform/Keyboard.h"
#include "platform/LoopbackTcp.h"

namespace qz::wordstore {
struct TWordStorePolicy;
}

namespace qz::addin {

class TQZAddInCommandExecuter;
class TAddinFrmProgress;
class TNotifier;
class TfrmBalloon;

// The key of the marker "Active" (the x86 ProgID's key in both builds; the x86 build writes the
// x64 key too).
inline constexpr WideStringView kAddinMarkerKey =
    u"Software\\Microsoft\\Office\\Word\\Addins\\QZWordAddin2.WordAddIn2";
inline constexpr WideStringView kAddinMarkerKeyWin64 =
    u"Software\\Microsoft\\Office\\Word\\Addins\\QZWordAddin2Win64.WordAddIn2";

// The dispatch ids of IWordAddIn2.
enum TWordAddIn2DispID : qz::hosts::DISPID {
  dispQZGetImage = 201,
  dispQZOnAction = 202,
  dispQZGetContent = 203,
  dispQZOnLoad = 227,
  dispQZOnStyleAction = 231,
};

// A shortcut word: the virtual key in the low byte, 0x2000 with Shift, 0x4000 with Ctrl, 0x8000
// with Alt.
uint16_t ShortcutWord(uint32_t VirtualKey, bool Shift, bool Ctrl, bool Alt) noexcept;

// What an add-in object is made with besides its environment: the maker of its document
// sessions (none: commands that need a document meet an internal error), how the add-in
// pastes into documents, which the paper-template wizard follows too (none: the classic
// policy), and the add-in's notification hub, which its dialogs' lists and the upgrade of old
// documents talk through (none: nobody hears them).
struct TQZAddinParts {
  std::function<std::unique_ptr<IQZDocSessions>(qz::hosts::TAddinEnvironment&)> MakeSessions;
  std::shared_ptr<const wordstore::TWordStorePolicy> StorePolicy{};
  TNotifier* Notifier = nullptr;
};

// Makes the style the session's document names the user's style, in memory, when a style file
// of that name exists; another name, or none, changes nothing.
void TakeDocumentStyle(IQZDocSession& session, TQZConfigAddinUser& settings);

class TQZAddInMainWord : public TMSOfficeAddIn {
 public:
  TQZAddInMainWord(WideString className, qz::hosts::TAddinEnvironment& environment,
                   TQZAddinParts parts);
  ~TQZAddInMainWord() override;

  // True while Word has documents and an active one; false on any failure. All commands are
  // enabled together.
  bool CommandGetEnabled(TQZAddinCommand Cmd);
  // Runs a command on the active document's session (Param: the style name of nacSelStyle).
  // Without documents only nacRunQZ, nacWindows and nacHelp run; the others show the balloon
  // "This command is not available because no documents were open.". The progress window is
  // closed afterwards; what escapes is traced ("[WDErr]") and swallowed.
  void ExecuteCommand(TQZAddinCommand ACmd, const WideString& Param = {});
  // Word's application object; nullptr before the connection.
  qz::hosts::word::TRef<qz::hosts::word::IWordApplication> HostApp() const;

  // The session of a Word document (made on first use), reporting progress here, with the
  // document's style (when it names one that exists) made the user's style and loaded.
  IQZDocSession* SessionOf(const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& doc);

  // ----- what the executer and the front ends share
  TMainAppLink& MainAppLink() noexcept { return FMainAppLink; }
  const TQZAddinParts& Parts() const noexcept { return FParts; }
  const TQZExceptionRpt& ExceptionRpt() const noexcept { return FExceptionRpt; }
  IQZDocSessions* DocMgr() const noexcept { return FDocMgr.get(); }
  TQZAddInCommandExecuter* Executer() const noexcept { return FExecuter.get(); }
  bool HookInstalled() const noexcept { return FHook != 0; }
  const std::vector<std::shared_ptr<TWordApplicationEvents2Sink>>& AppEventSinks() const {
    return FAppEventSinks;
  }
  bool SelectionHasQZField() const noexcept { return FSelectionHasQZField; }
  // The progress window is open (from a command's first report to the command's end).
  bool ProgressShown() const noexcept { return FProgress != nullptr; }
  // The balloon of the add-in's notices (made when first asked; one per add-in object, so a new
  // notice replaces the one shown).
  TfrmBalloon& Balloon();
  // A notice in the balloon at the mouse pointer, titled "Bibrix".
  void ShowNotice(WideStringView text);

  // ----- the handlers of Word's events and of the hook (called by the sinks and the hook)
  // Session refresh, then InvalidateCommand(nacSelStyle).
  void OnDocumentChange();
  // Session refresh, then the old-document check.
  void OnDocumentOpen(const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& doc);
  // The x86 build offers the paper-template wizard on a new document made from a template.
  void OnNewDocument(const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& doc);
  // Runs the command of a command field when the selection holds exactly that one field; a
  // recognised command field is deleted (with or without a parameter) before its command runs.
  void OnWindowSelectionChange(const qz::hosts::word::TRef<qz::hosts::word::IWordSelection>& sel);
  // The hook procedure: true swallows the key.
  bool OnKeyboardHook(int Code, uint32_t VirtualKey, uint32_t KeyData);
  // 1 when a hot key ran its command (also when the command failed), else 0.
  int OnHotKey(uint32_t VirtualKey, uint32_t KeyData);
  void OnDeletingKey(bool KeyDown);

 protected:
  void DoOnConnection(int32_t ConnectMode,
                      const std::shared_ptr<qz::hosts::IDispatchObject>& AddInInst,
                      TCustom& custom) override;
  void DoOnDisconnection(int32_t RemoveMode, TCustom& custom) override;
  void DoOnStartupComplete(TCustom&) override {}

  virtual bool InitAddin();
  virtual void FinalizeAddin();
  virtual void InvalidateCommand(TQZAddinCommand Cmd) {}
  // The eight callbacks a variant may answer (the others have fixed answers).
  virtual WideString QZGetContent(const WideString& ControlID);
  virtual bool QZGetEnabled(const WideString& ControlID) { return false; }
  virtual std::shared_ptr<qz::hosts::IDispatchObject> QZGetImage(const WideString& ImgName) {
    return nullptr;
  }
  virtual void QZOnAction(const WideString& ControlID) {}
  virtual void QZOnToggleAction(const WideString& ControlID, bool Value) {}
  virtual void QZOnLoad(const std::shared_ptr<qz::hosts::IDispatchObject>& Ribbon) {}
  virtual void QZOnItemAction(const WideString& ControlID, int32_t Index) {}
  virtual void QZOnStyleAction(const WideString& ControlID) {}

  // The command whose id equals ControlID without regard to case (first in command order);
  // nullopt when none.
  static std::optional<TQZAddinCommand> CommandOfControl(WideStringView ControlID);
  // Writes the marker "Active" (failures ignored).
  void WriteRegistryMarker(uint32_t Value);

 private:
  void RegisterDispatchMembers();
  void RefreshSessions();
  void CheckOldDocument(const qz::hosts::word::TRef<qz::hosts::word::IWordDocument>& doc);
  void InstallHook();
  void RemoveHook();
  void CloseProgress();

  TQZAddinParts FParts;
  TFixedIntegrityLevel FIntegrity;
  platform::TPollSocketWait FSocketWait;
  TMainAppLink FMainAppLink;
  TQZExceptionRpt FExceptionRpt;

  std::vector<std::shared_ptr<TWordApplicationEvents2Sink>> FAppEventSinks;
  std::unique_ptr<IQZDocSessions> FDocMgr;
  std::unique_ptr<TQZAddInCommandExecuter> FExecuter;
  std::optional<std::vector<WideString>> FFieldIDList;
  std::unique_ptr<TAddinFrmProgress> FProgress;
  platform::TSystemClock FBalloonClock;
  std::unique_ptr<TfrmBalloon> FBalloon;
  bool FSelectionHasQZField = false;
  platform::THookHandle FHook = 0;
};

}  // namespace qz::addin
