#include "platform/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>

#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

std::string ReadBack(const std::filesystem::path& file) { return platform::ReadWholeFile(file).value_or("<missing>"); }

const std::string kSettings =
    "; settings written by hand\r\n"
    "[Settings]\r\n"
    "  Name  =  Value with spaces  \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "HalfQuote=\"abc\r\n"
    "Number=42A\r\n"
    "Negative=-1\r\n"
    "Letters=B12\r\n"
    "Plus=+7\r\n"
    "Wraps=4294967297\r\n"
    "Overflows=2147483648\r\n"
    "QuotedNumber=\"12\"\r\n"
    "Empty=\r\n"
    "Bare\r\n"
    "name=second\r\n"
    "\r\n"
    "[settings]\r\n"
    "Other=1\r\n"
    "[ Spaced Section ]\r\n"
    "Key=v\n"  // a line end without CR, as other editors write
    "[Donn\xC3\xA9" "es]\r\n"
    "Cl\xC3\xA9=1\r\n";

TEST(Profile, ReadsTextsAsTheWindowsFunctionsDo) {
  TempDir dir;
  WriteTextFile(dir / "test.ini", kSettings);
  const platform::Profile profile(dir / "test.ini");
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  } cases[] = {
      {"settings", "NAME", "d", "Value with spaces"},  // case-insensitive, trimmed; the first match wins
      {"  Settings ", " name ", "d", "Value with spaces"},
      {"Settings", "Quoted", "d", "  padded  "},       // quotes removed, the blanks inside kept
      {"Settings", "Single", "d", "x"},
      {"Settings", "HalfQuote", "d", "\"abc"},
      {"Settings", "Empty", "d", ""},                  // present but empty: not the default
      {"Settings", "Bare", "d", "d"},                  // a key without "=" has no value
      {"Settings", "Missing", "  def  ", "  def"},     // the default loses trailing blanks only
      {"Settings", "Missing", "\"q\"", "q"},
      {"Settings", "Other", "d", "d"},                 // only the first [Settings] counts
      {"Spaced Section", "key", "d", "v"},
      {"DONN\xC3\x89" "ES", "CL\xC3\x89", "d", "1"},  // accented letters fold as well
      {"Nowhere", "Key", "d", "d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profile.GetString(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_EQ(profile.SectionNames(), (std::vector<std::string>{"Settings", "settings", "Spaced Section", "Donn\xC3\xA9" "es"}));
  EXPECT_TRUE(profile.HasKey("SETTINGS", "bare"));
  EXPECT_FALSE(profile.HasKey("Settings", "Other"));
}

TEST(Profile, ReadsIntegersAsTheWindowsFunctionsDo) {
  TempDir dir;
  WriteTextFile(dir / "test.ini", kSettings);
  const platform::Profile profile(dir / "test.ini");
  struct Case {
    const char* key;
    int32_t expected;
  } cases[] = {
      {"Number", 42},      {"Negative", -1},         {"Letters", 0},  // not the default
      {"Plus", 7},         {"Wraps", 1},             {"Overflows", INT32_MIN},
      {"QuotedNumber", 12}, {"Name", 0},
      {"Empty", 99},       {"Bare", 99},             {"Missing", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(profile.GetInt("Settings", c.key, 99), c.expected) << c.key;
  EXPECT_EQ(platform::Profile(dir / "absent.ini").GetInt("Settings", "Number", 5), 5);
}

TEST(Profile, CutsLongTextsTo4095Characters) {
  TempDir dir;
  // 5000 characters, each two bytes in UTF-8: the cut counts characters, not bytes.
  std::string value;
  for (int i = 0; i < 5000; ++i) value += "\xC3\xA9";
  WriteTextFile(dir / "test.ini", "[S]\r\nLong=" + value + "\r\n");
  const std::string read = platform::Profile(dir / "test.ini").GetString("S", "Long", "");
  EXPECT_EQ(read, value.substr(0, 2 * 4095));
}

TEST(Profile, ReadsUtf8AndWindows1252AndWritesWindows1252) {
  TempDir dir;
  WriteTextFile(dir / "ansi.ini", "[S]\r\nWord=caf\xE9\r\n");
  WriteTextFile(dir / "utf8.ini", "\xEF\xBB\xBF[S]\r\nWord=caf\xC3\xA9\r\n");
  EXPECT_EQ(platform::Profile(dir / "ansi.ini").GetString("S", "Word", ""), "caf\xC3\xA9");
  EXPECT_EQ(platform::Profile(dir / "utf8.ini").GetString("S", "Word", ""), "caf\xC3\xA9");

  platform::Profile ansi(dir / "ansi.ini");
  ASSERT_TRUE(ansi.WriteString("S", "Euro", "\xE2\x82\xAC 5"));
  EXPECT_EQ(ReadBack(dir / "ansi.ini"), "[S]\r\nWord=caf\xE9\r\nEuro=\x80 5\r\n");
  EXPECT_EQ(ansi.GetString("S", "Euro", ""), "\xE2\x82\xAC 5");

  // Text Windows-1252 cannot hold is not replaced by "?": the file is then kept in UTF-8,
  // which every reader accepts.
  ASSERT_TRUE(ansi.WriteString("S", "Name", "\xD0\x96"));
  EXPECT_EQ(ReadBack(dir / "ansi.ini"), "[S]\r\nWord=caf\xC3\xA9\r\nEuro=\xE2\x82\xAC 5\r\nName=\xD0\x96\r\n");
  EXPECT_EQ(ansi.GetString("S", "Word", ""), "caf\xC3\xA9");
  EXPECT_EQ(ansi.GetString("S", "Name", ""), "\xD0\x96");

  // A new file follows the same rule.
  platform::Profile fresh(dir / "new.ini");
  ASSERT_TRUE(fresh.WriteString("S", "Word", "caf\xC3\xA9"));
  EXPECT_EQ(ReadBack(dir / "new.ini"), "[S]\r\nWord=caf\xE9\r\n");
}

// Every key of a profile, as read: "section/key" -> value.
std::map<std::string, std::string> AllValues(const std::filesystem::path& file) {
  const platform::Profile profile(file);
  std::map<std::string, std::string> values;
  for (const std::string& section : profile.SectionNames()) {
    for (const std::string& key : profile.KeyNames(section)) {
      values[section + "/" + key] = profile.GetString(section, key, "<no value>");
    }
  }
  return values;
}

// Writing one key keeps the file's encoding, byte-order mark and line ends, so every other
// key reads back as it did and the lines that were not written keep their bytes.
TEST(Profile, WritingOneKeyKeepsEveryOtherKeyAndTheFilesForm) {
  struct Case {
    const char* what;
    std::string before;
    const char* key;
    std::optional<std::string> value;
    std::string after;
  } cases[] = {
      {"UTF-8 value that reads as other UTF-8 once narrowed", "[S]\r\nA=\xC3\x83\xC2\xA9\r\nB=x\r\n", "B", "y",
       "[S]\r\nA=\xC3\x83\xC2\xA9\r\nB=y\r\n"},
      {"UTF-8 value whose narrow bytes are a byte-order mark", "[S]\r\nA=\xC3\xAF\xC2\xBB\xC2\xBF\r\n", "B", "1",
       "[S]\r\nA=\xC3\xAF\xC2\xBB\xC2\xBF\r\nB=1\r\n"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[S]\r\nA=caf\xC3\xA9\r\n", "B", "\xC3\xBC",
       "\xEF\xBB\xBF[S]\r\nA=caf\xC3\xA9\r\nB=\xC3\xBC\r\n"},
      {"byte-order mark on ASCII text", "\xEF\xBB\xBF[S]\r\nA=1\r\n", "A", "\xC3\xA9",
       "\xEF\xBB\xBF[S]\r\nA=\xC3\xA9\r\n"},
      {"Windows-1252", "[S]\r\nA=caf\xE9\r\nB=x\r\n", "B", "\xE2\x82\xAC", "[S]\r\nA=caf\xE9\r\nB=\x80\r\n"},
      {"Windows-1252 beside a UTF-8-looking pair", "[S]\r\nA=\xC3\xA9\r\nB=\xE9\r\n", "C", "1",
       "[S]\r\nA=\xC3\xA9\r\nB=\xE9\r\nC=1\r\n"},
      // Without the lone byte the rest would read as UTF-8 ("\xC3\xA9" as one letter).
      {"Windows-1252 that would read as UTF-8 once a key goes", "[S]\r\nA=caf\xE9\r\nB=\xC3\xA9\r\n", "A",
       std::nullopt, "[S]\r\nB=\xC3\x83\xC2\xA9\r\n"},
      {"ASCII file given a value whose narrow bytes read as UTF-8", "[S]\r\nA=1\r\n", "B", "\xC3\x83\xC2\xA9",
       "[S]\r\nA=1\r\nB=\xC3\x83\xC2\xA9\r\n"},
      {"byte-order mark on Windows-1252", "\xEF\xBB\xBF[S]\r\nA=caf\xE9\r\n", "B", "\xC3\xBC",
       "\xEF\xBB\xBF[S]\r\nA=caf\xE9\r\nB=\xFC\r\n"},
      {"line feeds alone, last line without one", "[S]\nA=1\nB=2", "A", "3", "[S]\nA=3\nB=2"},
      {"new key after a last line without a line end", "[S]\r\nA=1", "B", "2", "[S]\r\nA=1\r\nB=2\r\n"},
      {"line feeds alone, new key", "[S]\nA=1\n", "B", "2", "[S]\nA=1\nB=2\n"},
      {"carriage return inside a line and before the end", "[S]\r\nA=1\rx\r\r\nB=2\r", "C", "3",
       "[S]\r\nA=1\rx\r\r\nB=2\r\nC=3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto file = dir / "test.ini";
    WriteTextFile(file, c.before);
    std::map<std::string, std::string> expected = AllValues(file);
    if (c.value) {
      expected[std::string("S/") + c.key] = *c.value;
    } else {
      expected.erase(std::string("S/") + c.key);
    }
    ASSERT_TRUE(platform::Profile(file).WriteString("S", c.key, c.value));
    EXPECT_EQ(ReadBack(file), c.after);
    EXPECT_EQ(AllValues(file), expected);
  }
}

TEST(Profile, WritesKeysAndSectionsInPlace) {
  TempDir dir;
  const auto file = dir / "test.ini";
  WriteTextFile(file, "[A]\r\nk1=1\r\n\r\n[B]\r\nx=1\r\ny=2\r\n");
  platform::Profile profile(file);

  ASSERT_TRUE(profile.WriteString("a", "k2", "two"));        // new key: end of its section
  ASSERT_TRUE(profile.WriteString(" A ", "K1", "  one "));   // existing key keeps its spelling
  ASSERT_TRUE(profile.WriteInt("C", "z", -3));                // new section: end of the file
  ASSERT_TRUE(profile.WriteString("B", "x", std::nullopt));  // null value deletes the key
  ASSERT_TRUE(profile.WriteString("B", "gone", std::nullopt));
  ASSERT_TRUE(profile.WriteString("Nowhere", "gone", std::nullopt));
  EXPECT_EQ(ReadBack(file), "[A]\r\nk1=one\r\nk2=two\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nz=-3\r\n");
  EXPECT_EQ(profile.GetInt("c", "Z", 0), -3);

  ASSERT_TRUE(profile.DeleteSection("a"));
  EXPECT_EQ(ReadBack(file), "[B]\r\ny=2\r\n\r\n[C]\r\nz=-3\r\n");
  EXPECT_EQ(profile.KeyNames("B"), std::vector<std::string>{"y"});
}

TEST(Profile, DeletingFromAMissingFileCreatesNothing) {
  TempDir dir;
  platform::Profile profile(dir / "sub" / "new.ini");
  EXPECT_TRUE(profile.WriteString("S", "k", std::nullopt));
  EXPECT_TRUE(profile.DeleteSection("S"));
  EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "new.ini"));
  ASSERT_TRUE(profile.WriteString("S", "k", "v"));  // the folder is made when missing
  EXPECT_EQ(ReadBack(dir / "sub" / "new.ini"), "[S]\r\nk=v\r\n");
}

TEST(Profile, RefusesNamesAndValuesThatWouldNotReadBack) {
  TempDir dir;
  const auto file = dir / "test.ini";
  const std::string before = "[S]\r\nk=v\r\n";
  WriteTextFile(file, before);
  platform::Profile profile(file);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "k", "v\r\n[Injected]\r\nx=1"},
      {"S", "k", "v\nw"},
      {"S", "a=b", "v"},
      {"S", "", "v"},
      {"S", "[T]", "v"},
      {"S", ";note", "v"},
      {"", "k", "v"},
      {"S\n[T", "k", "v"},
      {"S", "k", "caf\xE9"},  // invalid UTF-8 would turn the whole file into Windows-1252 text
      {"S", "\xFF", "v"},
      {"S\xC3", "k", "v"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(profile.WriteString(c.section, c.key, c.value)) << c.section << "/" << c.key;
  }
  EXPECT_EQ(ReadBack(file), before);
}

TEST(Profile, NeverReplacesAFileItCannotRead) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const auto file = dir / "locked.ini";
  const std::string before = "[S]\r\nkeep=1\r\n";
  WriteTextFile(file, before);
  std::filesystem::permissions(file, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write);
  const int written = testing_support::RunInChildProcess(
      [&] { return platform::Profile(file).WriteString("S", "new", "2") ? 1 : 0; }, /*unprivileged=*/true);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(ReadBack(file), before);
}

