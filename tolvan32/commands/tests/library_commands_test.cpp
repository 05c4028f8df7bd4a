// Registration, positions, library creation and deletion, counts and the small commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tolvan32/commands/engine_state.h"
#include "tolvan32/store/packed_mass.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

// A user library whose store nobody may write is read-only, for the superuser too (whom
// access() lets write anything).
TEST_F(EngineTest, AUserLibraryNobodyMayWriteIsReadOnly) {
  namespace fs = std::filesystem;
  const auto open = CreateUserLibrary("alpha");
  const auto locked = CreateUserLibrary("beta");
  fs::permissions(locked / "USER.DBU", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  std::vector<uint8_t> kinds;
  ASSERT_EQ(Register({open, locked}, &kinds), kEngineOk);
  EXPECT_EQ(kinds, (std::vector<uint8_t>{kSelectionKindUser, kSelectionKindReadOnly}));
}

TEST_F(EngineTest, RegistrationGivesPositionsInListOrderAndMarksReferenceLibrariesReadOnly) {
  auto spectra = Sample(30);
  if (spectra.empty()) GTEST_SKIP() << "MassBank ei.msp not found";
  const auto a = CreateUserLibrary("alpha");
  const auto main = BuildLibrary("BASEREF", LibraryKind::kMain, {spectra.begin(), spectra.begin() + 20});
  const auto twin = BuildLibrary("TWINREF", LibraryKind::kReplicate, {spectra.begin() + 20, spectra.end()});
  std::vector<uint8_t> kinds;
  ASSERT_EQ(Register({a, main, twin}, &kinds), kEngineOk);
  EXPECT_EQ(kinds, (std::vector<uint8_t>{kSelectionKindUser, kSelectionKindReadOnly, kSelectionKindReadOnly}));

  int32_t n = -1, first = -1, last = -1;
  ASSERT_EQ(Count(0, &n), kEngineOk);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(Count(1, &n), kEngineOk);
  EXPECT_EQ(n, 20);
  ASSERT_EQ(Count(2, &n), kEngineOk);
  EXPECT_EQ(n, 10);
  ASSERT_EQ(IdEnd(1, false, &first), kEngineOk);
  ASSERT_EQ(IdEnd(1, true, &last), kEngineOk);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 20);
  ASSERT_EQ(IdEnd(0, true, &last), kEngineOk);
  EXPECT_EQ(last, 0);  // an empty library

  // Positions outside the registration are errors, never crashes.
  for (int position : {3, 127, -1, -128}) {
    Request req(ENGINE_COUNT_SPECTRA);
    req.At(position);
    req.r.intOut = &n;
    EXPECT_NE(req.Call(), kEngineOk) << position;
  }
  // An empty selection (count 0) names the first registered library, as the structure
  // database builder sends it.
  int32_t atFirst = -1;
  ASSERT_EQ(Count(0, &atFirst), kEngineOk);
  Request noSelection(ENGINE_COUNT_SPECTRA);
  noSelection.r.intOut = &n;
  EXPECT_EQ(noSelection.Call(), kEngineOk);
  EXPECT_EQ(n, atFirst);
  Record record;
  EXPECT_EQ(Read(5, 1, *record), kEngineBadLibrary);

  // Registering again renumbers: the order of the new list is what counts.
  ASSERT_EQ(Register({twin, a}), kEngineOk);
  ASSERT_EQ(Count(0, &n), kEngineOk);
  EXPECT_EQ(n, 10);
  ASSERT_EQ(Count(1, &n), kEngineOk);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Count(2, &n), kEngineBadLibrary);
}

TEST_F(EngineTest, RegistrationTrustsThePathListNotThePositionsArray) {
  const auto a = CreateUserLibrary("a");
  const auto b = CreateUserLibrary("b");
  Request reg(ENGINE_REGISTER_LIBRARIES);
  std::string paths = a.string() + "\r" + b.string() + "\r";
  reg.r.selection.paths = paths.data();
  reg.r.selection.positions[0] = 7;  // nonsense the engine must not use
  reg.r.selection.positions[1] = -3;
  reg.r.selection.count = 2;
  ASSERT_EQ(reg.Call(), kEngineOk);
  StoredSpectrum s;
  s.name = "only in b";
  s.peaks = {{41, 999}};
  Record rec;
  FillRecord(s, rec);
  ASSERT_EQ(Add(1, *rec), kEngineOk);
  int32_t n = -1;
  ASSERT_EQ(Count(1, &n), kEngineOk);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(Count(0, &n), kEngineOk);
  EXPECT_EQ(n, 0);

  // A count larger than the path list, or a missing list, is refused.
  reg.r.selection.count = 3;
  EXPECT_EQ(reg.Call(), kEngineBadArgument);
  reg.r.selection.paths = nullptr;
  reg.r.selection.count = 1;
  EXPECT_EQ(reg.Call(), kEngineBadArgument);
}

