// The engine connection against the real engine and real library folders built from the
// public MassBank EI spectra: opening, registration, capability flags, refused libraries,
// the library folder choice, an engine that did not open, and closing.

#include "tolvan/engine_client/search_context.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "common/packed_mass.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;
using tolvan32::LibraryKind;
using tolvan32::StoredSpectrum;

std::string ReadText(const fs::path& file) { return platform::ReadWholeFile(file).value_or(std::string()); }

std::vector<unsigned> MessageIds(const RecordingMessageSink& sink) {
  std::vector<unsigned> ids;
  for (const auto& m : sink.messages) ids.push_back(m.id);
  return ids;
}

std::vector<std::string> LibraryNamesOf(const LibraryList& list) {
  std::vector<std::string> names;
  for (const auto& r : list.records()) names.push_back(r.name);
  return names;
}

// The engine's spectrum count at a registration position: its error when it has none.
int32_t EngineCount(int position, int32_t* count = nullptr) {
  EngineRequestPtr request = MakeEngineRequest();
  int32_t n = -1;
  request->selection.positions[0] = position;
  request->selection.count = 1;
  request->intOut = &n;
  const int32_t result = CallEngine(*request, ENGINE_COUNT_SPECTRA);
  if (count != nullptr) *count = n;
  return result;
}

// Counts of every position, or the error a position answers with.
std::vector<int32_t> EngineCounts(int positions) {
  std::vector<int32_t> counts;
  for (int i = 0; i < positions; ++i) {
    int32_t n = 0;
    const int32_t result = EngineCount(i, &n);
    counts.push_back(result == 0 ? n : result);
  }
  return counts;
}

// Records what the connection asks of the databases beside the libraries; each database
// opens when its folder is in the set given.
class RecordingDatabases : public CompanionDatabases {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> riFolders;  // folders whose retention-index database opens
  std::function<void(const std::string&)> onClose;

  int32_t GroupCount() override { return 0; }
  bool ReadGroupWeights(const std::string&, std::span<float>) override { return false; }
  bool OpenRiDatabase(const std::string& folder) override {
    calls.push_back("ri open " + folder);
    return std::find(riFolders.begin(), riFolders.end(), folder) != riFolders.end();
  }
  void CloseRiDatabase() override {
    calls.push_back("ri close");
    if (onClose) onClose("ri");
  }
  bool OpenInChIDatabase(const std::string& folder, int mode) override {
    calls.push_back("inchi open " + std::to_string(mode) + " " + folder);
    return true;
  }
  void CloseInChIDatabase() override {
    calls.push_back("inchi close");
    if (onClose) onClose("inchi");
  }
  bool InChIEquivalents(int32_t, bool, bool, std::vector<int32_t>&) override { return false; }
};

class SearchContextTest : public ::testing::Test {
 protected:
  SearchContextTest() : profile_(work_ / "tolvan.ini") {}

  void SetUp() override {
    fs::create_directories(work_);
    fs::create_directories(libs_);
    const auto msp = testing_support::MassbankFile("ei.msp");
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    sample_ = tolvan32::testing::ReadMspSample(*msp, 30);
    ASSERT_EQ(sample_.size(), 30u);
    InitSearchContext(context_);
    ASSERT_TRUE(context_.engineReady);
  }

  void TearDown() override {
    CloseSearchContext(context_);
    ClearPendingFatalExit();
  }

  fs::path Build(const std::string& name, LibraryKind kind, std::vector<StoredSpectrum> spectra) {
    const fs::path folder = libs_ / name;
    EXPECT_TRUE(WriteTestLibrary(folder, kind, std::move(spectra)));
    return folder;
  }

  std::vector<StoredSpectrum> Spectra(size_t from, size_t to) const {
    return {sample_.begin() + static_cast<std::ptrdiff_t>(from), sample_.begin() + static_cast<std::ptrdiff_t>(to)};
  }

