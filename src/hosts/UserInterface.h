// The user-interface service of the add-ins: what they show besides message boxes (which the
// platform services show): the balloon notice, the progress window, the dialogs, the text-input
// box, the file-save dialog, the beep, and the places of windows on the screen. A dialog is a
// view-model (its state, the check of that state, what OK applies) that the service shows by
// its kind; a scripted host answers from a script in tests, the terminal host answers with the
// defaults in Linux runs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/QZXBase.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformTypes.h"

namespace qz::hosts {

using namespace ::platform;

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const noexcept { return Right - Left; }
  int Height() const noexcept { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// How a dialog was closed (the operating system's button values).
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The kinds of control a dialog publishes.
enum TDialogControlKind : uint8_t {
  dckLabel,     // text only
  dckEdit,      // Value is the text
  dckCheckBox,  // Checked
  dckButton,    // pressed, no value
  dckComboBox,  // Items with ItemIndex; Value the selected entry's text
  dckListBox,   // Items with ItemIndex
  dckList,      // rows of List
  dckColor,     // Value the colour as "#RRGGBB"; pressing it chooses another
  dckHotKey,    // Value the key combination as text
  dckPage,      // a page of the dialog: Visible says whether its tab shows
  dckGroup,     // a frame around other controls
};

// The rows of a list control as a host reads them; the list view-models answer through it.
class IDialogList {
 public:
  virtual ~IDialogList() = default;
  virtual int ColumnCount() const = 0;
  virtual qz::WideString ColumnText(int column) const = 0;
  // The rows as shown, top down.
  virtual int RowCount() const = 0;
  virtual qz::WideString CellText(int row, int column) = 0;
  // 0 for a top row, 1 for its children.
  virtual int RowLevel(int) const { return 0; }
  virtual bool RowSelected(int row) const = 0;
  // The focused row, -1 for none.
  virtual int CurrentRow() const = 0;
};

// One control as the dialog publishes it: all a host reads. Bounds, font and the like are the
// form's layout, for a toolkit that draws it.
struct TDialogControl {
  qz::WideString Id;
  TDialogControlKind Kind = dckLabel;
  qz::WideString Caption{};
  qz::WideString Value{};
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
  std::vector<qz::WideString> Items{};
  int ItemIndex = -1;
  IDialogList* List = nullptr;
  // A colour the host gives the control's text by its meaning ("pending note"); empty: none.
  qz::WideString ColorRole{};
  qz::WideString Hint{};
  TRect Bounds{};
};

// The state of one dialog and the user's actions on it. ShowDialog loads it (LoadSettings),
// lets the user act on its controls by their ids, and closes it: OK is taken only when Validate
// answers no message (otherwise the message is shown and the dialog stays open); the close hook
// may still change the result; ApplySettings runs only for mrOk. The view-model closes itself
// by setting ModalResult (a button whose work is done). An action that raises leaves the dialog
// open and ModalResult as it was; the host shows the failure.
class IDialogViewModel {
 public:
  virtual ~IDialogViewModel() = default;
  virtual qz::WideString Validate() { return {}; }

  virtual qz::WideString Caption() const { return {}; }
  virtual std::vector<TDialogControl> Controls() { return {}; }
  virtual void LoadSettings() {}
  virtual void ApplySettings() {}
  // Called with the result the dialog is closing with; may change it.
  virtual void CloseQuery(TModalResult&) {}

  // The user's actions; false when the control does not take the action (unknown, disabled or
  // hidden, or of another kind).
  virtual bool SetText(qz::WideStringView, qz::WideStringView) { return false; }
  virtual bool Toggle(qz::WideStringView) { return false; }
  virtual bool Press(qz::WideStringView) { return false; }
  // A row of a list or an entry of a combo or list box; extend adds it to the selection.
  virtual bool SelectRow(qz::WideStringView, int, bool = false) { return false; }
  // A key the dialog sees before its controls ("Escape", "Enter"); false: not handled, and the
  // host does the default (Escape cancels).
  virtual bool KeyPress(qz::WideStringView) { return false; }
  // The dialog lost the focus to another window.
  virtual void Deactivate() {}

  TModalResult ModalResult = mrNone;
};

// How a dialog ends that the user closes: through its buttons, Escape or the close box.
enum TDialogCloseWay : uint8_t { dcwButton, dcwEscape, dcwCloseBox };

struct TSaveFileOptions {
  qz::WideString Title{};
  qz::WideString Filter{};      // "description|mask|..."
  qz::WideString DefaultExt{};  // without its dot
  qz::WideString InitialDir{};
  qz::WideString FileName{};  // proposed
};

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;

  // The mouse pointer's position and the screen's bounds.
  virtual TPoint CursorPos() = 0;
  virtual TRect ScreenRect() = 0;
  // The bounds of the monitor that holds most of the window (the primary one for none).
  virtual TRect MonitorRect(HWND window) = 0;

  // A notice with title and message at a screen position that closes itself after timeoutMs
  // or at a click; a new one replaces one still shown.
  virtual void ShowBalloon(qz::WideStringView title, qz::WideStringView message, TPoint at,
                           unsigned timeoutMs) = 0;

  // The progress window: opened over owner, then any number of updates, then closed.
  virtual void ProgressOpen(HWND owner, qz::WideStringView caption) = 0;
  virtual void ProgressUpdate(int range, int position) = 0;
  virtual void ProgressClose() = 0;
  // The progress window's message line, and the window itself (for placing it).
  virtual void ProgressMessage(qz::WideStringView) {}
  virtual HWND ProgressWindow() { return kNoWindow; }

  // Shows the dialog of that kind (the name of its form class) modally over owner.
  virtual TModalResult ShowDialog(qz::WideStringView kind, IDialogViewModel& model, HWND owner) = 0;
  // A box with a prompt and one edit field starting with value; true on OK with value edited.
  virtual bool InputQuery(qz::WideStringView caption, qz::WideStringView prompt,
                          qz::WideString& value) = 0;
  // True with the chosen file's name; false when the user cancelled.
  virtual bool PromptSaveFile(const TSaveFileOptions& options, qz::WideString& fileName) = 0;
  // The colour dialog starting on color (0x00BBGGRR); true with the chosen colour, false when
  // the user cancelled (color unchanged).
  virtual bool ChooseColor(uint32_t&) { return false; }
  virtual void Beep() = 0;

  // Window placement: the window's bounds; and moving, sizing and showing it.
  virtual bool GetWindowRect(HWND window, TRect& bounds) = 0;
  virtual void SetWindowPlacement(HWND window, const TRect& bounds, bool topMost, bool show) = 0;
};

// For tests: answers from scripts and records, one line each, everything shown, in order:
// "Balloon <title>: <message> at x,y for n ms", "Progress open <caption>", "Progress n/m",
// "Progress close", "Progress message <text>", "Dialog <kind> -> <ok|cancel>",
// "Invalid <kind>: <message>", "Error <kind>: <message>", "Color #RRGGBB -> <#RRGGBB|cancel>",
// "Input <caption>: <prompt> -> <value|cancel>", "SaveFile <title> -> <name|cancel>", "Beep",
// "Place <window> at l,t,r,b [topmost] [shown]".
class TScriptedUserInterface : public IUserInterface {
 public:
  // One step of the user in a dialog: the kind expected (empty: any; another kind raises an
  // internal error, so a test notices the wrong dialog), what the user does through the
  // dialog's actions, and how the step ends: a button's result (mrNone: none, the dialog stays
  // open for the next step unless it closed itself), Escape or the close box. A dialog whose OK
  // does not validate stays open and takes the next step; an action that raises is recorded and
  // leaves the dialog open. The dialog's first step takes the kind, the steps after it (up to
  // the close) act on the same dialog.
  struct TDialogStep {
    qz::WideString Kind;
    std::function<void(IDialogViewModel&)> Edit;
    TModalResult Result = mrOk;
    TDialogCloseWay Way = dcwButton;
  };

