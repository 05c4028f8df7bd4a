// The Spec List import and the library search driver against the real engine on a library
// built from the public EI spectra: file order of imported spectra, one result block per
// query, and the failure paths of an automation run (a failed search, no library chosen).

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>

#include "platform/files.h"
#include "platform/program_start.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/engine_client/spectrum_info_texts.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/search_windows/context_hit_services.h"
#include "tolvan/search_windows/hit_list_file.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/library_search_driver.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/automation/automation_files.h"
#include "tolvan/automation/automation_run.h"
#include "tolvan/base/command_line.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/base/main_frame_messages.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/librarian/spectrum_import.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/search_context_fixture.h"
#include "common/engine_interface.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/gunzip.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteTextFile;

using testing_support::ReadTextFile;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Fails the search command from the `failAt`-th call on; every other command goes to the engine.
int gSearchCalls = 0;
int gFailAt = 0;
int32_t FailingSearchEngine(EngineRequest* request, int32_t code) {
  if (code == ENGINE_SEARCH_SPECTRUM && ++gSearchCalls >= gFailAt) return -2;
  return EngineCall(request, code);
}

class ImportedSpectra : public SpectrumImportWindows {
 public:
  void ClearSpecListRows() override { ++clears; }
  void SpectraImported(int count) override { imported.push_back(count); }
  int clears = 0;
  std::vector<int> imported;
};

class LibrarySearchRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto msp = testing_support::MassbankFile("ei.msp");
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    fs::create_directories(work_);
    fs::create_directories(libs_);
    ASSERT_TRUE(WriteTestLibrary(libs_ / "BASEREF", tolvan32::LibraryKind::kMain,
                                 tolvan32::testing::ReadMspSample(*msp, 300)));

    const RecordsHead first = FirstMspRecords(*msp, 3);
    names_ = first.names;
    WriteTextFile(queries_, first.text);

    platform::Profile(work_ / "tolvan.ini").WriteString("Search Options", "Automatic", "1");
    ASSERT_TRUE(OpenTestSearchContext(context_, work_, libs_));
    ASSERT_EQ(context_.libraries.size(), 1);
  }
  void TearDown() override {
    CloseSearchContext(context_);
    ClearPendingFatalExit();
  }

  int Import(int32_t mode, SpectrumImportUi& ui) {
    return ImportSpectraFile(context_, specList_, options_, {queries_.string(), true, mode}, ui, windows_);
  }

  std::vector<SpectrumLocator> SpecListLocators() const {
    std::vector<SpectrumLocator> l;
    for (int i = 0; i < specList_.size(); ++i) l.push_back(specList_.GetLocator(i));
    return l;
  }

  size_t HitListFiles() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(work_)) n += e.path().extension() == ".HLM" ? 1 : 0;
    return n;
  }

  TempDir root_;
  fs::path work_ = root_ / "work";
  fs::path libs_ = root_ / "libs";
  fs::path queries_ = root_ / "queries.msp";
  std::vector<std::string> names_;
  SearchContext context_;
  SpecListModel specList_;
  CImpExpSpect options_;
  ImportedSpectra windows_;
  RecordingMessageSink log_;
  AutomationResultFiles answers_{work_, true, false};  // the result files, without the hit log
};

TEST_F(LibrarySearchRoad, ImportedSpectraLeadTheSpecListInFileOrder) {
  SpectrumRef older;
  older.Mutable().Name = "older entry";
  AddMemorySpectrum(older, context_, kLocatorEdited);
  specList_.Prepend(older.get());

  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  ASSERT_EQ(specList_.size(), 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(specList_.entry(i).name, names_[static_cast<size_t>(i)]);
    EXPECT_EQ(specList_.GetLocator(i).library, kLocatorImported);
    SpectrumRef read;
    ASSERT_TRUE(ReadSpectrum(context_, specList_.GetLocator(i), read));
    EXPECT_EQ(read->Name, names_[static_cast<size_t>(i)]);
    EXPECT_FALSE(read->Peaks.empty());
  }
  EXPECT_EQ(specList_.entry(3).name, "older entry");
  EXPECT_EQ(windows_.imported, std::vector<int>{3});

  // Idle processing forgets what nothing lists any more.
  DropUnusedMemorySpectra(context_, {specList_.GetLocator(0).id});
  EXPECT_EQ(context_.memorySpectra.size(), 1u);
  SpectrumRef gone;
  EXPECT_FALSE(ReadSpectrum(context_, specList_.GetLocator(1), gone));
}

TEST_F(LibrarySearchRoad, ARecordWithABadPeakLineIsListedAndItsLossReported) {
  // The second of the three real records gets a peak line that is no "m/z abundance" pair.
  std::string text = ReadTextFile(queries_);
  const size_t second = text.find("Name: " + names_[1]);
  ASSERT_NE(second, std::string::npos);
  const size_t peaks = text.find('\n', text.find("Num Peaks:", second)) + 1;
  text.insert(peaks, "4x1 2.5 \n");
  WriteTextFile(queries_, text);

  std::vector<ImportFileItem> items;
  ASSERT_EQ(ScanImportFile(context_, queries_.string(), items), 3) << "the damaged record is offered too";
  EXPECT_EQ(items[1].name, names_[1]);

  RecordingMessageSink screen;
  ScopedMessageSink onScreen(screen);
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 2);
  ASSERT_EQ(specList_.size(), 2);
  EXPECT_EQ(specList_.entry(0).name, names_[0]);
  EXPECT_EQ(specList_.entry(1).name, names_[2]);
  ASSERT_EQ(screen.messages.size(), 1u);
  EXPECT_EQ(screen.messages[0].id, 4021u);
  EXPECT_EQ(screen.messages[0].text, "Error: couldn't import 1 spectra from 3 selected.");

  // A clean file says nothing.
  screen.messages.clear();
  WriteTextFile(queries_, FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 3).text);
  ASSERT_EQ(Import(1, automation), 3);
  EXPECT_TRUE(screen.messages.empty());
}

TEST_F(LibrarySearchRoad, OverwriteAndTheQuestion) {
  struct Answer : SpectrumImportUi {
    int answer = 3;
    int asked = 0;
    int AskOverwriteOrPrepend() override { return ++asked, answer; }
  } ui;
  ASSERT_EQ(Import(2, ui), 3);
  EXPECT_EQ(ui.asked, 0) << "an empty list asks nothing";
  EXPECT_EQ(Import(2, ui), 0) << "Cancel adds nothing";
  EXPECT_EQ(specList_.size(), 3);
  ui.answer = 1;
  EXPECT_EQ(Import(2, ui), 3);
  EXPECT_EQ(specList_.size(), 3) << "Overwrite empties the list first";
  EXPECT_EQ(windows_.clears, 1);
  EXPECT_EQ(Import(0, ui), 3);
  EXPECT_EQ(specList_.size(), 6);
  // A file the engine cannot list adds nothing.
  WriteTextFile(queries_, "no spectra here\n");
  EXPECT_EQ(Import(0, ui), 0);
  EXPECT_EQ(specList_.size(), 6);
}

