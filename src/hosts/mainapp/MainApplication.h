// The stand-in of the main application for the add-ins' tests and demos: the automation server
// "Bibrix.QZHost2" served from a reference library (items XML), with its instance port.
//
// What a test arranges:
// - the application's life in a COM runtime: installed (the ProgID names the class, and
//   creating the object starts the application), running (its object in the running-object
//   table, or not, as for an instance that runs at another integrity level), stopped, or
//   failing to start;
// - the library, the selections, and the answers of the user in the choosers and the editor;
// - a failure of any member, which the caller receives as a failure result with the message;
// - the instance port and how it answers.
// What a test reads: the log of every call with its arguments, in order, one line each, as
// `Name(argument, ...)` with texts in double quotes; and the state of the main window.
//
// Objects that clients hold keep working while the application runs; once it is stopped or
// gone their calls fail as calls to a server that has gone ("The object invoked has
// disconnected from its clients."). Calls may come from any thread.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "hosts/ComRuntime.h"
#include "hosts/mainapp/InstancePortListener.h"
#include "hosts/mainapp/MainAppLibrary.h"
#include "hosts/mainapp/QZHostIntf.h"

namespace qz::hosts::mainapp {

// The codes of a server that cannot start and of one that has gone.
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005);
inline constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108);

class TMainApplication : public std::enable_shared_from_this<TMainApplication> {
 public:
  // What the user does in the editor a reference is opened in: changes the record, or nothing
  // (an empty function: closed without changes).
  using TEditAnswer = std::function<void(qz::TReference& reference)>;

  struct TMainWindow {
    bool Visible = false;
    bool Active = true;
    int32_t X = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int Activations = 0;  // brought to the front through the instance port
  };

  static std::shared_ptr<TMainApplication> Create();
  ~TMainApplication();
  TMainApplication(const TMainApplication&) = delete;
  TMainApplication& operator=(const TMainApplication&) = delete;

  // ----- the library (arrange it before clients call) -------------------------------------------
  TMainAppLibrary& Library() noexcept { return FLibrary; }
  // A database with that ID read from an items XML file; EInOutError when it cannot be read.
  TMainAppDatabase& LoadDatabase(qz::WideString id, const qz::WideString& itemsFile);

  // ----- the application's life in a COM runtime --------------------------------------------
  // Registers the class of "Bibrix.QZHost2" with the runtime: creating its object starts the
  // application (and answers the running one's object). The runtime must outlive the
  // registration (Uninstall, or the application's end).
  void Install(TComRuntime& com);
  void Uninstall();
  // Runs the application; visible: its object goes into the running-object table, as for an
  // instance at the client's integrity level. The instance port is not opened here.
  void Start(bool visible = true);
  // Ends the application: out of the running-object table, the instance port closed, and
  // objects that clients hold stop answering.
  void Stop();
  bool Running() const;
  // Starting fails with this message (CO_E_SERVER_EXEC_FAILURE); an empty message lets it
  // start again.
  void FailCreation(qz::WideString message);
  // Calls of the member named fail with this message (E_FAIL); an empty message lets them work
  // again.
  void FailCall(qz::WideString member, qz::WideString message);
  // The next `times` calls (a negative count: every call until told again with 0) are rejected
  // with the reject type: 2 asks the caller to call again later (RPC_E_SERVERCALL_RETRYLATER),
  // any other refuses (RPC_E_CALL_REJECTED). The log gets "Rejected <call>" for each.
  void RejectCalls(uint32_t rejectType, int times);
  // While each call runs, `count` messages arrive for the calling thread; the log gets
  // "MessagePending -> <answer>" with its message filter's answer for each.
  void SetMessagesWhileCalled(int count);

  // ----- the instance port ------------------------------------------------------------------
  // Opens the port (0: a free one) answering the application's integrity level, and answers
  // the port; an activation request brings the main window to the front.
  uint16_t OpenInstancePort(uint16_t port = 0);
  TInstancePortListener& InstancePort() noexcept { return FInstancePort; }
  void SetIntegrityLevel(uint32_t level) noexcept { FInstancePort.SetIntegrityLevel(level); }

  // ----- the user's answers -------------------------------------------------------------------
  // Each question takes the next answer; with none left the user cancels (the library question
  // of FindSpecReference then answers the open database).
  std::deque<std::optional<qz::WideString>> FolderAnswers;   // folder names
  std::deque<qz::WideString> StyleAnswers;                   // style names, empty: cancel
  std::deque<std::optional<qz::WideString>> LibraryAnswers;  // database IDs
  std::deque<TEditAnswer> EditAnswers;
  // Each addition to a folder answers this many references fewer than it stored (the last ones
  // left out), as a library that could not give them all back.
  int AddedReferencesLeftOut = 0;
  // What else starting does, run each time the application starts (a test lets it take the
  // foreground, as a starting program does). It runs under the application's lock: it must not
  // call the application.
  std::function<void()> OnStarted;

  // ----- what happened ------------------------------------------------------------------------
  std::vector<qz::WideString> CallLog() const;
  void ClearCallLog();
  TMainWindow MainWindow() const;
  // The window handle and editor name of the last search window; nothing before one.
  std::optional<std::pair<HWND, qz::WideString>> SearchWindow() const;

  // The object of "Bibrix.QZHost2" of this run (made when the application starts).
  std::shared_ptr<IComObject> HostObject() const;

 private:
  friend class TMainAppObject;
  friend class TQZHostObject;
  friend class TQZInternalsObject;
  friend class TQZProgramObject;
  friend class TQZLibraryUIObject;
  friend class TQZServicesObject;
  friend class TQZConfigServiceObject;
  friend class TQZMainFormObject;
  friend class TMainAppClassFactory;

  TMainApplication() = default;
  // The application's side of the members; the caller holds FLock.
  std::shared_ptr<IComObject> StartLocked(bool visible);
  void StopLocked();
  void Log(qz::WideString line);
  // Raises the failure arranged for the member, if any.
  void CheckFailure(qz::WideStringView member) const;
  TMainAppDatabase& CurrentDatabase() const;
  // The record of a UID text in the database of that ID; nullptr when either is unknown.
  qz::TReference* FindReference(qz::WideStringView dbID, qz::WideStringView uid) const;

  // FLock guards the application; FLogLock the log, the main window and the search window,
  // which the instance port's thread also writes (it never takes FLock, so the port can be
  // closed under FLock). FLogLock is taken after FLock, never before.
  mutable std::recursive_mutex FLock;
  mutable std::mutex FLogLock;
  TMainAppLibrary FLibrary;
  TComRuntime* FCom = nullptr;
  uint32_t FClassCookie = 0;
  uint32_t FRunningCookie = 0;
  bool FRunning = false;
  uint64_t FRun = 0;  // counts the starts, so objects of an earlier run stop answering
  std::shared_ptr<IComObject> FHostObject;
  qz::WideString FCreationFailure;
  std::map<qz::WideString, qz::WideString> FCallFailures;
  uint32_t FRejectType = 0;
  int FRejectTimes = 0;
  int FMessagesWhileCalled = 0;
  std::vector<qz::WideString> FCallLog;
  TMainWindow FMainWindow;
  std::optional<std::pair<HWND, qz::WideString>> FSearchWindow;
  TInstancePortListener FInstancePort;
};

}  // namespace qz::hosts::mainapp
