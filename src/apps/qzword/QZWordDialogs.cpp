/*
 * Names each dialog, question or box while the terminal interface handles it, and adapts that
 * interface to the platform's message boxes, shell and help viewer. The overrides go through
 * Waits, which puts a name on the FWaiting stack, runs the base class's version and takes the name
 * off; Waiting reads the top. The adapters keep a plain reference to the interface, so it must
 * outlive them.
 */
#include "apps/qzword/QZWordDialogs.h"

#include "base/QZScopeGuard.h"

namespace qz::apps::qzword {

using namespace qz::hosts;

namespace {

// Drops the window handle and forwards the rest, so a box raised through the platform also goes
// through Waits and shows up in Waiting.
class TBoxes final : public ::platform::IMessageBoxes {
 public:
  explicit TBoxes(TQZWordUserInterface& ui) : FUI(ui) {}
  int MessageBox(::platform::HWND, WideStringView text, WideStringView caption,
                 uint32_t flags) override {
    return FUI.MessageBox(text, caption, flags);
  }

 private:
  TQZWordUserInterface& FUI;
};

// The desktop opens nothing here: it says what it was asked to open, and answers as a desktop
// that opened it.
class TSaidShell final : public ::platform::IShell {
 public:
  explicit TSaidShell(TQZWordUserInterface& ui) : FUI(ui) {}
  int ShellOpen(::platform::HWND, WideStringView target, WideStringView parameters, int) override {
    FUI.Line(u"The desktop opens " + WideString(target) +
             (parameters.empty() ? WideString() : u" " + WideString(parameters)));
    return ::platform::kShellOpenSucceeded;
  }
  bool BrowserNavigate(WideStringView url) override {
    FUI.Line(u"The browser opens " + WideString(url));
    return true;
  }

 private:
  TQZWordUserInterface& FUI;
};

class TSaidHelpViewer final : public ::platform::IHelpViewer {
 public:
  explicit TSaidHelpViewer(TQZWordUserInterface& ui) : FUI(ui) {}
  ::platform::HWND DisplayHelp(::platform::HWND, WideStringView fileName) override {
    FUI.Line(u"The help viewer shows " + WideString(fileName));
    // No window is handed out, and IsWindow denies every handle to match, which leaves CloseWindow
    // nothing to do.
    return ::platform::kNoWindow;
  }
  bool IsWindow(::platform::HWND) override { return false; }
  void CloseWindow(::platform::HWND) override {}

 private:
  TQZWordUserInterface& FUI;
};

}  // namespace

// The return type is deduced from the body, so this definition has to stand before the methods
// that call it.
template <class F>
auto TQZWordUserInterface::Waits(WideString what, F&& ask) {
  // The name goes on before ask runs, since ask is what reads the lines. The guard takes it off
  // after the answer is made, and also when ask throws; a dialog opened from another thus uncovers
  // the outer one's name as it closes.
  FWaiting.push_back(std::move(what));
  auto done = OnScopeExit([this] { FWaiting.pop_back(); });
  return ask();
}

TModalResult TQZWordUserInterface::ShowDialog(WideStringView kind, IDialogViewModel& model,
                                              ::platform::HWND owner) {
  // A model without a caption is named by its kind. The call inside the lambda is qualified with
  // the base class, as a plain ShowDialog would come back to this override without end.
  const WideString caption = model.Caption();
  return Waits(PlainCaption(caption.empty() ? kind : WideStringView(caption)),
               [&] { return TTerminalUserInterface::ShowDialog(kind, model, owner); });
}

bool TQZWordUserInterface::InputQuery(WideStringView caption, WideStringView prompt,
                                      WideString& value) {
  return Waits(WideString(caption),
               [&] { return TTerminalUserInterface::InputQuery(caption, prompt, value); });
}

bool TQZWordUserInterface::PromptSaveFile(const TSaveFileOptions& options, WideString& fileName) {
  return Waits(options.Title,
               [&] { return TTerminalUserInterface::PromptSaveFile(options, fileName); });
}

bool TQZWordUserInterface::ChooseColor(uint32_t& color) {
  return Waits(u"Color", [&] { return TTerminalUserInterface::ChooseColor(color); });
}

int TQZWordUserInterface::MessageBox(WideStringView text, WideStringView caption, uint32_t flags) {
  // Built from the same flags the box is shown with, so the names are those of its own buttons;
  // the slash goes in from the second name on.
  WideString answers;
  for (const int button : ::platform::MessageBoxButtons(flags)) {
    answers += (answers.empty() ? u"" : u"/") + WideString(MessageBoxButtonName(button));
  }
  return Waits(WideString(caption) + u" [" + answers + u"]",
               [&] { return TTerminalUserInterface::MessageBox(text, caption, flags); });
}

WideString TQZWordUserInterface::Waiting() const {
  return FWaiting.empty() ? WideString() : FWaiting.back();
}

std::unique_ptr<::platform::IMessageBoxes> TQZWordUserInterface::MessageBoxes() {
  return std::make_unique<TBoxes>(*this);
}

std::unique_ptr<::platform::IShell> TQZWordUserInterface::Shell() {
  return std::make_unique<TSaidShell>(*this);
}

std::unique_ptr<::platform::IHelpViewer> TQZWordUserInterface::HelpViewer() {
  return std::make_unique<TSaidHelpViewer>(*this);
}

}  // namespace qz::apps::qzword