TEST_F(LibrarySearchRoad, AutomationRunWritesOneBlockPerQuery) {
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  AutomationResultFiles answers(work_, true, true);
  LibrarySearchRun run{true, &answers, &log_};
  WriteTextFile(work_ / "SRCRESLT.TXT", "left from an earlier run\r\n");
  ASSERT_EQ(SearchImportedSpectra(document, 3, false, run), 3);

  EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "3\r\n");
  const std::string result = ReadTextFile(work_ / "SRCRESLT.TXT");
  EXPECT_EQ(Count(result, "Unknown: "), 3u);
  EXPECT_EQ(result.find("earlier run"), std::string::npos);
  for (const auto& name : names_) EXPECT_NE(result.find("Hit 1  : <<" + name + ">>"), std::string::npos) << name;
  EXPECT_EQ(Count(ReadTextFile(work_ / "DUROVOR.TXT"), "Unknown: "), 3u);
  EXPECT_EQ(HitListFiles(), 3u);
  ASSERT_EQ(document.history.entries().size(), 3u);
  EXPECT_EQ(document.history.entries()[0].title, names_[2]) << "the last query's entry first";
  EXPECT_EQ(document.unknown->Name, names_[2]);
  EXPECT_GT(document.hitList.rows, 0);
  EXPECT_TRUE(log_.messages.empty());

  // The log is appended to, never truncated; the result files start afresh.
  ASSERT_EQ(RunLibrarySearch(true, document, {specList_.GetLocator(0)}, 8, run), 1);
  EXPECT_EQ(Count(ReadTextFile(work_ / "DUROVOR.TXT"), "Unknown: "), 4u);
  EXPECT_EQ(Count(ReadTextFile(work_ / "SRCRESLT.TXT"), "Unknown: "), 1u);
  EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "1\r\n");

  // An answer that cannot be written (a folder holds its name) is never reported as answered.
  fs::remove(work_ / "SRCRESLT.TXT");
  fs::create_directories(work_ / "SRCRESLT.TXT" / "in the way");
  ASSERT_EQ(RunLibrarySearch(true, document, {specList_.GetLocator(0)}, 8, run), 1);
  EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "0\r\n");
}

// The window's history box as an automation run and a search from the window leave it.
class HistoryBoxViews : public LibrarySearchViews {
 public:
  void FillHistoryBox(const History& history) override {
    ++fills;
    shown = history;
  }
  int fills = 0;
  History shown;
};

TEST_F(LibrarySearchRoad, AutomationRunFillsTheHistoryBoxOnceWithTheHistoryItEndsWith) {
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  HistoryBoxViews views;
  document.views = &views;
  LibrarySearchRun run{true, &answers_, &log_};
  ASSERT_EQ(SearchImportedSpectra(document, 3, false, run), 3);
  EXPECT_EQ(views.fills, 1);
  EXPECT_EQ(views.shown, document.history.entries());
  ASSERT_EQ(views.shown.size(), 3u);
  EXPECT_EQ(views.shown.front().title, names_[2]);

  // From the window, the box follows every query as it is searched.
  views.fills = 0;
  run.automation = false;
  ASSERT_EQ(RunLibrarySearch(true, document, SpecListLocators(), 8, run), 3);
  EXPECT_EQ(views.fills, 3);
  EXPECT_EQ(views.shown, document.history.entries());
  EXPECT_EQ(views.shown.size(), 6u);
}

// A run longer than the history writes the hit-list files together at its end, and only
// those the history still names: every entry has its whole file, and no file is left
// without an entry (which the start-up clean-up would delete).
TEST_F(LibrarySearchRoad, LongRunWritesTheFilesTheHistoryNames) {
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  LibrarySearchRun run{true, &answers_, &log_};
  run.hitListFlushInterval = std::chrono::hours(1);  // one write at the end, however slow the build
  ASSERT_EQ(RunLibrarySearch(true, document, {specList_.GetLocator(0)}, 8, run), 1);
  const std::string earlier = document.history.entries().at(0).fileName;

  std::vector<SpectrumLocator> queries;
  for (int i = 0; i < 120; ++i) queries.push_back(specList_.GetLocator(i % 3));
  ASSERT_EQ(RunLibrarySearch(true, document, queries, 8, run), 120);
  EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "120\r\n");
  const History& history = document.history.entries();
  ASSERT_EQ(history.size(), kMaxHistoryEntries);
  std::set<std::string> named;
  for (const HistoryEntry& e : history) {
    named.insert(e.fileName);
    CHitsCB read{kSearchLibrarySpectrum};
    EXPECT_TRUE(ReadHitListFile(read, work_ / e.fileName, true, services)) << e.fileName;
  }
  EXPECT_EQ(named.size(), kMaxHistoryEntries) << "each entry its own file";
  EXPECT_EQ(history.front().title, names_[(120 - 1) % 3]);
  EXPECT_EQ(named.count(earlier), 0u) << "the earlier run's entry was pushed out";
  EXPECT_EQ(HitListFiles(), kMaxHistoryEntries + 1) << "the 100 named files and the earlier run's";
  // The file on disk says the same as the window.
  History saved;
  ReadHistoryFile(saved, work_, kLibraryHistoryFile);
  EXPECT_EQ(saved, history);
}

TEST_F(LibrarySearchRoad, FailedSearchIsLoggedAndNotCounted) {
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  RecordingMessageSink screen;
  ScopedMessageSink onScreen(screen);
  gSearchCalls = 0;
  gFailAt = 3;
  {
    ScopedEngineEntry failing(FailingSearchEngine);
    EXPECT_EQ(RunLibrarySearch(true, document, SpecListLocators(), 8, {true, &answers_, &log_}), 2);
  }
  EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "2\r\n");
  const std::string result = ReadTextFile(work_ / "SRCRESLT.TXT");
  EXPECT_EQ(Count(result, "Unknown: "), 2u);
  EXPECT_EQ(result.find("*No Hits found*"), std::string::npos);
  EXPECT_EQ(result.find(names_[2]), std::string::npos);
  EXPECT_EQ(HitListFiles(), 2u);
  ASSERT_EQ(log_.messages.size(), 1u);
  EXPECT_EQ(log_.messages[0].id, 4006u);
  EXPECT_TRUE(screen.messages.empty()) << "nothing waits on a box in an automation run";
}

// The InChIKey presearch with the key left blank (as the options page offers it) searches
// each spectrum's own InChIKey: the hits are the library's spectra of its compound, in the
// window and in the answer of an automation request alike.
TEST_F(LibrarySearchRoad, InChIKeyPresearchWithoutAKeyTakesEachSpectrumsOwnKey) {
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  SearchOptions& options = context_.settings.searchOptions;
  options.presearch = kPresearchByInchiKey;
  options.inchiKey.clear();
  const auto skeleton = [this](const SpectrumLocator& l) {
    SpectrumRef s;
    EXPECT_TRUE(ReadSpectrum(context_, l, s, {true, false}));
    return GetInChIKey(s).substr(0, 14);
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names_[static_cast<size_t>(i)]);
    const std::string key = skeleton(specList_.GetLocator(i));
    ASSERT_EQ(key.size(), 14u);
    ASSERT_EQ(RunLibrarySearch(true, document, {specList_.GetLocator(i)}, 8, {true, &answers_, &log_}), 1);
    ASSERT_GT(document.hitList.visibleHits, 0) << "the spectrum's own compound is in the library";
    for (int32_t row = 0; row < document.hitList.rows; ++row) {
      EXPECT_EQ(skeleton(document.hitList.GetHitLocator(row)), key) << "row " << row;
    }
    EXPECT_NE(ReadTextFile(work_ / "SRCRESLT.TXT").find("Hit 1  : <<"), std::string::npos);
  }
  EXPECT_TRUE(log_.messages.empty());
}

