// The "(Re)Index" commands against the real engine on library folders of MassBank spectra: a
// main, a replicate and three user libraries (one named as the retention-index library), the
// libraries offered with the up-to-date ones in upper case, the build loop with its progress
// window and cancel, and the RI type the RI build keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/index_builders.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/tests/recording_ui_hooks.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/testing/gunzip.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {
namespace {

using Names = std::vector<std::string>;

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Hooks that also keep the progress window's first two lines.
class BuildHooks : public RecordingUiHooks {
 public:
  void SetProgressLine(intptr_t window, int line, const std::string& utf8) override {
    lines.push_back(std::to_string(window) + ":" + std::to_string(line) + ":" + utf8);
    RecordingUiHooks::SetProgressLine(window, line, utf8);
  }
  void CloseProgressWindow(intptr_t window) override { closed.push_back(window); }
  // With `cancelBetweenLibraries` the user cancels once a library is done: the builder's own
  // look between libraries sees it, the engine's cancel queries during a build do not.
  bool IsProgressCancelled(intptr_t window) override {
    return RecordingUiHooks::IsProgressCancelled(window) || (cancelBetweenLibraries && !InsideEngineStatusProcedure());
  }
  bool cancelBetweenLibraries = false;
  std::vector<std::string> lines;
  std::vector<intptr_t> closed;
};

// Dialogs that answer as set: every library offered, or the names given, and an RI type.
class ScriptedIndexDialogs : public IndexBuildDialogs {
 public:
  bool ChooseLibraries(LibraryIndexKind kind, const Names& candidates, Names& chosen) override {
    shownKind = kind;
    return Answer(candidates, chosen);
  }
  bool ChooseRiLibraries(const Names& candidates, int32_t& type, Names& chosen) override {
    shownRiType = type;
    type = riType;
    return Answer(candidates, chosen);
  }
  bool ok = true;
  bool chooseAll = true;
  Names names;
  int32_t riType = 0;
  Names shown;
  LibraryIndexKind shownKind = LibraryIndexKind::kRi;
  int32_t shownRiType = -1;

 private:
  bool Answer(const Names& candidates, Names& chosen) {
    shown = candidates;
    chosen = chooseAll ? candidates : names;
    return ok;
  }
};

class IndexBuilders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto msms = testing_support::MassbankFile("msms.msp.gz");
    const auto ei = testing_support::MassbankFile("ei.msp");
    if (!msms || !ei) return;
    testing_support::TempDir unpacked;
    ASSERT_TRUE(testing_support::GunzipFile(*msms, unpacked.path() / "msms.msp"));
    tandem_ = new std::vector<tolvan32::StoredSpectrum>(tolvan32::testing::ReadMspSample(unpacked.path() / "msms.msp", 400));
    ei_ = new std::vector<tolvan32::StoredSpectrum>(tolvan32::testing::ReadMspSample(*ei, 100));
  }
  static void TearDownTestSuite() {
    delete tandem_;
    delete ei_;
    tandem_ = ei_ = nullptr;
  }

  void SetUp() override {
    if (tandem_ == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp, msms.msp.gz");
    const auto half = tandem_->begin() + 200;
    Write("BASEREF", tolvan32::LibraryKind::kMain, {tandem_->begin(), half});
    Write("TWINREF", tolvan32::LibraryKind::kReplicate, {half, tandem_->end()});
    Write("mine", tolvan32::LibraryKind::kUser, {half, half + 100});
    Write("eilib", tolvan32::LibraryKind::kUser, *ei_);  // nominal peaks only
    Write("kesp_ri", tolvan32::LibraryKind::kUser, {ei_->begin(), ei_->begin() + 20});
    InitSearchContext(context_);
    ASSERT_TRUE(context_.engineReady);
    context_.workFolder = work_.path();
    std::vector<std::string> failed;
    ASSERT_TRUE(context_.libraries.LoadFromFolder(work_.path(), libs_.path(), failed));
    ASSERT_TRUE(failed.empty());
    ASSERT_TRUE(RegisterLibraries(context_).ok);
  }
  void TearDown() override {
    if (context_.engineReady) CloseSearchContext(context_);
  }

  void Write(const std::string& name, tolvan32::LibraryKind kind, std::vector<tolvan32::StoredSpectrum> spectra) {
    std::unique_ptr<tolvan32::LibraryWriter> writer;
    std::string error;
    ASSERT_EQ(tolvan32::LibraryWriter::Create(libs_.path() / name, kind, &writer, &error), kEngineOk) << error;
    for (auto& s : spectra) {
      s.id = 0;
      ASSERT_EQ(writer->Add(s), kEngineOk);
    }
    ASSERT_EQ(writer->Finish(nullptr, &error), kEngineOk) << error;
  }
  bool Exists(const std::string& library, const std::string& file) const {
    return std::filesystem::exists(libs_.path() / library / file);
  }

  static std::vector<tolvan32::StoredSpectrum>* tandem_;
  static std::vector<tolvan32::StoredSpectrum>* ei_;
  testing_support::TempDir libs_, work_;
  SearchContext context_;
  BuildHooks hooks_;
};

