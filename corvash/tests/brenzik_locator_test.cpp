// Where the launcher finds Brenzik: the registration while its program is there, else beside
// the calling program, else in the build tree beside a build of Tolvan; what it finds
// unregistered it registers, and what it cannot find it explains.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/automation/registration.h"
#include "corvash/brenzik_locator.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace {

namespace fs = std::filesystem;

// A file at `path`, executable or not.
void MakeFile(const fs::path& path, bool executable) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

TEST(BrenzikLocator, RegisteredElseBesideElseBuildTreeAndWhatIsFoundIsRegistered) {
  struct Case {
    const char* what;
    const char* registered;  // relative to the machine's root; null: no registration
    bool registeredExists;
    bool beside;
    bool inBuildTree;
    const char* expected;  // relative to the machine's root; null: none found
  };
  const Case cases[] = {
      {"registered and there", "opt/brenzik", true, true, true, "opt/brenzik"},
      {"registered program gone, one beside", "opt/brenzik", false, true, true, "build/tolvan/brenzik"},
      {"none registered, only in the build tree", nullptr, false, false, true, "build/brenzik/shell/ui/brenzik"},
      {"none anywhere", nullptr, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir root;
    const fs::path program = root / "build" / "tolvan";
    fs::create_directories(program);
    const fs::path registration = root / "data" / "Brenzik.Application.ini";
    if (c.registered != nullptr) {
      ASSERT_TRUE(automation::RegisterAutomationServer(registration, (root / c.registered).string()));
      if (c.registeredExists) MakeFile(root / c.registered, true);
    }
    if (c.beside) MakeFile(program / "brenzik", true);
    if (c.inBuildTree) MakeFile(root / "build/brenzik/shell/ui/brenzik", true);

    std::string problem;
    const auto server = corvash::FindBrenzikServer(program, registration, &problem);
    if (c.expected == nullptr) {
      EXPECT_FALSE(server);
      EXPECT_NE(problem.find("not registered"), std::string::npos) << problem;
      EXPECT_NE(problem.find(program.string()), std::string::npos) << problem;
      EXPECT_FALSE(fs::exists(registration)) << "nothing to register";
      continue;
    }
    ASSERT_TRUE(server) << problem;
    EXPECT_EQ(fs::path(server->program), fs::weakly_canonical(root / c.expected));
    EXPECT_EQ(server->arguments, std::vector<std::string>{"/Automation"});
    // The next start finds it through the registration.
    const auto now = automation::RegisteredServerCommand(registration);
    ASSERT_TRUE(now);
    EXPECT_EQ(fs::path(now->program), fs::weakly_canonical(root / c.expected));
  }
}

TEST(BrenzikLocator, AFileThatCannotRunIsNoInterpreter) {
  testing_support::TempDir root;
  const fs::path program = root / "bin";
  MakeFile(program / "brenzik", false);
  std::string problem;
  EXPECT_FALSE(corvash::FindBrenzikServer(program, root / "Brenzik.Application.ini", &problem));
  EXPECT_FALSE(problem.empty());
}

// A registration others may have written is passed over with its reason, and left as it is
// (not replaced by the program found); without a folder for it nothing is registered.
TEST(BrenzikLocator, ARegistrationNotBelievedIsPassedOverAndKept) {
  testing_support::TempDir root;
  const fs::path program = root / "build" / "tolvan";
  MakeFile(program / "brenzik", true);
  MakeFile(root / "other/brenzik", true);
  const fs::path registration = root / "data" / "Brenzik.Application.ini";
  ASSERT_TRUE(automation::RegisterAutomationServer(registration, (root / "other/brenzik").string()));
  fs::permissions(registration, fs::perms::others_write, fs::perm_options::add);
  const std::string before = platform::ReadWholeFile(registration).value_or("");
  std::string problem, passedOver;
  const auto server = corvash::FindBrenzikServer(program, registration, &problem, &passedOver);
  ASSERT_TRUE(server) << problem;
  EXPECT_EQ(fs::path(server->program), fs::weakly_canonical(program / "brenzik"));
  EXPECT_NE(passedOver.find("may be written by other users"), std::string::npos) << passedOver;
  EXPECT_EQ(platform::ReadWholeFile(registration).value_or(""), before);

  fs::remove(program / "brenzik");
  EXPECT_FALSE(corvash::FindBrenzikServer(program, registration, &problem, &passedOver));
  EXPECT_NE(problem.find("is ignored"), std::string::npos) << problem;

  MakeFile(program / "brenzik", true);
  EXPECT_TRUE(corvash::FindBrenzikServer(program, std::nullopt, &problem));
  fs::remove(program / "brenzik");
  EXPECT_FALSE(corvash::FindBrenzikServer(program, std::nullopt, &problem));
  EXPECT_NE(problem.find("no folder for its registration"), std::string::npos) << problem;
}

}  // namespace
