// The registration file that stands in for the registry entries of the automation server.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include <QCoreApplication>

#include "common/automation/automation_client.h"
#include "common/automation/automation_ids.h"
#include "common/automation/registration.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"

namespace automation {
namespace {

TEST(AutomationRegistration, WritesTheEntriesOnceAndRemovesThem) {
  testing_support::TempDir dir;
  const std::filesystem::path file = dir / "automation/Brenzik.Application.ini";
  // The blank matters: a command split at every blank would yield "/opt/tolvan" as the program.
  const std::string program = "/opt/tolvan suite/bin/brenzik";
  ASSERT_TRUE(RegisterAutomationServer(file, program));
  const std::optional<std::string> first = platform::ReadWholeFile(file);
  ASSERT_TRUE(first);
  ASSERT_TRUE(RegisterAutomationServer(file, program));
  EXPECT_EQ(platform::ReadWholeFile(file), first) << "a second registration gives the same file";

  // Read back through the general INI reader, so the section and key names are checked
  // independently of RegisteredServerCommand.
  const platform::Profile ini(file);
  EXPECT_EQ(ini.GetString("Brenzik.Application", "Default", ""), "Brenzik 1.0 Application");
  EXPECT_EQ(ini.GetString("Brenzik.Application.1\\Clsid", "Default", ""), std::string(kClassId));
  EXPECT_EQ(ini.GetString("CLSID\\" + std::string(kClassId) + "\\ProgID", "Default", ""), "Brenzik.Application.1");
  EXPECT_TRUE(ini.HasKey("CLSID\\" + std::string(kClassId) + "\\Programmable", "Exists"));
  EXPECT_EQ(ini.GetString("TypeLib\\" + std::string(kTypeLibId) + "\\1.0", "Default", ""), "Brenzik 1.0 Type Library");
  EXPECT_EQ(ini.GetString("Interface\\" + std::string(kIBrenzikId), "Default", ""), "IBrenzik");
  EXPECT_EQ(ini.GetString("Interface\\" + std::string(kISimpleObjId) + "\\ProxyStubClsid32", "Default", ""),
            "{00020424-0000-0000-C000-000000000046}");
  // The program file holds no type library of its own unless its path has a ".".
  EXPECT_FALSE(ini.HasKey("TypeLib\\" + std::string(kTypeLibId) + "\\1.0\\0", "Default"));

  const std::optional<ServerCommand> command = RegisteredServerCommand(file);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->program, program) << "blanks in the path stay in the program";
  EXPECT_EQ(command->arguments, std::vector<std::string>{"/Automation"});