  // Main library: registry numbers, no exact masses. Replicate library: exact masses as
  // MassBank gives them. User library "mine": no exact masses, one precursor m/z. And an
  // empty user library. (A compound's exact mass comes from its formula, so the libraries
  // without exact masses hold no formulas either.)
  void BuildStandardFolder() {
    auto main = Spectra(0, 10);
    for (size_t i = 0; i < main.size(); ++i) {
      main[i].registryNumber = static_cast<int32_t>(100 + i);
      main[i].exactMass = 0;
      main[i].formula.clear();
    }
    Build("BASEREF", LibraryKind::kMain, main);
    auto replicate = Spectra(10, 20);
    ASSERT_TRUE(std::any_of(replicate.begin(), replicate.end(), [](const auto& s) { return s.exactMass != 0; }));
    Build("TWINREF", LibraryKind::kReplicate, replicate);
    auto mine = Spectra(20, 25);
    for (auto& s : mine) {
      s.exactMass = 0;
      s.formula.clear();
    }
    mine[2].precursorMz = PackMass(212.5);
    Build("mine", LibraryKind::kUser, mine);
    Build("empty", LibraryKind::kUser, {});
  }

  void SetLibraryFolder(const std::string& folder) { profile_.WriteString("MAIN", "Library Directory", folder); }

  ConnectionResult Open(const LibraryFolderChooser& chooser = nullptr) {
    return OpenSearchContext(context_, work_, saved_, profile_, "", failed_,
                             chooser ? chooser : [this](std::string_view, const std::string&) {
                               ++chooserCalls_;
                               return std::optional<std::string>();
                             });
  }

  testing_support::TempDir dir_;
  fs::path work_ = dir_ / "work";
  fs::path libs_ = dir_ / "libs";
  platform::Profile profile_;
  RecordingMessageSink messages_;
  ScopedMessageSink installed_{messages_};
  std::vector<StoredSpectrum> sample_;
  RecordingDatabases databases_;  // outlives the connection's close in TearDown
  SearchContext context_;
  LibraryList saved_;
  std::vector<std::string> failed_;
  int chooserCalls_ = 0;
};

TEST_F(SearchContextTest, OpensEveryLibraryOfAFolderTheEngineBuiltAndClosesAgain) {
  BuildStandardFolder();
  SetLibraryFolder(libs_.string());  // no separator at the end
  profile_.WriteString("Search Options", "Sort Mode", "1");
  profile_.WriteString("Search Options", "Match Rings", "0");
  profile_.WriteString("Search Options", "Weighting", "1");
  profile_.WriteString("ICHI", "Stereo", "1");
  profile_.WriteString("Libraries", "Library_0", "mine");
  profile_.WriteString("Libraries", "Library_1", "BASEREF");
  profile_.WriteString("Libraries", "Order_7", "2 1 2");  // library search: mine, then the main library
  saved_.LoadFromProfile(profile_);
  context_.clipboardCounter = 7;
  context_.nameList.position = 40;

  const ConnectionResult result = Open();
  ASSERT_TRUE(result.ok);
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_TRUE(failed_.empty());
  EXPECT_EQ(chooserCalls_, 0);

  EXPECT_EQ(context_.settings.libraryFolder, libs_.string() + "/");
  EXPECT_EQ(context_.workFolder, work_);
  EXPECT_TRUE(context_.settings.inchiStereo);
  EXPECT_EQ(context_.settings.searchOptions.structureSortMode, 0);
  EXPECT_FALSE(context_.settings.searchOptions.matchClusters);  // follows "Match Rings"
  EXPECT_EQ(context_.settings.searchOptions.weighting, 0);
  EXPECT_EQ(context_.clipboardCounter, 0);
  EXPECT_EQ(context_.nameList.position, 0);

  // The list in discovery's order is the engine's registration, position by position.
  ASSERT_EQ(LibraryNamesOf(context_.libraries), (std::vector<std::string>{"baseref", "twinref", "empty", "mine"}));
  EXPECT_EQ(EngineCounts(4), (std::vector<int32_t>{10, 10, 0, 5}));
  EXPECT_EQ(EngineCount(4), kEngineBadLibrary);
  EXPECT_EQ(context_.primaryLibraryIndex, 0);
  EXPECT_EQ(context_.libraries.ListSelectedNames(8), (std::vector<std::string>{"mine", "baseref"}));

  // Capability flags from the engine's answers; nothing is read-only.
  std::map<std::string, uint8_t> flags;
  for (const auto& r : context_.libraries.records()) flags[r.name] = r.flags;
  EXPECT_EQ(flags["baseref"], kLibraryRegistrySearch);
  EXPECT_EQ(flags["twinref"], kLibraryExactMassSearch);
  EXPECT_EQ(flags["mine"], kLibraryPrecursorSearch);
  EXPECT_EQ(flags["empty"], 0);

  // A folder without the companion databases: the structure library's 310 groups but no
  // weights file, no retention-index or InChIKey database, no substructure list.
  EXPECT_EQ(context_.weightCount, 310);
  EXPECT_TRUE(context_.weights.empty());
  EXPECT_FALSE(context_.riDatabaseOpen);
  EXPECT_FALSE(context_.inchiMode0);
  EXPECT_FALSE(context_.inchiMode1);
  EXPECT_TRUE(context_.substructures.empty());
  // Discovery wrote its test log into the working folder.
  EXPECT_NE(ReadText(work_ / "TOLVAN20.WRN").find("Testing library \"mine\""), std::string::npos);

  testing_support::WriteTextFile(work_ / "TOLVAN20.TMP", "scan");
  CloseSearchContext(context_);
  EXPECT_FALSE(fs::exists(work_ / "TOLVAN20.TMP"));
  EXPECT_FALSE(context_.engineReady);
  EXPECT_EQ(EngineCount(0), kEngineNotOpen);
  EXPECT_TRUE(context_.libraries.empty());
  EXPECT_TRUE(fs::exists(libs_ / "mine"));
}