// A comment read from a spectrum file stays a comment: in the Spec List, in the files it is
// exported to and in the user library it is added to; it never becomes the contributor.
TEST_F(LibrarySearchRoad, ACommentReadFromAFileStaysAComment) {
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  SpectrumRef imported;
  ASSERT_TRUE(ReadSpectrum(context_, specList_.GetLocator(0), imported, {true, false}));
  const std::string comment = imported->Comment;
  ASSERT_EQ(comment.rfind("SMILES=", 0), 0u) << "the record's Comments line: " << comment;
  EXPECT_EQ(imported->Contributor, "");

  const fs::path msp = root_ / "exported.msp", jdx = root_ / "exported.jdx";
  ASSERT_EQ(ExportSpectra(context_, msp.string(), {specList_.GetLocator(0)}, kExportMsp), 1);
  ASSERT_EQ(ExportSpectra(context_, jdx.string(), {specList_.GetLocator(0)}, kExportJcamp), 1);
  const std::string mspText = ReadTextFile(msp), jdxText = ReadTextFile(jdx);
  EXPECT_NE(mspText.find("Comments: " + comment), std::string::npos) << mspText;
  EXPECT_EQ(mspText.find("Contributor:"), std::string::npos);
  EXPECT_NE(jdxText.find("##$COMMENTS=" + comment), std::string::npos) << jdxText;
  EXPECT_NE(jdxText.find("##ORIGIN=\r\n"), std::string::npos) << "no contributor";

  RecordingMessageSink messages;
  ScopedMessageSink installed(messages);
  ASSERT_TRUE(CreateLibrary(context_, "mine"));
  SpectrumRef added = imported;
  ASSERT_TRUE(AddSpectrumToLibrary(context_, added, "mine", true));
  ASSERT_TRUE(IsInUserLibrary(added->Locator, context_));
  SpectrumRef stored;
  ASSERT_TRUE(ReadSpectrum(context_, added->Locator, stored, {true, false}));
  EXPECT_EQ(stored->Comment, comment);
  EXPECT_EQ(stored->Contributor, "");
  // A contributor keeps its own label on the same road.
  SpectrumRef contributed = imported;
  contributed.Mutable().Contributor = "MassBank";
  contributed.Mutable().Comment.clear();
  ASSERT_TRUE(AddSpectrumToLibrary(context_, contributed, "mine", true));
  ASSERT_TRUE(ReadSpectrum(context_, contributed->Locator, stored, {true, false}));
  EXPECT_EQ(stored->Contributor, "MassBank");
  EXPECT_EQ(stored->Comment, "");

  // A name held as written goes into the library in the library form, once, and reads as
  // written again.
  SpectrumRef named = imported;
  named.Mutable().Name = "Unknown \u03b1-1";
  ASSERT_TRUE(AddSpectrumToLibrary(context_, named, "mine", true));
  ASSERT_TRUE(ReadSpectrum(context_, named->Locator, stored, {true, false}));
  EXPECT_EQ(stored->Name, "Unknown \u00e0-1");
  EXPECT_EQ(DisplayName(*stored), "Unknown \u03b1-1");
}

// The window's side of a run that meets tandem spectra: the question's answer, and what the
// window was told.
class AnsweringViews : public LibrarySearchViews {
 public:
  TandemSearchChoice AskTandemSearch(const std::string& text) override {
    asked.push_back(text);
    return answer;
  }
  void ReportNoHits() override { ++noHits; }
  TandemSearchChoice answer = TandemSearchChoice::MsMs;
  std::vector<std::string> asked;
  int noHits = 0;
};

// Tandem spectra (with a precursor m/z) handed to a library search set to an EI search are
// never searched as EI spectra unannounced: the run asks once, at the first of them, whether
// they go to the MS/MS search of the library that holds tandem spectra; an automation run,
// where nobody can answer, says once in its log that it searches them as set.
TEST_F(LibrarySearchRoad, TandemSpectraInAnEiSearchAreAnnouncedOnceAndOfferedTheMsMsSearch) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  const fs::path msms = root_ / "msms.msp";
  ASSERT_TRUE(testing_support::GunzipFile(gz, msms, 300000));  // the head of the file is enough
  const RecordsHead tandem = FirstMspRecords(msms, 2);
  ASSERT_EQ(tandem.names.size(), 2u);
  WriteTextFile(queries_, tandem.text + "\n" + FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 1).text);
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);  // two tandem spectra, then one EI spectrum
  const std::vector<SpectrumLocator> queries = {specList_.GetLocator(0), specList_.GetLocator(2),
                                                specList_.GetLocator(1)};
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  ASSERT_EQ(context_.settings.searchOptions.searchType, kAlgorithmIdent);

  // No library holds tandem spectra: said once, searched as set.
  ASSERT_EQ(RunLibrarySearch(true, document, queries, 8, {true, &answers_, &log_}), 3);
  ASSERT_EQ(log_.messages.size(), 1u);
  EXPECT_EQ(log_.messages[0].id, 4443u);
  EXPECT_NE(log_.messages[0].text.find(tandem.names[0]), std::string::npos) << log_.messages[0].text;

  // A user library of tandem spectra (these two among them) found by a rescan.
  ASSERT_TRUE(WriteTestLibrary(libs_ / "tandem", tolvan32::LibraryKind::kUser, tolvan32::testing::ReadMspSample(msms, 40)));
  ASSERT_TRUE(RescanLibraries(context_));
  const int tandemLibrary = context_.libraries.FindByName("tandem");
  ASSERT_GE(tandemLibrary, 0);

  // Automation: still as set, and said once.
  log_.messages.clear();
  ASSERT_EQ(RunLibrarySearch(true, document, queries, 8, {true, &answers_, &log_}), 3);
  ASSERT_EQ(log_.messages.size(), 1u);
  EXPECT_EQ(log_.messages[0].id, 4442u);

  // In the window: asked once; "MS/MS Search" sends both tandem spectra to the MS/MS search
  // of the tandem library, where each finds itself; the EI spectrum keeps its EI search.
  AnsweringViews views;
  document.views = &views;
  RecordingMessageSink screen;
  ScopedMessageSink onScreen(screen);
  struct Collect : SearchRunSink {
    std::vector<std::pair<int32_t, SpectrumLocator>>* seen;
    void QuerySearched(const CHitsCB& hits, HitListServices&) override {
      seen->push_back({hits.libraryOptions.searchType, hits.rows > 0 ? hits.GetHitLocator(0) : SpectrumLocator{}});
    }
  };
  std::vector<std::pair<int32_t, SpectrumLocator>> seen;
  Collect collect;
  collect.seen = &seen;
  ASSERT_EQ(RunLibrarySearch(true, document, queries, 8, {false, &collect, nullptr}), 3);
  ASSERT_EQ(views.asked.size(), 1u);
  EXPECT_NE(views.asked[0].find("tandem"), std::string::npos) << views.asked[0];
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, kAlgorithmMsMs);
  EXPECT_EQ(seen[1].first, kAlgorithmIdent) << "the EI spectrum";
  EXPECT_EQ(seen[2].first, kAlgorithmMsMs);
  for (size_t i : {size_t{0}, size_t{2}}) {
    EXPECT_EQ(seen[i].second.library, tandemLibrary);
    SpectrumRef best;
    ASSERT_TRUE(ReadSpectrum(context_, seen[i].second, best));
    EXPECT_EQ(best->Name, tandem.names[i == 0 ? 0 : 1]) << "the spectrum itself";
  }
  EXPECT_TRUE(screen.messages.empty());

  // "EI Search" searches as set; Cancel searches nothing from there on and says nothing.
  views.asked.clear();
  views.answer = TandemSearchChoice::AsSet;
  seen.clear();
  ASSERT_EQ(RunLibrarySearch(true, document, queries, 8, {false, &collect, nullptr}), 3);
  EXPECT_EQ(views.asked.size(), 1u);
  for (const auto& [type, best] : seen) EXPECT_EQ(type, kAlgorithmIdent);
  views.answer = TandemSearchChoice::Cancel;
  seen.clear();
  EXPECT_EQ(RunLibrarySearch(true, document, queries, 8, {false, &collect, nullptr}), 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(views.noHits, 0) << "a run the user called off is no search without hits";
  document.DetachViews();
}

