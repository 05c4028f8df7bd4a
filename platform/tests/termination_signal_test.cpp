#include "platform/termination_signal.h"

#include <signal.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

void EnsureTerminationTestApp() {
  static int argc = 1;
  static char name[] = "termination_signal_test";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

void (*SigtermHandler())(int) {
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  return now.sa_handler;
}

// SIGTERM while the listener lives: the process goes on, and the call comes from the event
// loop, once for signals that came together; a second listener gets nothing; the end of the
// listener gives the signal back what it had (checked without raising it).
TEST(TerminationSignal, TurnsTheSignalIntoOneCallFromTheEventLoop) {
  EnsureTerminationTestApp();
  const auto before = SigtermHandler();
  {
    int calls = 0;
    platform::TerminationSignal listener([&calls] { ++calls; });
    ASSERT_TRUE(listener.Listening());
    platform::TerminationSignal second([] {});
    EXPECT_FALSE(second.Listening()) << "one listener at a time";

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(calls, 0) << "nothing runs inside the handler";
    for (int i = 0; i < 10 && calls == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 1);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 1) << "both signals came before the loop woke";

    ASSERT_EQ(::raise(SIGTERM), 0);
    for (int i = 0; i < 10 && calls == 1; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 2);
  }
  EXPECT_EQ(SigtermHandler(), before);
  platform::TerminationSignal again([] {});
  EXPECT_TRUE(again.Listening()) << "the signal is free again";
}

}  // namespace