TEST_F(SearchContextTest, RegisteringAgainFollowsTheListAndOpeningAgainRestartsTheMemorySpectra) {
  BuildStandardFolder();
  SetLibraryFolder(libs_.string());
  ASSERT_TRUE(Open().ok);

  ASSERT_TRUE(context_.libraries.RemoveByName("twinref"));
  ASSERT_TRUE(RegisterLibraries(context_).ok);
  EXPECT_EQ(EngineCounts(3), (std::vector<int32_t>{10, 0, 5}));
  EXPECT_EQ(EngineCount(3), kEngineBadLibrary);

  SpectrumRef spectrum = NewSpectrumCopy(Spectrum());
  EXPECT_EQ(context_.memorySpectra.Add(spectrum, kLocatorImported), 1);
  EXPECT_EQ(context_.memorySpectra.Add(spectrum, kLocatorImported), 2);
  // A rescan opens the connection again: the folder's libraries come back, memory starts afresh.
  ASSERT_TRUE(Open().ok);
  EXPECT_EQ(LibraryNamesOf(context_.libraries), (std::vector<std::string>{"baseref", "twinref", "empty", "mine"}));
  EXPECT_EQ(EngineCounts(4), (std::vector<int32_t>{10, 10, 0, 5}));
  EXPECT_TRUE(context_.memorySpectra.empty());
  EXPECT_EQ(context_.memorySpectra.Add(spectrum, kLocatorEdited), 1);
}

