// The request files of calling programs: the locator file's lines, the third program's
// command and the molecular-weight answer.

#include "tolvan/automation/automation_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>
#include <utility>

#include "platform/files.h"
#include "platform/program_start.h"
#include "platform/testing/test_support.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteTextFile;

using testing_support::ReadTextFile;

struct LocatorCase {
  const char* label;
  const char* autoImpName;  // how the caller spelt "AUTOIMP.MSD"
  const char* locatorName;  // the locator file as written on disk
  const char* locatorLine;  // the name written into "AUTOIMP.MSD"
  const char* locatorText;  // "%s" stands for the spectra folder
  const char* spectraName;  // a spectra file that exists ("" none)
  bool request;             // a request is read
  const char* path;         // expected spectra path, relative to the spectra folder ("" none)
  int32_t mode;
  uint32_t caller;
};

void PrintTo(const LocatorCase& c, std::ostream* os) { *os << c.label; }

class LocatorTable : public ::testing::TestWithParam<LocatorCase> {};

TEST_P(LocatorTable, ReadsAndDeletesTheLocator) {
  const LocatorCase& c = GetParam();
  TempDir work;
  const fs::path data = work / "data dir";
  fs::create_directories(data);
  if (*c.spectraName) WriteTextFile(data / c.spectraName, "NAME: x\nNum Peaks: 1\n41 100\n");
  std::string text = c.locatorText;
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, data.string());
  if (*c.locatorName) WriteTextFile(work / c.locatorName, text);
  std::string line = c.locatorLine;
  if (!line.empty() && line.front() != '/') line = (work.path() / line).string();
  if (*c.autoImpName) WriteTextFile(work / c.autoImpName, line + "\r\n");

  const auto request = ReadAutoImportRequest(work.path());
  ASSERT_EQ(request.has_value(), c.request);
  if (*c.locatorName) {
    EXPECT_EQ(fs::exists(work / c.locatorName), !c.request) << "a read locator goes";
  }
  if (*c.autoImpName) {
    EXPECT_TRUE(fs::exists(work / c.autoImpName)) << "AUTOIMP.MSD stays";
  }
  if (!c.request) return;
  EXPECT_EQ(request->spectraPath, *c.path ? (data / c.path).string() : std::string());
  EXPECT_EQ(request->mode, c.mode);
  EXPECT_EQ(request->callerWindow, c.caller);
  // Read once: the same request is not found again.
  EXPECT_FALSE(ReadAutoImportRequest(work.path()).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LocatorTable,
    ::testing::Values(
        LocatorCase{"append_and_window", "AUTOIMP.MSD", "loc.txt", "loc.txt", "%s/a.msp APPEND\r\n12 34\r\n",
                    "a.msp", true, "a.msp", kImportPrepend, 12u * 65536u + 34u},
        LocatorCase{"overwrite_any_case", "AUTOIMP.MSD", "loc.txt", "loc.txt", "%s/RUN1.MSP overwrite\n", "RUN1.MSP",
                    true, "RUN1.MSP", kImportOverwrite, 0},
        LocatorCase{"blank_without_keyword", "AUTOIMP.MSD", "loc.txt", "loc.txt", "%s/RUN 1.MSP\n7 8\n",
                    "RUN 1.MSP", true, "RUN 1.MSP", kImportAsk, 7u * 65536u + 8u},
        LocatorCase{"keyword_then_blanks", "AUTOIMP.MSD", "loc.txt", "loc.txt", "  %s/RUN 2.msp   Append  \n",
                    "RUN 2.msp", true, "RUN 2.msp", kImportPrepend, 0},
        LocatorCase{"only_one_number", "AUTOIMP.MSD", "loc.txt", "loc.txt", "%s/a.msp\n12\n", "a.msp", true, "a.msp",
                    kImportAsk, 0},
        LocatorCase{"plus_imports_nothing", "AUTOIMP.MSD", "loc.txt", "loc.txt", "+%s/a.msp\n1 2\n", "a.msp", true, "",
                    kImportAsk, 65538u},
        LocatorCase{"spectra_file_missing", "AUTOIMP.MSD", "loc.txt", "loc.txt", "%s/gone.msp APPEND\n", "", true, "",
                    kImportPrepend, 0},
        LocatorCase{"spectra_name_case", "AUTOIMP.MSD", "loc.txt", "loc.txt", "%s/Q.MSP\n", "q.msp", true, "q.msp",
                    kImportAsk, 0},
        LocatorCase{"autoimp_lower_case", "autoimp.msd", "loc.txt", "loc.txt", "%s/a.msp\n", "a.msp", true, "a.msp",
                    kImportAsk, 0},
        LocatorCase{"locator_name_case", "AUTOIMP.MSD", "Loc.TXT", "loc.txt", "%s/a.msp\n", "a.msp", true, "a.msp",
                    kImportAsk, 0},
        LocatorCase{"no_locator_file", "AUTOIMP.MSD", "", "loc.txt", "", "a.msp", false, "", kImportAsk, 0},
        LocatorCase{"empty_autoimp", "AUTOIMP.MSD", "loc.txt", "", "%s/a.msp\n", "a.msp", false, "", kImportAsk, 0},
        LocatorCase{"no_autoimp", "", "loc.txt", "loc.txt", "%s/a.msp\n", "a.msp", false, "", kImportAsk, 0}),
    [](const ::testing::TestParamInfo<LocatorCase>& p) { return std::string(p.param.label); });

