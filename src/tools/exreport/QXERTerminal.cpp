#include "tools/exreport/QXERTerminal.h"

#include <string>

#include "base/QZXSysPath.h"
#include "foundation/files/QZXFileUtils.h"

namespace qz::tools::exreport {

namespace {

// A caption without its accelerator marks ("&&" stays one "&").
WideString WithoutAccelerator(WideStringView caption) {
  WideString text;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text;
}

const char* Box(bool checked) { return checked ? "[x]" : "[ ]"; }

}  // namespace

void TReportTerminal::Print(WideStringView text) {
  std::string bytes = WideToSysPath(text);
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i] == '\r' ? '\n' : bytes[i];
  }
  FOut << out;
}

bool TReportTerminal::ReadLine(std::string& line) {
  if (!std::getline(FIn, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void TReportTerminal::ShowDialog(const TfrmMain& form) {
  Print(TfrmMain::Caption() + u"\n\n");
  Print(Translate(u"Bibrix2 might encounter a problem. We apologize for any inconvenience this "
                  u"may cause.") +
        u"\n");
  Print(Translate(u"Please send us the report. This can help us fix this problem and improve "
                  u"this software.") +
        u"\n");
  Print(Translate(u"No private information will be included in this report.") + u"\n\n");
  ShowChoices(form);
}

void TReportTerminal::ShowChoices(const TfrmMain& form) {
  Print(Translate(u"Include the following contents in the report:") + u"\n");
  FOut << "  " << Box(form.cbReportContentQZ()) << "     ";
  Print(WithoutAccelerator(Translate(u"Information about Bibrix2 and the &exception")) + u"\n");
  FOut << "  " << Box(form.cbReportContentHardware) << " (h) ";
  Print(WithoutAccelerator(Translate(u"&Hardware information of your computer")) + u"\n");
  FOut << "  " << Box(form.cbReportContentOS) << " (i) ";
  Print(WithoutAccelerator(Translate(u"Operating system &information")) + u"\n");
  FOut << "  " << Box(form.cbReportContentNotes) << " (n) ";
  Print(WithoutAccelerator(Translate(u"&Notes")) + u"\n");
  for (const WideChar* at = form.Notes().c_str(); *at;) {
    const WideStringView rest(at);
    size_t end = rest.find(u'\n');
    if (end == WideStringView::npos) end = rest.size();
    Print(u"        " + WideString(rest.substr(0, end)) + u"\n");
    at += end < rest.size() ? end + 1 : end;
  }
  FOut << "      (e) "
       << "edit the notes\n\n";
  FOut << "  (s) ";
  Print(WithoutAccelerator(Translate(u"&Send Immediately")) + u" - " +
        Translate(u"Send anonymously") + u"\n");
  FOut << "  (r) ";
  Print(WithoutAccelerator(Translate(u"Just Create &Report File")) + u" - " +
        Translate(u"After that, you can send it manually as you want") + u"\n");
  FOut << "  (p) ";
  Print(WithoutAccelerator(Translate(u"&Preview")) + u" - " +
        Translate(u"Preview the whole report") + u"\n");
  FOut << "  (c) ";
  Print(WithoutAccelerator(Translate(u"&Cancel")) + u"\n");
}

void TReportTerminal::EditNotes(TfrmMain& form) {
  form.mmoReportContentNotesEnter();
  FOut << "Type the notes; a line holding only \".\" ends them:\n" << std::flush;
  WideString notes;
  std::string line;
  while (ReadLine(line) && line != ".") notes += SysPathToWide(line) + u"\r\n";
  form.mmoReportContentNotesChange(notes);
}

void TReportTerminal::Run(TfrmMain& form) {
  ShowDialog(form);
  std::string line;
  while (!form.Closed()) {
    FOut << "> " << std::flush;
    if (!ReadLine(line)) {
      FOut << '\n';
      form.btnCancelClick();
      break;
    }
    const char choice = line.empty() ? '?' : static_cast<char>(std::tolower(line[0]));
    switch (choice) {
      case 'h':
        form.cbReportContentHardware = !form.cbReportContentHardware;
        ShowChoices(form);
        break;
      case 'i':
        form.cbReportContentOS = !form.cbReportContentOS;
        ShowChoices(form);
        break;
      case 'n':
        form.cbReportContentNotes = !form.cbReportContentNotes;
        ShowChoices(form);
        break;
      case 'e':
        EditNotes(form);
        ShowChoices(form);
        break;
      case 'p':
        form.btnPreviewClick();
        FOut << "----- "
             << "Preview"
             << " -----\n";
        Print(form.PreviewText());
        FOut << "\n----- "
             << "end of the report"
             << " -----\n";
        form.btnPreviewCloseClick();
        break;
      case 's':
        form.btnSendReportClick();
        break;
      case 'r':
        form.btnCreateReportClick();
        break;
      case 'c':
        form.btnCancelClick();
        break;
      default:
        ShowChoices(form);
        break;
    }
  }
  FOut << std::flush;
}

bool TReportTerminal::BrowseForFolderDlg(WideStringView title, WideString& folder) {
  for (;;) {
    if (!title.empty()) Print(WideString(title) + u"\n");
    FOut << "Folder for the report file [";
    Print(folder);
    FOut << "] (an empty line keeps it, \".\" cancels): " << std::flush;
    std::string line;
    if (!ReadLine(line) || line == ".") return false;
    const WideString chosen = line.empty() ? folder : SysPathToWide(line);
    // Only a folder of the file system can be chosen; anything else asks again.
    if (WideDirectoryExists(chosen)) {
      folder = chosen;
      return true;
    }
    FOut << "No such folder.\n";
  }
}

void TReportTerminal::ShowFileInExplorer(const WideString& path) {
  Print(path + u"\n");
  FOut << std::flush;
}

void TReportTerminal::BeginWait() { FOut << "Sending..." << std::endl; }

int TReportTerminal::MessageBox(platform::HWND, WideStringView text, WideStringView caption,
                                uint32_t flags) {
  Print(u"[" + WideString(caption) + u"] " + WideString(text) + u"\n");
  FOut << std::flush;
  return platform::DefaultButtonOf(flags);
}

}  // namespace qz::tools::exreport