TEST_F(EngineTest, CreateAndDeleteLibraries) {
  const auto lib = CreateUserLibrary("mine");
  Request again(ENGINE_CREATE_LIBRARY);
  std::strcpy(again.r.text, lib.c_str());
  EXPECT_EQ(again.Call(), kEngineLibraryExists);
  Request empty(ENGINE_CREATE_LIBRARY);
  EXPECT_EQ(empty.Call(), kEngineBadArgument);

  // A folder given with a trailing separator names the same library.
  const auto other = dir_ / "other";
  Request create(ENGINE_CREATE_LIBRARY);
  std::strcpy(create.r.text, (other.string() + "/").c_str());
  ASSERT_EQ(create.Call(), kEngineOk);
  EXPECT_TRUE(std::filesystem::exists(other / "USER.DBU"));

  auto spectra = Sample(2);
  if (spectra.empty()) GTEST_SKIP() << "MassBank ei.msp not found";
  const auto main = BuildLibrary("BASEREF", LibraryKind::kMain, spectra);
  ASSERT_EQ(Register({lib, main, other}), kEngineOk);

  Request del(ENGINE_DELETE_LIBRARY);
  del.At(1, kSelectionKindMain);
  EXPECT_EQ(del.Call(), kEngineReadOnlyLibrary);
  EXPECT_TRUE(std::filesystem::exists(main / "KESP.DB"));

  std::shared_ptr<Library> held;  // as search code might still hold it
  ASSERT_EQ(Engine::Instance().Library(0, &held), kEngineOk);
  del.At(0);
  ASSERT_EQ(del.Call(), kEngineOk);
  int64_t heldCount = 0;
  std::shared_ptr<const LibraryIndex> heldIndex;
  EXPECT_EQ(held->Count(&heldCount), kEngineNotFound);
  EXPECT_EQ(held->Index(&heldIndex), kEngineNotFound);
  EXPECT_FALSE(std::filesystem::exists(lib / "USER.DBU"));
  EXPECT_FALSE(std::filesystem::exists(lib / "PEAK.DBU"));
  int32_t n = 0;
  EXPECT_NE(Count(0, &n), kEngineOk);  // the position is gone until the next registration
  EXPECT_EQ(Count(2, &n), kEngineOk);
  ASSERT_EQ(Register({main, other}), kEngineOk);
  EXPECT_EQ(Count(1, &n), kEngineOk);
}

// The folder of a new library is the caller's text: one that is not a plain folder of a
// plain name is refused with the reason, and nothing is made, anywhere.
TEST_F(EngineTest, CreateLibraryRefusesFoldersThatAreNoPlainLibraryFolder) {
  const std::string base = dir_.path().string();
  const std::pair<std::string, const char*> refused[] = {
      {base + "/new\x01lib", "control characters"},
      {base + "/tab\tname", "control characters"},
      {base + "/line\nbreak", "control characters"},
      {base + "/../escaped", "\"..\" steps"},
      {base + "/a/./b", "\"..\" steps"},
      {base + "/win\\style", "path separator"},
      {base + "/.hidden", "start with a dot"},
      {"relative", "absolute path"},
      {"..", "absolute path"},
  };
  std::vector<std::string> said;
  for (const auto& [folder, why] : refused) {
    SCOPED_TRACE(folder);
    Request create(ENGINE_CREATE_LIBRARY);
    std::strcpy(create.r.text, folder.c_str());
    create.r.statusProc = [](EngineStatus* status) {
      if (status->kind != kEngineStatusText) return;
      reinterpret_cast<std::vector<std::string>*>(status->userValue)
          ->emplace_back(status->text, strnlen(status->text, sizeof status->text));
    };
    create.r.userValue.handle = reinterpret_cast<intptr_t>(&said);
    EXPECT_EQ(create.Call(), kEngineBadArgument);
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.back().find(why), std::string::npos) << said.back();
  }
  // Nothing was made: the test folder holds nothing, the folder above no "escaped".
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "escaped"));
  EXPECT_FALSE(std::filesystem::exists("relative"));
  // A plain name next to them is made.
  Request plain(ENGINE_CREATE_LIBRARY);
  std::strcpy(plain.r.text, (base + "/plain name").c_str());
  EXPECT_EQ(plain.Call(), kEngineOk);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "plain name" / "USER.DBU"));
}