TEST(AutomationFiles, PathLongerThanTheSystemLimitImportsNothing) {
  TempDir work;
  WriteTextFile(work / "loc.txt", "/" + std::string(kMaxRequestPathBytes + 10, 'a') + " APPEND\n");
  WriteTextFile(work / "AUTOIMP.MSD", "loc.txt\n");
  const auto request = ReadAutoImportRequest(work.path());
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->spectraPath, "");
  EXPECT_FALSE(fs::exists(work / "loc.txt"));
}

TEST(AutomationFiles, LocatorPathInWindows1252) {
  TempDir work;
  WriteTextFile(work / "r\xc3\xa9sultat.msp", "x");                       // "résultat.msp" on disk (UTF-8)
  WriteTextFile(work / "loc.txt", (work.path() / "r\xe9sultat.msp").string() + "\n");  // the caller's ANSI bytes
  WriteTextFile(work / "AUTOIMP.MSD", "loc.txt\n");
  const auto request = ReadAutoImportRequest(work.path());
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->spectraPath, (work / "r\xc3\xa9sultat.msp").string());
}

TEST(AutomationFiles, LocatorPathInUtf8) {
  TempDir work;
  const fs::path spectra = work / "Pr\xc3\xbc" "fung \xce\xb1.msp";  // "Prüfung α.msp"
  WriteTextFile(spectra, "x");
  WriteTextFile(work / "loc.txt", spectra.string() + " APPEND\n");
  WriteTextFile(work / "AUTOIMP.MSD", "loc.txt\n");
  const auto request = ReadAutoImportRequest(work.path());
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->spectraPath, spectra.string());
}

// Only a regular file of this user that reads as a locator is deleted; whatever else a
// request names is neither deleted nor read as a request, and nothing blocks.
TEST(AutomationFiles, OnlyARealLocatorIsDeleted) {
  TempDir work;
  WriteTextFile(work / "a.msp", "x");
  const std::string locatorText = (work / "a.msp").string() + "\r\n1 2\r\n";
  WriteTextFile(work / "target.txt", locatorText);
  fs::create_symlink(work / "target.txt", work / "link.txt");
  ASSERT_EQ(::mkfifo((work / "fifo.txt").c_str(), 0600), 0);
  WriteTextFile(work / "prose.txt", "a note of the user's\n");
  WriteTextFile(work / "more.txt", locatorText + "and more text\r\n");
  WriteTextFile(work / "binary.txt", std::string("/a\0b", 4));
  WriteTextFile(work / "large.txt", "/" + std::string(kMaxRequestFileBytes + 1, 'a'));
  // Any empty file of the user's (a package's __init__.py) would otherwise pass for one.
  WriteTextFile(work / "empty.txt", "");
  WriteTextFile(work / "blank.txt", " \r\n\t\n");
  struct Case {
    const char* name;
    const char* problem;  // a part of the reason
  } cases[] = {{"link.txt", "symbolic link"},    {"fifo.txt", "not a regular file"}, {"prose.txt", "no locator file"},
               {"more.txt", "no locator file"},  {"binary.txt", "no locator file"},  {"large.txt", "larger than"},
               {"empty.txt", "no locator file"}, {"blank.txt", "no locator file"}};
  for (const Case& c : cases) {
    WriteTextFile(work / "AUTOIMP.MSD", std::string(c.name) + "\n");
    const auto request = ReadAutoImportRequest(work.path());
    ASSERT_TRUE(request.has_value()) << c.name;
    EXPECT_EQ(request->spectraPath, "") << c.name;
    EXPECT_NE(request->problem.find(c.problem), std::string::npos) << c.name << ": " << request->problem;
    EXPECT_TRUE(fs::exists(fs::symlink_status(work / c.name))) << c.name << " is kept";
  }
  EXPECT_EQ(ReadTextFile(work / "target.txt"), locatorText) << "the target of a link is not touched";
  WriteTextFile(work / "AUTOIMP.MSD", "target.txt\n");
  const auto request = ReadAutoImportRequest(work.path());
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->spectraPath, (work / "a.msp").string());
  EXPECT_FALSE(fs::exists(work / "target.txt"));
}

