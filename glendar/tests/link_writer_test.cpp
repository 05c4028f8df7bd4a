// Glendar on temporary folders: the log it keeps, what it writes into win.ini, its counts
// and exit codes, and the program itself started under each accepted and refused name.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "glendar/link_writer.h"
#include "platform/testing/test_support.h"

extern char** environ;

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

// Binary mode keeps the bytes as they are, line ends included. A missing or empty file reads as an
// empty string.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The log without its first line, which holds the local time.
std::string WithoutStartLine(const std::string& log) {
  // EXPECT is used because the ASSERT macros cannot leave a function that returns a value.
  EXPECT_EQ(log.rfind("<<<< Start on ", 0), 0u) << log;
  EXPECT_NE(log.find(" >>>>\n"), std::string::npos);
  // Without a line feed, npos + 1 wraps to 0 and the whole text is returned, so a malformed log
  // shows up in the comparison.
  return log.substr(log.find('\n') + 1);
}

// A temporary folder with a program path and a win.ini of its own. No program file is needed,
// because WriteLinks uses the path only to check the name and to form the .txt and .log names. The
// folder must stay the first member: the other two are initialised from it.
struct Installation {
  TempDir dir;
  std::filesystem::path program = dir / "glendar";
  platform::Profile winIni{dir / "win.ini"};

  // Replaces the input and removes the earlier log, so that Log() shows this run alone. win.ini is
  // kept, so a later run in the same test finds the links of the earlier ones.
  int Run(const std::string& links) {
    WriteTextFile(dir / "glendar.txt", links);
    std::filesystem::remove(dir / "glendar.log");
    return glendar::WriteLinks(program, winIni, stdout);
  }
  std::string Log() const { return WithoutStartLine(ReadFile(dir / "glendar.log")); }
};

TEST(Glendar, AddsLinksOnceAndSkipsWhatItDoesNotKnow) {
  Installation in;
  // The first three lines are written: section names match without regard to case, the second bar
  // belongs to the value, and the carriage return is dropped. The others are skipped in turn for
  // missing bars, an unknown section, an unknown key, a length over 2047 characters and a missing
  // final line feed.
  const std::string links =
      "TOLVAN|Path32|/opt/tolvan/tolvan\n"
      "tolvan|WorkDir32|/home/chemist/.local/share/tolvan\n"
      "REDEDA|WendoMSPath|/opt/wendo|ms\r\n"
      "no bars at all\n"
      "OTHER|Path32|/elsewhere\n"
      "TOLVAN|Unknown|/elsewhere\n"
      "RADAZOVAVU|Path32|" + std::string(3000, 'x') + "\n"
      "RADAZOVAVU|Path32|/no/line/feed";
  EXPECT_EQ(in.Run(links), glendar::kDone);
  EXPECT_EQ(in.Log(),
            "---- Links found in win.ini ----\n"
            " none\n"
            "---- Changed or added links ----\n"
            "[TOLVAN] Path32=/opt/tolvan/tolvan\n"
            "[tolvan] WorkDir32=/home/chemist/.local/share/tolvan\n"
            "[REDEDA] WendoMSPath=/opt/wendo|ms\n"
            "Results: 0 links changed, 3 links added, 0 errors.\n"
            "---- Exiting ----\n\n");
  EXPECT_EQ(in.winIni.GetString("TOLVAN", "WorkDir32", ""), "/home/chemist/.local/share/tolvan");
  EXPECT_EQ(in.winIni.GetString("REDEDA", "WendoMSPath", ""), "/opt/wendo|ms");
  // Both lines for this link were skipped, the overlong one and the unended one.
  EXPECT_FALSE(in.winIni.HasKey("RADAZOVAVU", "Path32"));

  // The same links again: listed, nothing written.
  EXPECT_EQ(in.Run(links), glendar::kDone);
  // The listing uses the program's own section names and order, so the link logged as [tolvan]
  // when it was written appears here under [TOLVAN].
  EXPECT_EQ(in.Log(),
            "---- Links found in win.ini ----\n"
            "[TOLVAN] Path32=/opt/tolvan/tolvan\n"
            "[TOLVAN] WorkDir32=/home/chemist/.local/share/tolvan\n"
            "[REDEDA] WendoMSPath=/opt/wendo|ms\n"
            "---- Changed or added links ----\n"
            " none\n"
            "Results: 0 links changed, 0 links added, 0 errors.\n"
            "---- Exiting ----\n\n");
}

