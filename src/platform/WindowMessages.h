// Windows and the messages between them. A window is an endpoint with a class name and a
// caption whose procedure answers the messages it receives; other code, in this process or
// another, finds it by class and caption, sends it a message and waits for the answer, posts it
// a message, or hands it bytes with a copy-data message.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "base/QZXBase.h"
#include "platform/PlatformTypes.h"

namespace platform {

using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LRESULT = std::int64_t;

inline constexpr uint32_t WM_COPYDATA = 0x004A;
inline constexpr uint32_t WM_USER = 0x0400;

struct TWindowMessage {
  uint32_t Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  // WM_COPYDATA only: the record's dwData, and the cbData bytes its lpData points at.
  uint64_t CopyDataId = 0;
  qz::RawByteString CopyData;
};

using TWindowProc = std::function<LRESULT(const TWindowMessage& message)>;

// How a send with a time limit ended.
enum class TSendOutcome {
  soAnswered,  // the procedure answered
  soNoAnswer,  // the window is there but gave no answer in time (stopped, hung or too busy)
  soNotSent,   // no such window, or the message could not be handed over
};
struct TTimedSend {
  TSendOutcome Outcome = TSendOutcome::soNotSent;
  LRESULT Result = 0;  // the procedure's answer when it answered
};

// A window of this process; it is gone when the object is.
class IMessageWindow {
 public:
  virtual ~IMessageWindow() = default;
  virtual HWND Handle() const = 0;
  // Handles what other processes sent the window, waiting up to WaitMs (INFINITE: without
  // limit) for the first message; answers how many it handled. Messages from this process need
  // no pumping: they reach the procedure at once, on the sender's thread.
  virtual int ProcessMessages(uint32_t waitMs) = 0;
};

class IWindowMessages {
 public:
  virtual ~IWindowMessages() = default;

  // The top-level window with Caption and, unless ClassName is nullopt, of that class;
  // kNoWindow when there is none.
  virtual HWND FindWindow(std::optional<qz::WideStringView> className,
                          qz::WideStringView caption) = 0;
  virtual bool IsWindow(HWND window) = 0;
  // Whether Window exists and is of the class.
  virtual bool WindowHasClass(HWND window, qz::WideStringView className) = 0;
  // Sends the message and waits for the procedure's answer; 0 when the window does not exist
  // or gives no answer in time.
  virtual LRESULT SendMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) = 0;
  // Sends WM_COPYDATA with a copy-data record of Id and Bytes (cbData = the size of Bytes).
  virtual LRESULT SendCopyData(HWND window, WPARAM wParam, uint64_t id, std::string_view bytes) = 0;
  // SendCopyData that waits at most TimeoutMs for the answer and tells a window that gave none
  // from one that is not there, so a sender can leave an unresponsive window alone.
  virtual TTimedSend SendCopyDataTimeout(HWND window, WPARAM wParam, uint64_t id,
                                         std::string_view bytes, uint32_t timeoutMs) = 0;
  // Hands the message over and returns at once; false when it cannot reach a window (none, or
  // WM_COPYDATA, which is only ever sent).
  virtual bool PostMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) = 0;
  // A new window; nullptr when a window of that class and caption exists already or the system
  // refuses one.
  virtual std::unique_ptr<IMessageWindow> CreateMessageWindow(qz::WideStringView className,
                                                              qz::WideStringView caption,
                                                              TWindowProc proc) = 0;
  // A new window that may share its class and caption with windows of other processes (one
  // per process that loads the same module); it has a handle of its own, and a lookup by class
  // and caption answers the newest such window. nullptr when the system refuses one.
  virtual std::unique_ptr<IMessageWindow> CreateSharedMessageWindow(qz::WideStringView className,
                                                                    qz::WideStringView caption,
                                                                    TWindowProc proc) = 0;
};

// For tests: windows are procedures in a table; every send and post is recorded, delivered or
// not. OnFind runs before each lookup with the number of lookups made so far, so a test can let
// a window appear or go while the code under test waits. A window in Unresponsive stands for a
// stopped or hung program: it is found, but no message reaches its procedure, and each send to
// it waits its whole time (SendTimeoutMs, or the send's own limit) without waiting: the time is
// added to WaitedMs and handed to OnWait, so a test can move its clock on.
class TMemoryWindowMessages : public IWindowMessages {
 public:
  struct TDelivery {
    HWND Window;
    bool Posted;
    bool Delivered;
    TWindowMessage Message;
  };

  TMemoryWindowMessages() = default;
  TMemoryWindowMessages(const TMemoryWindowMessages&) = delete;
  TMemoryWindowMessages& operator=(const TMemoryWindowMessages&) = delete;

  HWND AddWindow(qz::WideString className, qz::WideString caption, TWindowProc proc);
  void RemoveWindow(HWND window);

  HWND FindWindow(std::optional<qz::WideStringView> className, qz::WideStringView caption) override;
  bool IsWindow(HWND window) override;
  bool WindowHasClass(HWND window, qz::WideStringView className) override;
  LRESULT SendMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT SendCopyData(HWND window, WPARAM wParam, uint64_t id, std::string_view bytes) override;
  TTimedSend SendCopyDataTimeout(HWND window, WPARAM wParam, uint64_t id, std::string_view bytes,
                                 uint32_t timeoutMs) override;
  bool PostMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  std::unique_ptr<IMessageWindow> CreateMessageWindow(qz::WideStringView className,
                                                      qz::WideStringView caption,
                                                      TWindowProc proc) override;
  // Another window of the class and caption; lookups answer the newest.
  std::unique_ptr<IMessageWindow> CreateSharedMessageWindow(qz::WideStringView className,
                                                            qz::WideStringView caption,
                                                            TWindowProc proc) override;

  std::vector<TDelivery> Deliveries;
  int Lookups = 0;
  std::function<void(int lookups)> OnFind;

  std::set<HWND> Unresponsive;
  uint32_t SendTimeoutMs = 5000;  // what a send without a limit of its own waits
  uint64_t WaitedMs = 0;
  std::function<void(uint32_t waitedMs)> OnWait;

 private:
  struct TWindow {
    qz::WideString ClassName;
    qz::WideString Caption;
    TWindowProc Proc;
  };
  // The procedure's answer; nothing when the window does not exist or takes no message.
  std::optional<LRESULT> Deliver(HWND window, bool posted, TWindowMessage message);
  void Wait(uint32_t milliseconds);

  std::map<HWND, std::shared_ptr<TWindow>> FWindows;
  HWND FNext = 0x100;
};

}  // namespace platform