// EI spectra searched with the library of tandem spectra alone chosen: the EI search leaves
// those spectra out, so nothing is searched, and the window says why (naming the search and
// what to choose) instead of showing an empty list; with the EI library chosen beside it the
// search answers from the EI library alone.
TEST_F(LibrarySearchRoad, AnEiSearchOfTandemLibrariesAloneSaysWhyNothingWasSearched) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  const fs::path msms = root_ / "msms.msp";
  ASSERT_TRUE(testing_support::GunzipFile(gz, msms, 300000));
  ASSERT_TRUE(
      WriteTestLibrary(libs_ / "tandem", tolvan32::LibraryKind::kUser, tolvan32::testing::ReadMspSample(msms, 40)));
  ASSERT_TRUE(RescanLibraries(context_));
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  AnsweringViews views;
  document.views = &views;
  RecordingMessageSink screen;
  ScopedMessageSink onScreen(screen);
  for (const int32_t type : {kAlgorithmIdent, kAlgorithmNeutralLoss}) {
    SCOPED_TRACE(type);
    context_.settings.searchOptions.searchType = type;
    context_.libraries.SetSelectionFromNames({"tandem"}, kSearchLibrarySpectrum);
    screen.messages.clear();
    EXPECT_EQ(
        RunLibrarySearch(true, document, {specList_.GetLocator(0)}, kSearchLibrarySpectrum, {false, nullptr, nullptr}),
        0);
    ASSERT_FALSE(screen.messages.empty());
    EXPECT_EQ(screen.messages[0].id, 4446u) << screen.messages[0].text;
    EXPECT_NE(screen.messages[0].text.find(GetSearchTypeName(type)), std::string::npos) << screen.messages[0].text;

    context_.libraries.SetSelectionFromNames({"BASEREF", "tandem"}, kSearchLibrarySpectrum);
    screen.messages.clear();
    ASSERT_EQ(
        RunLibrarySearch(true, document, {specList_.GetLocator(0)}, kSearchLibrarySpectrum, {false, nullptr, nullptr}),
        1);
    EXPECT_TRUE(screen.messages.empty());
    ASSERT_GT(document.hitList.rows, 0);
    for (int32_t row = 0; row < document.hitList.rows; ++row) {
      EXPECT_EQ(document.hitList.GetHitLocator(row).library, context_.libraries.FindByName("BASEREF"));
    }
  }
  document.DetachViews();
}

TEST_F(LibrarySearchRoad, NoLibraryChosenWritesZero) {
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  context_.libraries.SetSelectionFromNames({}, 8);
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  RecordingMessageSink screen;
  ScopedMessageSink onScreen(screen);
  EXPECT_EQ(RunLibrarySearch(true, document, SpecListLocators(), 8, {true, &answers_, &log_}), 0);
  EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "0\r\n");
  EXPECT_FALSE(fs::exists(work_ / "SRCRESLT.TXT"));
  ASSERT_EQ(log_.messages.size(), 3u);
  EXPECT_EQ(log_.messages[0].id, 4005u);
  EXPECT_TRUE(screen.messages.empty());

  // An empty list changes nothing and writes nothing.
  fs::remove(work_ / "SRCREADY.TXT");
  EXPECT_EQ(RunLibrarySearch(true, document, {}, 8, {true, &answers_, &log_}), 0);
  EXPECT_FALSE(fs::exists(work_ / "SRCREADY.TXT"));
}

TEST_F(LibrarySearchRoad, LibraryEditsAndTheFoldersADeleteMayRemove) {
  RecordingMessageSink messages;
  ScopedMessageSink installed(messages);
  ASSERT_TRUE(CreateLibrary(context_, "mine"));
  EXPECT_FALSE(CreateLibrary(context_, "mine")) << "an existing name does nothing";
  ASSERT_TRUE(fs::is_directory(libs_ / "mine"));

  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  SpectrumRef spectrum;
  ASSERT_TRUE(ReadSpectrum(context_, specList_.GetLocator(0), spectrum));
  ASSERT_TRUE(AddSpectrumToLibrary(context_, spectrum, "mine", false));
  EXPECT_TRUE(IsInUserLibrary(spectrum->Locator, context_));
  EXPECT_EQ(spectrum->Name, names_[0]);
  int32_t count = 0, first = 0, last = 0;
  ASSERT_TRUE(GetLibraryStatistics("mine", context_, count, first, last));
  EXPECT_EQ(count, 1);
  ASSERT_TRUE(DeleteSpectrumFromLibrary(context_, spectrum));
  ASSERT_TRUE(GetLibraryStatistics("mine", context_, count, first, last));
  EXPECT_EQ(count, 0);

  // Names and folders a delete refuses, removing nothing.
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside / "keep");
  fs::create_directory_symlink(outside, libs_ / "linked");
  context_.libraries.AddLibrary((libs_ / "linked").string(), "linked", kLibraryKindUser);
  context_.libraries.AddLibrary(outside.string(), "elsewhere", kLibraryKindUser);
  context_.libraries.AddLibrary((libs_ / "..").string(), "..", kLibraryKindUser);
  for (const char* name : {"linked", "elsewhere", "..", "BASEREF"}) {
    EXPECT_FALSE(DeleteLibrary(context_, name)) << name;
  }
  EXPECT_TRUE(fs::exists(outside / "keep"));
  EXPECT_TRUE(fs::exists(libs_ / "BASEREF"));
  EXPECT_EQ(std::count_if(messages.messages.begin(), messages.messages.end(),
                          [](const auto& m) { return m.id == 4034u; }),
            4);
  for (const char* bad : {"", ".hidden", "a/b", "..", "x\\y"}) EXPECT_FALSE(IsPlainLibraryName(bad)) << bad;

  context_.libraries.RemoveByName("linked");
  context_.libraries.RemoveByName("elsewhere");
  context_.libraries.RemoveByName("..");
  ASSERT_TRUE(DeleteLibrary(context_, "mine"));
  EXPECT_FALSE(fs::exists(libs_ / "mine"));
  EXPECT_LT(context_.libraries.FindByName("mine"), 0);
}

TEST_F(LibrarySearchRoad, ExportedSpectraReadBackAlike) {
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  std::vector<SpectrumLocator> locators = SpecListLocators();
  locators.insert(locators.begin() + 1, SpectrumLocator{999, 0, kLocatorImported, {0, 0}});  // not there: skipped
  const fs::path out = root_ / "exported.msp";
  EXPECT_EQ(ExportSpectra(context_, "", locators, kExportMsp), 0);
  ASSERT_EQ(ExportSpectra(context_, out.string(), locators, kExportMsp), 3);
  queries_ = out;
  specList_.Clear();
  ASSERT_EQ(Import(0, automation), 3);
  for (int i = 0; i < 3; ++i) {
    SpectrumRef before;
    SpectrumRef after;
    ASSERT_TRUE(ReadSpectrum(context_, locators[static_cast<size_t>(i == 0 ? 0 : i + 1)], before));
    ASSERT_TRUE(ReadSpectrum(context_, specList_.GetLocator(i), after));
    EXPECT_EQ(after->Name, before->Name);
    EXPECT_EQ(after->Peaks.size(), before->Peaks.size());
  }
}

