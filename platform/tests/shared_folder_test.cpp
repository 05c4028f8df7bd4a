// Files in a folder that other users may write: appends that never follow a name someone
// else put there, whole writes that replace a link, control files only of the user's own,
// and the arguments handed to a program.

#include "platform/shared_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadTextFile;
using testing_support::TempDir;
using testing_support::WriteTextFile;

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The folder open to the group, beside a private folder of the user's whose files the
// names in the open folder try to reach.
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(open_);
    fs::create_directories(mine_);
    ::chmod(open_.c_str(), 02775);
    ::chmod(mine_.c_str(), 0700);
    WriteTextFile(secret_, kSecret);
    ::chmod(secret_.c_str(), 0600);
  }

  static constexpr const char* kSecret = "the user's private lines\n";
  TempDir base_;
  fs::path open_ = base_ / "work";
  fs::path mine_ = base_ / "private";
  fs::path secret_ = mine_ / "notes.txt";
};

TEST_F(SharedFolder, AppendsOnlyToTheUsersOwnFileAndStartsANewOneInPlaceOfAnythingElse) {
  const fs::path log = open_ / "DUROVOR.TXT";
  struct Case {
    const char* label;
    std::function<void()> plant;  // what is put under the name first
    std::string before;           // the file's contents the append goes after ("" a new file)
    const char* setAside;         // a part of the reason the name was replaced ("" appended)
  } cases[] = {
      {"missing", [] {}, "", ""},
      {"own_file", [&] { WriteTextFile(log, "block 1\n"); }, "block 1\n", ""},
      {"own_group_writable_file", [&] {
         WriteTextFile(log, "block 1\n");
         ::chmod(log.c_str(), 0664);
       },
       "block 1\n", ""},
      {"link_to_a_private_file", [&] { fs::create_symlink(secret_, log); }, "", "is a symbolic link"},
      {"dangling_link", [&] { fs::create_symlink(mine_ / "new.txt", log); }, "", "is a symbolic link"},
      {"hard_link_to_a_private_file", [&] { fs::create_hard_link(secret_, log); }, "", "other names (hard links)"},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0); }, "", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::error_code ec;
    fs::remove(log, ec);
    c.plant();
    std::string setAside = "left from before";
    std::string error;
    ASSERT_TRUE(platform::AppendToOwnFile(log, "block 2\n", &setAside, &error)) << error;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
    EXPECT_EQ(ReadTextFile(log), c.before + "block 2\n");
    EXPECT_NE(setAside.find(c.setAside), std::string::npos) << setAside;
    EXPECT_EQ(setAside.empty(), *c.setAside == '\0') << setAside;
    EXPECT_EQ(ReadTextFile(secret_), kSecret);
    EXPECT_FALSE(fs::exists(mine_ / "new.txt"));
  }
  // The new file is the user's with the usual permissions, not those of what it replaced.
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(st.st_mode & 0777, NewFileMode());
}