  EXPECT_TRUE(UnregisterAutomationServer(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(RegisteredServerCommand(file));
  EXPECT_TRUE(UnregisterAutomationServer(file)) << "removing twice is no failure";
}

// The "." that counts here is in a folder name, "tolvan-2.1"; the program's own name has none, and
// the type library entry is still expected.
TEST(AutomationRegistration, DottedModulePathsRegisterTheTypeLibraryFile) {
  const auto entries = RegistrationEntries("/usr/lib/tolvan-2.1/brenzik");
  const std::string key = "TypeLib\\" + std::string(kTypeLibId) + "\\1.0\\0\\win32";
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
  // Fatal, because the iterator is dereferenced next.
  ASSERT_NE(found, entries.end());
  EXPECT_EQ(found->second, "/usr/lib/tolvan-2.1/brenzik");
  // The first and last keys pin the order of writing without repeating the whole list.
  EXPECT_EQ(entries.front().first, "Brenzik.Application");
  EXPECT_EQ(entries.back().first, "Interface\\" + std::string(kIBrenzikId) + "\\ProxyStubClsid");
}

namespace fs = std::filesystem;

// A registered data folder "data/tolvan/automation" in a fresh folder, set up as the
// registration makes it.
struct RegisteredFolder {
  // Must stay declared before `file`, whose initializer uses it; members are initialized in the
  // order of their declaration.
  testing_support::TempDir dir;
  fs::path file = dir / "data/tolvan/automation/Brenzik.Application.ini";
  RegisteredFolder() {
    // Stops one level short of "automation", so that the registration itself creates that folder
    // and gives it its private mode.
    fs::create_directories(dir / "data/tolvan");
    // Fatal gtest assertions cannot be used in a constructor, so a failed setup is thrown and ends
    // the test.
    if (!RegisterAutomationServer(file, "/opt/brenzik/brenzik")) throw std::runtime_error("not registered");
  }
};

TEST(AutomationRegistration, IsBelievedOnlyWhenNoOtherUserCanHaveWrittenIt) {
  {
    // A separate probe checks the surroundings first: if the temporary folder is itself open to
    // others, even the untouched registration would be refused and the cases would say nothing.
    RegisteredFolder probe;
    std::string why;
    if (!platform::IsPrivateFolderChain(probe.dir.path(), &why))
      GTEST_SKIP() << "the temporary folder itself is open to other users: " << why;
    struct stat st {};
    ASSERT_EQ(::stat(probe.file.c_str(), &st), 0);
    // The mask keeps the set-id and sticky bits as well as the nine permission bits, so a stray
    // one would also fail here.
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "written for its user alone, whatever the umask";
    ASSERT_EQ(::stat(probe.file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
  // Each case makes one change to a good registration and names the text expected in the refusal.
  struct Case {
    const char* name;
    std::function<void(const RegisteredFolder&)> change;
    const char* refusal;  // nullptr: the command is taken
  } cases[] = {
      {"as registered", [](const RegisteredFolder&) {}, nullptr},
      {"file writable by the group", [](const RegisteredFolder& r) { ::chmod(r.file.c_str(), 0664); }, "may be written by other users"},
      {"file writable by all", [](const RegisteredFolder& r) { ::chmod(r.file.c_str(), 0666); }, "may be written by other users"},
      // The installer's grant: the working folder below the data folder opened to the group.
      {"folder above opened to the group",
       [](const RegisteredFolder& r) { ::chmod((r.dir / "data/tolvan").c_str(), 02775); }, "may be written by other users"},
      {"folder opened to all", [](const RegisteredFolder& r) { ::chmod(r.file.parent_path().c_str(), 0777); },
       "may be written by other users"},
      {"sticky folder above (as /tmp)",
       [](const RegisteredFolder& r) { ::chmod((r.dir / "data/tolvan").c_str(), 01777); }, nullptr},
      {"link to a good file",
       [](const RegisteredFolder& r) {
         // The target keeps its owner and mode, so the link alone is the ground for refusal.
         fs::rename(r.file, r.dir / "elsewhere.ini");
         fs::create_symlink(r.dir / "elsewhere.ini", r.file);
       },
       "symbolic link"},
      {"data folder reached through a link",
       [](const RegisteredFolder& r) {
         // Unlike a link in place of the file, a link among the folders is accepted as long as the
         // folders it leads to are private.
         fs::rename(r.dir / "data", r.dir / "real");
         fs::create_directory_symlink(r.dir / "real", r.dir / "data");
       },
       nullptr},
      {"link to a folder others may write",
       [](const RegisteredFolder& r) {
         // The file and its own folders stay private; only "open", now above them, is writable by
         // all. It can be found only by following the link to the real location.
         fs::rename(r.dir / "data", r.dir / "open/data");
         ::chmod((r.dir / "open").c_str(), 0777);
         // Keeps the registered path valid; without it the file would just be absent, which gives
         // no refusal text.
         fs::create_directory_symlink(r.dir / "open/data", r.dir / "data");
       },
       "may be written by other users"},
  };
  // The changes alter modes and move folders, so each case starts from a fresh registration.
  for (const Case& c : cases) {
    RegisteredFolder r;
    // Needed by the last case, which moves the data folder into it; rename does not create a
    // missing parent.
    fs::create_directories(r.dir / "open");
    c.change(r);
    std::string refusal;
    const std::optional<ServerCommand> command = RegisteredServerCommand(r.file, &refusal);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(command) << c.name << ": " << refusal;
      EXPECT_EQ(command->program, "/opt/brenzik/brenzik") << c.name;
      EXPECT_EQ(refusal, "") << c.name;
    } else {
      EXPECT_FALSE(command) << c.name;
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.name << ": " << refusal;
      // The message has to give the consequence as well as the reason.
      EXPECT_NE(refusal.find("is ignored"), std::string::npos) << c.name << ": " << refusal;
    }
  }
}

TEST(AutomationRegistration, AnotherUsersFileIsNotBelieved) {
  REQUIRE_SECOND_USER();
  // The second user runs the launcher; the file in its private folder was written by
  // another user (here the superuser), as the installer's group grant would let happen.
  RegisteredFolder r;
  // The whole folder chain goes to the second user, which leaves the file's owner as the only
  // thing wrong.
  for (const fs::path& p : {r.dir.path(), r.dir / "data", r.dir / "data/tolvan", r.file.parent_path()})
    ASSERT_EQ(::chown(p.c_str(), testing_support::kSecondUserId, testing_support::kSecondUserId), 0) << p;
  // Exit codes: 0 when refused for its owner, 1 when the command is taken, 2 when refused for some
  // other reason or without one.
  const auto refusedInChild = [&r] {
    std::string refusal;
    if (RegisteredServerCommand(r.file, &refusal)) return 1;
    return refusal.find("belongs to another user") != std::string::npos ? 0 : 2;
  };
  EXPECT_EQ(testing_support::RunInChildProcess(refusedInChild, true), 0);
  // The same file once it is the second user's own is taken.
  ASSERT_EQ(::chown(r.file.c_str(), testing_support::kSecondUserId, testing_support::kSecondUserId), 0);
  // Here 1 is the wanted result: the same check now finds the command accepted.
  EXPECT_EQ(testing_support::RunInChildProcess(refusedInChild, true), 1);
}

TEST(AutomationRegistration, WithoutAHomeFolderTheLauncherFailsWithAMessage) {
  testing_support::TempDir dir;
  ::chmod(dir.path().c_str(), 0700);
  // Runs in a child because it removes environment variables and creates a QCoreApplication,
  // neither of which should reach the other tests. Each exit code other than 0 marks a different
  // failed step.
  const int result = testing_support::RunInChildProcess([&dir] {
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are locals declared before it.
    int argc = 1;
    char name[] = "registration_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    std::string why;
    if (RegistrationFilePath(&why) || why.find("HOME") == std::string::npos) return 1;
    AutomationConnection connection;
    // Starts as true so that the check below passes only if the call itself sets it to false.
    bool started = true;
    std::string error;
    if (ConnectOrStartServer(connection, dir.path(), std::nullopt, 2000, &started, &error)) return 2;
    return started || error.find("neither XDG_DATA_HOME nor HOME") == std::string::npos ? 3 : 0;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace automation
