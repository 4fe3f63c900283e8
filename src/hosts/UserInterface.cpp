/*
 * Two user interfaces that need no window: one takes its answers from queues filled beforehand and
 * logs what happened, the other reads commands line by line from a stream and writes dialogs as
 * text. Both run a dialog alike: load the settings, hand each step to the view model, try to
 * close, and apply the settings only after OK. Helpers shared by both hold the closing order and
 * show the failure of an action. The terminal reads through ReadInputLine and writes through
 * Write, which keeps the line count, the end of input and an unfinished progress line consistent.
 */
#include "hosts/UserInterface.h"

#include <cstdio>
#include <iostream>
#include <span>
#include <string>

#include "foundation/app/Common.h"
#include "foundation/encoding/QZXIconv.h"

namespace qz::hosts {

using qz::IntToStr;
using qz::WideString;
using qz::WideStringView;

namespace {

WideString PointText(TPoint p) { return IntToStr(p.X) + u"," + IntToStr(p.Y); }

WideString RectText(const TRect& r) {
  return IntToStr(r.Left) + u"," + IntToStr(r.Top) + u"," + IntToStr(r.Right) + u"," +
         IntToStr(r.Bottom);
}

// mrNone leaves the switch and shares the last line with any value not listed.
WideString ResultText(TModalResult result) {
  switch (result) {
    case mrOk:
      return u"ok";
    case mrCancel:
      return u"cancel";
    case mrYes:
      return u"yes";
    case mrNo:
      return u"no";
    case mrNone:
      break;
  }
  return u"none";
}

// The failure of a user's action is shown the way the toolkit shows an exception that leaves an
// event handler: a warning for EWarning, an error for the rest, nothing for an abort. Answers
// the text shown, empty for an abort.
WideString ShowActionFailure(const qz::Exception& e) {
  if (e.IsSilent()) return {};
  if (dynamic_cast<const qz::EWarning*>(&e)) {
    qz::ShowWarning(e.Message());
  } else {
    qz::ShowError(e.Message());
  }
  return e.Message();
}

// Runs one action of the user; a failure is shown and the dialog goes on. Answers the failure's
// text (empty when the action went through or was aborted).
template <class F>
WideString RunAction(F&& action) {
  // Only qz::Exception and what derives from it is caught; any other exception passes through and
  // ends the dialog's loop.
  try {
    action();
  } catch (const qz::Exception& e) {
    return ShowActionFailure(e);
  }
  return {};
}

// The dialog closes with result: OK first validates (an invalid state is reported through
// invalid and keeps the dialog open), then the close hook may change the result (mrNone keeps
// the dialog open). Answers the final result, mrNone while the dialog stays open.
template <class F>
TModalResult TryClose(IDialogViewModel& model, TModalResult result, F&& invalid) {
  // Cancel, yes and no skip the validation, so a dialog with invalid contents can still be left.
  if (result == mrOk) {
    const WideString message = model.Validate();
    if (!message.empty()) {
      invalid(message);
      // An edit or a button may have put mrOk here already. Left in place, it would make the
      // callers try to close again after the next step.
      model.ModalResult = mrNone;
      return mrNone;
    }
  }
  model.CloseQuery(result);
  // Stored after the hook, so that the model holds the hook's choice and not the one asked for.
  model.ModalResult = result;
  return result;
}

// The end of a dialog's run: only OK applies.
void Finish(IDialogViewModel& model, TModalResult result) {
  // A cancel forced by the end of the script or the input has not been through TryClose, so the
  // result is stored here too, before the model applies anything.
  model.ModalResult = result;
  if (result == mrOk) model.ApplySettings();
}

}  // namespace

WideString ColorToHexText(uint32_t color) {
  // The number holds red in its lowest byte and blue in its third, while the text puts red first:
  // 0xC08040 gives #4080C0. Bits above the third byte are ignored.
  const uint32_t r = color & 0xFF;
  const uint32_t g = (color >> 8) & 0xFF;
  const uint32_t b = (color >> 16) & 0xFF;
  return u"#" + qz::IntToHex((r << 16) | (g << 8) | b, 6);
}

// Takes six digits in either letter case, with blanks around them and one leading # allowed. When
// it answers false, color is unchanged.
bool HexTextToColor(WideStringView text, uint32_t& color) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == u'#') text.remove_prefix(1);
  if (text.size() != 6) return false;
  uint32_t rgb = 0;
  for (const char16_t c : text) {
    uint32_t digit = 0;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      return false;
    }
    // Each digit adds four bits, so six digits fill exactly 24: "4080C0" gives 0x4080C0.
    rgb = rgb << 4 | digit;
  }
  // Swaps the outer bytes and keeps green in the middle, the reverse of ColorToHexText: 0x4080C0
  // becomes 0xC08040.
  color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