TEST_F(SharedFolder, AnAppendThatCannotBeWrittenLosesNothing) {
  std::string error;
  EXPECT_FALSE(platform::AppendToOwnFile(open_ / "missing" / "log.txt", "x", nullptr, &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  // The user's own file that may not be written is not replaced behind the user's back
  // (the superuser writes any file: SharedFolderTwoUsers.TheUsersReadOnlyLogIsNotReplaced).
  if (::geteuid() != 0) {
    WriteTextFile(open_ / "kept.txt", "mine\n");
    ::chmod((open_ / "kept.txt").c_str(), 0444);
    EXPECT_FALSE(platform::AppendToOwnFile(open_ / "kept.txt", "x", nullptr, &error));
    EXPECT_EQ(ReadTextFile(open_ / "kept.txt"), "mine\n");
  }
}

// A whole write replaces a link put in the file's place and takes nothing from its target.
TEST_F(SharedFolder, AWholeWriteReplacesALink) {
  const fs::path answer = open_ / "SRCRESLT.TXT";
  ::chmod(secret_.c_str(), 0640);
  fs::create_symlink(secret_, answer);
  ASSERT_TRUE(platform::WriteFileAtomically(answer, "answer\r\n"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(answer)));
  EXPECT_EQ(ReadTextFile(answer), "answer\r\n");
  EXPECT_EQ(ReadTextFile(secret_), kSecret);
  struct stat st {};
  ASSERT_EQ(::stat(answer.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, NewFileMode()) << "the permissions of a new file, not the link target's";
}

// Control files: the user's own regular file, not a link, that only those `others` allows
// may write.
TEST_F(SharedFolder, ControlFilesAreReadOnlyAsTheUsersOwn) {
  const fs::path file = open_ / "AUTOIMP.STR";
  struct Case {
    mode_t mode;
    platform::OtherWriters others;
    bool read;
  } cases[] = {
      {0644, platform::OtherWriters::kNone, true},   {0600, platform::OtherWriters::kNone, true},
      {0664, platform::OtherWriters::kNone, false},  {0646, platform::OtherWriters::kNone, false},
      {0664, platform::OtherWriters::kGroup, true},  {0666, platform::OtherWriters::kGroup, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.others == platform::OtherWriters::kNone ? " none" : " group"));
    WriteTextFile(file, "\"A\" \"/bin/a\" \"%1\"\n");
    ::chmod(file.c_str(), c.mode);
    std::string error;
    const auto read = platform::ReadOwnControlFile(file, 1024, c.others, &error);
    ASSERT_EQ(read.has_value(), c.read) << error;
    if (read) {
      EXPECT_EQ(read->bytes, "\"A\" \"/bin/a\" \"%1\"\n");
    } else {
      EXPECT_NE(error.find("may be written by other users"), std::string::npos) << error;
    }
  }
  fs::remove(file);
  WriteTextFile(mine_ / "list.txt", "x");
  fs::create_symlink(mine_ / "list.txt", file);
  std::string error;
  EXPECT_FALSE(platform::ReadOwnControlFile(file, 1024, platform::OtherWriters::kGroup, &error).has_value());
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  // A second name of one of the user's files is no list the user wrote there.
  fs::remove(file);
  fs::create_hard_link(mine_ / "list.txt", file);
  EXPECT_FALSE(platform::ReadOwnControlFile(file, 1024, platform::OtherWriters::kGroup, &error).has_value());
  EXPECT_NE(error.find("other names"), std::string::npos) << error;
}

// Whether `word` is "/proc/self/fd/N" of a descriptor `handed` holds that opens `file`.
bool HandsOverTheFile(const platform::HandedArguments& handed, const std::string& word, const fs::path& file) {
  struct stat named {};
  struct stat opened {};
  if (::stat(file.c_str(), &named) != 0) return false;
  for (const platform::OpenedFile& held : handed.heldFiles) {
    if (word == held.ReopenPath() && ::fstat(held.Descriptor(), &opened) == 0)
      return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  }
  return false;
}

// What an interpreter is handed is held to the program's rule: files and folders it names
// (relative ones from the start folder), and files yet to be made, which only a folder no one
// else may write keeps for the user. Options pass as they are, wherever the program starts.
TEST_F(SharedFolder, ArgumentsThatNameFilesAreHeldToTheProgramsRule) {
  WriteTextFile(open_ / "after.sh", "#!/bin/sh\n");
  ::chmod((open_ / "after.sh").c_str(), 0755);
  WriteTextFile(mine_ / "after.sh", "#!/bin/sh\n");
  ::chmod((mine_ / "after.sh").c_str(), 0755);
  WriteTextFile(mine_ / "open.sh", "#!/bin/sh\n");
  ::chmod((mine_ / "open.sh").c_str(), 0775);
  fs::create_symlink(open_ / "after.sh", mine_ / "link.sh");
  fs::create_symlink(mine_, open_ / "lnk");  // a group member may point it elsewhere at any time
  const fs::path sticky = base_ / "sticky";  // as /tmp: anyone may add a file, none replace another's
  fs::create_directories(sticky);
  ::chmod(sticky.c_str(), 01777);
  WriteTextFile(sticky / "mine.sh", "#!/bin/sh\n");
  ::chmod((sticky / "mine.sh").c_str(), 0644);
  const std::string real = fs::canonical(mine_).string();
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    fs::path startFolder;
    std::vector<std::string> handed;  // "file:" + path: that file, held open; empty when refused
    std::string reason;               // a part of it
  } cases[] = {
      {"options, a file, a file to come", {"-e", (mine_ / "after.sh").string(), "--out=x", (mine_ / "yet-to-come.txt").string()},
       {}, {"-e", "file:" + real + "/after.sh", "--out=x", (mine_ / "yet-to-come.txt").string()}, ""},
      {"relative file", {"after.sh"}, mine_, {"file:" + real + "/after.sh"}, ""},
      {"system file and folders", {"/bin/sh", "/usr/bin", "/tmp"}, {},
       {"file:" + fs::canonical("/bin/sh").string(), "/usr/bin", fs::canonical("/tmp").string()}, ""},
      {"file to come in a folder yet to be made", {(mine_ / "new" / "out.txt").string()}, {},
       {(mine_ / "new" / "out.txt").string()}, ""},
      {"file to come through a link in the open folder", {(open_ / "lnk" / "after-to-come.sh").string()}, {},
       {real + "/after-to-come.sh"}, ""},
      {"file to come below a folder yet to be made, through a link in the open folder",
       {(open_ / "lnk" / "new" / "out.txt").string()}, {}, {real + "/new/out.txt"}, ""},
      {"relative file to come through a link in the open folder", {"lnk/x"}, open_, {real + "/x"}, ""},
      {"own file in a sticky folder", {(sticky / "mine.sh").string()}, {}, {"file:" + (sticky / "mine.sh").string()}, ""},
      {"options where the program starts in the open folder", {"-e", "--", "-"}, open_, {"-e", "--", "-"}, ""},
      {"file in the open folder", {(open_ / "after.sh").string()}, {}, {}, open_.string() + " may be written by other users"},
      {"relative file in the open folder", {"after.sh"}, open_, {}, open_.string() + " may be written by other users"},
      {"group-writable file", {(mine_ / "open.sh").string()}, {}, {},
       (mine_ / "open.sh").string() + " may be written by other users"},
      {"link to the open folder", {(mine_ / "link.sh").string()}, {}, {}, "may be written by other users"},
      {"the open folder", {open_.string()}, {}, {}, open_.string() + " may be written by other users"},
      // The moment a group member has deleted the user's script and not yet put theirs back.
      {"missing file in the open folder", {(open_ / "gone.sh").string()}, {}, {},
       "there is no such file yet, and " + open_.string() + " may be written by other users"},
      {"missing relative file in the open folder", {"gone.sh"}, open_, {},
       "there is no such file yet, and " + open_.string() + " may be written by other users"},
      {"missing file below a folder yet to be made in the open folder", {(open_ / "new" / "gone.sh").string()}, {}, {},
       "there is no such file yet, and " + open_.string() + " may be written by other users"},
      {"missing file in a sticky folder", {(sticky / "gone.sh").string()}, {}, {},
       "there is no such file yet, and " + sticky.string() + " may be written by other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    const auto handed = platform::ArgumentFilesOfUserOrSystem(c.arguments, c.startFolder, &error);
    ASSERT_EQ(handed.has_value(), !c.handed.empty()) << error;
    if (!handed) {
      EXPECT_NE(error.find("the argument " + c.arguments.back() + " is not handed over: "), std::string::npos) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(handed->words.size(), c.handed.size());
    size_t files = 0;
    for (size_t i = 0; i < c.handed.size(); ++i) {
      if (c.handed[i].starts_with("file:")) {
        EXPECT_TRUE(HandsOverTheFile(*handed, handed->words[i], c.handed[i].substr(5))) << handed->words[i];
        ++files;
      } else {
        EXPECT_EQ(handed->words[i], c.handed[i]);
      }
    }
    EXPECT_EQ(handed->heldFiles.size(), files);
  }
}

// A file is handed over as the one that was judged: neither a link in the open folder
// pointed elsewhere afterwards nor a new file put under its name changes what is read.
TEST_F(SharedFolder, AHandedFileStaysTheOneThatWasJudged) {
  WriteTextFile(mine_ / "after.sh", "echo judged\n");
  ::chmod((mine_ / "after.sh").c_str(), 0644);
  fs::create_symlink(mine_ / "after.sh", open_ / "mine.sh");
  std::string error;
  const auto handed = platform::ArgumentFilesOfUserOrSystem({"-e", "mine.sh"}, open_, &error);
  ASSERT_TRUE(handed.has_value()) << error;
  ASSERT_EQ(handed->words.size(), 2u);
  EXPECT_EQ(handed->words[0], "-e");
  fs::remove(open_ / "mine.sh");
  fs::create_symlink(secret_, open_ / "mine.sh");
  ASSERT_TRUE(platform::WriteFileAtomically(mine_ / "after.sh", "echo replaced\n"));
  EXPECT_EQ(ReadTextFile(handed->words[1]), "echo judged\n");
}

// A file to come that the path as written reaches through a link in the open folder is handed
// over where it was judged: the link pointed elsewhere afterwards changes nothing the program
// opens, and the user's file made there later is the one it reads.
TEST_F(SharedFolder, AFileToComeIsHandedOverWhereItWasJudged) {
  const fs::path theirs = base_ / "theirs";
  fs::create_directories(theirs);
  WriteTextFile(theirs / "after.sh", "echo theirs\n");
  fs::create_symlink(mine_, open_ / "lnk");
  std::string error;
  const auto handed = platform::ArgumentFilesOfUserOrSystem({(open_ / "lnk" / "after.sh").string()}, {}, &error);
  ASSERT_TRUE(handed.has_value()) << error;
  ASSERT_EQ(handed->words.size(), 1u);
  EXPECT_EQ(handed->words[0], (fs::canonical(mine_) / "after.sh").string());
  fs::remove(open_ / "lnk");
  fs::create_symlink(theirs, open_ / "lnk");
  EXPECT_FALSE(fs::exists(handed->words[0]));
  WriteTextFile(mine_ / "after.sh", "echo mine\n");
  EXPECT_EQ(ReadTextFile(handed->words[0]), "echo mine\n");
}

// Two users: a folder of the second user's ("nobody"), open to its group, which a test running
// as root fills with files of either user's; the second user's part runs in a child process.
class SharedFolderTwoUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_SECOND_USER();
    fs::create_directories(work_);
    ASSERT_EQ(::chown(work_.c_str(), user_, user_), 0);
    ::chmod(base_.path().c_str(), 0755);
    ::chmod(work_.c_str(), 02775);
    if (const auto why = testing_support::WhyAnotherUserCannotReach(work_)) GTEST_SKIP() << *why;
  }

  TempDir base_;
  const uid_t user_ = testing_support::kSecondUserId;
  const fs::path work_ = base_ / "work";
};

// A file another user (here the superuser) put under the name in the user's folder is neither
// appended to nor read as a control file, and one the user's file replaces lends it none of
// its permissions.
TEST_F(SharedFolderTwoUsers, AnotherUsersFileIsNeitherAppendedToNorBelieved) {
  WriteTextFile(work_ / "DUROVOR.TXT", "theirs\n");
  ::chmod((work_ / "DUROVOR.TXT").c_str(), 0666);
  WriteTextFile(work_ / "AUTOIMP.STR", "\"A\" \"/bin/sh\" \"/tmp/x.sh %1\"\n");
  ::chmod((work_ / "AUTOIMP.STR").c_str(), 0644);
  WriteTextFile(work_ / "SRCREADY.TXT", "theirs\r\n");
  ::chmod((work_ / "SRCREADY.TXT").c_str(), 0666);
  const int outcome = testing_support::RunInChildProcess(
      [&] {
        std::string setAside;
        const bool appended = platform::AppendToOwnFile(work_ / "DUROVOR.TXT", "mine\n", &setAside);
        const bool believed =
            platform::ReadOwnControlFile(work_ / "AUTOIMP.STR", 1024, platform::OtherWriters::kNone).has_value();
        const bool answered = platform::WriteFileAtomically(work_ / "SRCREADY.TXT", "1\r\n");
        return (appended ? 1 : 0) + (setAside.find("belongs to another user") != std::string::npos ? 2 : 0) +
               (believed ? 4 : 0) + (answered ? 8 : 0);
      },
      true);
  EXPECT_EQ(outcome, 11) << "written as new files in their place; the list not believed";
  EXPECT_EQ(ReadTextFile(work_ / "DUROVOR.TXT"), "mine\n");
  struct stat st {};
  ASSERT_EQ(::stat((work_ / "DUROVOR.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user_) << "the user's own file now";
  ASSERT_EQ(::stat((work_ / "SRCREADY.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user_);
  EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << "not writable by everyone as the file it replaced was";
}

// The user's own log that the user made read-only stays as it is, though the user may write
// its folder and so could have replaced it.
TEST_F(SharedFolderTwoUsers, TheUsersReadOnlyLogIsNotReplaced) {
  const fs::path log = work_ / "DUROVOR.TXT";
  WriteTextFile(log, "mine\n");
  ASSERT_EQ(::chown(log.c_str(), user_, user_), 0);
  ::chmod(log.c_str(), 0444);
  const int outcome = testing_support::RunInChildProcess(
      [&] {
        std::string error;
        const bool appended = platform::AppendToOwnFile(log, "more\n", nullptr, &error);
        return (appended ? 1 : 0) + (error.find("cannot append") != std::string::npos ? 2 : 0);
      },
      true);
  EXPECT_EQ(outcome, 2) << "refused with the reason, nothing written";
  EXPECT_EQ(ReadTextFile(log), "mine\n");
}

}  // namespace
