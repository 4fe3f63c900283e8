// The dialogs, boxes and desktop of qzword. A dialog an add-in opens is a form on the terminal,
// and the lines after the command that opened it act on it, one action a line ("set ID TEXT",
// "select ID N", "press ID", "ok", "cancel", ...), until it closes; a message box with a choice
// takes its answer from the next line ("yes", "no", ...), one with only an OK button answers
// itself and takes no line. The desktop's opener, which the add-ins ask to show their help file
// and web pages, says on the terminal what it would open. What waits for the next line, a dialog
// or a box, is known by its name, for the prompt.
#pragma once

#include <memory>
#include <vector>

#include "hosts/UserInterface.h"
#include "platform/HelpViewer.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"

namespace qz::apps::qzword {

class TQZWordUserInterface : public qz::hosts::TTerminalUserInterface {
 public:
  qz::hosts::TModalResult ShowDialog(WideStringView kind, qz::hosts::IDialogViewModel& model,
                                     ::platform::HWND owner) override;
  bool InputQuery(WideStringView caption, WideStringView prompt, WideString& value) override;
  bool PromptSaveFile(const qz::hosts::TSaveFileOptions& options, WideString& fileName) override;
  bool ChooseColor(uint32_t& color) override;
  // A message box; while it waits for its answer it is named with the buttons that answer it.
  int MessageBox(WideStringView text, WideStringView caption, uint32_t flags);

  // What waits for the next line: the dialog open last ("Edit Citation"), a box with its answers
  // ("Warning [yes/no]"), a question; empty while the lines are commands.
  WideString Waiting() const;

  // The platform's message boxes, shown by this interface.
  std::unique_ptr<::platform::IMessageBoxes> MessageBoxes();
  // The desktop's opener and help viewer, which say on this interface what they open.
  std::unique_ptr<::platform::IShell> Shell();
  std::unique_ptr<::platform::IHelpViewer> HelpViewer();

 private:
  // Runs ask with what is named as what waits for the lines it reads.
  template <class F>
  auto Waits(WideString what, F&& ask);

  std::vector<WideString> FWaiting;
};

}  // namespace qz::apps::qzword