// ----- TScriptedUserInterface -----------------------------------------------------------------

void TScriptedUserInterface::ShowBalloon(WideStringView title, WideStringView message, TPoint at,
                                         unsigned timeoutMs) {
  Log.push_back(u"Balloon " + WideString(title) + u": " + WideString(message) + u" at " +
                PointText(at) + u" for " + IntToStr(timeoutMs) + u" ms");
}

void TScriptedUserInterface::ProgressOpen(HWND, WideStringView caption) {
  // The flag stays set until ProgressClose, so a progress left open can be seen after the run.
  ProgressShown = true;
  Log.push_back(u"Progress open " + WideString(caption));
}

void TScriptedUserInterface::ProgressUpdate(int range, int position) {
  Log.push_back(u"Progress " + IntToStr(position) + u"/" + IntToStr(range));
}

void TScriptedUserInterface::ProgressClose() {
  ProgressShown = false;
  Log.push_back(u"Progress close");
}

void TScriptedUserInterface::ProgressMessage(WideStringView text) {
  Log.push_back(u"Progress message " + WideString(text));
}

// Plays the queued steps against the model until one closes the dialog or the queue is empty. In
// each step the edit runs first; if the model then holds a result, the dialog tries to close with
// it and the step's own way of closing is passed over. A step that leaves the dialog open, such as
// an OK that fails validation, is used up, and the next one goes on from the same state.
TModalResult TScriptedUserInterface::ShowDialog(WideStringView kind, IDialogViewModel& model,
                                                HWND owner) {
  DialogOwners.push_back(owner);
  model.ModalResult = mrNone;
  model.LoadSettings();
  bool first = true;
  TModalResult result = mrNone;
  while (result == mrNone && !DialogScript.empty()) {
    // The step is moved out and popped before its edit runs, so a dialog opened by that edit takes
    // its steps from the rest of the queue.
    TDialogStep step = std::move(DialogScript.front());
    DialogScript.pop_front();
    // Only the first step is held against the kind of dialog, and an empty Kind fits any. A
    // mismatch is raised at once, before the step can act on the wrong dialog.
    if (first && !step.Kind.empty() && step.Kind != kind) {
      qz::RaiseInternalError(u"The script expected the dialog " + step.Kind + u", not " +
                             WideString(kind));
    }
    first = false;
    const auto logInvalid = [&](const WideString& message) {
      Log.push_back(u"Invalid " + WideString(kind) + u": " + message);
    };
    const auto act = [&](auto&& action) {
      // An action may set a result and then fail. The earlier result is put back so that a failed
      // action does not close the dialog.
      const TModalResult before = model.ModalResult;
      const WideString failure = RunAction(action);
      if (!failure.empty()) {
        Log.push_back(u"Error " + WideString(kind) + u": " + failure);
        model.ModalResult = before;
      }
    };
    if (step.Edit) act([&] { step.Edit(model); });
    if (model.ModalResult != mrNone) {
      result = TryClose(model, model.ModalResult, logInvalid);
      continue;
    }
    switch (step.Way) {
      case dcwEscape:
        act([&] {
          // The model is offered the key first, and cancel follows only when it did not use it.
          if (!model.KeyPress(u"Escape")) model.ModalResult = mrCancel;
        });
        if (model.ModalResult != mrNone) result = TryClose(model, model.ModalResult, logInvalid);
        break;
      case dcwCloseBox:
        // The close box goes straight to cancel without offering a key, but the close hook can
        // still keep the dialog open.
        result = TryClose(model, mrCancel, logInvalid);
        break;
      case dcwButton:
        // mrNone makes a step that only edits and leaves the dialog open for the next one.
        if (step.Result != mrNone) result = TryClose(model, step.Result, logInvalid);
        break;
    }
  }
  if (result == mrNone) result = mrCancel;  // the script is used up: nobody is there
  Log.push_back(u"Dialog " + WideString(kind) + u" -> " + ResultText(result));
  Finish(model, result);
  return result;
}