TEST(Glendar, CountsChangedAndAddedLinksAndComparesValuesExactly) {
  Installation in;
  ASSERT_TRUE(in.winIni.WriteString("TOLVAN", "Path32", "/opt/Tolvan/tolvan"));
  ASSERT_TRUE(in.winIni.WriteString("RADAZOVAVU", "Wendo32Path", "/opt/wendo"));
  // A path that differs in letter case names another file on Linux: it is written.
  EXPECT_EQ(in.Run("TOLVAN|Path32|/opt/tolvan/tolvan\nRADAZOVAVU|Wendo32Path|/opt/wendo\n"), glendar::kDone);
  // The text must match without a gap, which shows that the unchanged Wendo32Path line logged
  // nothing between the changed link and the results. The counts also cover the singular and
  // plural wording.
  EXPECT_NE(in.Log().find("[TOLVAN] Path32=/opt/tolvan/tolvan\n"
                          "Results: 1 link changed, 0 links added, 0 errors.\n"),
            std::string::npos)
      << in.Log();
  EXPECT_EQ(in.winIni.GetString("TOLVAN", "Path32", ""), "/opt/tolvan/tolvan");

  // The key is still empty, so this counts as added. It also leaves the value that the next run
  // finds at its start.
  EXPECT_EQ(in.Run("REDEDA|Path32|/opt/rededa\n"), glendar::kDone);
  EXPECT_NE(in.Log().find("Results: 0 links changed, 1 link added, 0 errors.\n"), std::string::npos);

  // Two lines for one link compare with the value found at the start: both are written.
  EXPECT_EQ(in.Run("REDEDA|Path32|/a\nREDEDA|Path32|/b\n"), glendar::kDone);
  EXPECT_NE(in.Log().find("Results: 2 links changed, 0 links added, 0 errors.\n"), std::string::npos);
  // Lines are written in input order, so the last one for a link stays.
  EXPECT_EQ(in.winIni.GetString("REDEDA", "Path32", ""), "/b");
}

TEST(Glendar, FailuresEndWithTheirCodes) {
  {  // No input file.
    // Run is not used here, because it would create the input file.
    Installation in;
    EXPECT_EQ(glendar::WriteLinks(in.program, in.winIni, stdout), glendar::kNoInputFile);
    const std::string expected = "Cannot open file \"" + (in.dir / "glendar.txt").string() +
                                 "\" for reading. Terminating.\n---- Exiting. Error code = 1 ----\n\n";
    EXPECT_NE(in.Log().find(expected), std::string::npos) << in.Log();
  }
  {  // win.ini cannot be written: its folder is a file.
    // A regular file in the place of the folder makes the write fail for every user, whereas
    // permission bits would not stop root.
    TempDir dir;
    WriteTextFile(dir / "not-a-folder", "");
    platform::Profile winIni(dir / "not-a-folder" / "win.ini");
    WriteTextFile(dir / "glendar.txt", "TOLVAN|Path32|/opt/tolvan\nREDEDA|Path32|/opt/rededa\n");
    EXPECT_EQ(glendar::WriteLinks(dir / "glendar", winIni, stdout), glendar::kWriteFailed);
    // Failed links are still listed, but they count as neither changed nor added, so " none"
    // follows them. The second link is tried although the first one failed.
    EXPECT_NE(WithoutStartLine(ReadFile(dir / "glendar.log"))
                  .find("[TOLVAN] Path32=/opt/tolvan -- FAILED\n"
                        "[REDEDA] Path32=/opt/rededa -- FAILED\n"
                        " none\n"
                        "Results: 0 links changed, 0 links added, 2 errors.\n"
                        "---- Exiting. Error code = 2 ----\n\n"),
              std::string::npos);
  }
  {  // A name with another extension logs to the console and changes nothing.
    Installation in;
    // The input is present and valid, so only the name can be the reason for the refusal.
    WriteTextFile(in.dir / "glendar.txt", "TOLVAN|Path32|/opt/tolvan\n");
    // A temporary stream stands in for the console, so that the text can be read back.
    std::FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    const std::filesystem::path wrong = in.dir / "glendar.bin";
    EXPECT_EQ(glendar::WriteLinks(wrong, in.winIni, console), glendar::kWrongName);
    // A stream opened for update must be repositioned between writing and reading.
    std::rewind(console);
    std::string out(4096, '\0');
    // The buffer is cut to the number of bytes read, so no zero bytes remain in the text.
    out.resize(std::fread(out.data(), 1, out.size(), console));
    std::fclose(console);
    EXPECT_NE(WithoutStartLine(out).find("---- Links found in win.ini ----\n none\nError: wrong application name \"" +
                                         wrong.string() + "\". Terminating.\n---- Exiting. Error code = 4 ----\n\n"),
              std::string::npos)
        << out;
    // The name is checked before the log is opened, so a refused name leaves no log behind.
    EXPECT_FALSE(std::filesystem::exists(in.dir / "glendar.log"));
    EXPECT_FALSE(in.winIni.HasKey("TOLVAN", "Path32"));
  }
}

