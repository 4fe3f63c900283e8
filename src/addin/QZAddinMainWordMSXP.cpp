/*
 * Puts buttons for the add-in's commands on a Word command bar and runs the command whose button
 * is clicked. InitAddin finds or builds the bar, connects an event sink to each button, then
 * starts the base class. A button's tag links these steps: it is written with the button, searched
 * for when the bar is found again, and compared on a click. FinalizeAddin disconnects the sinks;
 * the bar goes only when the user removes the add-in.
 */
#include "addin/QZAddinMainWordMSXP.h"

#include <cmath>

#include "addin/OleUtilsMSO.h"
#include "addin/QZAddinDmImg.h"
#include "addin/WDCustomUIClass.h"
#include "foundation/app/Common.h"
#include "foundation/files/QZDbgUtils.h"

namespace qz::addin {

using namespace qz::hosts;
using namespace qz::hosts::word;

WideString GetCommandButtonTag(WideStringView ACaption) { return WideString(ACaption) + u"$$$"; }

// Every command that passes here needs a place in kButtonOrder, or ConnectSinks finds no button
// for it and stops.
bool CommandHasButton(TQZAddinCommand cmd) noexcept {
  return cmd != nacStyleMenu && cmd != nacSelStyle && cmd != nacQuickFormat;
}

TQZAddInMainWordMSXP::TQZAddInMainWordMSXP(TAddinEnvironment& environment, TQZAddinParts parts)
    : TQZAddInMainWord(u"TQZAddInMainWordMSXP", environment, std::move(parts)) {}

bool TQZAddInMainWordMSXP::InitAddin() {
  BuildBar();
  ConnectSinks();
  return TQZAddInMainWord::InitAddin();
}

void TQZAddInMainWordMSXP::BuildBar() {
  try {
    QZ_CHECK_MSG(FCommandBars != nullptr, u"No command bars");
    FCommandBar = nullptr;
    const int32_t count = FCommandBars->Count();
    for (int32_t i = 1; i <= count; ++i) {
      auto bar = FCommandBars->Item(i);
      if (bar->Name() == kCommandBarName) {
        FCommandBar = bar;
        break;
      }
    }
    if (FCommandBar) {
      for (TQZAddinCommand cmd : kButtonOrder) {
        // Looking up by tag completes an older bar: a command whose button is not found gets a new
        // one.
        auto control = FCommandBar->FindControl(msoControlButton, 1,
                                                GetCommandButtonTag(AddinCommandID(cmd)), true,
                                                true);
        auto button = ComQuery<ICommandBarButton>(control, IID_CommandBarButton);
        if (button) {
          FCommandBarBtns[cmd] = button;
        } else {
          AddButton(cmd);
        }
      }
    } else {
      // The last argument makes the bar permanent, so Word can still have it at the next start,
      // when the search above picks it up.
      FCommandBar = FCommandBars->Add(kCommandBarName, msoBarTop, false, false);
      for (TQZAddinCommand cmd : kButtonOrder) AddButton(cmd);
    }
    FCommandBar->SetVisible(true);
  } catch (const Exception& e) {
    DebugTrace(e.Message(), u"[WDErr]");
  }
}

void TQZAddInMainWordMSXP::AddButton(TQZAddinCommand cmd) {
  auto controls = FCommandBar->Controls();
  // Each new button goes in front of the first, so adding A, B, C shows C, B, A. An empty bar has
  // no position 1 to insert before.
  const int32_t before = controls->Count() > 0 ? 1 : 0;
  auto button =
      ComQuery<ICommandBarButton>(controls->Add(msoControlButton, 1, before, false),
                                  IID_CommandBarButton);
  QZ_CHECK(button != nullptr);
  button->SetTag(GetCommandButtonTag(AddinCommandID(cmd)));
  button->SetTooltipText(Translate(AddinCommandCaption(cmd)));
  // Comes before SetFace, which switches to the caption style when the command has no picture.
  button->SetStyle(msoButtonIcon);
  SetFace(*button, cmd);
  button->SetCaption(AddinCommandID(cmd));
  FCommandBarBtns[cmd] = button;
}

void TQZAddInMainWordMSXP::SetFace(ICommandBarButton& button, TQZAddinCommand cmd) {
  const TFieldImageList& list = AddinDmImg().ilToolbarSmall;
  if (cmd >= list.Count()) {
    button.SetStyle(msoButtonCaption);  // no face
    return;
  }
  const TFieldImage& image = list.Images[cmd];
  TWDBitmap face;
  face.Width = list.Size;
  face.Height = list.Size;
  face.Pixels.reserve(image.size());
  // Alpha is not blended: 0x00123456 becomes white, 0x80FF0000 becomes plain 0xFF0000.
  for (uint32_t argb : image) {
    // The list's background is white.
    face.Pixels.push_back((argb >> 24) == 0 ? 0xFFFFFFu : (argb & 0xFFFFFFu));
  }
  try {
    auto app = HostApp();
    double version = 0;
    if (!app || !TryStrToFloat(app->Version(), version)) version = 0;
    // Version 9 alone has its face pasted; an unreadable version counts as 0 and takes the other
    // way.
    if (std::lround(version) == 9) {
      PasteButtonFace(button, face);
    } else {
      SetButtonFace(button, face);
    }
  } catch (const Exception& e) {
    ShowInformation(e.Message());
  }
}

void TQZAddInMainWordMSXP::ConnectSinks() {
  try {
    for (int i = 0; i < AddinCommandCount; ++i) {
      const auto cmd = static_cast<TQZAddinCommand>(i);
      if (!CommandHasButton(cmd)) continue;
      if (!FBtnEventSinks[cmd]) FBtnEventSinks[cmd] = std::make_shared<TCommandBarButtonEventsSink>();
      FBtnEventSinks[cmd]->OnCommandBarButtonClick = [this](const auto& ctrl, bool& cancel) {
        OnButtonClick(ctrl, cancel);
      };
      // A missing button ends the loop, leaving the later commands without a sink.
      QZ_CHECK_MSG(FCommandBarBtns[cmd] != nullptr, u"The command bar lacks a button");
      FBtnEventSinks[cmd]->Connect(FCommandBarBtns[cmd]);
    }
  } catch (const Exception& e) {
    DebugTrace(e.Message(), u"[WDErr]");
    ShowInformation(e.Message());
  }
}

void TQZAddInMainWordMSXP::OnButtonClick(const TRef<ICommandBarButton>& Ctrl, bool&) {
  if (!Ctrl) return;
  const WideString tag = Ctrl->Tag();
  for (int i = 0; i < AddinCommandCount; ++i) {
    const auto cmd = static_cast<TQZAddinCommand>(i);
    if (!CommandHasButton(cmd)) continue;
    if (SameText(tag, GetCommandButtonTag(AddinCommandID(cmd)))) {
      ExecuteCommand(cmd);
      return;
    }
  }
}

void TQZAddInMainWordMSXP::FinalizeAddin() {
  for (int i = 0; i < AddinCommandCount; ++i) {
    auto& sink = FBtnEventSinks[static_cast<size_t>(i)];
    if (!sink) continue;
    // Caught per sink, so one failed disconnect does not keep the others connected. The sinks'
    // handlers hold this object's pointer and must not outlive it.
    try {
      sink->Disconnect(FCommandBarBtns[static_cast<size_t>(i)]);
    } catch (const Exception& e) {
      DebugTrace(e.Message(), u"[WDErr]");
    }
    sink.reset();
  }
  TQZAddInMainWord::FinalizeAddin();
}

void TQZAddInMainWordMSXP::DoOnDisconnection(int32_t RemoveMode, TCustom& custom) {
  TQZAddInMainWord::DoOnDisconnection(RemoveMode, custom);
  // In other cases, such as Word closing, the bar stays for BuildBar to find again.
  if (RemoveMode == ext_dm_UserClosed) {
    if (auto app = HostApp()) RemoveTemplateCommandBar(*app, kCommandBarName);
  }
}

WideString TQZAddInMainWordMSXP::QZGetContent(const WideString&) {
  return u"<menu xmlns=\"" + WideString(kCustomUINamespace) +
         u"\"><button id=\"dynaButton\" label=\"Button\" onAction=\"QZOnStyleAction\"/>"
         u"<menuSeparator id=\"div2\"/></menu>";
}

}  // namespace qz::addin