TEST_F(EngineTest, QueryLibraryFilesAnswersPerRegisteredLibrary) {
  auto spectra = Sample(5);
  if (spectra.empty()) GTEST_SKIP() << "MassBank ei.msp not found";
  spectra[0].registryNumber = 4711;
  const auto main = BuildLibrary("BASEREF", LibraryKind::kMain, spectra);
  const auto user = CreateUserLibrary("user");
  ASSERT_EQ(Register({main, user}), kEngineOk);
  auto query = [&](const char* what, std::vector<int32_t>* answers) {
    Request q(ENGINE_QUERY_LIBRARY_FILES);
    std::strcpy(q.r.text, what);
    answers->assign(2, 99);
    q.r.intOut = answers->data();
    return q.Call();
  };
  std::vector<int32_t> a;
  ASSERT_EQ(query("3", &a), kEngineOk);
  EXPECT_EQ(a, (std::vector<int32_t>{0, 1}));  // registry numbers
  ASSERT_EQ(query("6", &a), kEngineOk);
  EXPECT_EQ(a, (std::vector<int32_t>{0, 1}));  // MassBank spectra carry exact masses
  ASSERT_EQ(query("2", &a), kEngineOk);
  EXPECT_EQ(a, (std::vector<int32_t>{1, 1}));
  ASSERT_EQ(query("10", &a), kEngineOk);
  EXPECT_EQ(a, (std::vector<int32_t>{1, 1}));

  // A tandem spectrum with a precursor and accurate m/z makes the user library qualify.
  StoredSpectrum tandem;
  tandem.name = "tandem";
  tandem.precursorMz = PackMass(195.0877);
  tandem.peaks = {{static_cast<int32_t>(PackMass(138.0662)), 999}};
  Record rec;
  FillRecord(tandem, rec);
  ASSERT_EQ(Add(1, *rec), kEngineOk);
  ASSERT_EQ(query("2", &a), kEngineOk);
  EXPECT_EQ(a, (std::vector<int32_t>{1, 0}));
  ASSERT_EQ(query("10", &a), kEngineOk);
  EXPECT_EQ(a, (std::vector<int32_t>{1, 0}));

  EXPECT_EQ(query("7", &a), kEngineBadArgument);
  Request noOut(ENGINE_QUERY_LIBRARY_FILES);
  std::strcpy(noOut.r.text, "3");
  EXPECT_EQ(noOut.Call(), kEngineBadArgument);
}

// A library built again in its folder from the same spectra, within the same second, is
// still another library: every record stamp and the content stamp differ, so that a saved
// reference cannot take the new spectrum for the one it recorded. Edits move the content
// stamp of a user library.
TEST_F(EngineTest, ALibraryBuiltAgainAndAnEditedOneChangeTheirStamps) {
  namespace fs = std::filesystem;
  const auto spectra = Sample(4);
  if (spectra.size() < 4) GTEST_SKIP() << "MassBank ei.msp not found";
  auto stamps = [&](std::vector<int32_t>* records) {
    std::vector<int32_t> content(2, 0);
    Request q(ENGINE_QUERY_LIBRARY_FILES);
    std::strcpy(q.r.text, kContentStampQuery);
    q.r.intOut = content.data();
    EXPECT_EQ(q.Call(), kEngineOk);
    records->clear();
    for (int32_t id = 1; id <= 4; ++id) {
      Record rec;
      EXPECT_EQ(Read(0, id, *rec), kEngineOk) << id;
      records->push_back(rec->recordStamp);
    }
    return content;
  };
  const auto user = CreateUserLibrary("user");
  fs::path main = BuildLibrary("BASEREF", LibraryKind::kMain, spectra);
  ASSERT_EQ(Register({main, user}), kEngineOk);
  std::vector<int32_t> before;
  const std::vector<int32_t> contentBefore = stamps(&before);
  EXPECT_EQ(std::count(before.begin(), before.end(), 0), 0);

  ASSERT_EQ(Register({user}), kEngineOk);  // lets the old store go
  fs::remove_all(main);
  main = BuildLibrary("BASEREF", LibraryKind::kMain, spectra);
  ASSERT_EQ(Register({main, user}), kEngineOk);
  std::vector<int32_t> after;
  const std::vector<int32_t> contentAfter = stamps(&after);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(after[i], before[i]) << "identifier " << i + 1;
  EXPECT_NE(contentAfter[0], contentBefore[0]);
  EXPECT_EQ(contentAfter[1], contentBefore[1]) << "an untouched library keeps its content stamp";

  Record added;
  FillRecord(spectra[0], added);
  ASSERT_EQ(Add(1, *added), kEngineOk);
  const std::vector<int32_t> contentEdited = stamps(&after);
  EXPECT_NE(contentEdited[1], contentAfter[1]);
  EXPECT_EQ(contentEdited[0], contentAfter[0]);
}

