// Runs the web host's commands on the active document: whether a command is enabled, its
// preconditions, the main application, the dialogs and the document model, and one message box
// for any failure once the settings are saved and the progress closed.
//
// One command runs at a time. A command that arrives while another runs (the reverse channel's
// insert, dispatched by the message loop of a dialog the first command has open) is not run
// inside it: it waits and runs once the running command has ended.
#pragma once

#include <deque>

#include "webhost/main/QZW.WA.BaseAddin.h"

namespace qzw::wa {

using ::qz::WideString;
using ::qz::WideStringView;
using pub::TAddinCommandCode;

class TCommandExecutor {
 public:
  // The add-in is borrowed and outlives the executor.
  explicit TCommandExecutor(TBaseAddin* addin) : FAddin(addin) {}

  // Go to, Arrange Window, Help and Find Duplicates always; anything else only while the
  // editor has a document open.
  bool CanExecute(WideStringView identifier);
  // Never lets an exception out. While a command runs, the identifier waits its turn (false
  // answers that it did not run now).
  bool Execute(WideStringView identifier);
  // The identifier followed by "." and the index.
  bool ExecuteOnItem(WideStringView identifier, int32_t index);
  // A key pressed with its modifiers as a hot-key code (key code plus 0x2000 Shift, 0x4000
  // Ctrl, 0x8000 Alt): the first stored hot key equal to it runs its command as the command's
  // ribbon control would. Hot keys count only while key binding is on and was not switched on
  // since the start. True when a hot key took the key (also when its command could not run).
  bool ExecuteHotKey(uint16_t hotkey);
  // The main application started when the user asked for it to be, or closed likewise.
  void ApplicationStart();
  void ApplicationClose();

  bool Running() const noexcept { return FRunning; }
  size_t PendingCount() const noexcept { return FPending.size(); }

 private:
  bool CanExecute(const TAddinCommand& command);
  void RunOne(const TAddinCommand& command);
  void Dispatch(const TAddinCommand& command);

  host::IHostManager& Host() const { return FAddin->HostManager(); }
  TQZDocument& Doc() const;

  void InsertCitation();
  void InsertComment();
  void InsertNote();
  void Format(bool withDialog);
  void SwitchStyle(const WideString& styleName);
  void Update(bool withFormat);
  void IncStyleUsedCount(const WideString& styleName);
  void EditCitation();
  void Locate();
  void LocateBib();
  void OpenSystemURL(const WideString& url);
  void StyleMenu(const WideString& param);
  ::qz::TGUID GetFieldReferenceUID(oleaddin::TQZOleField& field);

  TBaseAddin* FAddin;
  TQZDocument* FQZDoc = nullptr;
  bool FRunning = false;
  std::deque<WideString> FPending;
};

}  // namespace qzw::wa