  TPoint CursorPos() override { return Cursor; }
  TRect ScreenRect() override { return Screen; }
  TRect MonitorRect(HWND) override { return Screen; }
  void ShowBalloon(qz::WideStringView title, qz::WideStringView message, TPoint at,
                   unsigned timeoutMs) override;
  void ProgressOpen(HWND owner, qz::WideStringView caption) override;
  void ProgressUpdate(int range, int position) override;
  void ProgressClose() override;
  void ProgressMessage(qz::WideStringView text) override;
  HWND ProgressWindow() override { return ProgressShown ? kProgressWindow : kNoWindow; }
  TModalResult ShowDialog(qz::WideStringView kind, IDialogViewModel& model, HWND owner) override;
  bool InputQuery(qz::WideStringView caption, qz::WideStringView prompt,
                  qz::WideString& value) override;
  bool PromptSaveFile(const TSaveFileOptions& options, qz::WideString& fileName) override;
  bool ChooseColor(uint32_t& color) override;
  void Beep() override;
  bool GetWindowRect(HWND window, TRect& bounds) override;
  void SetWindowPlacement(HWND window, const TRect& bounds, bool topMost, bool show) override;

  TPoint Cursor{100, 100};
  TRect Screen{0, 0, 1920, 1080};
  // Steps of the dialogs in order; a dialog without a step left is cancelled.
  std::deque<TDialogStep> DialogScript;
  // Answers of the input boxes and file-save dialogs in order; nothing (or no answer left)
  // cancels.
  std::deque<std::optional<qz::WideString>> InputAnswers;
  std::deque<std::optional<qz::WideString>> SaveFileAnswers;
  // Answers of the colour dialog in order (0x00BBGGRR); nothing (or no answer left) cancels.
  std::deque<std::optional<uint32_t>> ColorAnswers;
  // The owner each dialog was shown over, in order.
  std::vector<HWND> DialogOwners;
  // The handle the progress window has while it is open.
  static constexpr HWND kProgressWindow = 0x7001;
  // Known windows and their bounds; placing a window records its new bounds here.
  std::vector<std::pair<HWND, TRect>> Windows;
  bool ProgressShown = false;