TEST_F(SearchContextTest, AnInvalidLibraryFolderIsAskedForAgainAndCancelIsFatal) {
  Build("mine", LibraryKind::kUser, Spectra(0, 3));
  const fs::path noLibraries = dir_ / "no libraries";
  fs::create_directories(noLibraries / "just a folder");
  const std::string missing = (dir_ / "missing").string();

  struct Case {
    const char* what;
    std::string profileFolder;
    std::vector<std::optional<std::string>> answers;  // the chooser's answers, in turn
    bool ok;
    std::vector<unsigned> messages;
    std::vector<std::string> asked;  // the folder the dialog started at, each time
  } cases[] = {
      {"missing folder, then a good one", missing, {libs_.string()}, true, {4213}, {missing + "/"}},
      {"no library in the folder, twice", noLibraries.string(), {missing, libs_.string() + "/"}, true,
       {4213, 4213}, {noLibraries.string() + "/", missing + "/"}},
      {"cancelled", missing, {std::nullopt}, false, {4213, 4302}, {missing + "/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages_.messages.clear();
    ClearPendingFatalExit();
    SetLibraryFolder(c.profileFolder);
    size_t turn = 0;
    std::vector<std::string> asked;
    const ConnectionResult result = Open([&](std::string_view title, const std::string& start) {
      EXPECT_EQ(title, "Select Tolvan Database Directory");
      asked.push_back(start);
      return turn < c.answers.size() ? c.answers[turn++] : std::nullopt;
    });
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(MessageIds(messages_), c.messages);
    EXPECT_EQ(asked, c.asked);
    if (c.ok) {
      EXPECT_EQ(context_.settings.libraryFolder, libs_.string() + "/");
      EXPECT_EQ(LibraryNamesOf(context_.libraries), std::vector<std::string>{"mine"});
      EXPECT_EQ(EngineCounts(1), std::vector<int32_t>{3});
    } else {
      // The fatal status goes back to the caller; the process goes on.
      EXPECT_TRUE(result.message.fatal);
      EXPECT_EQ(result.message.exitCode, 2);
      EXPECT_EQ(PendingFatalExit(), std::optional<int>(2));
    }
  }
}

TEST_F(SearchContextTest, AnEngineThatDidNotOpenIsReportedOnceAndGetsNoCommand) {
  BuildStandardFolder();
  SetLibraryFolder(libs_.string());
  ASSERT_TRUE(Open().ok);  // the engine holds this connection's registration

  // A second connection whose engine start failed.
  const fs::path otherWork = dir_ / "other work";
  fs::create_directories(otherWork);
  SearchContext notOpened;
  ASSERT_FALSE(notOpened.engineReady);
  std::vector<std::string> failed{"stale"};
  const ConnectionResult result =
      OpenSearchContext(notOpened, otherWork, saved_, profile_, libs_.string(), failed,
                        [this](std::string_view, const std::string&) {
                          ++chooserCalls_;
                          return std::optional<std::string>();
                        });
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.message.fatal);
  EXPECT_EQ(result.message.exitCode, 1);
  EXPECT_EQ(MessageIds(messages_), std::vector<unsigned>{4301});
  EXPECT_EQ(chooserCalls_, 0);
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(notOpened.libraries.empty());
  EXPECT_FALSE(fs::exists(otherWork / "TOLVAN20.WRN"));  // the folder was not even looked at

  notOpened.libraries = context_.libraries;
  EXPECT_FALSE(RegisterLibraries(notOpened).ok);
  CloseSearchContext(notOpened);
  // Neither a registration nor a close reached the engine.
  EXPECT_EQ(EngineCounts(4), (std::vector<int32_t>{10, 10, 0, 5}));
  EXPECT_EQ(MessageIds(messages_), std::vector<unsigned>{4301});
}

// Changes one byte near the end of a derived file: the library test still finds every
// file, but the engine refuses the library.
void DamageDerivedFile(const fs::path& library) {
  for (const auto& f : tolvan32::LibraryFiles(LibraryKind::kReplicate)) {
    if (f.part == tolvan32::LibraryPart::kStore) continue;
    const fs::path file = library / std::string(f.name);
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    const auto at = static_cast<std::streamoff>(fs::file_size(file) - 3);
    io.seekg(at);
    char byte = 0;
    io.get(byte);
    io.seekp(at);
    io.put(static_cast<char>(byte ^ 0x10));
    return;
  }
}

TEST_F(SearchContextTest, ALibraryTheEngineRefusesIsTakenOutAndTheOthersStayRegistered) {
  BuildStandardFolder();
  DamageDerivedFile(libs_ / "TWINREF");
  SetLibraryFolder(libs_.string());
  profile_.WriteString("Libraries", "Library_0", "BASEREF");
  profile_.WriteString("Libraries", "Library_1", "TWINREF");
  profile_.WriteString("Libraries", "Library_2", "mine");
  profile_.WriteString("Libraries", "Order_7", "3 1 2 3");
  saved_.LoadFromProfile(profile_);

  const ConnectionResult result = Open();
  ASSERT_TRUE(result.ok);
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_EQ(failed_, std::vector<std::string>{"twinref"});
  ASSERT_EQ(LibraryNamesOf(context_.libraries), (std::vector<std::string>{"baseref", "empty", "mine"}));
  EXPECT_EQ(EngineCounts(3), (std::vector<int32_t>{10, 0, 5}));
  EXPECT_EQ(context_.libraries.ListSelectedNames(8), (std::vector<std::string>{"baseref", "mine"}));
  EXPECT_EQ(context_.libraries.record(2).flags, kLibraryPrecursorSearch);  // flags by the new positions

  // The start-up warning's log tells why, after discovery's own lines.
  const std::string log = ReadText(work_ / "TOLVAN20.WRN");
  const size_t tested = log.find("Testing library \"TWINREF\"");
  const size_t refused = log.find("Opening library \"twinref\":\r\nerror: the search engine cannot open the library (error " +
                                  std::to_string(kEngineDamagedLibrary) + "),\r\nThe library is ignored.\r\n");
  EXPECT_NE(tested, std::string::npos) << log;
  EXPECT_NE(refused, std::string::npos) << log;
  EXPECT_LT(tested, refused);
}

TEST_F(SearchContextTest, NoLibraryTheEngineCanOpenIsFatal) {
  Build("TWINREF", LibraryKind::kReplicate, Spectra(0, 5));
  DamageDerivedFile(libs_ / "TWINREF");
  SetLibraryFolder(libs_.string());
  const ConnectionResult result = Open();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message.exitCode, 3);
  EXPECT_EQ(MessageIds(messages_), std::vector<unsigned>{4303});
  EXPECT_EQ(PendingFatalExit(), std::optional<int>(3));
  EXPECT_NE(ReadText(work_ / "TOLVAN20.WRN").find("Opening library \"twinref\""), std::string::npos);
}