// Takes the next prepared answer from the queue. An empty queue counts as a cancel, which is
// logged like an answer and leaves value as it was.
bool TScriptedUserInterface::InputQuery(WideStringView caption, WideStringView prompt,
                                        WideString& value) {
  std::optional<WideString> answer;
  if (!InputAnswers.empty()) {
    answer = std::move(InputAnswers.front());
    InputAnswers.pop_front();
  }
  Log.push_back(u"Input " + WideString(caption) + u": " + WideString(prompt) + u" -> " +
                (answer ? *answer : WideString(u"cancel")));
  if (!answer) return false;
  value = *answer;
  return true;
}

bool TScriptedUserInterface::PromptSaveFile(const TSaveFileOptions& options, WideString& fileName) {
  std::optional<WideString> answer;
  if (!SaveFileAnswers.empty()) {
    answer = std::move(SaveFileAnswers.front());
    SaveFileAnswers.pop_front();
  }
  Log.push_back(u"SaveFile " + options.Title + u" -> " +
                (answer ? *answer : WideString(u"cancel")));
  if (!answer) return false;
  fileName = *answer;
  return true;
}

bool TScriptedUserInterface::ChooseColor(uint32_t& color) {
  std::optional<uint32_t> answer;
  if (!ColorAnswers.empty()) {
    answer = ColorAnswers.front();
    ColorAnswers.pop_front();
  }
  // Logged before color is overwritten, since the line shows both the offered and the chosen
  // color.
  Log.push_back(u"Color " + ColorToHexText(color) + u" -> " +
                (answer ? ColorToHexText(*answer) : WideString(u"cancel")));
  if (!answer) return false;
  color = *answer;
  return true;
}

void TScriptedUserInterface::Beep() { Log.push_back(u"Beep"); }

// An unknown window answers false and leaves bounds as they were.
bool TScriptedUserInterface::GetWindowRect(HWND window, TRect& bounds) {
  for (const auto& [w, r] : Windows) {
    if (w == window) {
      bounds = r;
      return true;
    }
  }
  return false;
}

void TScriptedUserInterface::SetWindowPlacement(HWND window, const TRect& bounds, bool topMost,
                                                bool show) {
  Log.push_back(u"Place " + IntToStr(window) + u" at " + RectText(bounds) +
                (topMost ? u" topmost" : u"") + (show ? u" shown" : u""));
  // A window not yet in the list is added at the end, so GetWindowRect finds it from then on. The
  // topmost and shown flags are kept in the log line only.
  for (auto& [w, r] : Windows) {
    if (w == window) {
      r = bounds;
      return;
    }
  }
  Windows.emplace_back(window, bounds);
}

// ----- TTerminalUserInterface -----------------------------------------------------------------

