#pragma once
// A road fixture whose program can start the real interpreter: Brenzik registered as after an
// installation, its registration file in a folder of the test's own. For test programs that
// link common_automation besides the shell's GUI.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <filesystem>

#include "common/automation/registration.h"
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
};

}  // namespace tolvan
