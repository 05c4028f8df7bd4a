// The win.ini link sections, the send-to list, the hit-list clean-up and the file times,
// through the shared library's exports.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "corvash/corvash.h"
#include "platform/testing/test_support.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteTextFile;

TEST(WinIniSection, KindsAndTheDefault) {
  EXPECT_EQ(std::u16string(GetWinINISection(0)), u"TOLVAN");
  EXPECT_EQ(std::u16string(GetWinINISection(1)), u"RADAZOVAVU");
  EXPECT_EQ(std::u16string(GetWinINISection(2)), u"REDEDA");
  EXPECT_EQ(std::u16string(GetWinINISection(7)), u"TOLVAN");
  EXPECT_EQ(std::u16string(GetWinINISection(-1)), u"TOLVAN");
}

struct SendTo {
  int count = 0;
  std::array<char, kSendToTableSize> table{};
  std::string menu(int i) const { return &table[static_cast<size_t>(i * kSendToFieldSize)]; }
  std::string program(int i) const { return &table[static_cast<size_t>((3 + i) * kSendToFieldSize)]; }
  std::string pattern(int i) const { return &table[static_cast<size_t>((6 + i) * kSendToFieldSize)]; }
};

SendTo ReadSendTo(const fs::path& folder) {
  SendTo result;
  result.count = GetSendToStrings(platform::Utf8ToUtf16(folder.string()).c_str(), result.table.data());
  return result;
}

TEST(SendToList, ReadsUpToThreeGoodLines) {
  TempDir dir;
  WriteTextFile(dir / "autoimp.str",  // written by hand: any case of the name is found
                "\"Draw it\" \"/usr/bin/draw\" \"-f %1\" trailing text\r\n"
                "  \"Caf\xE9 viewer\"\t\"/opt/view\"  \"%1 --quiet\"\n"
                "\"Third\" \"/bin/third\" \"%1\"\n"
                "\"Fourth\" \"/bin/fourth\" \"%1\"\n");
  const SendTo s = ReadSendTo(dir.path());
  ASSERT_EQ(s.count, 3);
  EXPECT_EQ(s.menu(0), "Draw it");
  EXPECT_EQ(s.program(0), "/usr/bin/draw");
  EXPECT_EQ(s.pattern(0), "-f %1");
  EXPECT_EQ(s.menu(1), "Caf\xE9 viewer");  // single-byte text, as in the file
  EXPECT_EQ(s.pattern(1), "%1 --quiet");
  EXPECT_EQ(s.menu(2), "Third");
}

TEST(SendToList, TheFirstBadLineEndsTheList) {
  const std::string good = "\"Good\" \"/bin/good\" \"%1\"\n";
  struct Case {
    const char* what;
    std::string secondLine;
  } cases[] = {
      {"empty program", "\"Menu\" \"\" \"%1\"\n"},
      {"missing pattern", "\"Menu\" \"/bin/x\"\n"},
      {"pattern without %1", "\"Menu\" \"/bin/x\" \"-f %2\"\n"},
      {"unclosed quote", "\"Menu\" \"/bin/x\" \"%1\n"},
      {"field of 260 bytes", "\"" + std::string(260, 'm') + "\" \"/bin/x\" \"%1\"\n"},
      {"blank line", "\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteTextFile(dir / "AUTOIMP.STR", good + c.secondLine + good);
    const SendTo s = ReadSendTo(dir.path());
    EXPECT_EQ(s.count, 1) << c.what;
    EXPECT_EQ(s.program(0), "/bin/good") << c.what;
  }
  TempDir longest;
  WriteTextFile(longest / "AUTOIMP.STR", "\"" + std::string(259, 'm') + "\" \"/bin/x\" \"%1\"\n");
  EXPECT_EQ(ReadSendTo(longest.path()).count, 1) << "259 bytes fit";
}

TEST(SendToList, MissingFileOrNoBufferGivesNothing) {
  TempDir dir;
  EXPECT_EQ(ReadSendTo(dir.path()).count, 0);
  EXPECT_EQ(ReadSendTo(dir / "no-such-folder").count, 0);
  WriteTextFile(dir / "AUTOIMP.STR", "\"A\" \"/bin/a\" \"%1\"\n");
  EXPECT_EQ(GetSendToStrings(platform::Utf8ToUtf16(dir.path().string()).c_str(), nullptr), 0);
  EXPECT_EQ(GetSendToStrings(nullptr, SendTo().table.data()), 0);
}

// The list's programs run as the user with the arguments it gives: in a working folder open
// to the group, only a list of the user's own that no one else may write is offered, and
// standard error says why another is not.
TEST(SendToList, OnlyTheUsersOwnListIsOffered) {
  const std::string list = "\"Draw structure\" \"/bin/sh\" \"/tmp/draw.sh %1\"\n";
  struct Case {
    const char* label;
    mode_t mode;
    bool link;
    int count;
    const char* reason;
  } cases[] = {
      {"own", 0644, false, 1, ""},
      {"group_writable", 0664, false, 0, "may be written by other users"},
      {"writable_by_all", 0646, false, 0, "may be written by other users"},
      {"link_to_an_own_list", 0644, true, 0, "symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    ::chmod(dir.path().c_str(), 02775);
    const fs::path file = c.link ? dir / "list.txt" : dir / "AUTOIMP.STR";
    WriteTextFile(file, list);
    ::chmod(file.c_str(), c.mode);
    if (c.link) fs::create_symlink(file, dir / "AUTOIMP.STR");
    testing::internal::CaptureStderr();
    const SendTo s = ReadSendTo(dir.path());
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.count, c.count);
    if (c.count == 0) {
      EXPECT_NE(logged.find("Send To: the list is not offered"), std::string::npos) << logged;
      EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
    } else {
      EXPECT_EQ(s.program(0), "/bin/sh");
      EXPECT_EQ(logged, "");
    }
  }
}

// Two users: a list another user (here the superuser) put into the user's working folder is
// not offered to the user ("nobody"); the user's own is.
TEST(SendToList, AnotherUsersListIsNotOffered) {
  REQUIRE_SECOND_USER();
  TempDir dir;
  const uid_t user = testing_support::kSecondUserId;
  ASSERT_EQ(::chown(dir.path().c_str(), user, user), 0);
  ::chmod(dir.path().c_str(), 02775);
  WriteTextFile(dir / "AUTOIMP.STR", "\"Draw structure\" \"/bin/sh\" \"/tmp/evil.sh %1\"\n");
  ::chmod((dir / "AUTOIMP.STR").c_str(), 0644);
  const auto countAsUser = [&] { return testing_support::RunInChildProcess([&] { return ReadSendTo(dir.path()).count; }, true); };
  EXPECT_EQ(countAsUser(), 0) << "another user's list";
  ASSERT_EQ(::chown((dir / "AUTOIMP.STR").c_str(), user, user), 0);
  EXPECT_EQ(countAsUser(), 1) << "the user's own list";
}

TEST(SendToList, LongLinesGoOnAsTheNextLine) {
  // A line is read 1023 bytes at a time: a good entry after 1100 blanks is read as a line
  // of its own after a piece of blanks, which has no field and ends the list.
  TempDir dir;
  WriteTextFile(dir / "AUTOIMP.STR", std::string(1100, ' ') + "\"A\" \"/bin/a\" \"%1\"\n");
  EXPECT_EQ(ReadSendTo(dir.path()).count, 0);
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HitListFiles, StaleOnesGoKeptOnesStayWithoutRegardToCase) {
  TempDir dir;
  for (const char* name : {"12345678.HLM", "87654321.hlm", "keepme.hlm", "Other.HLM", "notes.txt", "HLM"}) {
    WriteTextFile(dir / name, "x");
  }
  fs::create_directory(dir / "folder.HLM");  // folders are not hit lists
  const std::u16string keep1 = u"KEEPME.HLM";
  const std::u16string keep2 = u"other.hlm";
  const char16_t* keep[] = {keep1.c_str(), keep2.c_str()};
  DeleteHitListFiles(platform::Utf8ToUtf16(dir.path().string()).c_str(), keep, 2);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"HLM", "Other.HLM", "folder.HLM", "keepme.hlm", "notes.txt"}));
}