// The hits of a search written to MSP and to JCAMP-DX and read back through the engine's
// import: the same spectra, field by field and peak by peak.
TEST_F(LibrarySearchRoad, ExportedHitsReadBackAsTheSameSpectra) {
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  ASSERT_EQ(RunLibrarySearch(true, document, {specList_.GetLocator(1)}, 8, {true, &answers_, &log_}), 1);
  std::vector<SpectrumLocator> hits;
  for (int32_t row = 0; row < document.hitList.rows; ++row) hits.push_back(document.hitList.GetHitLocator(row));
  ASSERT_GE(hits.size(), 5u);

  for (const int format : {static_cast<int>(kExportMsp), static_cast<int>(kExportJcamp)}) {
    const fs::path file = root_ / (format == kExportMsp ? "hits.msp" : "hits.jdx");
    ASSERT_EQ(ExportSpectra(context_, file.string(), hits, format), static_cast<int>(hits.size())) << format;
    std::vector<ImportFileItem> items;
    ASSERT_EQ(ScanImportFile(context_, file.string(), items), static_cast<int32_t>(hits.size())) << format;
    for (size_t i = 0; i < hits.size(); ++i) {
      SpectrumRef before;
      SpectrumRef after;
      ASSERT_TRUE(ReadSpectrum(context_, hits[i], before));
      ASSERT_TRUE(ReadImportedSpectrum(context_, file.string(), items[i], options_, false, after))
          << format << " item " << i + 1;
      EXPECT_EQ(after->Name, before->Name) << format << " " << i;
      EXPECT_EQ(after->Formula, before->Formula) << format << " " << i;
      EXPECT_EQ(after->NominalMW, before->NominalMW) << format << " " << i;
      EXPECT_EQ(after->CasNumber, before->CasNumber) << format << " " << i;
      ASSERT_EQ(after->Peaks.size(), before->Peaks.size()) << format << " " << i;
      for (size_t p = 0; p < before->Peaks.size(); ++p) {
        EXPECT_EQ(after->Peaks[p].mz, before->Peaks[p].mz) << format << " " << i << " peak " << p;
        EXPECT_EQ(after->Peaks[p].abundance, before->Peaks[p].abundance) << format << " " << i << " peak " << p;
      }
    }
  }
}

TEST_F(LibrarySearchRoad, DeletedSpectraAndRemovedLibrariesLeaveTheHitList) {
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  ASSERT_EQ(RunLibrarySearch(true, document, {specList_.GetLocator(0)}, 8, {true, &answers_, &log_}), 1);
  const int32_t rows = document.hitList.rows;
  const int32_t hits = document.hitList.visibleHits;
  ASSERT_GT(hits, 2);

  // A deleted library spectrum: its hit goes; the unknown stays.
  const SpectrumLocator first = document.hitList.GetHitLocator(0);
  const int removedRows = document.RemoveDeletedSpectrum(first);
  EXPECT_GE(removedRows, 1);
  EXPECT_EQ(document.hitList.rows, rows - removedRows);
  EXPECT_EQ(document.hitList.visibleHits, hits - 1);
  EXPECT_EQ(document.hitList.FindRowOfLocator(first), -1);
  EXPECT_EQ(document.unknown->Name, names_[0]);
  // The unknown itself deleted: it is reset.
  EXPECT_EQ(document.RemoveDeletedSpectrum(document.unknown->Locator), 1);
  EXPECT_TRUE(document.unknown.IsSharedEmpty());

  // A spectrum of a later library moves down with it; one of the removed library is reset.
  SpectrumRef later;
  later.Mutable().Locator = SpectrumLocator{5, 0, 1, {0, 0}};
  later.Mutable().StructureLocator = ::StructureLocator{7, 28, 1};
  document.unknown = later;
  ASSERT_TRUE(services.ReadSpectrum(document.hitList.GetHitLocator(0), document.hitSpectrum));
  const int32_t left = document.hitList.visibleHits;
  EXPECT_EQ(document.RemoveLibraryHits(0), left);
  EXPECT_EQ(document.hitList.rows, 0);
  EXPECT_TRUE(document.hitSpectrum.IsSharedEmpty());
  EXPECT_EQ(document.unknown->Locator.library, 0);
  EXPECT_EQ(document.unknown->StructureLocator.index, 0);
  EXPECT_EQ(later->Locator.library, 1) << "other holders keep their copy";
}

// What the names window hears of library edits.
class NamesWindow : public DocumentWindowEvents {
 public:
  intptr_t OnLibraryListChanged(uintptr_t, intptr_t lParam) override {
    names.emplace_back(reinterpret_cast<const char*>(lParam));
    return 0;
  }
  void RestartNameSearch() override { ++restarts; }
  std::vector<std::string> names;
  int restarts = 0;
};

TEST_F(LibrarySearchRoad, LibraryEditsReachTheWindows) {
  NamesWindow names;
  MainFrameMessageHub hub;
  hub.SetWindow(DocumentWindowKind::Names, &names);
  hub.Services().libraryDisplayName = [this](const SpectrumLocator& l) {
    return GetLibraryDisplayName(context_.libraries, l);
  };
  hub.Services().namesListLibrary = [] { return std::string("made"); };
  context_.messages = &hub;

  ASSERT_TRUE(CreateLibrary(context_, "made"));
  EXPECT_EQ(names.names, std::vector<std::string>{"made"});
  SpectrumImportUi automation;
  ASSERT_EQ(Import(0, automation), 3);
  SpectrumRef spectrum;
  ASSERT_TRUE(ReadSpectrum(context_, specList_.GetLocator(1), spectrum));
  ASSERT_TRUE(AddSpectrumToLibrary(context_, spectrum, "made", true));
  EXPECT_EQ(names.restarts, 1) << "the names list shows the library that changed";
  ASSERT_TRUE(DeleteSpectrumFromLibrary(context_, spectrum));
  EXPECT_EQ(names.restarts, 2);

  // A rescan registers the user libraries that appeared meanwhile, and only those.
  ASSERT_TRUE(WriteTestLibrary(libs_ / "dropped", tolvan32::LibraryKind::kUser, {}));
  ASSERT_TRUE(RescanLibraries(context_));
  EXPECT_EQ(names.names, (std::vector<std::string>{"made", "dropped"}));
  EXPECT_GE(context_.libraries.FindByName("dropped"), 0);
  int32_t count = -1, first = 0, last = 0;
  EXPECT_TRUE(GetLibraryStatistics("dropped", context_, count, first, last));
  EXPECT_EQ(count, 0);
  ASSERT_TRUE(RescanLibraries(context_));
  EXPECT_EQ(names.names.size(), 2u) << "nothing new, nothing said";
  context_.messages = nullptr;
}

