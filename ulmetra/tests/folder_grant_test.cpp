// Ulmetra loaded as the installer loads it, on folder trees in the temporary folder, with
// getfacl reading back what it granted. Skips where the file system keeps no ACLs.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/acl.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/testing/test_support.h"
#include "ulmetra/folder_grant.h"
#include "ulmetra/ulmetra.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

// Members are initialized in the order they are declared, so handle must stay first: the three
// Bind calls below read it. A failed load or a missing symbol leaves null pointers here, and SetUp
// turns them into test failures.
struct Library {
  // RTLD_NOW makes an unresolved symbol fail here rather than at the first call that needs it.
  void* handle = dlopen(ULMETRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  decltype(&SetPerm) setPerm = Bind<decltype(&SetPerm)>("SetPerm");
  decltype(&SetPermA) setPermA = Bind<decltype(&SetPermA)>("SetPermA");
  decltype(&GetOsNumbers) getOsNumbers = Bind<decltype(&GetOsNumbers)>("GetOsNumbers");

  template <typename F>
  F Bind(const char* name) {
    // A null handle must not reach dlsym: glibc takes it as RTLD_DEFAULT and would search what the
    // process has already loaded.
    return handle == nullptr ? nullptr : reinterpret_cast<F>(dlsym(handle, name));
  }
  ~Library() {
    if (handle != nullptr) dlclose(handle);
  }
};

// Loaded at the first call, then shared by the tests until the process ends.
const Library& Ulmetra() {
  static const Library library;
  return library;
}

// The entries getfacl lists for a path, one per line ("group:users:rwx", "default:mask::rwx").
std::set<std::string> Entries(const std::filesystem::path& path) {
  // Errors are thrown away, so a missing getfacl or path gives an empty set.
  const std::string command = "getfacl --omit-header --absolute-names --physical '" + path.string() + "' 2>/dev/null";
  std::set<std::string> lines;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // "group:users:rwx        #effective:r-x": the effective rights are the mask's business.
    if (const size_t comment = text.find('#'); comment != std::string::npos) text.erase(text.find_last_not_of(" \t", comment - 1) + 1);
    // The blank line getfacl prints after the entries is trimmed to nothing and left out.
    if (!text.empty()) lines.insert(text);
  }
  pclose(pipe);
  return lines;
}

// Whole lines are compared, so "mask::rwx" is not satisfied by "default:mask::rwx".
bool Has(const std::filesystem::path& path, const std::string& entry) { return Entries(path).count(entry) == 1; }

// Searches within the lines, so access and default entries count alike, whatever their rights.
bool HasAnyFor(const std::filesystem::path& path, const std::string& who) {
  for (const std::string& e : Entries(path))
    if (e.find(who) != std::string::npos) return true;
  return false;
}

// The tests expect entries for "users", so that group must exist and ULMETRA_GROUP must not name
// another. Each test gets a fresh folder.
class FolderGrant : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Ulmetra().handle, nullptr) << dlerror();
    ASSERT_NE(Ulmetra().setPerm, nullptr);
    ASSERT_NE(Ulmetra().setPermA, nullptr);
    ASSERT_NE(Ulmetra().getOsNumbers, nullptr);
    acl_t acl = acl_get_file(dir.path().c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";
    acl_free(acl);
    // A readable path lists at least its owner, group and other entries, so an empty set means
    // getfacl gave nothing.
    if (Entries(dir.path()).empty()) GTEST_SKIP() << "getfacl is not installed";
  }
  TempDir dir;
};

TEST_F(FolderGrant, GrantsTheTreeWithoutFollowingLinksAndOnlyOnce) {
  const auto tree = dir / "install";
  const auto outside = dir / "outside";
  std::filesystem::create_directories(tree / "sub");
  std::filesystem::create_directories(outside);
  WriteTextFile(tree / "data.txt", "x");
  WriteTextFile(tree / "run.sh", "#!/bin/sh\n");
  // One execute bit is enough for the grant to include execute: run.sh gets rwx, while data.txt
  // gets rw-.
  std::filesystem::permissions(tree / "run.sh", std::filesystem::perms(0755));
  WriteTextFile(tree / "sub" / "deep.txt", "x");
  WriteTextFile(outside / "target.txt", "x");
  // Both links lead out of the tree, so following either would leave a "users" entry under
  // outside.
  std::filesystem::create_symlink(outside / "target.txt", tree / "file-link");
  std::filesystem::create_symlink(outside, tree / "folder-link");

  int32_t detail = -7;
  EXPECT_EQ(Ulmetra().setPermA(tree.c_str(), &detail), 0);
  EXPECT_EQ(detail, kUlmetraChanged);
  for (const auto& folder : {tree, tree / "sub"}) {
    SCOPED_TRACE(folder.string());
    EXPECT_TRUE(Has(folder, "group:users:rwx"));
    EXPECT_TRUE(Has(folder, "mask::rwx"));
    EXPECT_TRUE(Has(folder, "default:group:users:rwx"));
    EXPECT_TRUE(Has(folder, "default:mask::rwx"));
    // A folder without default entries first gets a copy of its access ACL, which brings the owner
    // entry along.
    EXPECT_TRUE(Has(folder, "default:user::rwx"));  // from the folder's own rights
  }
  EXPECT_TRUE(Has(tree / "data.txt", "group:users:rw-"));
  EXPECT_TRUE(Has(tree / "sub" / "deep.txt", "group:users:rw-"));
  EXPECT_TRUE(Has(tree / "run.sh", "group:users:rwx"));
  EXPECT_FALSE(HasAnyFor(outside, "users"));
  EXPECT_FALSE(HasAnyFor(outside / "target.txt", "users"));

  // Already in place: nothing is written, so the folder's change time stays.
  struct stat before {}, after {};
  ASSERT_EQ(stat(tree.c_str(), &before), 0);
  // HasGrant looks at the top folder alone; when its access and default ACLs both carry the grant,
  // the walk below it is not started.
  EXPECT_EQ(Ulmetra().setPermA(tree.c_str(), &detail), 0);
  EXPECT_EQ(detail, kUlmetraNothingToDo);
  ASSERT_EQ(stat(tree.c_str(), &after), 0);
  EXPECT_EQ(before.st_ctim.tv_nsec, after.st_ctim.tv_nsec);
  EXPECT_EQ(before.st_ctim.tv_sec, after.st_ctim.tv_sec);

  // A mask that hides part of the grant takes it away; the next call restores it.
  ASSERT_EQ(std::system(("setfacl -m m::r-x '" + tree.string() + "'").c_str()), 0);
  // The group entry still says rwx, but Granted needs the mask to allow it too. AddGrant then
  // recalculates the mask from the entries, back to rwx.
  EXPECT_TRUE(Has(tree, "mask::r-x"));
  EXPECT_EQ(Ulmetra().setPermA(tree.c_str(), &detail), 0);
  EXPECT_EQ(detail, kUlmetraChanged);
  EXPECT_TRUE(Has(tree, "mask::rwx"));
}

