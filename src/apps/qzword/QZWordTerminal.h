// The terminal of qzword: the lines it reads, from a script or the standard input, and what it
// shows between them. Lines typed at a terminal get a short prompt that says where the next line
// goes: the document ("Document1>", "Document1, note 1>" while the cursor is in a note), the
// dialog open ("Edit Citation>") or the box and its answers ("Warning [yes/no]>"); lines from a
// file or a pipe get none. While no line is there, the word processor's windows are served, so
// that what another process sends them (the main application's messages) reaches the add-ins.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <streambuf>

#include "apps/qzword/QZWordDialogs.h"
#include "platform/WindowMessages.h"

namespace qz::apps::qzword {

// The word processor's windows: the system's, and a list of those made in this process, so that
// its message loop can serve what other processes send them, as a window's owner thread does.
class TServedWindowMessages;

// The bytes of a file descriptor as a stream buffer that tells what it holds, so that a wait
// for the next line knows whether it must wait for the descriptor.
class TDescriptorBuffer final : public std::streambuf {
 public:
  explicit TDescriptorBuffer(int fd) : FFd(fd) {}

 protected:
  int_type underflow() override;

 private:
  int FFd;
  char FBuffer[4096];
};

class TQZWordTerminal {
 public:
  // typingPlace names where typed text goes (empty: no document is open).
  TQZWordTerminal(TQZWordUserInterface& ui, std::ostream& out,
                  std::function<WideString()> typingPlace);
  ~TQZWordTerminal();
  TQZWordTerminal(const TQZWordTerminal&) = delete;
  TQZWordTerminal& operator=(const TQZWordTerminal&) = delete;

  // The word processor's windows, served while a line is awaited.
  ::platform::IWindowMessages& Windows();

  // Takes the lines from in (read from the descriptor fd; -1: a stream of no descriptor), typed
  // at a terminal or not, until Detach.
  void Attach(std::istream& in, int fd, bool typed);
  void Detach();

  // Before each line is read: the prompt when the lines are typed, then the wait for the line.
  void BeforeLine();
  // The prompt for the next line, without its trailing blank.
  WideString Prompt() const;

 private:
  void ServeWindows();
  static constexpr int kServeIntervalMs = 20;

  TQZWordUserInterface& FUI;
  std::ostream& FOut;
  std::function<WideString()> FTypingPlace;
  std::unique_ptr<TServedWindowMessages> FWindows;
  std::istream* FInput = nullptr;
  int FInputFd = -1;
  bool FTyped = false;
};

}  // namespace qz::apps::qzword