TEST(HitListFiles, WithoutKeepNamesEveryHitListGoes) {
  TempDir dir;
  WriteTextFile(dir / "a.HLM", "x");
  WriteTextFile(dir / "b.hlm", "x");
  const std::u16string keep1 = u"a.HLM";
  const char16_t* keep[] = {keep1.c_str()};
  DeleteHitListFiles(platform::Utf8ToUtf16(dir.path().string()).c_str(), keep, 0);  // a count of 0 keeps none
  EXPECT_TRUE(Entries(dir.path()).empty());
}

TEST(HitListFiles, MissingFolderDeletesNothingAndLeavesTheCurrentFolder) {
  TempDir dir;
  const fs::path before = fs::current_path();
  DeleteHitListFiles(platform::Utf8ToUtf16((dir / "missing").string()).c_str(), nullptr, 0);
  DeleteHitListFiles(nullptr, nullptr, 0);
  EXPECT_EQ(fs::current_path(), before);
}

// Dalvenor keeps a database in step with its library by copying the library's times onto it.
TEST(FileTimes, CopiedAndComparedToTheNanosecond) {
  TempDir dir;
  WriteTextFile(dir / "library", "spectra");
  WriteTextFile(dir / "database", "structures");
  const std::u16string library = (dir / "library").u16string(), database = (dir / "database").u16string();
  const std::u16string missing = (dir / "missing").u16string();
  const struct timespec times[2] = {{1700000000, 123456789}, {1700000100, 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "library").c_str(), times, 0), 0);

  EXPECT_EQ(CmpWriteFileTime(library.c_str(), library.c_str()), 1);
  EXPECT_EQ(CmpWriteFileTime(library.c_str(), database.c_str()), 0);
  EXPECT_EQ(SetSameFileTime(library.c_str(), database.c_str()), 1);
  EXPECT_EQ(CmpWriteFileTime(library.c_str(), database.c_str()), 1);
  struct stat copied {};
  ASSERT_EQ(stat((dir / "database").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtim.tv_nsec, 987654321);
  EXPECT_EQ(copied.st_atim.tv_nsec, 123456789);

  // One nanosecond apart is not the same time.
  const struct timespec later[2] = {{1700000000, 123456789}, {1700000100, 987654322}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "database").c_str(), later, 0), 0);
  EXPECT_EQ(CmpWriteFileTime(library.c_str(), database.c_str()), 0);

  EXPECT_EQ(CmpWriteFileTime(library.c_str(), missing.c_str()), 0);
  EXPECT_EQ(CmpWriteFileTime(nullptr, library.c_str()), 0);
  EXPECT_EQ(SetSameFileTime(library.c_str(), missing.c_str()), 0);
  EXPECT_FALSE(fs::exists(dir / "missing"));  // the target is never created
  EXPECT_EQ(SetSameFileTime(missing.c_str(), database.c_str()), 0);
  EXPECT_EQ(SetSameFileTime(library.c_str(), nullptr), 0);
}

}  // namespace
