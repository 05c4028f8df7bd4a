#pragma once
// A road fixture whose program can start the real interpreter: Brenzik registered as after an
// installation, its registration file in a folder of the test's own. For test programs that
// link common_automation besides the shell's GUI.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <signal.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/automation/registration.h"
#include "platform/files.h"
#include "tolvan/shell/tests/road_fixture.h"

namespace tolvan {

class InterpreterRoadFixture : public RoadFixture {
 protected:
  // Registers the interpreter `program` (Brenzik's path); the registration and data folders
  // are the test's own for the rest of it.
  void RegisterInterpreter(const char* program) {
    const std::filesystem::path registrations = dir_ / "automation";
    std::filesystem::create_directories(registrations);
    std::filesystem::permissions(registrations, std::filesystem::perms::owner_all);
    SetEnv("TOLVAN_AUTOMATION_DIR", registrations.string());
    SetEnv("XDG_DATA_HOME", (dir_ / "data").string());
    ASSERT_EQ(QProcess::execute(QString::fromUtf8(program), {QStringLiteral("/RegServer")}), 0);
    ASSERT_TRUE(automation::RegisteredServerCommand(automation::RegistrationFilePath().value()));
  }

  // Waits up to a minute for the Brenzik log `log` (BRENZIK_AUTOMATION_LOG) to note, after
  // its first `seen` bytes, that a Brenzik the user started opened its Isotope Calculator,
  // then ends that process by the id it noted (a user's Brenzik waits for its window to
  // close) and moves `seen` past the note. False, with the log added to the failure, when
  // the note did not come.
  static bool EndBrenzikWithIsotopeCalculator(const std::filesystem::path& log, size_t& seen) {
    const std::string opened = "isotope calculator opened";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string text;
    size_t note = std::string::npos;
    while (note == std::string::npos && std::chrono::steady_clock::now() < end) {
      text = platform::ReadWholeFile(log).value_or("");
      note = seen <= text.size() ? text.find(opened, seen) : std::string::npos;
      if (note == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string started = "started by the user, process ";
    const size_t at = note == std::string::npos ? note : text.rfind(started, note);
    if (at == std::string::npos || at < seen) {
      ADD_FAILURE() << "no Brenzik opened its Isotope Calculator:\n" << text.substr(std::min(seen, text.size()));
      return false;
    }
    seen = note + opened.size();
    const pid_t pid = static_cast<pid_t>(std::atol(text.c_str() + at + started.size()));
    if (pid <= 1 || ::kill(pid, SIGTERM) != 0) return false;
    for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return true;
  }
};

}  // namespace tolvan