TEST_F(FolderGrant, WidePathsAndWhatIsRefused) {
  const auto tree = dir / "Überordner";
  std::filesystem::create_directories(tree);
  // The grant goes through UTF-16 and the check through the narrow path, so both must name the
  // same folder.
  const std::u16string wide = tree.u16string();
  int32_t detail = -7;
  EXPECT_EQ(Ulmetra().setPerm(wide.c_str(), &detail), 0);
  EXPECT_EQ(detail, kUlmetraChanged);
  EXPECT_TRUE(Has(tree, "group:users:rwx"));

  // ENOENT is 2, so the missing folder gives 0x80070000 | 2 = 0x80070002. "/tmp/.." is caught by
  // comparing device and inode with the parent, not by spelling.
  const struct {
    const char* name;
    const char* path;
    int32_t result;
    int32_t detail;
  } narrow[] = {
      {"the root", "/", -1, kUlmetraRootFolder},
      {"the root, spelled otherwise", "/tmp/..", -1, kUlmetraRootFolder},
      {"a missing folder", "/nonexistent-folder-of-the-test", static_cast<int32_t>(0x80070002u), kUlmetraCannotRead},
      {"empty", "", -1, 0},
  };
  for (const auto& c : narrow) {
    SCOPED_TRACE(c.name);
    // Set again for each row, so the 0 expected for the empty path proves that SetPermA wrote it.
    detail = -7;
    EXPECT_EQ(Ulmetra().setPermA(c.path, &detail), c.result);
    EXPECT_EQ(detail, c.detail);
  }
  EXPECT_EQ(Ulmetra().setPermA(nullptr, nullptr), -1);

  // A symbolic link given as the folder is not followed.
  std::filesystem::create_symlink(tree, dir / "link");
  // The link itself is opened, without an error; the check of its type then supplies ELOOP.
  EXPECT_EQ(Ulmetra().setPermA((dir / "link").c_str(), &detail), static_cast<int32_t>(0x80070000u | ELOOP));
  EXPECT_EQ(detail, kUlmetraCannotRead);

  const char16_t empty[] = u"";
  // 0xD800 needs a unit from 0xDC00 to 0xDFFF after it, and 'x' is 0x78, so the path is refused
  // before any conversion.
  const char16_t unpaired[] = {u'/', 0xD800, u'x', 0};
  EXPECT_EQ(Ulmetra().setPerm(nullptr, &detail), -1);
  EXPECT_EQ(detail, kUlmetraNoPath);
  EXPECT_EQ(Ulmetra().setPerm(empty, &detail), -1);
  EXPECT_EQ(detail, kUlmetraNoPath);
  EXPECT_EQ(Ulmetra().setPerm(unpaired, &detail), -1);
  EXPECT_EQ(detail, kUlmetraPathNotCopied);

  // Called directly, as the exported functions take no group name. The group is looked up before
  // the existing grant is checked, so the tree granted above still gives this error.
  const ulmetra::GrantResult noGroup = ulmetra::GrantFolderToGroup(tree.string(), "no-such-group-of-the-test");
  EXPECT_EQ(noGroup.detail, kUlmetraNoGroup);
  EXPECT_EQ(noGroup.result, static_cast<int32_t>(0x80070002u));
}

// Outside the fixture, so it also runs where ACLs or getfacl are lacking.
TEST(Ulmetra, OperatingSystemNumbersAreNotAnswered) {
  ASSERT_NE(Ulmetra().getOsNumbers, nullptr) << dlerror();
  // Four different values, so a write to any of them would show.
  int32_t major = 11, minor = 12, server = 13, is64 = 14;
  EXPECT_EQ(Ulmetra().getOsNumbers(&major, &minor, &server, &is64), 0);
  EXPECT_EQ(major, 11);
  EXPECT_EQ(minor, 12);
  EXPECT_EQ(server, 13);
  EXPECT_EQ(is64, 14);
  EXPECT_EQ(Ulmetra().getOsNumbers(nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