TEST_F(SearchContextTest, ALibraryPathOutsideTheEnginesCodePageIsNotHandedToIt) {
  // The engine takes Windows-1252 paths: a folder named with a Greek letter cannot be given.
  libs_ = dir_ / "libs \xCE\xB2";  // "libs β"
  Build("mine", LibraryKind::kUser, Spectra(0, 3));
  SetLibraryFolder(libs_.string());
  const ConnectionResult result = Open();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(MessageIds(messages_), std::vector<unsigned>{4303});
  EXPECT_EQ(failed_, std::vector<std::string>{});
  EXPECT_NE(ReadText(work_ / "TOLVAN20.WRN").find("error: the library's path cannot be given to the search engine,\r\n"),
            std::string::npos);
  EXPECT_EQ(EngineCount(0), kEngineBadLibrary);  // nothing was registered under a substitute name
}

// Gives a folder and everything in it the same permissions (folders also searchable).
void SetPermissionsTree(const fs::path& folder, fs::perms files, fs::perms folders) {
  fs::permissions(folder, folders);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    fs::permissions(entry.path(), entry.is_directory() ? folders : files);
  }
}

TEST_F(SearchContextTest, UserLibrariesTheEngineKeepsReadOnlyAreMarked) {
  Build("mine", LibraryKind::kUser, Spectra(0, 3));
  Build("KESP_MSMS", LibraryKind::kUser, Spectra(3, 6));  // the tandem library, its name in capitals
  testing_support::WriteTextFile(libs_ / "KESP_MSMS" / "tree.txt", "root\r\n");
  SetLibraryFolder(libs_.string());
  // Everything open to every user, except the tandem library, which nobody may write.
  using fs::perms;
  const perms all = perms::owner_all | perms::group_all | perms::others_all;
  const perms readAll = perms::owner_read | perms::group_read | perms::others_read;
  const perms searchAll = readAll | perms::owner_exec | perms::group_exec | perms::others_exec;
  fs::permissions(dir_.path(), searchAll);
  fs::permissions(libs_, searchAll);
  SetPermissionsTree(work_, all, all);
  SetPermissionsTree(libs_ / "mine", all, all);
  SetPermissionsTree(libs_ / "KESP_MSMS", readAll, searchAll);

  // In a process of an unprivileged user, for whom the permissions hold.
  const int flags = testing_support::RunInChildProcess(
      [&] {
        SearchContext context;
        InitSearchContext(context);
        std::vector<std::string> failed;
        const ConnectionResult opened = OpenSearchContext(context, work_, LibraryList(), profile_, "", failed, ChooseNoFolder);
        if (!opened.ok) return 200;
        const int tandem = context.libraries.FindByName("kesp_msms");
        const int mine = context.libraries.FindByName("mine");
        if (tandem < 0 || mine < 0) return 201;
        const int marks = kLibraryReadOnly | kLibraryMsMsTree;
        const int result = (context.libraries.record(tandem).flags & marks) * 16 + (context.libraries.record(mine).flags & marks);
        CloseSearchContext(context);
        return result;
      },
      /*unprivileged=*/true);
  SetPermissionsTree(libs_, all, all);
  EXPECT_EQ(flags, (kLibraryReadOnly | kLibraryMsMsTree) * 16 + 0);
}

