// User-interface and shell helpers shared by the add-in, its dialogs and a few foundation and
// formatter routines: message boxes, the wait cursor, bringing a window to the front, opening
// documents, running a program and waiting for it, the recent-items list, the clipboard, points
// and pixels, colour shades and trimming. They stand on the platform services.
#pragma once

#include <cstdint>
#include <vector>

#include "base/QZXBase.h"
#include "foundation/text/WideStrings.h"
#include "platform/PlatformTypes.h"
#include "platform/ScreenCursor.h"

namespace qz {

using platform::HWND;
using platform::kNoWindow;

// A colour as 0x00BBGGRR, or a system colour: top byte 0xFF and the scheme index below it.
using TColor = uint32_t;

// ----- message boxes --------------------------------------------------------------------------
// Owner is an optional control; the box belongs to the form that contains it, else to the
// foreground window, else to the application's main form, else to no window. Captions are
// translated here; texts come translated.

int ShowMessageBox(WideStringView Text, WideStringView Caption, uint32_t Flags,
                   HWND Owner = kNoWindow);
void ShowInformation(WideStringView Text, HWND Owner = kNoWindow);
int ShowInformationEx(WideStringView Text, uint32_t Flags, HWND Owner = kNoWindow);
// Yes and No; No is the default button when DefaultNo is 1. True when Yes was pressed. The
// caption is "Information", in the x86 add-in "Question".
bool AskYesNo(WideStringView Text, int DefaultNo, HWND Owner = kNoWindow);
// Yes, No and Cancel; DefaultButton 2 makes No the default, 3 Cancel, anything else Yes.
// Answers IDYES, IDNO or IDCANCEL.
int AskYesNoCancel(WideStringView Text, int DefaultButton, HWND Owner = kNoWindow);
void ShowWarning(WideStringView Text, HWND Owner = kNoWindow);
// True without a box when Ask is false; otherwise a warning with Yes and No, true for Yes.
bool ConfirmWarning(WideStringView Text, int DefaultNo, HWND Owner, bool Ask);
void ShowError(WideStringView Text, HWND Owner = kNoWindow);

// ----- cursor and windows ---------------------------------------------------------------------

// Shows the hourglass; answers the cursor shown before, for EndWaitCursor.
platform::TCursor BeginWaitCursor();
void EndWaitCursor(platform::TCursor Cursor);
// Brings Window to the front by every means the desktop allows; true when it is there.
bool ForceForegroundWindow(HWND Window);
bool IsInRange(int Value, int Min, int Max);

// ----- shell and programs ---------------------------------------------------------------------

// Opens FileName with Parameters through the shell, shown normally, Window as parent; answers
// the shell's result (above 32 on success).
int ShellExecuteFile(WideStringView FileName, HWND Window, WideStringView Parameters);
// Starts the program CommandLine[0] with the arguments after it and waits for it. With
// ProcessMessages the application's messages are handled while waiting, until the program ends
// or the application is asked to end (then STILL_ACTIVE is answered and the program goes on);
// otherwise the wait lasts up to Timeout milliseconds (platform::INFINITE: no limit), after which
// the program is killed and 2147483647 answered. Answers the exit code, or -1 when the program
// could not be started.
int RunProgramAndWait(const std::vector<WideString>& CommandLine, int ShowCommand,
                      bool ProcessMessages, uint32_t Timeout);
inline constexpr int kProgramTimedOut = 2147483647;

// ----- lists and text -------------------------------------------------------------------------

// Moves Text to Position (inserts it there when absent); then, when MaxCount > 0, drops entries
// from the end until at most MaxCount remain. Nothing for an empty Text.
void UpdateMRUList(const WideString& Text, TWideStringList& List, int MaxCount, int Position);
WideString ExtractFileNameNoExt(WideStringView Path);
// S without its trailing characters that are in Chars or are U+0000..U+0020.
WideString TrimRightChars(WideStringView S, WideStringView Chars);

// ----- clipboard ------------------------------------------------------------------------------

// Puts RTF (NUL-terminated) in the format "Rich Text Format" and, when Text is not empty, Text
// as UTF-16 text. Waits up to about a second for a clipboard someone else holds. Raises nothing:
// answers whether the clipboard now holds the data, so no caller pastes what was there before.
bool CopyRTFToClipboard(const RawByteString& RTF, WideStringView Text = {});
// The same for RTF held as UTF-16: written in the code page straight into the clipboard's
// buffer, as CopyRTFToClipboard(WideToCodePage(RTF, CodePage)) would put it.
bool CopyWideRTFToClipboard(WideStringView RTF, int32_t CodePage);
// Puts Text in the system's ANSI code page and as UTF-16 text; answers whether it did.
bool CopyTextToClipboard(WideStringView Text);
// Called around pasting through the clipboard; they do nothing.
void EnterClipboardGuard();
void LeaveClipboardGuard();

// ----- measures and colours -------------------------------------------------------------------

// Points x screen pixels per inch / 72, rounded half to even; ERangeError outside 32 bits.
int32_t PointsToPixels(double Points);
double PixelsToPoints(int32_t Pixels);
// A - Trunc(A / B) x B.
double FloatMod(double A, double B);
bool IsSystemColor(TColor Color);
// Each channel less Amount (0 at least); a system colour is first resolved. Amount is 0..255.
TColor DarkenColor(TColor Color, uint8_t Amount);
// Each channel plus Amount (255 at most).
TColor LightenColor(TColor Color, uint8_t Amount);

}  // namespace qz
