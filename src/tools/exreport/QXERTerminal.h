// The error-report dialog on a terminal: the dialog's texts and check boxes are printed, and
// the user answers with the letters of the dialog's accelerators, one per line:
//   h, i, n  switch the hardware, operating-system and notes boxes
//   e        type new notes (a line holding only "." ends them)
//   p        preview the whole report
//   s        send immediately;  r  just create the report file;  c  cancel
// The end of the input cancels. Message boxes are printed and answered with their default
// button; the folder of the report file is asked for by name.
#pragma once

#include <istream>
#include <ostream>

#include "platform/MessageBoxes.h"
#include "tools/exreport/QXERMainForm.h"

namespace qz::tools::exreport {

class TReportTerminal : public IReportShell, public platform::IMessageBoxes {
 public:
  TReportTerminal(std::istream& in, std::ostream& out) : FIn(in), FOut(out) {}

  // Shows the dialog until it closes.
  void Run(TfrmMain& form);

  bool BrowseForFolderDlg(WideStringView title, WideString& folder) override;
  void ShowFileInExplorer(const WideString& path) override;
  void BeginWait() override;
  int MessageBox(platform::HWND owner, WideStringView text, WideStringView caption,
                 uint32_t flags) override;

 private:
  void ShowDialog(const TfrmMain& form);
  void ShowChoices(const TfrmMain& form);
  void EditNotes(TfrmMain& form);
  void Print(WideStringView text);
  bool ReadLine(std::string& line);

  std::istream& FIn;
  std::ostream& FOut;
};

}  // namespace qz::tools::exreport