TEST_F(SearchContextTest, RetentionIndexDatabaseComesFromTheMainLibraryElseFromKespRi) {
  Build("kesp_ri", LibraryKind::kUser, Spectra(0, 2));
  Build("mine", LibraryKind::kUser, Spectra(2, 4));
  SetLibraryFolder(libs_.string());
  RecordingDatabases& databases = databases_;
  context_.companions = &databases;
  const std::string riPath = (libs_ / "kesp_ri").string();

  // No main library: the retention-index database of "kesp_ri", no InChIKey database.
  databases.riFolders = {riPath};
  ASSERT_TRUE(Open().ok);
  EXPECT_EQ(context_.primaryLibraryIndex, -1);
  EXPECT_EQ(databases.calls, std::vector<std::string>{"ri open " + riPath});
  EXPECT_TRUE(context_.riDatabaseOpen);
  EXPECT_FALSE(context_.inchiMode0);

  // With a main library whose database does not open, "kesp_ri" is next; the rescan closes
  // the database it had open first.
  Build("BASEREF", LibraryKind::kMain, Spectra(4, 8));
  const std::string mainPath = (libs_ / "BASEREF").string();
  databases.calls.clear();
  ASSERT_TRUE(Open().ok);
  EXPECT_EQ(context_.primaryLibraryIndex, 0);
  EXPECT_EQ(databases.calls, (std::vector<std::string>{"ri close", "ri open " + mainPath, "ri open " + riPath,
                                                       "inchi open 0 " + mainPath, "inchi close",
                                                       "inchi open 1 " + mainPath, "inchi close",
                                                       "inchi open 0 " + mainPath}));
  EXPECT_TRUE(context_.riDatabaseOpen);
  EXPECT_TRUE(context_.inchiMode0);
  EXPECT_TRUE(context_.inchiMode1);

  // The main library's own database wins when it opens.
  databases.riFolders = {mainPath, riPath};
  databases.calls.clear();
  ASSERT_TRUE(Open().ok);
  EXPECT_EQ(databases.calls[2], "ri open " + mainPath);
  EXPECT_EQ(std::count(databases.calls.begin(), databases.calls.end(), "ri open " + riPath), 0);
}

TEST_F(SearchContextTest, ClosingEndsTheEngineAndMemoryBeforeTheDatabases) {
  Build("BASEREF", LibraryKind::kMain, Spectra(0, 4));
  SetLibraryFolder(libs_.string());
  RecordingDatabases& databases = databases_;
  context_.companions = &databases;
  databases.riFolders = {(libs_ / "BASEREF").string()};
  ASSERT_TRUE(Open().ok);
  SpectrumRef spectrum = NewSpectrumCopy(Spectrum());
  context_.memorySpectra.Add(spectrum, kLocatorImported);

  std::vector<std::string> seen;
  databases.onClose = [&](const std::string& which) {
    seen.push_back(which + (EngineCount(0) == kEngineNotOpen ? " after engine" : " before engine") +
                   (context_.memorySpectra.empty() ? " and memory" : ""));
  };
  databases.calls.clear();
  CloseSearchContext(context_);
  EXPECT_EQ(seen, (std::vector<std::string>{"ri after engine and memory", "inchi after engine and memory"}));
  // A second close has nothing left to close.
  databases.calls.clear();
  CloseSearchContext(context_);
  EXPECT_TRUE(databases.calls.empty());
}

TEST(SubstructureList, ReadFromTheMainLibraryWhenAllFourFilesAreThere) {
  testing_support::TempDir dir;
  const fs::path main = dir / "BASEREF";
  fs::create_directories(main);
  const std::string longLine = "LONG " + std::string(150, 'x');
  for (const char* name : {"BINSUB", "FITS", "SUBSUM"}) testing_support::WriteTextFile(main / name, "data");
  // Written by another program: found whatever its case; Windows-1252 text, CR LF lines.
  testing_support::WriteTextFile(main / "subinfo", "C6H5 Phenyl group\r\nNO2 Nitro \xE9ster\r\nOH\r\n\r\n" + longLine + "\r\n");

  SearchContext context;
  context.libraries.AddLibrary("/elsewhere/mine", "mine", kLibraryKindUser);
  LoadSubstructureInfo(context);
  EXPECT_TRUE(context.substructures.empty());  // no main library

  context.libraries.AddLibrary(main.string(), "BASEREF", kLibraryKindMain);
  LoadSubstructureInfo(context);
  const std::vector<SubstructureEntry> expected = {
      {"C6H5", "Phenyl group", true},
      {"NO2", "Nitro \xC3\xA9ster", true},
      {"OH", "", true},
      {"LONG", std::string(122, 'x'), true},  // a line is at most 127 characters
  };
  EXPECT_EQ(context.substructures, expected);

  fs::remove(main / "FITS");
  context.substructures.clear();
  LoadSubstructureInfo(context);
  EXPECT_TRUE(context.substructures.empty());
}

}  // namespace

}  // namespace tolvan