TEST(Profile, WritesThroughASymbolicLink) {
  TempDir dir;
  WriteTextFile(dir / "real.ini", "[S]\r\na=1\r\n");
  std::filesystem::create_symlink(dir / "real.ini", dir / "link.ini");
  ASSERT_TRUE(platform::Profile(dir / "link.ini").WriteString("S", "b", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadBack(dir / "real.ini"), "[S]\r\na=1\r\nb=2\r\n");
}

// Several processes writing the same profile at once: every key each one wrote is there.
TEST(Profile, ConcurrentWritersFromSeveralProcessesLoseNoKey) {
  TempDir dir;
  const auto file = dir / "win.ini";
  constexpr int kProcesses = 3;
  constexpr int kKeys = 60;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      platform::Profile profile(file);
      int failures = 0;
      for (int k = 0; k < kKeys; ++k) {
        // Alternate between a section of its own and one every process writes to.
        const std::string section = k % 2 == 0 ? "Shared" : "Process" + std::to_string(p);
        if (!profile.WriteInt(section, "p" + std::to_string(p) + "k" + std::to_string(k), k)) ++failures;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const platform::Profile profile(file);
  int missing = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int k = 0; k < kKeys; ++k) {
      const std::string section = k % 2 == 0 ? "Shared" : "Process" + std::to_string(p);
      if (profile.GetInt(section, "p" + std::to_string(p) + "k" + std::to_string(k), -1) != k) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(profile.SectionNames().size(), 1u + kProcesses);
}

TEST(Profile, BatchWritesOnceAndReadsItsOwnChanges) {
  TempDir dir;
  const auto file = dir / "batch.ini";
  WriteTextFile(file, "[A]\r\nkept=1\r\n");
  platform::Profile profile(file);
  {
    platform::ProfileBatch batch(file);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(profile.WriteInt("Many", "Key" + std::to_string(i), i));
    EXPECT_TRUE(profile.WriteString("A", "kept", std::nullopt));
    // Reads inside the batch see its changes; the file itself is still the old one.
    EXPECT_EQ(profile.GetInt("Many", "key49", -1), 49);
    EXPECT_FALSE(profile.HasKey("A", "kept"));
    EXPECT_EQ(*platform::ReadWholeFile(file), "[A]\r\nkept=1\r\n");
    {
      platform::ProfileBatch inner(file);  // nested: the outer batch writes
      EXPECT_TRUE(profile.WriteInt("Many", "Inner", 7));
    }
    EXPECT_EQ(*platform::ReadWholeFile(file), "[A]\r\nkept=1\r\n");
    EXPECT_TRUE(batch.Commit());
  }
  const auto text = *platform::ReadWholeFile(file);
  EXPECT_EQ(text.find("kept"), std::string::npos);
  EXPECT_NE(text.find("Key0=0\r\n"), std::string::npos);
  EXPECT_NE(text.find("Inner=7\r\n"), std::string::npos);
  EXPECT_EQ(platform::Profile(file).GetInt("many", "KEY17", -1), 17);
}

// A batch and writes of the same file under other spellings in one process: the writes join
// the batch instead of waiting for the lock the batch holds. Each case runs in a child
// process that an alarm ends, so that a regression fails instead of hanging.
TEST(Profile, BatchMeetsWritesToTheSameFileUnderAnySpelling) {
  TempDir dir;
  const auto file = dir / "tolvan.ini";
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory_symlink(dir.path(), dir / "linked");
  std::filesystem::create_symlink(file, dir / "link.ini");
  std::filesystem::create_symlink("link.ini", dir / "chain.ini");  // relative, through another link
  struct Case {
    const char* what;
    std::filesystem::path batchPath;
    std::filesystem::path writePath;
  } cases[] = {
      {"dot segments", file, dir.path() / "." / "." / "tolvan.ini"},
      {"parent segment", file, dir / "sub" / ".." / "tolvan.ini"},
      {"doubled separator", file, dir.path().string() + "//tolvan.ini"},
      {"relative path", file, "../tolvan.ini"},  // the child works in sub/
      {"symbolic link to the file", file, dir / "link.ini"},
      {"chain of relative links", file, dir / "chain.ini"},
      {"linked folder", file, dir / "linked" / "tolvan.ini"},
      {"batch opened through a link", dir / "link.ini", file},
      {"batch opened through a relative path", "./../sub/../tolvan.ini", dir / "linked" / "link.ini"},
  };
  const std::string before = "[S]\r\nold=1\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTextFile(file, before);
    const int result = testing_support::RunInChildProcess([&] {
      ::alarm(10);
      if (::chdir((dir / "sub").c_str()) != 0) return 10;
      platform::ProfileBatch batch(c.batchPath);
      if (!platform::Profile(c.batchPath).WriteString("S", "inBatch", "1")) return 1;
      if (!platform::Profile(c.writePath).WriteString("S", "other", "2")) return 2;
      if (platform::Profile(c.writePath).GetString("S", "inBatch", "") != "1") return 3;
      {
        platform::ProfileBatch nested(c.writePath);  // the outer batch does the writing
        if (!platform::Profile(c.writePath).WriteString("S", "nested", "3")) return 4;
      }
      if (ReadBack(file) != before) return 5;
      return batch.Commit() ? 0 : 6;
    });
    EXPECT_EQ(result, 0) << "-1: the child hung or crashed";
    EXPECT_EQ(ReadBack(file), "[S]\r\nold=1\r\ninBatch=1\r\nother=2\r\nnested=3\r\n");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "chain.ini"));

  // Another file of the same folder is no part of the batch: its write is on disk at once.
  const int result = testing_support::RunInChildProcess([&] {
    ::alarm(10);
    platform::ProfileBatch batch(file);
    if (!platform::Profile(dir / "other.ini").WriteString("S", "k", "v")) return 1;
    return ReadBack(dir / "other.ini") == "[S]\r\nk=v\r\n" ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
}

// A link to a profile that does not exist yet is written through: the file appears where
// the link points, and the link stays.
TEST(Profile, WritesThroughALinkToAFileNotYetMade) {
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  std::filesystem::create_symlink("real/tolvan.ini", dir / "tolvan.ini");
  ASSERT_TRUE(platform::Profile(dir / "tolvan.ini").WriteString("S", "k", "v"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "tolvan.ini"));
  EXPECT_EQ(ReadBack(dir / "real" / "tolvan.ini"), "[S]\r\nk=v\r\n");
}

// In a working folder others may write, a link one of them put in the profile's place is
// not followed: its target is neither read nor written, the write replaces the link, and
// so does a batch; a link in place of the lock file makes no file where it points.
TEST(Profile, AnotherUsersLinkIsNotFollowed) {
  REQUIRE_SECOND_USER();
  TempDir dir;
  ::chmod(dir.path().c_str(), 02775);
  std::filesystem::create_directory(dir / "private");
  const auto secret = dir / "private" / "notes.txt";
  WriteTextFile(secret, "[S]\r\nsecret=kept\r\n");
  const auto profile = dir / "tolvan.ini";
  const auto plant = [&](const std::filesystem::path& link, const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(target, link);
    return ::lchown(link.c_str(), testing_support::kSecondUserId, testing_support::kSecondUserId) == 0;
  };
  ASSERT_TRUE(plant(profile, secret));
  EXPECT_EQ(platform::Profile(profile).GetString("S", "secret", "none"), "none");
  ASSERT_TRUE(platform::Profile(profile).WriteString("S", "k", "v"));
  EXPECT_FALSE(std::filesystem::is_symlink(profile));
  EXPECT_EQ(ReadBack(profile), "[S]\r\nk=v\r\n");
  EXPECT_EQ(ReadBack(secret), "[S]\r\nsecret=kept\r\n");

  ASSERT_TRUE(plant(profile, secret));
  {
    platform::ProfileBatch batch(profile);
    ASSERT_TRUE(platform::Profile(profile).WriteString("S", "b", "1"));
    EXPECT_TRUE(batch.Commit());
  }
  EXPECT_EQ(ReadBack(profile), "[S]\r\nb=1\r\n");
  EXPECT_EQ(ReadBack(secret), "[S]\r\nsecret=kept\r\n");

  ASSERT_TRUE(plant(dir / ".other.ini.lock", dir / "private" / "made.txt"));
  EXPECT_FALSE(platform::Profile(dir / "other.ini").WriteString("S", "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(dir / "private" / "made.txt"));
}

TEST(Profile, BatchOnAFileItCannotReadChangesNothing) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const auto file = dir / "locked.ini";
  const std::string before = "[S]\r\nkeep=1\r\n";
  WriteTextFile(file, before);
  std::filesystem::permissions(file, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write);
  const int committed = testing_support::RunInChildProcess(
      [&] {
        platform::ProfileBatch batch(file);
        platform::Profile(file).WriteString("S", "new", "2");
        return batch.Commit() ? 1 : 0;
      },
      /*unprivileged=*/true);
  EXPECT_EQ(committed, 0);
  EXPECT_EQ(ReadBack(file), before);
}

TEST(Profile, WinIniAndProgramProfileLocations) {
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = savedXdg ? savedXdg : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(platform::WinIniPath(), std::filesystem::path("/tmp/cfg/win.ini"));
  ::unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  EXPECT_EQ(platform::WinIniPath(), std::filesystem::path(home ? home : ".") / ".config" / "win.ini");
  if (savedXdg) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);

  EXPECT_EQ(platform::ProgramProfilePath("/opt/work", "Tolvan"), std::filesystem::path("/opt/work/tolvan.ini"));
}

}  // namespace