TEST(Glendar, LogIsAppendedRunAfterRun) {
  Installation in;
  WriteTextFile(in.dir / "glendar.txt", "TOLVAN|Path32|/opt/tolvan\n");
  // WriteLinks is called directly, since Run would delete the log between the two runs.
  EXPECT_EQ(glendar::WriteLinks(in.program, in.winIni, stdout), glendar::kDone);
  EXPECT_EQ(glendar::WriteLinks(in.program, in.winIni, stdout), glendar::kDone);
  const std::string log = ReadFile(in.dir / "glendar.log");
  EXPECT_EQ(log.find("<<<< Start on "), 0u);
  // The search from position 1 passes over the start line at 0 and has to find that of the second
  // run.
  EXPECT_NE(log.find("<<<< Start on ", 1), std::string::npos);
}

// The program itself, copied into an installation folder under a name, with win.ini in a
// configuration folder of its own.
int RunProgram(const TempDir& dir, const std::string& name) {
  // The program forms the names of its input and log from its own path, so it has to be copied
  // under the tested name. The path contains a slash, so the program takes it from argv[0].
  const std::filesystem::path program = dir / name;
  std::filesystem::copy_file(GLENDAR_PROGRAM_PATH, program, std::filesystem::copy_options::overwrite_existing);
  // This replaces the whole environment of the child, so it uses the win.ini in the test folder
  // and not that of the user running the tests.
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (dir / "config").string(), "HOME=" + dir.path().string(),
                                  "PATH=/usr/bin:/bin"};
  // The pointers refer to the strings in env, which must stay unchanged until the spawn. The list
  // has to end with a null pointer.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends standard output to /dev/null in the child only; under a refused name the program logs
  // there.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself. The result -1 cannot be mistaken for an exit
  // code, which lies between 0 and 255.
  if (spawned != 0) return -1;
  int status = 0;
  // A child ended by a signal has no exit code and is reported as -1 as well.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(Glendar, ProgramFindsItsFilesByItsOwnName) {
  TempDir dir;
  std::filesystem::create_directories(dir / "config");
  WriteTextFile(dir / "glendar.txt", "TOLVAN|Path32|/opt/tolvan/tolvan\n");
  EXPECT_EQ(RunProgram(dir, "glendar"), glendar::kDone);
  EXPECT_EQ(platform::Profile(dir / "config" / "win.ini").GetString("TOLVAN", "Path32", ""), "/opt/tolvan/tolvan");
  EXPECT_TRUE(std::filesystem::exists(dir / "glendar.log"));

  // The extension is accepted in either case and then replaced, while the stem keeps its spelling,
  // so GLENDAR.EXE reads GLENDAR.txt and not glendar.txt.
  WriteTextFile(dir / "GLENDAR.txt", "REDEDA|Path32|/opt/rededa\n");
  EXPECT_EQ(RunProgram(dir, "GLENDAR.EXE"), glendar::kDone);
  EXPECT_EQ(platform::Profile(dir / "config" / "win.ini").GetString("REDEDA", "Path32", ""), "/opt/rededa");
  EXPECT_TRUE(std::filesystem::exists(dir / "GLENDAR.log"));

  // The refusal also has to reach the caller as the exit status of the process.
  EXPECT_EQ(RunProgram(dir, "glendar.sh"), glendar::kWrongName);
}

}  // namespace