  std::vector<qz::WideString> Log;
};

// Linux runs without a display service: everything shown is written as a line to the standard
// error stream (or Output); progress is written when its percentage changes. Without Input every
// question gets its default answer: dialogs, input boxes, file-save and colour dialogs are
// cancelled. With Input, a dialog is printed as a titled form, one line per visible control,
// and the lines of Input act on it, one action each:
//   N               picks row N (from 1) of the dialog's first list
//   select ID N     picks row or entry N of the control ID
//   select ID N-M   picks rows N to M of the list ID
//   select ID +N    adds row N to the selection of the list ID (or takes it out, as a click
//                   with Ctrl does); "N-M" and "+N" alone act on the first list
//   set ID TEXT     types TEXT into the control ID
//   lines ID        types the lines that follow into the multi-line box ID, up to a line that
//                   holds only "."
//   toggle ID       checks or clears the check box ID
//   press ID        presses the button ID
//   ok | cancel     presses OK or Cancel
//   escape | enter  presses that key
//   close           the close box
// after each one the controls that changed are printed again. A line that is no action of the
// dialog is a mistake: it is said with the line's number (counted over everything read from
// Input) and what is wrong with it (a control the dialog lacks, with the list of those it has; a
// row past the end of a list; words after an action that takes none), and counted in Mistakes;
// the dialog goes on unless EndInputAtMistake. When Input ends the dialog is cancelled without
// asking anything, so no run waits for input that cannot come. A colour is typed as six
// hexadecimal digits, red first ("#" before them allowed); an empty line cancels.
class TTerminalUserInterface : public IUserInterface {
 public:
  TPoint CursorPos() override { return {}; }
  TRect ScreenRect() override { return {0, 0, 1920, 1080}; }
  TRect MonitorRect(HWND) override { return ScreenRect(); }
  void ShowBalloon(qz::WideStringView title, qz::WideStringView message, TPoint at,
                   unsigned timeoutMs) override;
  void ProgressOpen(HWND owner, qz::WideStringView caption) override;
  void ProgressUpdate(int range, int position) override;
  void ProgressClose() override;
  void ProgressMessage(qz::WideStringView text) override;
  TModalResult ShowDialog(qz::WideStringView kind, IDialogViewModel& model, HWND owner) override;
  bool InputQuery(qz::WideStringView caption, qz::WideStringView prompt,
                  qz::WideString& value) override;
  bool PromptSaveFile(const TSaveFileOptions& options, qz::WideString& fileName) override;
  bool ChooseColor(uint32_t& color) override;
  void Beep() override;
  // A message box as the word processor shows it on the terminal: its caption, text and
  // buttons (the default one in brackets). A box with a choice reads its answer from the next
  // line of Input: the name of a button ("yes", "no", "cancel", "ok", "abort", "retry",
  // "ignore"); any other line is a mistake and the box asks again. It answers its default
  // button only when Input ends (or there is none); a box with one button answers it at once.
  int MessageBox(qz::WideStringView text, qz::WideStringView caption, uint32_t flags);
  bool GetWindowRect(HWND, TRect&) override { return false; }
  void SetWindowPlacement(HWND, const TRect&, bool, bool) override {}

