/*
 * Keeps a session's message windows answered while it waits for its next input line. A window
 * layer passes calls on to the socket-based system layer and lists the windows made through it;
 * the terminal serves that list before a line is read, and again at intervals while a descriptor
 * has nothing to read. A stream buffer turns the descriptor's bytes into stream input. Attach sets
 * the stream, descriptor and typed flag that BeforeLine goes by, and Detach clears them.
 */
#include "apps/qzword/QZWordTerminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <ostream>

#include "apps/qzword/QZWordCommands.h"
#include "platform/SocketWindowMessages.h"

namespace qz::apps::qzword {

class TServedWindowMessages final : public ::platform::IWindowMessages {
 public:
  using TWindows = std::vector<::platform::IMessageWindow*>;

  // Gives each listed window one turn with a wait of 0 ms, so an idle window does not hold up the
  // others, and answers the sum of what they handled.
  int ServeMessages() {
    int handled = 0;
    for (::platform::IMessageWindow* window : *FWindows) handled += window->ProcessMessages(0);
    return handled;
  }

  ::platform::HWND FindWindow(std::optional<WideStringView> className,
                              WideStringView caption) override {
    return FSystem.FindWindow(className, caption);
  }
  bool IsWindow(::platform::HWND window) override { return FSystem.IsWindow(window); }
  bool WindowHasClass(::platform::HWND window, WideStringView className) override {
    return FSystem.WindowHasClass(window, className);
  }
  ::platform::LRESULT SendMessage(::platform::HWND window, uint32_t msg, ::platform::WPARAM wParam,
                                  ::platform::LPARAM lParam) override {
    return FSystem.SendMessage(window, msg, wParam, lParam);
  }
  ::platform::LRESULT SendCopyData(::platform::HWND window, ::platform::WPARAM wParam, uint64_t id,
                                   std::string_view bytes) override {
    return FSystem.SendCopyData(window, wParam, id, bytes);
  }
  ::platform::TTimedSend SendCopyDataTimeout(::platform::HWND window, ::platform::WPARAM wParam,
                                             uint64_t id, std::string_view bytes,
                                             uint32_t timeoutMs) override {
    return FSystem.SendCopyDataTimeout(window, wParam, id, bytes, timeoutMs);
  }
  bool PostMessage(::platform::HWND window, uint32_t msg, ::platform::WPARAM wParam,
                   ::platform::LPARAM lParam) override {
    return FSystem.PostMessage(window, msg, wParam, lParam);
  }
  std::unique_ptr<::platform::IMessageWindow> CreateMessageWindow(
      WideStringView className, WideStringView caption, ::platform::TWindowProc proc) override {
    return Served(FSystem.CreateMessageWindow(className, caption, std::move(proc)));
  }
  std::unique_ptr<::platform::IMessageWindow> CreateSharedMessageWindow(
      WideStringView className, WideStringView caption, ::platform::TWindowProc proc) override {
    return Served(FSystem.CreateSharedMessageWindow(className, caption, std::move(proc)));
  }

 private:
  // A window of the list; it leaves the list when its maker lets it go.
  class TServedWindow final : public ::platform::IMessageWindow {
   public:
    // The list holds the inner window's plain pointer, not this wrapper's; the wrapper owns that
    // window, so the entry must go when the wrapper does.
    TServedWindow(std::unique_ptr<::platform::IMessageWindow> window,
                  std::shared_ptr<TWindows> windows)
        : FWindow(std::move(window)), FWindows(std::move(windows)) {
      FWindows->push_back(FWindow.get());
    }
    // The body runs before FWindow is destroyed, so the pointer leaves the list while its window
    // still exists.
    ~TServedWindow() override { std::erase(*FWindows, FWindow.get()); }
    ::platform::HWND Handle() const override { return FWindow->Handle(); }
    int ProcessMessages(uint32_t waitMs) override { return FWindow->ProcessMessages(waitMs); }

   private:
    std::unique_ptr<::platform::IMessageWindow> FWindow;
    std::shared_ptr<TWindows> FWindows;
  };

  std::unique_ptr<::platform::IMessageWindow> Served(
      std::unique_ptr<::platform::IMessageWindow> window) {
    // A window that could not be made is handed back as null and not listed, since ServeMessages
    // calls through its pointers unchecked.
    if (!window) return window;
    return std::make_unique<TServedWindow>(std::move(window), FWindows);
  }

  ::platform::TSocketWindowMessages FSystem;
  // Shared with the windows, which may outlive the list's owner.
  std::shared_ptr<TWindows> FWindows = std::make_shared<TWindows>();
};

// Refills the empty buffer with whatever one read brings: for "help\n" the get area spans 5 bytes
// and 'h' is returned but not consumed. A read interrupted by a signal is tried again; any other
// failure ends the input just as a true end does.
TDescriptorBuffer::int_type TDescriptorBuffer::underflow() {
  ssize_t n;
  do {
    n = read(FFd, FBuffer, sizeof FBuffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return traits_type::eof();
  setg(FBuffer, FBuffer, FBuffer + n);
  return traits_type::to_int_type(FBuffer[0]);
}

TQZWordTerminal::TQZWordTerminal(TQZWordUserInterface& ui, std::ostream& out,
                                 std::function<WideString()> typingPlace)
    : FUI(ui),
      FOut(out),
      FTypingPlace(std::move(typingPlace)),
      FWindows(std::make_unique<TServedWindowMessages>()) {}

// Defined here because the unique_ptr needs the complete TServedWindowMessages to delete it.
TQZWordTerminal::~TQZWordTerminal() = default;

::platform::IWindowMessages& TQZWordTerminal::Windows() { return *FWindows; }

// Keeps only a pointer to the stream, which must stay alive until Detach. A negative descriptor
// means there is nothing to poll.
void TQZWordTerminal::Attach(std::istream& in, int fd, bool typed) {
  FInput = &in;
  FInputFd = fd;
  FTyped = typed;
}

void TQZWordTerminal::Detach() {
  // The user's end of input leaves the prompt's line: the shell's starts on a line of its own.
  if (FTyped) FOut << "\n";
  FInput = nullptr;
  FInputFd = -1;
  FTyped = false;
}

// What the user interface waits for comes before the typing place; with both empty the prompt is
// "qzword>".
WideString TQZWordTerminal::Prompt() const {
  const WideString waiting = FUI.Waiting();
  if (!waiting.empty()) return waiting + u">";
  const WideString place = FTypingPlace();
  return (place.empty() ? WideString(u"qzword") : place) + u">";
}

void TQZWordTerminal::ServeWindows() { FWindows->ServeMessages(); }

void TQZWordTerminal::BeforeLine() {
  // The prompt is written and flushed before any waiting, or it could stay in the output buffer
  // while the user is expected to type.
  if (FTyped) FOut << U8(Prompt()) << " ";
  FOut.flush();
  ServeWindows();
  // Without a descriptor the windows get just the one turn above for each line.
  if (FInputFd < 0) return;
  // Until the user's next line is there, what other processes send the windows is served.
  while (FInput == nullptr || FInput->rdbuf()->in_avail() <= 0) {
    // Polling is only for an empty stream buffer, as poll cannot see bytes already read: if one
    // read brought "new\nshow\n", 5 bytes remain after the first line and the loop is skipped.
    pollfd input{FInputFd, POLLIN, 0};
    // A result of 0 is a timeout: the windows are served and the wait starts over.
    if (poll(&input, 1, kServeIntervalMs) != 0) break;  // input, its end, or a failure to read
    ServeWindows();
  }
}

}  // namespace qz::apps::qzword
