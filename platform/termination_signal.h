#pragma once
// SIGTERM, the orderly end that the desktop (a log-out, a shut-down) and `kill` ask of a
// program, as a call on the thread that listens for it. The signal handler only writes one
// byte into a pipe, the one thing a handler can safely do; a socket notifier on the pipe's
// other end makes the call from that thread's event loop, so the program ends as it ends
// by its own command. While the listener lives SIGTERM no longer ends the process at once;
// its destruction gives the signal back what it had before. One listener at a time.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

class TerminationSignal {
 public:
  // `requested` runs once per wake-up of the event loop however many signals came meanwhile.
  explicit TerminationSignal(std::function<void()> requested);
  ~TerminationSignal();
  TerminationSignal(const TerminationSignal&) = delete;
  TerminationSignal& operator=(const TerminationSignal&) = delete;

  // False when the pipe could not be made or another listener holds the signal: then the
  // signal ends the process as before.
  bool Listening() const { return listening_; }

 private:
  void Drain();

  std::function<void()> requested_;
  int pipe_[2] = {-1, -1};
  bool listening_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
  struct Previous;
  std::unique_ptr<Previous> previous_;
};

}  // namespace platform