  // Where the user's lines come from; nullptr: nobody answers. Not owned.
  std::istream* Input = nullptr;
  // Where lines go; nullptr: the standard error stream. Not owned.
  std::ostream* Output = nullptr;
  // Output is a terminal: the progress is one line that each update rewrites in place rather
  // than a line per percentage; another line, or the progress's close, clears it, so that no
  // percentage stays behind on the terminal.
  bool ProgressInPlace = false;
  // False: a dialog shows its title, the actions it is given as they are read, and how it
  // closes, not its controls (a transcript of what was answered).
  bool ShowForms = true;
  // A mistake ends Input: nothing after it is read, so a dialog open then is cancelled and a box
  // takes its default (a script stops at its first mistake).
  bool EndInputAtMistake = false;
  // Runs before every line is read from Input, so that the thread's messages and the bus keep
  // being served while the user thinks.
  std::function<void()> OnIdle;

  // The next line of Input without its line end; false when Input ends (or there is none).
  // Whoever else reads Input reads through here, so that line numbers count every line.
  bool ReadInputLine(std::string& line);
  // The number of the line read last, and the mistakes said so far.
  int LineNumber = 0;
  int Mistakes = 0;
  // Says a mistake of the user's line read last (or of the line of that number), with its
  // number, and counts it.
  void Mistake(qz::WideStringView message);
  void Mistake(qz::WideStringView message, int lineNumber);
  // Set by a mistake under EndInputAtMistake: Input is read no more until it is cleared.
  bool InputEnded = false;
  // Writes a line where the terminal writes, clearing a progress line that stands there first.
  void Line(qz::WideStringView text);

 private:
  void Write(const std::string& bytes);
  bool ReadLine(qz::WideString& line);
  bool FProgressPending = false;  // a progress line without its line end stands on the terminal
  qz::WideString FCaption;
  int FLastPercent = -1;
};

// The name of a message box's button (IDYES: "yes"), as the user types it to answer the box.
qz::WideStringView MessageBoxButtonName(int button);

// A caption or label as a menu or a form shows it: "&" marks the access key and "&&" is one
// "&" ("Select && Cite" reads "Select & Cite").
qz::WideString PlainCaption(qz::WideStringView caption);

// The platform's message boxes shown by a terminal user interface.
class TTerminalMessageBoxes : public IMessageBoxes {
 public:
  explicit TTerminalMessageBoxes(TTerminalUserInterface& ui) : FUI(ui) {}
  int MessageBox(HWND, qz::WideStringView text, qz::WideStringView caption,
                 uint32_t flags) override {
    return FUI.MessageBox(text, caption, flags);
  }

 private:
  TTerminalUserInterface& FUI;
};

// The text of a colour (0x00BBGGRR) as "#RRGGBB", and back: six hexadecimal digits, red first,
// "#" before them allowed, blanks around ignored; false for anything else.
qz::WideString ColorToHexText(uint32_t color);
bool HexTextToColor(qz::WideStringView text, uint32_t& color);

}  // namespace qz::hosts