// The program's side: what the automation asked of the desktop.
class RecordingHost : public AutomationHost {
 public:
  struct Ui : SpectrumImportUi {
    int asked = 0;
    int AskOverwriteOrPrepend() override { return ++asked, 2; }
  } ui;
  void SetWaitCursor(bool on) override { calls.push_back(on ? "wait on" : "wait off"); }
  void ShowLibrarySearchWindow() override { calls.push_back("lib search"); }
  void SwitchToCaller(uint32_t window) override { calls.push_back("caller " + std::to_string(window)); }
  bool StartProgram(const platform::ProgramStart& start, std::string*) override {
    started.push_back(start.argv);
    return true;
  }
  SpectrumImportUi& ImportUi() override { return ui; }
  std::vector<std::string> calls;
  std::vector<std::vector<std::string>> started;
};

TEST_F(LibrarySearchRoad, AutomationRequestsFromStartAndActivation) {
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  CImpExpSpect importOptions;
  importOptions.addToSpecList = 2;
  RecordingHost host;
  TolvanAutomation automation(context_, specList_, document, importOptions, host, log_);
  auto request = [&](const std::string& keyword) {
    WriteTextFile(work_ / "loc.txt", queries_.string() + keyword + "\r\n0 4711\r\n");
    WriteTextFile(work_ / "AUTOIMP.MSD", (work_ / "loc.txt").string() + "\r\n");
  };
  WriteTextFile(work_ / "THIRDPARTY.MSD", "true --x\r\n");

  // A start with the automation flag: prepended without a question, searched, the third
  // program started, the flag cleared.
  request("");
  automation.startFlags = kStartInstrument | kStartAutomation;
  automation.RunAutoImport();
  EXPECT_EQ(specList_.size(), 3);
  EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "3\r\n");
  EXPECT_EQ(automation.callerWindow, 4711u);
  EXPECT_EQ(automation.startFlags, kStartInstrument);
  EXPECT_EQ(host.ui.asked, 0);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"wait on", "wait off"}));
  ASSERT_EQ(host.started.size(), 1u);
  // Found through $PATH and given as the file that was judged.
  const std::string program = fs::canonical(*platform::FindProgramFile("true")).string();
  EXPECT_EQ(host.started[0], (std::vector<std::string>{program, "--x", queries_.string()}));

  // Nothing new: neither a run nor an activation does anything.
  automation.RunAutoImport();
  automation.activated = true;
  automation.RunAutoImport();
  EXPECT_EQ(specList_.size(), 3);
  EXPECT_EQ(host.started.size(), 1u);
  EXPECT_FALSE(automation.activated);

  // An activation with a new request: import mode 2 and no keyword ask the user; with
  // "Return Focus" an instrument start gives the focus back; the caller's answer files are
  // written as for a start with the automation flag, and the log has nothing to say.
  fs::remove(work_ / "SRCREADY.TXT");
  context_.settings.searchOptions.returnFocus = true;
  const size_t logged = log_.messages.size();
  request("");
  automation.activated = true;
  automation.RunAutoImport();
  EXPECT_EQ(host.ui.asked, 1);
  EXPECT_EQ(specList_.size(), 6);
  EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "3\r\n");
  EXPECT_EQ(log_.messages.size(), logged);
  EXPECT_EQ(host.calls.back(), "caller 4711");
  EXPECT_EQ(host.calls[host.calls.size() - 2], "lib search");
}

}  // namespace

namespace {

// The working folder opened to the group, whose members may rewrite the user's AUTOIMP.MSD:
// a request naming the folder's own spectra file is searched (read through the descriptor
// opened when it was checked) and the third program gets its real path; one naming files
// elsewhere is answered with 0 and the reason, and a program in that folder is not started.
TEST_F(LibrarySearchRoad, AGroupWrittenRequestIsAnsweredFromTheWorkingFolderOnly) {
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  CImpExpSpect importOptions;
  RecordingHost host;
  TolvanAutomation automation(context_, specList_, document, importOptions, host, log_);
  context_.settings.searchOptions.automaticSearch = true;
  ::chmod(work_.c_str(), 02775);
  fs::copy_file(queries_, work_ / "run.msp");
  WriteTextFile(root_ / "outside-loc.txt", (work_ / "run.msp").string() + "\r\n");
  WriteTextFile(work_ / "after.sh", "#!/bin/sh\n");
  ::chmod((work_ / "after.sh").c_str(), 0755);
  WriteTextFile(work_ / "THIRDPARTY.MSD", (work_ / "after.sh").string() + "\r\n");
  struct Case {
    const char* label;
    std::string locator;  // named by AUTOIMP.MSD
    std::string spectra;  // written into the locator ("" leaves it as it is)
    const char* ready;
    const char* reason;  // a part of a logged line
  } cases[] = {
      {"in_the_folder", (work_ / "loc.txt").string(), (work_ / "run.msp").string(), "3\r\n",
       "THIRDPARTY.MSD names is not started"},
      {"spectra_elsewhere", (work_ / "loc.txt").string(), queries_.string(), "0\r\n",
       "may name only a spectra file in"},
      {"locator_elsewhere", (root_ / "outside-loc.txt").string(), "", "0\r\n", "may name only a locator file in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.messages.clear();
    if (!c.spectra.empty()) WriteTextFile(c.locator, c.spectra + "\r\n");
    WriteTextFile(work_ / "AUTOIMP.MSD", c.locator + "\r\n");
    for (const std::string& file : {(work_ / "AUTOIMP.MSD").string(), c.locator}) ::chmod(file.c_str(), 0664);
    automation.startFlags = kStartAutomation;
    automation.RunAutoImport();
    EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), c.ready);
    const bool logged = std::any_of(log_.messages.begin(), log_.messages.end(), [&c](const MessageBoxRequest& m) {
      return m.text.find(c.reason) != std::string::npos;
    });
    EXPECT_TRUE(logged) << (log_.messages.empty() ? "nothing logged" : log_.messages.back().text);
    EXPECT_EQ(fs::exists(c.locator), c.spectra.empty()) << "a locator elsewhere is kept";
  }
  EXPECT_TRUE(host.started.empty());
  EXPECT_EQ(ReadTextFile(root_ / "outside-loc.txt"), (work_ / "run.msp").string() + "\r\n");

  // The user's own program, kept in a folder of the user's: started with the real path.
  fs::create_directories(root_ / "bin");
  ::chmod((root_ / "bin").c_str(), 0755);
  fs::copy_file(work_ / "after.sh", root_ / "bin" / "after.sh");
  WriteTextFile(work_ / "THIRDPARTY.MSD", (root_ / "bin" / "after.sh").string() + "\r\n");
  WriteTextFile(work_ / "loc.txt", (work_ / "run.msp").string() + " OVERWRITE\r\n");
  WriteTextFile(work_ / "AUTOIMP.MSD", "loc.txt\r\n");
  automation.startFlags = kStartAutomation;
  automation.RunAutoImport();
  EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "3\r\n") << (log_.messages.empty() ? "" : log_.messages.back().text);
  ASSERT_EQ(host.started.size(), 1u);
  EXPECT_EQ(host.started[0].back(), (work_ / "run.msp").string());
}