// The installer opens the working folder to the users' group, and its inherited entries give
// every file made there the group's write permission: the user's own request files are
// still taken with it, a file everyone may write is not, and the program to start must be
// the user's alone. A refused locator is kept.
TEST(AutomationFiles, RequestsAreTakenFromTheUsersOwnFilesInAFolderOpenToTheGroup) {
  TempDir work;
  ::chmod(work.path().c_str(), 02775);
  WriteTextFile(work / "a.msp", "x");
  const auto writeRequest = [&] {
    WriteTextFile(work / "loc.txt", (work / "a.msp").string() + "\n");
    WriteTextFile(work / "AUTOIMP.MSD", "loc.txt\n");
    WriteTextFile(work / "THIRDPARTY.MSD", "true\n");
    for (const char* name : {"loc.txt", "AUTOIMP.MSD", "THIRDPARTY.MSD"}) ::chmod((work / name).c_str(), 0644);
  };
  struct Case {
    const char* file;
    mode_t mode;
    bool taken;
  } cases[] = {
      {"AUTOIMP.MSD", 0644, true},     {"AUTOIMP.MSD", 0664, true},     {"AUTOIMP.MSD", 0646, false},
      {"loc.txt", 0664, true},         {"loc.txt", 0666, false},        {"THIRDPARTY.MSD", 0644, true},
      {"THIRDPARTY.MSD", 0664, false}, {"THIRDPARTY.MSD", 0666, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode));
    writeRequest();
    ::chmod((work / c.file).c_str(), c.mode);
    std::string why;
    if (std::string(c.file) == "THIRDPARTY.MSD") {
      EXPECT_EQ(ReadThirdPartyCommand(work.path(), "/d/a.msp", &why).has_value(), c.taken) << why;
      if (!c.taken) {
        EXPECT_NE(why.find("may be written by other users"), std::string::npos) << why;
      }
      continue;
    }
    const auto request = ReadAutoImportRequest(work.path(), &why);
    const bool imported = request && request->spectraPath == (work / "a.msp").string();
    EXPECT_EQ(imported, c.taken) << (request ? request->problem : why);
    EXPECT_EQ(fs::exists(work / "loc.txt"), !c.taken) << "only a locator that was taken is deleted";
    if (!c.taken) {
      const std::string problem = request ? request->problem : why;
      EXPECT_NE(problem.find("may be written by other users"), std::string::npos) << problem;
    }
  }
  // A link named AUTOIMP.MSD is not followed, even to a good file of the user's.
  writeRequest();
  std::string why;
  fs::rename(work / "AUTOIMP.MSD", work / "pointer.txt");
  fs::create_symlink(work / "pointer.txt", work / "AUTOIMP.MSD");
  EXPECT_FALSE(ReadAutoImportRequest(work.path(), &why).has_value());
  EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
}

