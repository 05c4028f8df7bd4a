// The registration file that stands in for the registry entries of the automation server.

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
  const std::string program = "/opt/tolvan suite/bin/brenzik";
  ASSERT_TRUE(RegisterAutomationServer(file, program));
  const std::optional<std::string> first = platform::ReadWholeFile(file);
  ASSERT_TRUE(first);
  ASSERT_TRUE(RegisterAutomationServer(file, program));
  EXPECT_EQ(platform::ReadWholeFile(file), first) << "a second registration gives the same file";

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

TEST(AutomationRegistration, DottedModulePathsRegisterTheTypeLibraryFile) {
  const auto entries = RegistrationEntries("/usr/lib/tolvan-2.1/brenzik");
  const std::string key = "TypeLib\\" + std::string(kTypeLibId) + "\\1.0\\0\\win32";
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
  ASSERT_NE(found, entries.end());
  EXPECT_EQ(found->second, "/usr/lib/tolvan-2.1/brenzik");
  EXPECT_EQ(entries.front().first, "Brenzik.Application");
  EXPECT_EQ(entries.back().first, "Interface\\" + std::string(kIBrenzikId) + "\\ProxyStubClsid");
}

}  // namespace
}  // namespace automation