// Every request of an automation start ends with "SRCREADY.TXT", also when nothing could be
// searched; the previous request's answer is gone before, and the reason is in the log.
TEST_F(LibrarySearchRoad, AutomationRequestAlwaysEndsWithAnAnswer) {
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  CImpExpSpect importOptions;
  RecordingHost host;
  TolvanAutomation automation(context_, specList_, document, importOptions, host, log_);
  WriteTextFile(root_ / "empty.msp", "");
  WriteTextFile(root_ / "words.msp", "no spectra here\n");
  WriteTextFile(root_ / "notes.txt", "a file of the user's\nwith lines\n");
  struct Case {
    const char* label;
    std::string locatorText;  // "" with `locatorName` empty: no locator file
    bool automatic;
    const char* ready;
    const char* reason;  // a part of the logged line
  } cases[] = {
      {"automatic search off", queries_.string() + "\r\n", false, "0\r\n", "automatic search is off"},
      {"spectra file missing", (root_ / "gone.msp").string() + "\r\n", true, "0\r\n", "cannot read the spectra file"},
      {"empty spectra file", (root_ / "empty.msp").string() + "\r\n", true, "0\r\n", "no new spectra were imported"},
      {"no spectra in the file", (root_ / "words.msp").string() + "\r\n", true, "0\r\n", "no new spectra"},
      {"path too long", "/" + std::string(5000, 'p') + "\r\n", true, "0\r\n", "longer than 4095 bytes"},
      {"plus", "+" + queries_.string() + "\r\n", true, "0\r\n", "starts with \"+\""},
      {"no locator file", "", true, "0\r\n", "is not there"},
      {"searched", queries_.string() + " OVERWRITE\r\n", true, "3\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.messages.clear();
    // The answer of an earlier request lies there still.
    WriteTextFile(work_ / "SRCRESLT.TXT", "Unknown: earlier request\r\n");
    WriteTextFile(work_ / "SRCREADY.TXT", "7\r\n");
    if (!c.locatorText.empty()) WriteTextFile(work_ / "loc.txt", c.locatorText);
    WriteTextFile(work_ / "AUTOIMP.MSD", (work_ / "loc.txt").string() + "\r\n");
    context_.settings.searchOptions.automaticSearch = c.automatic;
    automation.startFlags = kStartAutomation;
    automation.RunAutoImport();
    EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), c.ready);
    const std::string result = ReadTextFile(work_ / "SRCRESLT.TXT");
    EXPECT_EQ(result.find("earlier request"), std::string::npos) << "the previous answer is gone";
    EXPECT_EQ(result == "<missing>", std::string(c.ready) == "0\r\n");
    EXPECT_FALSE(fs::exists(work_ / "loc.txt"));
    if (*c.reason) {
      ASSERT_FALSE(log_.messages.empty());
      EXPECT_NE(log_.messages.back().text.find(c.reason), std::string::npos) << log_.messages.back().text;
    }
  }
  EXPECT_EQ(specList_.size(), 3) << "the request with automatic search off imported its spectra; OVERWRITE replaced them";

  // A file that is no locator is named: it is neither deleted nor taken as a request.
  WriteTextFile(work_ / "AUTOIMP.MSD", (root_ / "notes.txt").string() + "\r\n");
  automation.startFlags = kStartAutomation;
  automation.RunAutoImport();
  EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "0\r\n");
  EXPECT_EQ(ReadTextFile(root_ / "notes.txt"), "a file of the user's\nwith lines\n");

  // The molecular-weight request answers a weight below 1 with no compounds.
  for (const int32_t weight : {0, -5}) {
    automation.RunMwRequest(weight);
    EXPECT_EQ(ReadTextFile(work_ / "MWReady.txt"), "MW=" + std::to_string(weight) + "\t0\r\n");
    EXPECT_EQ(ReadTextFile(work_ / "MWResult.txt"), "");
  }
}

}  // namespace

namespace {

// A member of the group that the working folder is open to, at the best moments for them.
class WorkingFolderFiles : public LibrarySearchRoad {
 protected:
  void SetUp() override {
    LibrarySearchRoad::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ::chmod(work_.c_str(), 02775);
    fs::create_directories(mine_);
    ::chmod(mine_.c_str(), 0700);
    context_.settings.searchOptions.automaticSearch = true;
  }
  // The user's own request (not writable by the group) for the three queries.
  void WriteRequest() {
    WriteTextFile(work_ / "loc.txt", queries_.string() + " OVERWRITE\r\n");
    WriteTextFile(work_ / "AUTOIMP.MSD", "loc.txt\r\n");
  }
  bool Logged(const std::string& part) const {
    return std::any_of(log_.messages.begin(), log_.messages.end(),
                       [&part](const MessageBoxRequest& m) { return m.text.find(part) != std::string::npos; });
  }
  std::string LogText() const {
    std::string text;
    for (const MessageBoxRequest& m : log_.messages) text += m.text + "\n";
    return text;
  }

  fs::path mine_ = root_ / "private";  // a folder of the user's that no one else may enter
};

// Makes `link` a link to `target` again before every query's hits are written, as a loop
// of another user's would.
class RelinkingViews : public LibrarySearchViews {
 public:
  RelinkingViews(fs::path link, fs::path target) : link_(std::move(link)), target_(std::move(target)) {}
  void RefreshUnknownPanes() override {
    std::error_code ec;
    fs::remove(link_, ec);
    fs::create_symlink(target_, link_, ec);
    if (!ec) ++relinked;
  }
  int relinked = 0;

 private:
  fs::path link_;
  fs::path target_;
};

// The answer "SRCRESLT.TXT" is made a link to a private file of the user's before every
// query's hits, and the hit log "DUROVOR.TXT" is a link to another: neither private file
// is written to, the answer and the log are in the working folder, the reason is in the log,
// and the next request appends to the hit log that replaced the link.
TEST_F(WorkingFolderFiles, AnswersFollowNoLink) {
  const std::string notes = "the user's notes\n";
  const std::string shellStart = "export PATH=$HOME/bin:$PATH\n";
  WriteTextFile(mine_ / "notes.txt", notes);
  WriteTextFile(mine_ / "bashrc", shellStart);
  fs::create_symlink(mine_ / "bashrc", work_ / "DUROVOR.TXT");
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  RelinkingViews views(work_ / "SRCRESLT.TXT", mine_ / "notes.txt");
  document.views = &views;
  CImpExpSpect importOptions;
  RecordingHost host;
  TolvanAutomation automation(context_, specList_, document, importOptions, host, log_);
  automation.hitLog = true;

  for (const size_t round : {1u, 2u}) {
    SCOPED_TRACE("request " + std::to_string(round));
    WriteRequest();
    automation.startFlags = kStartAutomation;
    automation.RunAutoImport();
    EXPECT_GE(views.relinked, static_cast<int>(3 * round));
    EXPECT_EQ(ReadTextFile(mine_ / "notes.txt"), notes);
    EXPECT_EQ(ReadTextFile(mine_ / "bashrc"), shellStart);
    EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "3\r\n") << LogText();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work_ / "SRCRESLT.TXT")));
    const std::string answer = ReadTextFile(work_ / "SRCRESLT.TXT");
    EXPECT_EQ(Count(answer, "Unknown: "), 3u);
    for (const auto& name : names_) EXPECT_NE(answer.find("Hit 1  : <<" + name + ">>"), std::string::npos) << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work_ / "DUROVOR.TXT")));
    EXPECT_EQ(Count(ReadTextFile(work_ / "DUROVOR.TXT"), "Unknown: "), 3 * round);
  }
  EXPECT_TRUE(Logged("the hit log " + (work_ / "DUROVOR.TXT").string() + " is a symbolic link")) << LogText();
}

// Starts the programs the automation asks for as the desktop does.
class SpawningHost : public RecordingHost {
 public:
  bool StartProgram(const platform::ProgramStart& start, std::string* why) override {
    RecordingHost::StartProgram(start, why);
    return platform::StartDetachedProgram(start, why);
  }
};

