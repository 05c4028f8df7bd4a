/*
 * Carries SIGTERM out of signal context through a non-blocking pipe. The constructor publishes the
 * write end in gTerminationPipe and then installs the handler, whose byte wakes the notifier; that
 * calls Drain, which runs the callback.
 */
#include "platform/termination_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

namespace platform {

namespace {

// The write end of the listener's pipe; -1 while none listens.
volatile sig_atomic_t gTerminationPipe = -1;

void OnTerminationSignal(int) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up: the byte is not missed.
  [[maybe_unused]] const ssize_t written = ::write(gTerminationPipe, &byte, 1);
  errno = saved;
}

}  // namespace

struct TerminationSignal::Previous {
  struct sigaction action;
};

TerminationSignal::TerminationSignal(std::function<void()> requested) : requested_(std::move(requested)) {
  if (gTerminationPipe != -1 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // Set before sigaction, so that a signal arriving right after it finds the pipe.
  gTerminationPipe = pipe_[1];
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  previous_ = std::make_unique<Previous>();
  if (::sigaction(SIGTERM, &action, &previous_->action) != 0) {
    gTerminationPipe = -1;
    previous_.reset();
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Drain(); });
  listening_ = true;
}

TerminationSignal::~TerminationSignal() {
  // previous_ is set only if the handler was installed, so a listener that failed leaves the
  // signal and the global alone.
  if (previous_) {
    ::sigaction(SIGTERM, &previous_->action, nullptr);
    gTerminationPipe = -1;
  }
  notifier_.reset();
  for (const int end : pipe_) {
    if (end >= 0) ::close(end);
  }
}

void TerminationSignal::Drain() {
  // Empties the pipe, or the notifier would fire again: 70 waiting bytes take reads of 64 and 6,
  // then one that fails, and make one call.
  char bytes[64];
  while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
  }
  if (requested_) requested_();
}

}  // namespace platform