std::vector<tolvan32::StoredSpectrum>* IndexBuilders::tandem_ = nullptr;
std::vector<tolvan32::StoredSpectrum>* IndexBuilders::ei_ = nullptr;

// Each build offers the libraries of its kinds; once built, the libraries whose kind has index
// files show in upper case, and the engine's files are the ones each kind is looked for by.
TEST_F(IndexBuilders, EachBuildOffersItsLibrariesAndShowsTheBuiltOnesInUpperCase) {
  struct Case {
    LibraryIndexKind kind;
    Names before;
    Names after;
  };
  const Case cases[] = {
      {LibraryIndexKind::kExactMass, {"baseref", "eilib", "kesp_ri", "mine"}, {"BASEREF", "EILIB", "KESP_RI", "MINE"}},
      // Only libraries with accurate peaks; the main and replicate libraries are never up to date.
      {LibraryIndexKind::kAccurateMz, {"baseref", "mine", "twinref"}, {"MINE", "baseref", "twinref"}},
      {LibraryIndexKind::kHybrid,
       {"baseref", "eilib", "kesp_ri", "mine", "twinref"},
       {"BASEREF", "EILIB", "KESP_RI", "MINE", "TWINREF"}},
      {LibraryIndexKind::kInChIKey,
       {"baseref", "eilib", "kesp_ri", "mine", "twinref"},
       {"BASEREF", "EILIB", "KESP_RI", "MINE", "TWINREF"}},
      {LibraryIndexKind::kRi, {"eilib", "mine"}, {"EILIB", "MINE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(IndexBuildTitle(c.kind)));
    EXPECT_EQ(Sorted(IndexBuildCandidates(context_, c.kind)), c.before);
    ScriptedIndexDialogs dialogs;
    const Names built = BuildLibraryIndexes(context_, c.kind, dialogs);
    EXPECT_EQ(Sorted(dialogs.shown), c.before);
    EXPECT_EQ(Sorted(built), c.before) << "the engine built every library chosen";
    EXPECT_EQ(Sorted(IndexBuildCandidates(context_, c.kind)), c.after);
  }
  for (const auto& [library, file] : {std::pair{"BASEREF", "EXACTMW.IN6"}, std::pair{"mine", "EXACTMW.INU"},
                                      std::pair{"mine", "PEAK_EM1.DBU"}, std::pair{"TWINREF", "LOSS_AM0.INR"},
                                      std::pair{"BASEREF", "INCHIKEY.IN6"}, std::pair{"mine", "RIVALUES.INU"}}) {
    EXPECT_TRUE(Exists(library, file)) << library << " " << file;
  }
  EXPECT_FALSE(Exists("kesp_ri", "RIVALUES.INU"));
}

TEST_F(IndexBuilders, OnlyTheLibrariesWithTheirFilesAreUpToDate) {
  ScriptedIndexDialogs dialogs;
  dialogs.chooseAll = false;
  dialogs.names = {"baseref", "mine"};
  hooks_.calls.clear();
  hooks_.nextWindow = 700;
  ASSERT_EQ(BuildLibraryIndexes(context_, LibraryIndexKind::kExactMass, dialogs), (Names{"baseref", "mine"}));
  EXPECT_EQ(Sorted(IndexBuildCandidates(context_, LibraryIndexKind::kExactMass)),
            (Names{"BASEREF", "MINE", "eilib", "kesp_ri"}));
  // The replicate library is offered by the hybrid build but never by the exact mass build.
  const Names exact = IndexBuildCandidates(context_, LibraryIndexKind::kExactMass);
  EXPECT_EQ(std::count(exact.begin(), exact.end(), "twinref"), 0);
  // The progress window: its title, "Library" on line 1 and each library's name on line 2,
  // closed at the end.
  EXPECT_EQ(std::count(hooks_.calls.begin(), hooks_.calls.end(), "create:Creating Exact MW index file:0..100:cancel"), 1);
  EXPECT_EQ(hooks_.lines, (Names{"700:1:Library", "700:2:baseref", "700:2:mine"}));
  EXPECT_EQ(hooks_.closed, std::vector<intptr_t>{700});
}

TEST_F(IndexBuilders, ACancelStopsBeforeTheNextLibraryAndADeclinedDialogBuildsNothing) {
  ScriptedIndexDialogs dialogs;
  dialogs.chooseAll = false;
  dialogs.names = {"mine", "eilib", "baseref"};
  hooks_.cancelBetweenLibraries = true;
  EXPECT_EQ(BuildLibraryIndexes(context_, LibraryIndexKind::kHybrid, dialogs), (Names{"mine"}));
  EXPECT_TRUE(Exists("mine", "LOSS_AM0.INU"));
  EXPECT_FALSE(Exists("eilib", "LOSS_AM0.INU"));
  EXPECT_FALSE(Exists("BASEREF", "LOSS_AM0.IN6"));

  for (const bool ok : {false, true}) {
    ScriptedIndexDialogs declined;
    declined.ok = ok;
    declined.chooseAll = false;  // OK without a choice
    hooks_.calls.clear();
    hooks_.cancelBetweenLibraries = false;
    EXPECT_TRUE(BuildLibraryIndexes(context_, LibraryIndexKind::kInChIKey, declined).empty());
    EXPECT_EQ(std::count_if(hooks_.calls.begin(), hooks_.calls.end(),
                            [](const std::string& c) { return c.rfind("create:", 0) == 0; }),
              0);
    EXPECT_FALSE(Exists("mine", "INCHIKEY.INU"));
  }
}

TEST_F(IndexBuilders, TheRiBuildKeepsTheTypeChosenWithALibrary) {
  context_.settings.unspecifiedRiType = 1;
  ScriptedIndexDialogs dialogs;
  dialogs.chooseAll = false;
  dialogs.riType = 0;
  EXPECT_TRUE(BuildLibraryIndexes(context_, LibraryIndexKind::kRi, dialogs).empty());
  EXPECT_EQ(dialogs.shownRiType, 1);
  EXPECT_EQ(context_.settings.unspecifiedRiType, 1) << "no library chosen: the type stays";
  dialogs.names = {"mine"};
  EXPECT_EQ(BuildLibraryIndexes(context_, LibraryIndexKind::kRi, dialogs), (Names{"mine"}));
  EXPECT_EQ(context_.settings.unspecifiedRiType, 0);
  EXPECT_TRUE(Exists("mine", "RIVALUES.INU"));
}

// When the engine cannot answer the file query, the accurate m/z build offers nothing.
TEST_F(IndexBuilders, AFailedFileQueryOffersNoLibraryForTheAccurateBuild) {
  ASSERT_FALSE(IndexBuildCandidates(context_, LibraryIndexKind::kAccurateMz).empty());
  CloseSearchContext(context_);
  EXPECT_TRUE(IndexBuildCandidates(context_, LibraryIndexKind::kAccurateMz).empty());
  ScriptedIndexDialogs dialogs;
  EXPECT_TRUE(BuildLibraryIndexes(context_, LibraryIndexKind::kAccurateMz, dialogs).empty());
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace tolvan
