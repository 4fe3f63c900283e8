// A second process of a test, for what two programs of one user do to each other: forked when
// made, it runs its body and ends; the body may stop at a point until the test lets it go on.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace qz::test {

class TSecondProcess {
 public:
  // Forks now. The child runs Body and ends, with code 0 when Body returned true (1 when it
  // returned false, 2 when it raised); it never returns into the test.
  explicit TSecondProcess(const std::function<bool(TSecondProcess&)>& body) {
    if (::pipe(FToParent) != 0 || ::pipe(FToChild) != 0) return;
    // Nothing buffered is written twice: the child ends without writing what it inherited.
    std::fflush(nullptr);
    FChild = ::fork();
    if (FChild != 0) {
      ::close(FToParent[1]);
      ::close(FToChild[0]);
      return;
    }
    ::close(FToParent[0]);
    ::close(FToChild[1]);
    int code = 2;
    try {
      code = body(*this) ? 0 : 1;
    } catch (...) {
    }
    ::_exit(code);
  }
  ~TSecondProcess() {
    if (FChild > 0 && !FReaped) {
      ::kill(FChild, SIGKILL);
      ::waitpid(FChild, nullptr, 0);
    }
    for (const int fd : {FToParent[0], FToChild[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  TSecondProcess(const TSecondProcess&) = delete;
  TSecondProcess& operator=(const TSecondProcess&) = delete;

  bool Started() const noexcept { return FChild > 0; }

  // In the child: tells the test it got here and waits until the test calls Resume.
  void Pause() {
    const char mark = 'p';
    if (::write(FToParent[1], &mark, 1) != 1) ::_exit(3);
    char go = 0;
    if (::read(FToChild[0], &go, 1) != 1) ::_exit(3);
  }
  // In the test: waits until the child paused; false when it ended first.
  bool WaitPaused() {
    char mark = 0;
    return ::read(FToParent[0], &mark, 1) == 1;
  }
  void Resume() {
    const char go = 'g';
    static_cast<void>(::write(FToChild[1], &go, 1));
  }
  // In the test: waits for the child's end; true when its body returned true.
  bool Succeeded() {
    if (FChild <= 0) return false;
    int status = 0;
    if (::waitpid(FChild, &status, 0) != FChild) return false;
    FReaped = true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  int FToParent[2] = {-1, -1};
  int FToChild[2] = {-1, -1};
  pid_t FChild = -1;
  bool FReaped = false;
};

}  // namespace qz::test