// A group member may rewrite AUTOIMP.MSD when the working folder is open to the group. The
// request may then name only files of the working folder: a locator elsewhere is neither
// read nor deleted, and a spectra file elsewhere, or one the group may not read, is not
// read. The user's private request (no group write) still names files anywhere.
TEST(AutomationFiles, AGroupWrittenRequestNamesOnlyFilesOfTheWorkingFolder) {
  TempDir base;
  const fs::path work = base / "work";
  const fs::path mine = base / "private";
  fs::create_directories(work);
  fs::create_directories(mine);
  ::chmod(work.c_str(), 02775);
  ::chmod(mine.c_str(), 0700);
  const std::string spectra = "NAME: x\nNum Peaks: 1\n41 100\n";
  WriteTextFile(mine / "secret.msp", spectra);
  WriteTextFile(work / "run.msp", spectra);
  WriteTextFile(work / "mine.msp", spectra);
  ::chmod((work / "mine.msp").c_str(), 0600);
  fs::create_symlink(mine, work / "linked");
  fs::create_symlink(mine / "secret.msp", work / "alias.msp");
  const auto write = [](const fs::path& file, const std::string& text, mode_t mode) {
    WriteTextFile(file, text);
    ::chmod(file.c_str(), mode);
  };
  struct Case {
    const char* label;
    mode_t autoImpMode;
    std::string locator;  // where the locator is written
    mode_t locatorMode;
    std::string spectraPath;  // what the locator names
    bool imported;
    bool locatorDeleted;
    const char* problem;  // a part of the reason when nothing is imported
  } cases[] = {
      {"own_request_anywhere", 0644, (mine / "paths.txt").string(), 0600, (mine / "secret.msp").string(), true, true,
       ""},
      {"group_locator_outside", 0664, (mine / "paths.txt").string(), 0600, (mine / "secret.msp").string(), false, false,
       "may name only a locator file in"},
      {"group_locator_through_a_link", 0664, (work / "linked" / "paths.txt").string(), 0600,
       (mine / "secret.msp").string(), false, false, "may name only a locator file in"},
      {"group_spectra_outside", 0664, (work / "loc.txt").string(), 0664, (mine / "secret.msp").string(), false, true,
       "may name only a spectra file in"},
      {"group_written_locator_spectra_outside", 0644, (work / "loc.txt").string(), 0664, (mine / "secret.msp").string(),
       false, true, "may name only a spectra file in"},
      {"group_spectra_link_in_folder", 0664, (work / "loc.txt").string(), 0664, (work / "alias.msp").string(), false,
       true, "a link"},
      {"group_spectra_in_folder", 0664, (work / "loc.txt").string(), 0664, (work / "run.msp").string(), true, true, ""},
      // Its hits would go to answers the group reads.
      {"group_spectra_the_group_cannot_read", 0664, (work / "loc.txt").string(), 0664, (work / "mine.msp").string(),
       false, true, "only a spectra file the group may read"},
      {"group_written_locator_spectra_the_group_cannot_read", 0644, (work / "loc.txt").string(), 0664,
       (work / "mine.msp").string(), false, true, "only a spectra file the group may read"},
      {"own_request_spectra_the_group_cannot_read", 0644, (work / "loc.txt").string(), 0644,
       (work / "mine.msp").string(), true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write(c.locator, c.spectraPath + "\n", c.locatorMode);
    write(work / "AUTOIMP.MSD", c.locator + "\n", c.autoImpMode);
    std::string why;
    const auto request = ReadAutoImportRequest(work, &why);
    ASSERT_TRUE(request.has_value()) << why;
    EXPECT_EQ(!request->spectraPath.empty(), c.imported) << request->problem;
    EXPECT_EQ(fs::exists(c.locator), !c.locatorDeleted);
    if (!c.imported) {
      EXPECT_NE(request->problem.find(c.problem), std::string::npos) << request->problem;
    }
    EXPECT_TRUE(fs::exists(mine / "secret.msp"));
    fs::remove(c.locator);
  }

  // What is imported is the file that was checked, even when its name is given to a link
  // to a private file before the import opens it.
  write(work / "loc.txt", (work / "run.msp").string() + "\n", 0664);
  write(work / "AUTOIMP.MSD", "loc.txt\n", 0664);
  const auto request = ReadAutoImportRequest(work);
  ASSERT_TRUE(request.has_value());
  ASSERT_EQ(request->spectraPath, (work / "run.msp").string()) << request->problem;
  WriteTextFile(mine / "secret.msp", "NAME: secret\nNum Peaks: 1\n55 100\n");
  fs::rename(work / "run.msp", work / "moved.msp");
  fs::create_symlink(mine / "secret.msp", work / "run.msp");
  EXPECT_EQ(ReadTextFile(request->ImportPath()), spectra);
}

// The program THIRDPARTY.MSD names runs as the user: it is started only when no other user
// could have changed its file or a folder above it, and it is given with its links resolved,
// as the file that was judged.
TEST(AutomationFiles, TheThirdProgramMustBeTheUsersOrTheSystems) {
  TempDir base;
  const fs::path work = base / "work";
  const fs::path tools = base / "tools";
  const fs::path shared = base / "shared";
  for (const fs::path& folder : {work, tools, shared}) fs::create_directories(folder);
  ::chmod(work.c_str(), 02775);
  ::chmod(tools.c_str(), 0755);
  ::chmod(shared.c_str(), 02775);
  const auto script = [](const fs::path& file, mode_t mode) {
    WriteTextFile(file, "#!/bin/sh\nexit 0\n");
    ::chmod(file.c_str(), mode);
    return file.string();
  };
  const std::string own = script(tools / "after.sh", 0755);
  const std::string groupWritable = script(tools / "open.sh", 0775);
  const std::string inSharedFolder = script(shared / "after.sh", 0755);
  const std::string inWorkFolder = script(work / "after.sh", 0755);  // after the installer's grant
  fs::create_symlink(inSharedFolder, tools / "link.sh");
  const std::string trueProgram = fs::canonical(*platform::FindProgramFile("true")).string();
  struct Case {
    std::string line;
    std::string started;  // "" when nothing is started
    const char* problem;
  } cases[] = {
      {own + " --x", own, ""},
      {"true", trueProgram, ""},
      {groupWritable, "", "may be written by other users"},
      {inSharedFolder, "", "may be written by other users"},
      {inWorkFolder, "", "may be written by other users"},
      {(tools / "link.sh").string(), "", "may be written by other users"},
      {(tools / "missing.sh").string(), "", "is not there"},
      {"no-such-program-of-tolvan", "", "is not there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteTextFile(work / "THIRDPARTY.MSD", c.line + "\n");
    ::chmod((work / "THIRDPARTY.MSD").c_str(), 0644);
    std::string why;
    const auto command = ReadThirdPartyCommand(work, "/d/a.msp", &why);
    ASSERT_EQ(command.has_value(), !c.started.empty()) << why;
    if (command) {
      EXPECT_EQ(command->argv.front(), c.started);
      EXPECT_EQ(command->argv.back(), "/d/a.msp");
    } else {
      EXPECT_NE(why.find(c.problem), std::string::npos) << why;
    }
  }
}

// The two-user road of a group member's request: the user ("nobody" here) keeps a private
// folder beside the working folder opened to the group; another user (the test, as the
// group member) rewrites the user's AUTOIMP.MSD to name the user's private files, and a
// program of another user's for THIRDPARTY.MSD. Nothing private is deleted or read, and
// the program is not started.
TEST(AutomationFiles, AGroupMemberCannotTurnTheUsersRequestAgainstTheUser) {
  REQUIRE_SECOND_USER();
  TempDir base;
  const uid_t user = testing_support::kSecondUserId;
  const fs::path work = base / "work";
  const fs::path mine = base / "private";
  const fs::path package = mine / "proj" / "pkg";
  fs::create_directories(work);
  fs::create_directories(package);
  for (const fs::path& folder : {base.path(), work, mine, mine / "proj", package}) {
    ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
  }
  ::chmod(base.path().c_str(), 0755);
  ::chmod(work.c_str(), 02775);
  ::chmod(mine.c_str(), 0700);
  const auto own = [user](const fs::path& file, const std::string& text, mode_t mode) {
    WriteTextFile(file, text);
    ::chmod(file.c_str(), mode);
    return ::chown(file.c_str(), user, user) == 0;
  };
  ASSERT_TRUE(own(mine / "secret.msp", "NAME: 1-NITROPYRENE\nNum Peaks: 1\n247 999\n", 0600));
  ASSERT_TRUE(own(mine / "paths.txt", (mine / "secret.msp").string() + "\n", 0600));
  ASSERT_TRUE(own(package / "__init__.py", "", 0644));
  ASSERT_TRUE(own(work / "AUTOIMP.MSD", "loc.txt\n", 0664));  // the user's own, group-writable
  // A script of another user's, for THIRDPARTY.MSD.
  WriteTextFile(work / "theirs.sh", "#!/bin/sh\nid > \"$1.ran\"\n");
  ::chmod((work / "theirs.sh").c_str(), 0755);
  ASSERT_EQ(::chown((work / "theirs.sh").c_str(), 12345, 12345), 0);
  ASSERT_TRUE(own(work / "THIRDPARTY.MSD", (work / "theirs.sh").string() + "\n", 0644));

  for (const fs::path& named : {mine / "paths.txt", package / "__init__.py"}) {
    SCOPED_TRACE(named.string());
    WriteTextFile(work / "AUTOIMP.MSD", named.string() + "\n");  // the group member's rewrite
    const int outcome = testing_support::RunInChildProcess(
        [&] {
          const auto request = ReadAutoImportRequest(work);
          const bool third = ReadThirdPartyCommand(work, "/d/a.msp").has_value();
          return (request && !request->spectraPath.empty() ? 1 : 0) + (third ? 2 : 0);
        },
        true);
    EXPECT_EQ(outcome, 0) << "nothing read, nothing started";
    EXPECT_TRUE(fs::exists(named)) << "the private file is kept";
  }
  // The user's own THIRDPARTY.MSD hands the other user's script to root's interpreter.
  ASSERT_TRUE(own(work / "THIRDPARTY.MSD", "/bin/sh " + (work / "theirs.sh").string() + "\n", 0644));
  std::string why;
  EXPECT_EQ(testing_support::RunInChildProcess(
                [&] { return ReadThirdPartyCommand(work, "/d/a.msp", &why).has_value() ? 1 : 0; }, true),
            0)
      << "the script is not handed over";
  // The control: the user's own request in the working folder is taken.
  ASSERT_TRUE(own(work / "run.msp", "NAME: x\nNum Peaks: 1\n41 100\n", 0664));
  ASSERT_TRUE(own(work / "loc.txt", (work / "run.msp").string() + "\n", 0664));
  WriteTextFile(work / "AUTOIMP.MSD", "loc.txt\n");
  EXPECT_EQ(testing_support::RunInChildProcess(
                [&] {
                  const auto request = ReadAutoImportRequest(work);
                  return request && request->spectraPath == (work / "run.msp").string() ? 1 : 0;
                },
                true),
            1);
  EXPECT_FALSE(fs::exists(work / "loc.txt"));
}

// A group member races the user's own script in the working folder the installer opened to
// the group: they delete it and put theirs back under its name, again and again, while the
// user ("nobody" here) takes 50 requests. A check between the two finds no file, one after it
// another user's file: neither is started, so their script never runs as the user.
TEST(AutomationFiles, AScriptPutInPlaceOfTheUsersNeverRunsAsTheUser) {
  REQUIRE_SECOND_USER();
  TempDir base;
  const uid_t user = testing_support::kSecondUserId;
  const fs::path work = base / "work";
  fs::create_directories(work);
  for (const fs::path& folder : {base.path(), work}) ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
  ::chmod(base.path().c_str(), 0755);
  ::chmod(work.c_str(), 02775);
  if (const auto why = testing_support::WhyAnotherUserCannotReach(work)) GTEST_SKIP() << *why;
  const fs::path script = work / "after.sh";
  for (const auto& [file, text] : {std::pair{script, "#!/bin/sh\necho mine >> " + (work / "ran.txt").string() + "\n"},
                                   std::pair{work / "THIRDPARTY.MSD", "/bin/sh " + script.string() + "\n"}}) {
    WriteTextFile(file, text);
    ::chmod(file.c_str(), 0644);
    ASSERT_EQ(::chown(file.c_str(), user, user), 0);
  }
  const std::string theirs = "#!/bin/sh\nid -u >> " + (work / "theirs-ran.txt").string() + "\n";
  const std::string scriptPath = script.string();
  const std::string spare = (work / ".e").string();
  // The group member's loop (a user of their own, 12345) runs in a process of its own, in
  // system calls alone, counting its rounds in memory it shares with this one. A thread would
  // do in this process, but the fork of the user's side below copies a process whose other
  // threads may hold the allocator's lock, and the copy then waits for it for ever.
  void* shared = ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  volatile int* rounds = static_cast<volatile int*>(shared);
  *rounds = 0;
  const pid_t member = ::fork();
  ASSERT_GE(member, 0);
  if (member == 0) {
    const struct timespec pause = {0, 500000};
    for (;;) {
      ::unlink(scriptPath.c_str());
      ::nanosleep(&pause, nullptr);
      const int fd = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
      if (fd < 0) continue;
      [[maybe_unused]] const ssize_t written = ::write(fd, theirs.data(), theirs.size());
      [[maybe_unused]] const int owned = ::fchown(fd, 12345, 12345);
      ::fchmod(fd, 0755);
      ::close(fd);
      ::rename(spare.c_str(), scriptPath.c_str());
      *rounds = *rounds + 1;
      ::nanosleep(&pause, nullptr);
    }
  }
  const int outcome = testing_support::RunInChildProcess(
      [&] {
        int seen = 0;
        for (int request = 0; request < 50; ++request) {
          std::string why;
          if (const auto command = ReadThirdPartyCommand(work, "/d/a.msp", &why)) {
            platform::StartDetachedProgram(*command);
            seen |= 1;
          } else if (why.find("is not handed over") == std::string::npos) {
            seen |= 2;
          } else if (why.find("there is no such file yet") != std::string::npos) {
            seen |= 4;  // the moment between the delete and the new file
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return seen;
      },
      true);
  ::kill(member, SIGKILL);
  ::waitpid(member, nullptr, 0);
  const int memberRounds = *rounds;
  ::munmap(shared, sizeof(int));
  EXPECT_EQ(outcome, 4) << "1: a program was started, 2: a refusal without the argument's reason, 4: the race was met";
  EXPECT_GT(memberRounds, 10);
  EXPECT_FALSE(fs::exists(work / "theirs-ran.txt"));
  EXPECT_FALSE(fs::exists(work / "ran.txt")) << "the user's script in the open folder is refused too";
}

// Two users: the second user's requests in its working folder opened to the group are
// answered; files another user (here the superuser) wrote there are refused and kept.
TEST(AutomationFiles, FilesAnotherUserWroteAreRefused) {
  REQUIRE_SECOND_USER();
  TempDir work;
  const uid_t second = testing_support::kSecondUserId;
  ASSERT_EQ(::chown(work.path().c_str(), second, second), 0);
  ::chmod(work.path().c_str(), 02775);
  WriteTextFile(work / "a.msp", "x");
  ::chmod((work / "a.msp").c_str(), 0644);
  const auto writeRequest = [&](uid_t owner) {
    WriteTextFile(work / "loc.txt", (work / "a.msp").string() + "\n");
    WriteTextFile(work / "AUTOIMP.MSD", "loc.txt\n");
    WriteTextFile(work / "THIRDPARTY.MSD", "true\n");
    for (const char* name : {"loc.txt", "AUTOIMP.MSD", "THIRDPARTY.MSD"}) {
      ::chmod((work / name).c_str(), 0644);
      if (::chown((work / name).c_str(), owner, owner) != 0) return false;
    }
    return true;
  };
  const auto readAsSecondUser = [&] {
    return testing_support::RunInChildProcess(
        [&] {
          std::string why;
          const auto request = ReadAutoImportRequest(work.path(), &why);
          const bool imported = request && request->spectraPath == (work / "a.msp").string();
          const bool thirdParty = ReadThirdPartyCommand(work.path(), "/d/a.msp", &why).has_value();
          return (imported ? 1 : 0) + (thirdParty ? 2 : 0);
        },
        true);
  };
  ASSERT_TRUE(writeRequest(0));
  EXPECT_EQ(readAsSecondUser(), 0) << "another user's files are not taken";
  EXPECT_TRUE(fs::exists(work / "loc.txt"));
  ASSERT_TRUE(writeRequest(second));
  EXPECT_EQ(readAsSecondUser(), 3) << "the user's own request is answered";
  EXPECT_FALSE(fs::exists(work / "loc.txt"));
  // Only the locator of another user: the request is read, the locator neither read nor deleted.
  ASSERT_TRUE(writeRequest(second));
  ASSERT_EQ(::chown((work / "loc.txt").c_str(), 0, 0), 0);
  EXPECT_EQ(readAsSecondUser(), 2);
  EXPECT_TRUE(fs::exists(work / "loc.txt"));
}

TEST(AutomationFiles, CommandLineWords) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandLine("prog -a b"), (V{"prog", "-a", "b"}));
  EXPECT_EQ(SplitCommandLine("  \"/opt/my tools/view\"\t--x=\"a b\"  "), (V{"/opt/my tools/view", "--x=a b"}));
  EXPECT_EQ(SplitCommandLine("C:\\Tools\\v.exe \"\""), (V{"C:\\Tools\\v.exe", ""}));
  EXPECT_EQ(SplitCommandLine("   "), V{});
}

TEST(AutomationFiles, ThirdPartyGetsThePathAsOneArgument) {
  TempDir work;
  EXPECT_FALSE(ReadThirdPartyCommand(work.path(), "/d/a.msp").has_value()) << "no file, no program";
  WriteTextFile(work / "thirdparty.msd", "\r\n");
  EXPECT_FALSE(ReadThirdPartyCommand(work.path(), "/d/a.msp").has_value()) << "an empty line names no program";
  // A path with quotes and shell characters stays one argument, whatever it holds.
  fs::create_directories(work / "viewer app");
  WriteTextFile(work / "viewer app" / "run", "#!/bin/sh\n");
  ::chmod((work / "viewer app" / "run").c_str(), 0755);
  WriteTextFile(work / "thirdparty.msd",
                "\"" + (work / "viewer app" / "run").string() + "\" --open\r\nignored line\r\n");
  const std::string path = "/d/x\" ; rm -rf ~ \"y.msp";
  const auto command = ReadThirdPartyCommand(work.path(), path);
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->argv,
            (std::vector<std::string>{fs::canonical(work / "viewer app" / "run").string(), "--open", path}));
  EXPECT_TRUE(command->folder.empty()) << "started in Tolvan's current folder";
  EXPECT_TRUE(command->heldFiles.empty());

  // A FIFO or a device in its place names no program, and nothing waits for a writer.
  fs::remove(work / "thirdparty.msd");
  ASSERT_EQ(::mkfifo((work / "THIRDPARTY.MSD").c_str(), 0600), 0);
  std::string why;
  EXPECT_FALSE(ReadThirdPartyCommand(work.path(), path, &why).has_value());
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  fs::remove(work / "THIRDPARTY.MSD");
  fs::create_symlink("/dev/zero", work / "THIRDPARTY.MSD");
  EXPECT_FALSE(ReadThirdPartyCommand(work.path(), path, &why).has_value());
  EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
}

TEST(AutomationFiles, MolecularWeightAnswer) {
  TempDir work;
  WriteTextFile(work / "MWReady.txt", "MW=1\t9\r\n");
  WriteTextFile(work / "MWResult.txt", "old\r\n");
  ASSERT_TRUE(WriteMwRequestFiles(work.path(), 180, "", 0));
  EXPECT_EQ(ReadTextFile(work / "MWReady.txt"), "MW=180\t0\r\n");
  EXPECT_EQ(ReadTextFile(work / "MWResult.txt"), "");
  ASSERT_TRUE(WriteMwRequestFiles(work.path(), 78, "Benzene\tC6H6\t71432\t0\r\n", 1));
  EXPECT_EQ(ReadTextFile(work / "MWReady.txt"), "MW=78\t1\r\n");
  EXPECT_EQ(ReadTextFile(work / "MWResult.txt"), "Benzene\tC6H6\t71432\t0\r\n");
  // Nothing left behind but the two answers.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(work.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);
}

TEST(AutomationFiles, UnwritableFolderReportsFailure) {
  EXPECT_FALSE(WriteMwRequestFiles("/nonexistent-folder-of-tolvan", 180, "", 0));
  EXPECT_FALSE(WriteReadyFile("/nonexistent-folder-of-tolvan", "SRCREADY.TXT", "0\r\n"));
}

}  // namespace

}  // namespace tolvan
