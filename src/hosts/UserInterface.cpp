#include "hosts/UserInterface.h"

#include <cstdio>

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

}  // namespace

// ----- TScriptedUserInterface -----------------------------------------------------------------

void TScriptedUserInterface::ShowBalloon(WideStringView title, WideStringView message, TPoint at,
                                         unsigned timeoutMs) {
  Log.push_back(u"Balloon " + WideString(title) + u": " + WideString(message) + u" at " +
                PointText(at) + u" for " + IntToStr(timeoutMs) + u" ms");
}

void TScriptedUserInterface::ProgressOpen(HWND, WideStringView caption) {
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

TModalResult TScriptedUserInterface::ShowDialog(WideStringView kind, IDialogViewModel& model,
                                                HWND) {
  while (!DialogScript.empty()) {
    TDialogStep step = std::move(DialogScript.front());
    DialogScript.pop_front();
    if (!step.Kind.empty() && step.Kind != kind) {
      qz::RaiseInternalError(u"The script expected the dialog " + step.Kind + u", not " +
                             WideString(kind));
    }
    if (step.Edit) step.Edit(model);
    if (step.Result == mrOk) {
      const WideString invalid = model.Validate();
      if (!invalid.empty()) {
        Log.push_back(u"Invalid " + WideString(kind) + u": " + invalid);
        continue;
      }
    }
    Log.push_back(u"Dialog " + WideString(kind) + u" -> " + ResultText(step.Result));
    return step.Result;
  }
  Log.push_back(u"Dialog " + WideString(kind) + u" -> cancel");
  return mrCancel;
}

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

void TScriptedUserInterface::Beep() { Log.push_back(u"Beep"); }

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
  for (auto& [w, r] : Windows) {
    if (w == window) {
      r = bounds;
      return;
    }
  }
  Windows.emplace_back(window, bounds);
}

// ----- TTerminalUserInterface -----------------------------------------------------------------

void TTerminalUserInterface::Line(WideStringView text) {
  const std::string line = qz::WideToUTF8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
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
  const int percent = range > 0 ? static_cast<int>(100LL * position / range) : 0;
  if (percent == FLastPercent) return;
  FLastPercent = percent;
  Line(FCaption + u": " + IntToStr(percent) + u"%");
}

void TTerminalUserInterface::ProgressClose() { FLastPercent = -1; }

TModalResult TTerminalUserInterface::ShowDialog(WideStringView kind, IDialogViewModel&, HWND) {
  Line(u"Dialog " + WideString(kind) + u": cancelled (no display)");
  return mrCancel;
}

bool TTerminalUserInterface::InputQuery(WideStringView caption, WideStringView prompt,
                                        WideString&) {
  Line(WideString(caption) + u": " + WideString(prompt) + u" cancelled (no display)");
  return false;
}

bool TTerminalUserInterface::PromptSaveFile(const TSaveFileOptions& options, WideString&) {
  Line(options.Title + u": cancelled (no display)");
  return false;
}

void TTerminalUserInterface::Beep() { Line(u"(beep)"); }

}  // namespace qz::hosts