// THIRDPARTY.MSD hands a script to an interpreter (root's /bin/sh, which passes the
// program's rule), or names a file for a program to make. In the working folder, which the
// group may write, the script may be another user's by the time it runs, and a file not
// there yet may be theirs by then: either is refused with the reason in the log, nothing
// runs, and the request is answered. The user's own script in a folder of the user's runs
// with the spectra path (read through the descriptor of the file that was judged), and a file
// named there is made.
TEST_F(WorkingFolderFiles, ThirdPartyScriptChecked) {
  ContextHitServices services(context_);
  LibrarySearchDocument document(context_, specList_, services);
  CImpExpSpect importOptions;
  SpawningHost host;
  TolvanAutomation automation(context_, specList_, document, importOptions, host, log_);
  const fs::path ran = mine_ / "ran.txt";
  const std::string script = "#!/bin/sh\necho \"$1\" > " + ran.string() + ".tmp && mv " + ran.string() + ".tmp " +
                             ran.string() + "\n";
  const fs::path sticky = root_ / "tmp";  // as /tmp: anyone may add a file there
  fs::create_directories(sticky);
  ::chmod(sticky.c_str(), 01777);
  const std::string shell = fs::canonical(*platform::FindProgramFile("/bin/sh")).string();
  const std::string touch = fs::canonical(*platform::FindProgramFile("/usr/bin/touch")).string();
  struct Case {
    const char* label;
    fs::path script;   // written as the user's script first, with `mode` (empty: none)
    mode_t mode;
    std::string line;  // of THIRDPARTY.MSD
    fs::path made;     // what the program makes when it runs
    std::string reason;  // empty: it runs
  } cases[] = {
      {"group_writable_script_in_the_working_folder", work_ / "after.sh", 0775, "/bin/sh " + (work_ / "after.sh").string(),
       ran, (work_ / "after.sh").string() + " is not handed over: " + (work_ / "after.sh").string() +
                " may be written by other users"},
      {"private_script_in_the_working_folder", work_ / "after.sh", 0755, "/bin/sh " + (work_ / "after.sh").string(), ran,
       (work_ / "after.sh").string() + " is not handed over: " + work_.string() + " may be written by other users"},
      {"script_deleted_from_the_working_folder", {}, 0, "/bin/sh " + (work_ / "after.sh").string(), ran,
       (work_ / "after.sh").string() + " is not handed over: there is no such file yet, and " + work_.string() +
           " may be written by other users"},
      {"file_to_make_in_the_working_folder", {}, 0, "/usr/bin/touch " + (work_ / "x").string(), work_ / "x",
       (work_ / "x").string() + " is not handed over: there is no such file yet, and " + work_.string() +
           " may be written by other users"},
      {"file_to_make_in_a_sticky_folder", {}, 0, "/usr/bin/touch " + (sticky / "x").string(), sticky / "x",
       (sticky / "x").string() + " is not handed over: there is no such file yet, and " + sticky.string() +
           " may be written by other users"},
      {"script_of_the_users_own_folder", mine_ / "after.sh", 0755, "/bin/sh " + (mine_ / "after.sh").string(), ran, ""},
      {"file_to_make_in_the_users_own_folder", {}, 0, "/usr/bin/touch " + (mine_ / "x").string(), mine_ / "x", ""},
      // Passes every check but cannot be run: the start's failure is in the log.
      {"program_that_cannot_run", mine_ / "after.sh", 0644, (mine_ / "after.sh").string(), ran,
       "did not start: cannot start " + (mine_ / "after.sh").string() + ": cannot run it (Permission denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    log_.messages.clear();
    host.started.clear();
    fs::remove(ran);
    fs::remove(work_ / "after.sh");
    if (!c.script.empty()) {
      WriteTextFile(c.script, script);
      ::chmod(c.script.c_str(), c.mode);
    }
    WriteTextFile(work_ / "THIRDPARTY.MSD", c.line + "\r\n");
    ::chmod((work_ / "THIRDPARTY.MSD").c_str(), 0644);
    WriteRequest();
    automation.startFlags = kStartAutomation;
    automation.RunAutoImport();
    EXPECT_EQ(ReadTextFile(work_ / "SRCREADY.TXT"), "3\r\n") << LogText();
    if (c.reason.starts_with("did not start")) {
      EXPECT_EQ(host.started.size(), 1u);
      EXPECT_TRUE(Logged("the program that THIRDPARTY.MSD names " + c.reason)) << LogText();
      continue;
    }
    if (!c.reason.empty()) {
      EXPECT_TRUE(host.started.empty());
      EXPECT_TRUE(Logged("the program that THIRDPARTY.MSD names is not started: the argument " + c.reason)) << LogText();
      continue;
    }
    ASSERT_EQ(host.started.size(), 1u);
    const std::vector<std::string>& argv = host.started[0];
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[0], c.made == ran ? shell : touch);
    if (c.made == ran) {
      EXPECT_TRUE(argv[1].starts_with("/proc/self/fd/")) << argv[1];
    } else {
      EXPECT_EQ(argv[1], c.made.string());
    }
    EXPECT_EQ(argv[2], queries_.string());
    ASSERT_TRUE(testing_support::WaitForFile(c.made, std::chrono::seconds(10)));
    if (c.made == ran) {
      EXPECT_EQ(ReadTextFile(ran), queries_.string() + "\n");
    }
  }
  // Whatever was refused would have run by now.
  for (const fs::path& refused : {work_ / "x", sticky / "x"}) EXPECT_FALSE(fs::exists(refused)) << refused;
}

// The other files Tolvan writes in the working folder replace a link put in their place:
// the item list of an import file ("TOLVAN20.TMP", written by the engine) and the log of
// saved comments ("specedit.txt", appended to).
TEST_F(WorkingFolderFiles, OtherFilesFollowNoLink) {
  const std::string notes = "the user's notes\n";
  WriteTextFile(mine_ / "notes.txt", notes);
  fs::create_symlink(mine_ / "notes.txt", work_ / kImportListFile);
  std::vector<ImportFileItem> items;
  ASSERT_EQ(ScanImportFile(context_, queries_.string(), items), 3);
  EXPECT_EQ(items[0].name, names_[0]);
  EXPECT_FALSE(fs::exists(fs::symlink_status(work_ / kImportListFile))) << "read and removed";
  EXPECT_EQ(ReadTextFile(mine_ / "notes.txt"), notes);

  fs::create_symlink(mine_ / "notes.txt", work_ / kSpectrumCommentLog);
  SpectrumRef spectrum;
  ASSERT_TRUE(ReadSpectrum(context_, {1, 0, 0}, spectrum));
  spectrum.Mutable().RegistryNumber = 5522430;  // as a registry library's spectrum has
  const SpectrumCommentEditor editor = [](int32_t, const std::string&) { return std::optional<std::string>("seen"); };
  testing::internal::CaptureStderr();
  ASSERT_TRUE(EditSpectrumComment(spectrum, work_, editor));
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("is a symbolic link; a new file was started in its place"), std::string::npos) << logged;
  EXPECT_EQ(ReadTextFile(work_ / kSpectrumCommentLog), std::to_string(spectrum->RegistryNumber) + "\tseen\n");
  EXPECT_EQ(ReadTextFile(mine_ / "notes.txt"), notes);
}

}  // namespace

}  // namespace tolvan