WideString PlainCaption(WideStringView caption) {
  // Takes out the marks of access keys: a single & vanishes and a doubled one stands for itself.
  // "&Save" gives "Save", "R&&D" gives "R&D", and a & at the very end is dropped.
  WideString out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 < caption.size() && caption[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

namespace {

// The lines of one control on the terminal; none for a hidden one.
std::vector<WideString> ControlLines(const TDialogControl& c) {
  // The head line comes first, then the further lines of an edit, the entries of a box or the rows
  // of a list. A hidden control has no lines but still keeps its place in FormLines, so that two
  // states of a form can be compared by index.
  std::vector<WideString> lines;
  if (!c.Visible) return lines;
  const WideString caption = PlainCaption(c.Caption);
  WideString head = u"  " + c.Id + u"  ";
  // A multi-line box shows its first line in the brackets and each further line under it.
  std::vector<WideString> more;
  WideString value = c.Value;
  if (c.Kind == dckEdit && value.find(u'\n') != WideString::npos) {
    WideString rest;
    // The bound includes the length, so a text that ends in a line feed yields an empty last line.
    // For "a\r\nb" the first pass ends at 2 and gives "a" without its carriage return, the second
    // starts at 3 and gives "b", and start 5 ends the loop.
    for (size_t start = 0; start <= c.Value.size();) {
      size_t end = std::min(c.Value.find(u'\n', start), c.Value.size());
      WideString line = c.Value.substr(start, end - start);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      if (start == 0) {
        value = line;
      } else {
        more.push_back(u"        [" + line + u"]");
      }
      start = end + 1;
    }
  }
  switch (c.Kind) {
    case dckLabel:
      head += caption;
      break;
    case dckEdit:
      head += caption + (caption.empty() ? u"" : u" ") + u"[" + value + u"]";
      break;
    case dckHotKey:
    case dckColor:
      head += caption + (caption.empty() ? u"" : u" ") + u"[" + c.Value + u"]";
      break;
    case dckCheckBox:
      head += WideString(c.Checked ? u"[x] " : u"[ ] ") + caption;
      break;
    case dckButton:
      head += u"<" + caption + u">";
      break;
    case dckComboBox:
    case dckListBox:
      head += caption + (caption.empty() ? u"" : u" ") + u"[" + c.Value + u"]";
      break;
    case dckList:
      head += caption;
      break;
    case dckPage:
      // Pages and groups replace the head line, id included, as they are headings and no action is
      // aimed at them.
      head = u"  -- " + caption + u" --";
      break;
    case dckGroup:
      head = u"  " + caption + u":";
      break;
  }
  if (!c.Enabled) head += u" (disabled)";
  if (!c.ColorRole.empty()) head += u" (" + c.ColorRole + u")";
  lines.push_back(std::move(head));
  lines.insert(lines.end(), more.begin(), more.end());
  if (c.Kind == dckComboBox || c.Kind == dckListBox) {
    for (size_t i = 0; i < c.Items.size(); ++i) {
      // Entries are numbered from 1, as ParseRow reads them, while ItemIndex counts from 0: an
      // index of 1 marks the entry shown as 2.
      lines.push_back(WideString(static_cast<int>(i) == c.ItemIndex ? u"    > " : u"      ") +
                      IntToStr(static_cast<int64_t>(i) + 1) + u" " + c.Items[i]);
    }
  }
  if (c.Kind == dckList && c.List) {
    IDialogList& list = *c.List;
    WideString header = u"        ";
    for (int col = 0; col < list.ColumnCount(); ++col) {
      header += (col ? u" | " : u"") + list.ColumnText(col);
    }
    lines.push_back(header);
    const int current = list.CurrentRow();
    for (int row = 0; row < list.RowCount(); ++row) {
      // ">" marks the current row and "*" a selected one, and a row can have both. The row's level
      // indents its text by two blanks each.
      WideString text = row == current ? u"    > " : u"      ";
      text += list.RowSelected(row) ? u"*" : u" ";
      text +=
          IntToStr(row + 1) + u" " + WideString(static_cast<size_t>(list.RowLevel(row)) * 2, u' ');
      for (int col = 0; col < list.ColumnCount(); ++col) {
        text += (col ? u" | " : u"") + list.CellText(row, col);
      }
      lines.push_back(std::move(text));
    }
  }
  return lines;
}

std::vector<std::vector<WideString>> FormLines(IDialogViewModel& model) {
  std::vector<std::vector<WideString>> out;
  for (const TDialogControl& c : model.Controls()) out.push_back(ControlLines(c));
  return out;
}

// The first word of text, and the rest after the blank that ends it.
WideString NextWord(WideStringView& text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  // Only the one blank that ends the word is taken with it. After "set name  two", the rest is "
  // two", so further blanks stay part of the text being set.
  const size_t end = std::min(text.find(u' '), text.size());
  WideString word(text.substr(0, end));
  text.remove_prefix(end);
  if (!text.empty()) text.remove_prefix(1);
  return word;
}

// Reads a row from 1 to 999999 and answers it counted from 0: "12" gives 11. The limit of six
// digits keeps the value within int. Signs, blanks and "0" are refused, and row is then unchanged.
bool ParseRow(WideStringView text, int& row) {
  if (text.empty() || text.size() > 6) return false;
  int value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  if (value < 1) return false;
  row = value - 1;
  return true;
}

// Rows as typed: "N" picks row N, "N-M" rows N to M, "+N" adds row N to the selection.
struct TRowPick {
  // Both ends count from 0 and belong to the pick: "3-5" gives First 2 and Last 4.
  int First = 0;
  int Last = 0;
  bool Extend = false;
};

bool ParseRowPick(WideStringView text, TRowPick& pick) {
  pick = {};
  if (!text.empty() && text.front() == u'+') {
    pick.Extend = true;
    // One row only may follow the plus: "+2-4" fails here, because ParseRow takes no dash.
    if (!ParseRow(text.substr(1), pick.First)) return false;
    pick.Last = pick.First;
    return true;
  }
  const size_t dash = text.find(u'-');
  if (dash == WideStringView::npos) {
    if (!ParseRow(text, pick.First)) return false;
    pick.Last = pick.First;
    return true;
  }
  // A range with an end missing or reversed, such as "5-3", is refused. The fields of pick mean
  // something only when the answer is true.
  return ParseRow(text.substr(0, dash), pick.First) && ParseRow(text.substr(dash + 1), pick.Last) &&
         pick.First <= pick.Last;
}

// What a user's action names that the dialog lacks, as its form tells: a control it has not (with
// those it has), a row past the end of a list. Empty when the form has all it names.
WideString MissingPart(IDialogViewModel& model, WideStringView id, const TRowPick* pick) {
  // Held in a local vector, since found points into it until the end.
  const std::vector<TDialogControl> controls = model.Controls();
  // A control's own parts go by its id and a dotted suffix ("chklst.2").
  const WideStringView owner = id.substr(0, id.find(u'.'));
  const TDialogControl* found = nullptr;
  for (const TDialogControl& c : controls) {
    if (c.Id == id || c.Id == owner) found = &c;
  }
  if (found == nullptr) {
    WideString named;
    // Lists the controls that an action can name, so hidden ones, headings and labels are left
    // out.
    for (const TDialogControl& c : controls) {
      if (!c.Visible || c.Id.empty() || c.Kind == dckLabel || c.Kind == dckPage ||
          c.Kind == dckGroup) {
        continue;
      }
      named += (named.empty() ? u"" : u", ") + c.Id;
    }
    return u"the dialog has no control " + WideString(id) + u" (its controls: " + named + u")";
  }
  // Without rows to check, it is enough that the control exists. For a hidden control the row
  // count is not told, and the model itself decides about the pick.
  if (pick == nullptr || !found->Visible) return {};
  int count = -1;
  bool rows = true;
  if (found->Kind == dckList && found->List) {
    count = found->List->RowCount();
  } else if (found->Kind == dckListBox || found->Kind == dckComboBox) {
    count = static_cast<int>(found->Items.size());
    rows = false;
  }
  // The count stays -1 for a control without rows, and then there is nothing to report. Last
  // counts from 0, so with 3 rows a typed 4 arrives as 3 and is past the end.
  if (count < 0 || pick->Last < count) return {};
  const WideString unit =
      rows ? (count == 1 ? u" row" : u" rows") : (count == 1 ? u" entry" : u" entries");
  return found->Id + u" has " + (count == 0 ? u"no" : IntToStr(count)) + unit;
}

// A mistake quotes what was typed, and a key such as Home or an arrow types an escape sequence
// that the terminal would carry out instead of showing: it is shown as the terminal echoes it.
WideString VisibleControls(WideStringView text) {
  WideString shown;
  shown.reserve(text.size());
  for (const char16_t c : text) {
    if (c == u'\x7F') {
      shown += u"^?";
    } else if (c < 0x20 && c != u'\t') {
      shown += u'^';
      // Caret notation adds 0x40 to the code: Escape, 0x1B, becomes "^[", so an up arrow shows as
      // "^[[A".
      shown += static_cast<char16_t>(c + 0x40);
    } else {
      shown += c;
    }
  }
  return shown;
}

// Picks the rows as a user does with clicks: the first row, then each further one with Shift.
bool SelectRows(IDialogViewModel& model, WideStringView id, const TRowPick& pick) {
  // A refused row ends the pick; rows taken before it are not given back here.
  if (!model.SelectRow(id, pick.First, pick.Extend)) return false;
  for (int row = pick.First + 1; row <= pick.Last; ++row) {
    if (!model.SelectRow(id, row, true)) return false;
  }
  return true;
}

}  // namespace

// Flushes after each piece, so that a question or a progress text without a line feed is seen
// before the program waits or works on. Without an Output the bytes go to standard error, apart
// from standard output.
void TTerminalUserInterface::Write(const std::string& bytes) {
  if (Output) {
    Output->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Output->flush();
  } else {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  }
}

// Back to the start of the terminal's line, and the line cleared.
constexpr const char* kClearLine = "\r\x1b[K";

void TTerminalUserInterface::Line(WideStringView text) {
  std::string line = qz::WideToUTF8(text) + "\n";
  if (FProgressPending) {
    // The line takes the progress's place; the next update shows the progress again.
    FProgressPending = false;
    // No percentage from 0 up equals -1, so the next update is written even if the figure has not
    // moved.
    FLastPercent = -1;
    line.insert(0, kClearLine);
  }
  Write(line);
}

bool TTerminalUserInterface::ReadInputLine(std::string& line) {
  // Once Mistake has set InputEnded, callers get the same answer as at the end of the stream,
  // though lines may be left in it. OnIdle runs before each read because the read may block.
  if (InputEnded) return false;
  if (OnIdle) OnIdle();
  if (!Input || !std::getline(*Input, line)) return false;
  // Counted after a successful read, so LineNumber is the number of the last line taken, which
  // Mistake quotes.
  ++LineNumber;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool TTerminalUserInterface::ReadLine(WideString& line) {
  std::string bytes;
  if (!ReadInputLine(bytes)) return false;
  line = qz::UTF8ToWide(bytes);
  return true;
}

void TTerminalUserInterface::Mistake(WideStringView message) { Mistake(message, LineNumber); }

void TTerminalUserInterface::Mistake(WideStringView message, int lineNumber) {
  ++Mistakes;
  Line(u"line " + IntToStr(lineNumber) + u": " + VisibleControls(message));
  // With this switch a wrong line stops the reading: an open dialog is then cancelled and a
  // message box takes its default, instead of later lines being applied to a state they were not
  // written for.
  if (EndInputAtMistake) InputEnded = true;
}

void TTerminalUserInterface::ShowBalloon(WideStringView title, WideStringView message, TPoint,
                                         unsigned) {
  Line(WideString(title) + u": " + WideString(message));
}

void TTerminalUserInterface::ProgressOpen(HWND, WideStringView caption) {
  FCaption = caption.empty() ? WideString(u"Progress") : WideString(caption);
  FLastPercent = -1;
}

void TTerminalUserInterface::ProgressUpdate(int range, int position) {
  // 100LL widens the product before the division: 30000000 of 60000000 gives 50, while the
  // product, 3000000000, would not fit in an int. A range of 0 or less counts as 0 percent.
  const int percent = range > 0 ? static_cast<int>(100LL * position / range) : 0;
  // Updates within one percent write nothing: with a range of 1000, positions 500 to 509 show once
  // as 50%.
  if (percent == FLastPercent) return;
  FLastPercent = percent;
  const WideString text = FCaption + u": " + IntToStr(percent) + u"%";
  if (!ProgressInPlace) {
    Line(text);
    return;
  }
  // Back to the line's start, the text, and the rest of a longer line before cleared.
  Write("\r" + qz::WideToUTF8(text) + "\x1b[K");
  // The text stands on an unfinished line. The flag tells Line and ProgressClose to wipe it before
  // anything else is written.
  FProgressPending = true;
}

void TTerminalUserInterface::ProgressClose() {
  FLastPercent = -1;
  if (FProgressPending) {
    FProgressPending = false;
    Write(kClearLine);
  }
}

void TTerminalUserInterface::ProgressMessage(WideStringView text) {
  // The message is not written by itself; it becomes the caption of the updates that follow. An
  // empty one keeps the old caption.
  if (!text.empty()) FCaption = WideString(text);
}

// Runs the dialog as a conversation: the form is written, each input line is one action on the
// model, and the controls that changed are written again with a star. An action can fail with an
// exception, which is shown after "!", or not be taken, which counts as a mistake and gives a
// reason when the form tells one. The dialog closes through a command or through a result that the
// model sets during an action.
TModalResult TTerminalUserInterface::ShowDialog(WideStringView kind, IDialogViewModel& model,
                                                HWND) {
  // Nobody can answer, so the dialog is cancelled before its settings are loaded.
  if (!Input) {
    Line(u"Dialog " + PlainCaption(model.Caption().empty() ? WideString(kind) : model.Caption()) +
         u": cancelled (no display)");
    return mrCancel;
  }
  model.ModalResult = mrNone;
  model.LoadSettings();
  // Taken once at the start, so the closing line names the dialog as it was opened even if its
  // caption changes meanwhile.
  const WideString title = model.Caption().empty() ? WideString(kind) : model.Caption();
  Line(u"== " + PlainCaption(title) + u" ==");
  auto shown = FormLines(model);
  if (ShowForms) {
    for (const auto& lines : shown) {
      for (const auto& line : lines) Line(line);
    }
  }
  const auto invalid = [&](const WideString& message) { Line(u"! " + message); };
  TModalResult result = mrNone;
  WideString input;
  while (result == mrNone) {
    if (!ReadLine(input)) {
      // Nobody is left to answer: the dialog is cancelled, and nothing is asked on the way out.
      result = mrCancel;
      break;
    }
    // A view into input, so input must stay unchanged until the action is done; the "lines"
    // command therefore reads into a string of its own.
    WideStringView rest = input;
    const WideString verb = NextWord(rest);
    if (verb.empty()) continue;
    // With the forms switched off, the typed line is echoed so that the output still shows what
    // was done.
    if (!ShowForms) Line(u"  " + input);
    bool taken = true;
    // Why the action was not taken, when the form tells.
    WideString fault;
    // The words after an action that takes nothing more, or after the control it takes.
    const auto nothingMore = [&](WideStringView more) {
      while (!more.empty() && more.front() == u' ') more.remove_prefix(1);
      if (more.empty()) return true;
      fault = u"\"" + verb + u"\" takes nothing after " +
              (verb == u"toggle" || verb == u"press" ? u"its control" : u"it");
      taken = false;
      return false;
    };
    TModalResult closeWith = mrNone;
    // A return inside this lambda ends only the action; the report, the closing check and the
    // redrawing after it still run.
    const WideString failure = RunAction([&] {
      TRowPick pick;
      // A row past the end of the list is not handed on: the list has no such row to click.
      const auto selectRows = [&](WideStringView id, bool rows) {
        fault = MissingPart(model, id, rows ? &pick : nullptr);
        taken = rows && fault.empty() && SelectRows(model, id, pick);
      };
      if (ParseRowPick(verb, pick)) {
        if (!nothingMore(rest)) return;
        // A bare row pick goes to the first visible list. If there is none, taken stays false and
        // the line is reported as no action of this dialog.
        taken = false;
        for (const TDialogControl& c : model.Controls()) {
          if (c.Visible && (c.Kind == dckList || c.Kind == dckListBox)) {
            selectRows(c.Id, true);
            break;
          }
        }
      } else if (verb == u"select") {
        const WideString id = NextWord(rest);
        // Rows that do not parse make the second argument false. The control is then still looked
        // up, so a wrong id is named, but nothing is picked.
        selectRows(id, ParseRowPick(NextWord(rest), pick));
      } else if (verb == u"set") {
        const WideString id = NextWord(rest);
        // The rest of the line goes in as it is, inner blanks included; with nothing after the id
        // the text becomes empty.
        taken = model.SetText(id, rest);
        if (!taken) fault = MissingPart(model, id, nullptr);
      } else if (verb == u"lines") {
        const WideString id = NextWord(rest);
        WideString text;
        WideString line;
        // Reads until a line with a single dot or the end of the input. "a", "b" and "." give
        // "a\r\nb", and a dot at once gives an empty text.
        for (bool first = true; ReadLine(line) && line != u"."; first = false) {
          if (!ShowForms) Line(u"  " + line);
          text += (first ? u"" : u"\r\n") + line;
        }
        taken = model.SetText(id, text);
        if (!taken) fault = MissingPart(model, id, nullptr);
      } else if (verb == u"toggle" || verb == u"press") {
        const WideString id = NextWord(rest);
        if (!nothingMore(rest)) return;
        taken = verb == u"toggle" ? model.Toggle(id) : model.Press(id);
        if (!taken) fault = MissingPart(model, id, nullptr);
      } else if (verb == u"ok" || verb == u"cancel" || verb == u"close" || verb == u"escape" ||
                 verb == u"enter") {
        if (!nothingMore(rest)) return;
        if (verb == u"ok") {
          closeWith = mrOk;
        } else if (verb == u"escape") {
          if (!model.KeyPress(u"Escape")) closeWith = mrCancel;
        } else if (verb == u"enter") {
          // Enter closes nothing by itself. If the model sets ModalResult on it, the check after
          // the action picks that up.
          taken = model.KeyPress(u"Enter");
        } else {
          closeWith = mrCancel;
        }
      } else {
        taken = false;
      }
    });
    if (!failure.empty()) Line(u"! " + failure);
    if (!taken) {
      Mistake(u"\"" + input + u"\"" +
              (fault.empty()
                   ? WideString(u" is no action of this dialog (N, N-M, +N, select ID ROWS, "
                                u"set ID TEXT, lines ID, toggle ID, press ID, ok, cancel, "
                                u"escape, enter, close)")
                   : u": " + fault));
    }
    // A closing command goes before a result that the model set during the action; with neither,
    // the dialog stays open.
    if (closeWith == mrNone) closeWith = model.ModalResult;
    if (closeWith != mrNone) {
      result = TryClose(model, closeWith, invalid);
      // When validation or the close hook holds the dialog open, the code goes on to the
      // redrawing, so changes made on the way are shown.
      if (result != mrNone) break;
    }
    auto now = FormLines(model);
    // Controls are compared by position, and a changed one is written in full. One that has become
    // hidden has no lines, so nothing is written for it. The star takes the place of the first two
    // blanks, which keeps the columns.
    for (size_t i = 0; i < now.size() && ShowForms; ++i) {
      if (i < shown.size() && shown[i] == now[i]) continue;
      for (const auto& line : now[i]) Line(u"* " + line.substr(std::min<size_t>(2, line.size())));
    }
    shown = std::move(now);
  }
  // The user knows the dialog by its caption, not by its form's class.
  Line(u"Dialog " + PlainCaption(title) + u" -> " + ResultText(result));
  Finish(model, result);
  return result;
}

bool TTerminalUserInterface::InputQuery(WideStringView caption, WideStringView prompt,
                                        WideString& value) {
  if (!Input) {
    Line(WideString(caption) + u": " + WideString(prompt) + u" cancelled (no display)");
    return false;
  }
  Line(WideString(caption) + u": " + WideString(prompt) + u" [" + value + u"]");
  WideString answer;
  if (!ReadLine(answer)) return false;
  // An empty line answers an empty text; the value shown in brackets is not kept by it.
  value = answer;
  return true;
}

bool TTerminalUserInterface::PromptSaveFile(const TSaveFileOptions& options, WideString& fileName) {
  if (!Input) {
    Line(options.Title + u": cancelled (no display)");
    return false;
  }
  Line(options.Title + u" [" + options.FileName + u"]");
  WideString answer;
  // Here an empty line cancels, and the name offered in brackets has to be typed to be used.
  if (!ReadLine(answer) || answer.empty()) return false;
  fileName = answer;
  return true;
}

bool TTerminalUserInterface::ChooseColor(uint32_t& color) {
  if (!Input) {
    Line(u"Color: cancelled (no display)");
    return false;
  }
  Line(u"Color (RRGGBB) [" + ColorToHexText(color) + u"]");
  WideString answer;
  while (ReadLine(answer)) {
    if (answer.empty()) return false;
    if (HexTextToColor(answer, color)) return true;
    // Asks again without calling Mistake, so a wrong color is not counted and does not end the
    // input. The color is still unchanged at this point.
    Line(u"? " + answer + u" (six hexadecimal digits, red first; an empty line cancels)");
  }
  return false;
}

void TTerminalUserInterface::Beep() { Line(u"(beep)"); }

// These names are both written as the choices and compared with the answer, so changing one
// changes what has to be typed.
WideStringView MessageBoxButtonName(int answer) {
  switch (answer) {
    case IDOK:
      return u"ok";
    case IDCANCEL:
      return u"cancel";
    case IDABORT:
      return u"abort";
    case IDRETRY:
      return u"retry";
    case IDIGNORE:
      return u"ignore";
    case IDYES:
      return u"yes";
    case IDNO:
      return u"no";
    default:
      return u"?";
  }
}

// Writes the box as text and reads lines until one names a button. A box with a single button is
// answered at once and uses up no input line. If the input ends first, the default button is the
// answer, and the closing line says so.
int TTerminalUserInterface::MessageBox(WideStringView text, WideStringView caption,
                                       uint32_t flags) {
  const std::span<const int> buttons = MessageBoxButtons(flags);
  const int fallback = DefaultButtonOf(flags);
  Line(u"== " + WideString(caption) + u" ==");
  WideString line;
  // Runs one step past the last character so that the text after the last line feed is written
  // too. Carriage returns are dropped: "a\r\nb" gives two lines.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      Line(u"  " + line);
      line.clear();
    } else if (text[i] != u'\r') {
      line += text[i];
    }
  }
  WideString choices;
  for (const int button : buttons) {
    const WideString name(MessageBoxButtonName(button));
    choices += (choices.empty() ? u"" : u" ") + (button == fallback ? u"[" + name + u"]" : name);
  }
  Line(u"  " + choices);
  int answer = fallback;
  bool answered = buttons.size() == 1;
  WideString input;
  while (!answered && ReadLine(input)) {
    const WideString word = Trim(input);
    for (const int button : buttons) {
      if (SameText(word, MessageBoxButtonName(button))) {
        answer = button;
        answered = true;
      }
    }
    // The loop reads on after a wrong answer, unless Mistake has ended the input; then the default
    // stands.
    if (!answered) Mistake(u"\"" + input + u"\" answers no button of this box (" + choices + u")");
  }
  Line(u"Box " + WideString(caption) + u" -> " + WideString(MessageBoxButtonName(answer)) +
       (answered ? u"" : u" (the default: the input has ended)"));
  return answer;
}

}  // namespace qz::hosts