TEST_F(EngineTest, ConvertNameAndCheckStructures) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  2-Butanone\t ", "2-Butanone"},
      {"N,N-Dimethyl-\r\n  formamide", "N,N-Dimethyl- formamide"},
      {"\xE1-Carotene", "\xE1-Carotene"},  // library letter codes stay
      {"", ""},
  };
  for (const auto& c : cases) {
    Request r(ENGINE_CONVERT_NAME);
    std::strcpy(r.r.text, c.in);
    EXPECT_EQ(r.Call(), kEngineOk);
    EXPECT_STREQ(r.r.text, c.out);
  }
  Request check(ENGINE_CHECK_STRUCTURES);
  EXPECT_EQ(check.Call(), kEngineOk);
}

// Records what the engine reports; cancels at the first cancel query when asked.
struct StatusLog {
  std::vector<int> percents;
  int texts = 0;
  int queries = 0;
  bool cancel = false;
  intptr_t userValue = 0;
};
StatusLog* gLog = nullptr;
void LogStatus(EngineStatus* s) {
  gLog->userValue = s->userValue;
  if (s->kind == kEngineStatusPercent) gLog->percents.push_back(s->percent);
  if (s->kind == kEngineStatusText) ++gLog->texts;
  if (s->kind == kEngineStatusCancelQuery) {
    ++gLog->queries;
    s->reply = gLog->cancel ? 1 : 0;
  }
}

TEST_F(EngineTest, RegistrationReportsProgressInItsRangeAndStopsWhenCancelled) {
  const auto a = CreateUserLibrary("a");
  const auto b = CreateUserLibrary("b");
  std::filesystem::remove(b / "PEAK.INU");  // so that opening b rebuilds its files, with progress
  StatusLog log;
  gLog = &log;
  Request reg(ENGINE_REGISTER_LIBRARIES);
  std::string paths = a.string() + "\r" + b.string() + "\r";
  reg.r.selection.paths = paths.data();
  reg.r.selection.count = 2;
  reg.r.statusProc = LogStatus;
  reg.r.userValue.handle = 0x5150;
  reg.r.progressFrom = 20;
  reg.r.progressTo = 60;
  ASSERT_EQ(reg.Call(), kEngineOk);
  ASSERT_FALSE(log.percents.empty());
  for (int p : log.percents) {
    EXPECT_GE(p, 20);
    EXPECT_LE(p, 60);
  }
  EXPECT_EQ(log.percents.back(), 60);
  EXPECT_TRUE(std::is_sorted(log.percents.begin(), log.percents.end()));
  EXPECT_GT(log.percents.size(), 3u);
  EXPECT_GT(log.queries, 0);
  EXPECT_EQ(log.texts, 2);  // one per library
  EXPECT_EQ(log.userValue, 0x5150);

  // Cancelled: the command stops and the previous registration stays.
  log = StatusLog{};
  log.cancel = true;
  std::string one = b.string() + "\r";
  reg.r.selection.paths = one.data();
  reg.r.selection.count = 1;
  EXPECT_EQ(reg.Call(), kEngineCancelled);
  int32_t n = -1;
  EXPECT_EQ(Count(1, &n), kEngineOk);
  gLog = nullptr;
}

}  // namespace
}  // namespace tolvan32::testing
