#include "foundation/app/Common.h"

#include <cmath>
#include <limits>

#include "base/QZBuildProfile.h"
#include "base/QZScopeGuard.h"
#include "foundation/files/QZXFileUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "platform/PlatformServices.h"

namespace qz {

using namespace platform;

namespace {

HWND OwnerWindow(HWND control) {
  auto& s = Services();
  HWND window = control != kNoWindow ? s.Windows->GetParentForm(control) : kNoWindow;
  if (window == kNoWindow) window = s.Windows->GetForegroundWindow();
  if (window == kNoWindow) window = s.Application->GetMainForm();
  return window;
}

uint32_t DefaultNoFlag(int defaultNo) { return defaultNo == 1 ? MB_DEFBUTTON2 : MB_DEFBUTTON1; }

// Bytes of UTF-16LE text with its terminating NUL, as the clipboard's text format holds it.
TClipboardData UnicodeTextData(WideStringView text) {
  TClipboardData data((text.size() + 1) * 2, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    data[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    data[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  return data;
}

TClipboardData BytesWithNul(const RawByteString& bytes) {
  TClipboardData data(bytes.begin(), bytes.end());
  data.push_back(0);
  return data;
}

TColor ResolvedColor(TColor color) {
  return IsSystemColor(color) ? Services().SystemColors->GetSysColor(color & 0x00FFFFFF) & 0xFFFFFF
                              : color;
}

template <typename Shift>
TColor ShiftChannels(TColor color, Shift shift) {
  const TColor rgb = ResolvedColor(color);
  TColor out = 0;
  for (int k = 0; k < 3; ++k) {
    const int channel = static_cast<int>((rgb >> (8 * k)) & 0xFF);
    out |= static_cast<TColor>(shift(channel)) << (8 * k);
  }
  return out;
}

}  // namespace

// ----- message boxes --------------------------------------------------------------------------

int ShowMessageBox(WideStringView Text, WideStringView Caption, uint32_t Flags, HWND Owner) {
  auto& s = Services();
  if (s.Application->IsRightToLeft()) Flags |= MB_RTLREADING;
  return s.MessageBoxes->MessageBox(OwnerWindow(Owner), Text, Caption, Flags);
}

void ShowInformation(WideStringView Text, HWND Owner) {
  ShowMessageBox(Text, Translate(u"Information"), MB_OK | MB_ICONINFORMATION, Owner);
}

int ShowInformationEx(WideStringView Text, uint32_t Flags, HWND Owner) {
  return ShowMessageBox(Text, Translate(u"Information"), Flags, Owner);
}

bool AskYesNo(WideStringView Text, int DefaultNo, HWND Owner) {
  return ShowMessageBox(Text, Translate(IsX86Profile() ? u"Question" : u"Information"),
                        MB_YESNO | MB_ICONQUESTION | DefaultNoFlag(DefaultNo), Owner) == IDYES;
}

int AskYesNoCancel(WideStringView Text, int DefaultButton, HWND Owner) {
  uint32_t def = MB_DEFBUTTON1;
  if (DefaultButton == 2) def = MB_DEFBUTTON2;
  if (DefaultButton == 3) def = MB_DEFBUTTON3;
  return ShowMessageBox(Text, Translate(u"Information"), MB_YESNOCANCEL | MB_ICONQUESTION | def,
                        Owner);
}

void ShowWarning(WideStringView Text, HWND Owner) {
  ShowMessageBox(Text, Translate(u"Warning"), MB_OK | MB_ICONWARNING, Owner);
}

bool ConfirmWarning(WideStringView Text, int DefaultNo, HWND Owner, bool Ask) {
  if (!Ask) return true;
  return ShowMessageBox(Text, Translate(u"Warning"),
                        MB_YESNO | MB_ICONWARNING | DefaultNoFlag(DefaultNo), Owner) == IDYES;
}

void ShowError(WideStringView Text, HWND Owner) {
  ShowMessageBox(Text, Translate(u"Error"), MB_OK | MB_ICONERROR, Owner);
}

// ----- cursor and windows ---------------------------------------------------------------------

TCursor BeginWaitCursor() {
  auto& cursor = *Services().Cursor;
  const TCursor previous = cursor.GetCursor();
  cursor.SetCursor(crHourGlass);
  return previous;
}

void EndWaitCursor(TCursor Cursor) { Services().Cursor->SetCursor(Cursor); }

bool ForceForegroundWindow(HWND Window) {
  auto& w = *Services().Windows;
  if (w.GetForegroundWindow() == Window) return true;
  if (w.IsIconic(Window)) w.ShowNoActivate(Window);
  // The desktop hands the foreground only to the thread that has the user's input, so borrow
  // that thread's input for the moment of the request.
  const HWND foreground = w.GetForegroundWindow();
  w.AttachThreadInput(foreground, true);
  w.SetForegroundWindow(Window);
  w.AttachThreadInput(foreground, false);
  if (w.GetForegroundWindow() != Window) {
    // A click of our own counts as user input, after which the request is granted.
    const HWND helper = w.CreateCornerForm();
    w.SendLeftClick(0, 0);
    w.SetForegroundWindow(Window);
    w.FreeCornerForm(helper);
  }
  return w.GetForegroundWindow() == Window;
}

bool IsInRange(int Value, int Min, int Max) { return Min <= Value && Value <= Max; }

// ----- shell and programs ---------------------------------------------------------------------

int ShellExecuteFile(WideStringView FileName, HWND Window, WideStringView Parameters) {
  return Services().Shell->ShellOpen(Window, FileName, Parameters, SW_SHOWNORMAL);
}

int RunProgramAndWait(const std::vector<WideString>& CommandLine, int ShowCommand,
                      bool ProcessMessages, uint32_t Timeout) {
  if (CommandLine.empty() || CommandLine[0].empty()) return -1;
  auto& s = Services();
  IProcesses& processes = *s.Processes;
  const TProcessHandle process = processes.Start(CommandLine, ShowCommand);
  if (process == 0) return -1;
  int exitCode = STILL_ACTIVE;
  if (ProcessMessages) {
    // Short waits keep the loop from spinning while the user interface stays responsive.
    constexpr uint32_t kPollMs = 10;
    while (true) {
      if (auto code = processes.Wait(process, kPollMs)) {
        exitCode = *code;
        break;
      }
      if (s.Application->Terminated()) break;
      s.Application->ProcessMessages();
    }
  } else if (auto code = processes.Wait(process, Timeout)) {
    exitCode = *code;
  } else {
    processes.Terminate(process);
    exitCode = kProgramTimedOut;
  }
  processes.Close(process);
  return exitCode;
}

// ----- lists and text -------------------------------------------------------------------------

void UpdateMRUList(const WideString& Text, TWideStringList& List, int MaxCount, int Position) {
  if (Text.empty()) return;
  List.BeginUpdate();
  auto endUpdate = OnScopeExit([&List] { List.EndUpdate(); });
  const int32_t index = List.IndexOf(Text);
  if (index >= 0) {
    List.Move(index, Position);
  } else {
    List.Insert(Position, Text);
  }
  if (MaxCount > 0) {
    while (List.Count() > MaxCount) List.Delete(List.Count() - 1);
  }
}

WideString ExtractFileNameNoExt(WideStringView Path) { return WideExtractFileBaseName(Path); }

WideString TrimRightChars(WideStringView S, WideStringView Chars) {
  size_t end = S.size();
  while (end > 0 && (S[end - 1] <= u' ' || Chars.find(S[end - 1]) != WideStringView::npos)) {
    --end;
  }
  return WideString(S.substr(0, end));
}

// ----- clipboard ------------------------------------------------------------------------------

namespace {

// RTF data already ending in its NUL, and the text beside it unless empty.
bool PutRTFOnClipboard(TClipboardData RTF, WideStringView Text) {
  try {
    auto& s = Services();
    IClipboard& clipboard = *s.Clipboard;
    const uint32_t rtfFormat = clipboard.RegisterFormat(u"Rich Text Format");
    if (rtfFormat == 0) return false;
    // Another program may hold the clipboard for a moment: retry for about a second.
    constexpr int kRetries = 19;
    constexpr unsigned kPauseMs = 50;
    bool opened = clipboard.Open();
    for (int retry = 0; !opened && retry < kRetries; ++retry) {
      s.Sleep->Sleep(kPauseMs);
      opened = clipboard.Open();
    }
    if (!opened) return false;
    bool ok = clipboard.Empty() && clipboard.SetData(rtfFormat, std::move(RTF));
    if (ok && !Text.empty()) ok = clipboard.SetData(CF_UNICODETEXT, UnicodeTextData(Text));
    ok = clipboard.Close() && ok;
    return ok;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool CopyRTFToClipboard(const RawByteString& RTF, WideStringView Text) {
  try {
    return PutRTFOnClipboard(BytesWithNul(RTF), Text);
  } catch (...) {
    return false;
  }
}

bool CopyWideRTFToClipboard(WideStringView RTF, int32_t CodePage) {
  try {
    TClipboardData data;
    data.reserve(RTF.size() + 1);
    AppendWideToCodePage(RTF, CodePage, data);
    data.push_back(0);
    return PutRTFOnClipboard(std::move(data), {});
  } catch (...) {
    return false;
  }
}

bool CopyTextToClipboard(WideStringView Text) {
  try {
    IClipboard& clipboard = *Services().Clipboard;
    if (!clipboard.Open()) return false;
    bool ok =
        clipboard.Empty() &&
        clipboard.SetData(CF_TEXT, BytesWithNul(WideToCodePage(Text, GetSystemAnsiCodePage()))) &&
        clipboard.SetData(CF_UNICODETEXT, UnicodeTextData(Text));
    ok = clipboard.Close() && ok;
    return ok;
  } catch (...) {
    return false;
  }
}

void EnterClipboardGuard() {}
void LeaveClipboardGuard() {}

// ----- measures and colours -------------------------------------------------------------------

int32_t PointsToPixels(double Points) {
  const double pixels =
      std::nearbyint(Points * Services().Screen->PixelsPerInch() / 72.0);  // half to even
  if (!(pixels >= std::numeric_limits<int32_t>::min() &&
        pixels <= std::numeric_limits<int32_t>::max())) {
    throw ERangeError(u"Range check error");
  }
  return static_cast<int32_t>(pixels);
}

double PixelsToPoints(int32_t Pixels) { return Pixels * 72.0 / Services().Screen->PixelsPerInch(); }

double FloatMod(double A, double B) { return A - std::trunc(A / B) * B; }

bool IsSystemColor(TColor Color) { return (Color >> 24) == 0xFF; }

TColor DarkenColor(TColor Color, uint8_t Amount) {
  return ShiftChannels(Color, [Amount](int c) { return Amount >= c ? 0 : c - Amount; });
}

TColor LightenColor(TColor Color, uint8_t Amount) {
  return ShiftChannels(Color, [Amount](int c) { return std::min(255, c + Amount); });
}

}  // namespace qz
