// Structures on the roads a user takes, against the real engine: SD and MOL files imported
// into the Spec List (each structure a spectrum without peaks), the structure of an
// imported spectrum with its formula and nominal MW, "/MOL=" through the automation's
// structure load, and spectra exported as MOL and SD files read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/automation/automation_files.h"
#include "tolvan/automation/automation_run.h"
#include "tolvan/base/main_frame_messages.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_result.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/librarian/spectrum_import.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/tests/recording_ui_hooks.h"
#include "tolvan/search_windows/context_hit_services.h"
#include "tolvan/search_windows/hit_list_file.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteTextFile;

// The first `n` records of an SD file as they stand, with their names and FORMULA items.
struct SdRecords {
  std::string text;
  // Entry i of both lists belongs to record i only while each record has a FORMULA item, since a
  // record without one adds a name and no formula. Tests that need formulas by index can check the
  // size of formulas first.
  std::vector<std::string> names, formulas;
};
// Walks the file line by line. The line that opens a record is its name, and a "$$$$" line makes
// the next line an opening one. A file with fewer than n records simply gives fewer names.
SdRecords FirstSdRecords(const fs::path& file, size_t n) {
  std::ifstream in(file);
  SdRecords out;
  std::string line;
  bool atStart = true, formulaNext = false;
  // The size test alone does not stop after n names, because the body of record n still has to be
  // read. With n = 1 the loop goes on through the first "$$$$" and breaks at the next opening
  // line, before that line reaches text.
  while (out.names.size() <= n && std::getline(in, line)) {
    if (atStart) {
      if (out.names.size() == n) break;
      out.names.push_back(line);
      atStart = false;
    }
    // The flag was set by the line before, so only the first line of the item's value is taken.
    // Testing it before it is set again keeps the "<FORMULA>" header itself out of the list.
    if (formulaNext) out.formulas.push_back(line);
    formulaNext = line.find("<FORMULA>") != std::string::npos;
    out.text += line + "\n";
    if (line.rfind("$$$$", 0) == 0) atStart = true;
  }
  return out;
}

// Keeps the count of each notification, so that a test can tell one call with 4 from four calls
// with 1.
class Counted : public SpectrumImportWindows {
 public:
  void SpectraImported(int count) override { imported.push_back(count); }
  std::vector<int> imported;
};

// Each test gets its own temporary folder, a small library in it and an open search context. The
// imports and exports of one test therefore leave nothing for the next.
class StructureRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto msp = testing_support::MassbankFile("ei.msp");
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!msp || !sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp, ei.sdf");
    sdf_ = *sdf;
    fs::create_directories(work_);
    fs::create_directories(libs_);
    // The library is written before the context is opened on the same folder.
    // SavedSpectraAreBoundToTheCurrentLibraries later reads its first spectrum as id 1 of library
    // 0.
    ASSERT_TRUE(WriteTestLibrary(libs_ / "BASEREF", tolvan32::LibraryKind::kMain,
                                 tolvan32::testing::ReadMspSample(*msp, 50)));
    ASSERT_TRUE(OpenTestSearchContext(context_, work_, libs_));
  }
  // GoogleTest calls this after a skipped or failed SetUp too, so the context may not have been
  // opened. It runs before the members are destroyed, which closes the context while its folder
  // object still exists.
  void TearDown() override {
    CloseSearchContext(context_);
    ClearPendingFatalExit();
  }

  // Returns what ImportSpectraFile returns: the number of spectra added, 0 when the file gives
  // none, or -1 when the user cancels the structure dialog. With allItems false the choice is left
  // to ui, and the plain SpectrumImportUi takes every record.
  int Import(const fs::path& file, bool allItems, SpectrumImportUi& ui) {
    SpectrumImportRequest request;
    request.path = file.string();
    request.allItems = allItems;
    request.structures = true;
    request.mode = 0;
    return ImportSpectraFile(context_, specList_, options_, request, ui, windows_);
  }

  // Must stay ahead of work_ and libs_, whose initialisers use it. Being declared first, it is
  // also destroyed last, after the context and the list.
  TempDir root_;
  fs::path work_ = root_ / "work";
  fs::path libs_ = root_ / "libs";
  fs::path sdf_;
  SearchContext context_;
  SpecListModel specList_;
  CImpExpSpect options_;
  Counted windows_;
};

TEST_F(StructureRoad, SdFileStructuresBecomeSpectraWithFormulaAndMw) {
  const SdRecords sd = FirstSdRecords(sdf_, 4);
  // The loop below takes formulas by record number, so one record without a FORMULA item would
  // shift the rest. Stopping here also keeps the indexing within range.
  ASSERT_EQ(sd.formulas.size(), 4u);
  WriteTextFile(root_ / "four.sdf", sd.text);
  SpectrumImportUi everyItem;
  ASSERT_EQ(Import(root_ / "four.sdf", false, everyItem), 4);
  ASSERT_EQ(specList_.size(), 4);
  EXPECT_EQ(windows_.imported, std::vector<int>{4});
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(sd.names[static_cast<size_t>(i)]);
    EXPECT_EQ(specList_.entry(i).name, sd.names[static_cast<size_t>(i)]);  // file order
    SpectrumRef read;
    ASSERT_TRUE(ReadSpectrum(context_, specList_.GetLocator(i), read));
    EXPECT_TRUE(read->Peaks.empty());
    EXPECT_EQ(read->Formula, sd.formulas[static_cast<size_t>(i)]);
    EXPECT_EQ(read->StructureLocator.source, 63);  // kept in the temporary store
    // The structure is there again after the file was closed.
    MoleculeRef again;
    ASSERT_TRUE(FetchStructure(context_, read->StructureLocator, 0, again));
    std::string formula;
    int32_t mw = 0;
    GetStructureFormula(again, formula, mw);
    EXPECT_EQ(formula, sd.formulas[static_cast<size_t>(i)]);
    // The nominal mass stored at import must agree with the one worked out from the structure
    // fetched later. The check for more than 0 rules out two zeros that merely match.
    EXPECT_EQ(mw, read->NominalMW);
    EXPECT_GT(mw, 0);
    MoleculeRef listed;  // the Spec List's own road to the structure
    EXPECT_TRUE(specList_.GetStructure(i, context_, listed));
    EXPECT_FALSE(listed.empty());
  }
  // Index 4 is one past the last of the four entries, so the list must refuse it.
  MoleculeRef none;
  EXPECT_FALSE(specList_.GetStructure(4, context_, none));
  // 1-nitropyrene, C16H9NO2.
  EXPECT_EQ(FormulaToNominalMass("C16H9NO2"), 247);
}

TEST_F(StructureRoad, MolFileTakesItsStructureThroughTheStructureDialog) {
  const SdRecords sd = FirstSdRecords(sdf_, 1);
  // Makes a molfile of an SD record by dropping its data items and "$$$$". The 7 is the six
  // characters of "M  END" and the line break that FirstSdRecords put after them.
  WriteTextFile(root_ / "one.mol", sd.text.substr(0, sd.text.find("M  END") + 7));
  // Stands in for the user: ok is the answer given, and shown and points record what the import
  // passed in. The name is changed even on a cancel, so the empty list afterwards shows that the
  // edit was dropped.
  struct Dialog : SpectrumImportUi {
    bool ok = false;
    int shown = 0;
    bool EditStructure(const MoleculeRef& structure, std::string& name, std::string&) override {
      ++shown;
      points = structure->points.size();
      name = "Renamed";
      return ok;
    }
    size_t points = 0;
  } dialog;
  // ok is still false here. A cancel gives -1, which tells it apart from the 0 of a file without
  // structures.
  EXPECT_EQ(Import(root_ / "one.mol", true, dialog), -1);  // cancelled
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_GT(dialog.points, 0u);
  EXPECT_EQ(specList_.size(), 0);
  dialog.ok = true;
  EXPECT_EQ(Import(root_ / "one.mol", true, dialog), 1);
  ASSERT_EQ(specList_.size(), 1);
  EXPECT_EQ(specList_.entry(0).name, "Renamed");

  // Files that hold no structure, or none at all, add nothing.
  WriteTextFile(root_ / "empty.sdf", "\n\n");
  // dialog.ok is still true from the import above, so these zeros cannot come from a refusal in
  // the dialog.
  EXPECT_EQ(Import(root_ / "empty.sdf", false, dialog), 0);
  EXPECT_EQ(Import(root_ / "missing.sdf", false, dialog), 0);
  EXPECT_EQ(specList_.size(), 1);
}

TEST_F(StructureRoad, MolStartLoadsTheFirstStructure) {
  const SdRecords sd = FirstSdRecords(sdf_, 2);
  WriteTextFile(root_ / "two.sdf", sd.text);
  ContextHitServices services(context_);
  LibrarySearchDocument libSearch(context_, specList_, services);
  libSearch.OnNewDocument(false);
  // StartProgram reports success without starting anything, and shown counts how often the
  // automation brings the search window up.
  struct Host : AutomationHost {
    void SetWaitCursor(bool) override {}
    void ShowLibrarySearchWindow() override { ++shown; }
    bool StartProgram(const platform::ProgramStart&, std::string*) override { return true; }
    int shown = 0;
  } host;
  RecordingMessageSink log;
  TolvanAutomation automation(context_, specList_, libSearch, options_, host, log);
  // An empty path loads nothing and must not bring up the window either: host.shown is still
  // expected to be 1 after both calls.
  EXPECT_EQ(automation.LoadMolFile(""), 0);
  // The file holds two records, yet one spectrum is added. The name check below shows that it is
  // the first record.
  EXPECT_EQ(automation.LoadMolFile((root_ / "two.sdf").string()), 1);
  ASSERT_EQ(specList_.size(), 1);
  EXPECT_EQ(specList_.entry(0).name, sd.names[0]);
  EXPECT_EQ(host.shown, 1);
}

TEST_F(StructureRoad, ExportedStructuresReadBack) {
  const SdRecords sd = FirstSdRecords(sdf_, 3);
  WriteTextFile(root_ / "three.sdf", sd.text);
  SpectrumImportUi everyItem;
  ASSERT_EQ(Import(root_ / "three.sdf", false, everyItem), 3);
  std::vector<SpectrumLocator> locators;
  // The locators are gathered in list order, which is the order of the source file. The comparison
  // with sd.names[i] after the export relies on it.
  for (int i = 0; i < specList_.size(); ++i) locators.push_back(specList_.GetLocator(i));

  const fs::path sdOut = root_ / "out.sdf", molOut = root_ / "out.mol";
  EXPECT_EQ(ExportSpectra(context_, sdOut.string(), locators, kExportSdf), 3);
  EXPECT_EQ(ExportSpectra(context_, molOut.string(), locators, kExportMol), 1);  // one structure only
  // Both formats go through the same reader, and only the expected number of structures differs.
  // The molfile must hold the first of the three.
  for (const auto& [file, count] : {std::pair{sdOut, 3}, std::pair{molOut, 1}}) {
    SCOPED_TRACE(file.filename().string());
    std::unique_ptr<EngineFileHandle> handle = OpenMolFile(file.string());
    ASSERT_TRUE(handle);
    // Passed by reference and counted from 1, so it starts afresh for each file.
    int32_t position = 1;
    std::vector<StructureListEntry> entries;
    const std::string all;
    ASSERT_EQ(ListMolFileItems(handle.get(), 10, &all, position, entries), count);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(entries[static_cast<size_t>(i)].name, sd.names[static_cast<size_t>(i)]);
      MoleculeRef structure;
      // Structures in the file are numbered from 1 while entries and sd start at 0, so entries[0]
      // belongs to structure 1.
      ASSERT_TRUE(ReadStructureFromMolFile(i + 1, structure, handle.get()));
      std::string formula;
      int32_t mw = 0;
      GetStructureFormula(structure, formula, mw);
      EXPECT_EQ(formula, sd.formulas[static_cast<size_t>(i)]);
    }
    CloseMolFile(std::move(handle));
  }
  // A spectrum without a structure exports nothing.
  SpectrumRef plain;
  plain.Mutable().Name = "no structure";
  // Besides the refusal itself, the export must not leave an empty file behind, which the next
  // line checks.
  EXPECT_FALSE(ExportSpectrum(context_, plain, true, (root_ / "none.mol").string(), kExportMol));
  EXPECT_FALSE(fs::exists(root_ / "none.mol"));
}

}  // namespace
}  // namespace tolvan

namespace tolvan {
namespace {

TEST_F(StructureRoad, HitListFileKeepsTheQuerysStructure) {
  const SdRecords sd = FirstSdRecords(sdf_, 1);
  WriteTextFile(root_ / "one.sdf", sd.text);
  SpectrumImportUi everyItem;
  ASSERT_EQ(Import(root_ / "one.sdf", false, everyItem), 1);
  SpectrumRef query;
  ASSERT_TRUE(ReadSpectrum(context_, specList_.GetLocator(0), query));
  ASSERT_EQ(query->StructureLocator.source, 63);

  ContextHitServices services(context_);
  CHitsCB list(kSearchLibrarySpectrum);
  // The list needs only its query here. No hits are set, so what is tested is the way of the
  // query's structure into the file and back.
  list.query = query;
  const std::string name = NewHitListFileName(work_);
  ASSERT_TRUE(WriteHitListFile(list, work_, name, services));
  // The structure travels as molfile text inside the hit list file. If the file cannot be read,
  // value_or("") turns that into a failed expectation rather than an access to an empty optional.
  EXPECT_NE(platform::ReadWholeFile(work_ / name).value_or("").find("M  END"), std::string::npos);
  EXPECT_FALSE(fs::exists(work_ / "$hist$.mol"));

  // A new run: the temporary store is empty, the file gives the structure back.
  EngineRequestPtr request = MakeEngineRequest();
  EngineResetStructureSources(*request);
  MoleculeRef gone;
  // Shows that the old locator no longer leads anywhere. Without this check the fetch after the
  // reading could succeed from what the import had left in the store.
  EXPECT_FALSE(FetchStructure(context_, query->StructureLocator, 0, gone));
  CHitsCB back(kSearchLibrarySpectrum);
  ASSERT_TRUE(ReadHitListFile(back, work_ / name, false, services));
  // Reading the file puts the structure into the temporary store again and gives the query a
  // locator for it. The query itself now counts as a history spectrum, no longer as an entry of
  // the Spec List.
  EXPECT_EQ(back.query->StructureLocator.source, 63);
  EXPECT_EQ(back.query->Locator.library, kLocatorHistory);
  MoleculeRef structure;
  ASSERT_TRUE(FetchStructure(context_, back.query->StructureLocator, 0, structure));
  std::string formula;
  int32_t mw = 0;
  GetStructureFormula(structure, formula, mw);
  EXPECT_EQ(formula, sd.formulas[0]);
  EXPECT_FALSE(fs::exists(work_ / "$hist$.mol"));
}

}  // namespace
}  // namespace tolvan

namespace tolvan {
namespace {

TEST_F(StructureRoad, UserLibraryKeepsTheStructureAndHitListsShowIt) {
  const SdRecords sd = FirstSdRecords(sdf_, 2);
  WriteTextFile(root_ / "two.sdf", sd.text);
  SpectrumImportUi everyItem;
  ASSERT_EQ(Import(root_ / "two.sdf", false, everyItem), 2);
  ASSERT_TRUE(CreateLibrary(context_, "mine"));
  // The library's place in the list is needed twice below: as the index of the stored structure's
  // locator and as the argument of ListLibraryStructures.
  const int position = context_.libraries.FindByName("mine");
  ASSERT_GE(position, 0);
  SpectrumRef first;
  ASSERT_TRUE(ReadSpectrum(context_, specList_.GetLocator(0), first));
  // Adding also updates first: its Locator then names the new record in the library, and the next
  // read and the hit list query use it.
  ASSERT_TRUE(AddSpectrumToLibrary(context_, first, "mine", false));
  // Read back from the library with its structure: it came along from the temporary store.
  SpectrumRef stored;
  ReadSpectrumOptions withStructure;
  withStructure.structure = true;
  ASSERT_TRUE(ReadSpectrum(context_, first->Locator, stored, withStructure));
  EXPECT_EQ(stored->StructureLocator.source, 28);
  EXPECT_EQ(stored->StructureLocator.index, position);
  ASSERT_FALSE(stored->Structure.empty());
  std::string formula;
  int32_t mw = 0;
  GetStructureFormula(stored->Structure, formula, mw);
  EXPECT_EQ(formula, sd.formulas[0]);

  // Replacing the spectrum (a new name) keeps its structure.
  SpectrumRef edited = stored;
  edited.Mutable().Name = "renamed";
  // edited still carries the library locator it was read with, so this replaces the record. A
  // second record would make ListLibraryStructures below give 2 structures instead of 1.
  ASSERT_TRUE(AddSpectrumToLibrary(context_, edited, "mine", false));
  int32_t at = 1;
  std::vector<StructureListEntry> entries;
  ASSERT_EQ(ListLibraryStructures(position, "", at, entries), 1);
  EXPECT_EQ(entries[0].name, "renamed");
  std::vector<std::string> names;
  std::vector<int32_t> indexes;
  // The result is a place in names, not a library number: 0 is "mine", the library that holds the
  // structure of the locator passed in.
  const int32_t selected = ListLibrariesWithUserStructures(context_, stored->StructureLocator, stored->Locator, names,
                                                           indexes);
  EXPECT_EQ(names, (std::vector<std::string>{"mine", "<temp lib>", "<user file>"}));
  EXPECT_EQ(selected, 0);
  EXPECT_FALSE(UpdateStructureIndexes(context_));  // false: no error

  // A hit list of that spectrum reads the hit's structure.
  SearchOptions options;
  RiSearchOptions ri;
  SearchResult result;
  // result keeps plain pointers to first, options and ri, so these must outlive its use by
  // SetFromSearchResult. hits and hitScores run in parallel, with one entry each to match total.
  result.searchType = kSearchLibrarySpectrum;
  result.query = &first;
  result.searchOptions = &options;
  result.riOptions = &ri;
  result.total = 1;
  // The hit is the renamed library record, so the structure read for row 0 has to come from
  // "mine".
  result.hits.push_back(edited->Locator);
  result.hitScores = std::make_unique<std::vector<HitScores>>();
  result.hitScores->push_back({900, 890, 5000, 0, {}});
  result.scoreColumns = std::make_unique<std::vector<ScoreColumn>>();
  ContextHitServices services(context_);
  CHitsCB list(kSearchLibrarySpectrum);
  list.SetFromSearchResult(result, services);
  ASSERT_GT(list.rows, 0);
  MoleculeRef a, b;
  // The return value is the number of structures found for the row. One hit with one structure
  // fills a and leaves b empty.
  EXPECT_EQ(list.ReadRowStructure(0, services, a, b, formula), 1);
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(list.ReadRowStructure(5, services, a, b, formula), 0);  // no such row
}

}  // namespace
}  // namespace tolvan

namespace tolvan {
namespace {

// A chain of `atoms` carbons as a molfile.
std::string Chain(const std::string& name, int atoms) {
  std::string out = name + "\n  test\n\n";
  // The longest line is an atom line with 70 characters, so nothing is cut at 96.
  char buf[96];
  std::snprintf(buf, sizeof buf, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms, atoms - 1);
  out += buf;
  for (int i = 0; i < atoms; ++i) {
    // The atoms form a zigzag so that no two share a place: x grows by 1.5 and y alternates
    // between 0 and 0.8. The fourth atom, i = 3, lies at 4.5, 0.8.
    std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f C   0  0  0  0  0  0  0  0  0  0  0  0\n", 1.5 * i, (i % 2) * 0.8,
                  0.0);
    out += buf;
  }
  // Molfile atoms are numbered from 1, so Chain with 4 atoms writes the single bonds 1-2, 2-3 and
  // 3-4.
  for (int i = 1; i < atoms; ++i) {
    std::snprintf(buf, sizeof buf, "%3d%3d  1  0\n", i, i + 1);
    out += buf;
  }
  return out + "M  END\n";
}

TEST_F(StructureRoad, OversizedAndDamagedStructuresAreSkippedWithTheReason) {
  // Not passed to the import, yet it collects the messages, so it has to exist before Import runs.
  RecordingUiHooks hooks;
  std::string damaged = Chain("Cut short", 5);
  // The atom and bond lines stay complete and only the closing line is lost, so the reader meets
  // "$$$$" where "M  END" should be.
  damaged.resize(damaged.find("M  END"));
  // The two bad records lie between good ones. Butane arriving shows that the import finds the
  // next record again after each failure.
  const std::string sd = Chain("Propane", 3) + "$$$$\n" + Chain("Too long", 130) + "$$$$\n" + damaged + "$$$$\n" +
                         Chain("Butane", 4) + "$$$$\n";
  WriteTextFile(root_ / "mixed.sdf", sd);
  SpectrumImportUi everyItem;
  ASSERT_EQ(Import(root_ / "mixed.sdf", false, everyItem), 2);
  ASSERT_EQ(specList_.size(), 2);
  EXPECT_EQ(specList_.entry(0).name, "Propane");
  EXPECT_EQ(specList_.entry(1).name, "Butane");
  std::string said;
  for (const auto& call : hooks.calls) said += call + "\n";
  EXPECT_NE(said.find("mixed.sdf, record 2: the structure has 129 bonds, more than the 127 a record holds"),
            std::string::npos)
      << said;
  // The line number is left out of the expected text, so only the file, the record number and the
  // reason are fixed.
  EXPECT_NE(said.find("mixed.sdf, record 3 (line"), std::string::npos) << said;
  EXPECT_NE(said.find("cut short"), std::string::npos) << said;
}

}  // namespace
}  // namespace tolvan

namespace tolvan {
namespace {

TEST_F(StructureRoad, SavedSpectraAreBoundToTheCurrentLibraries) {
  // A library spectrum whose library is still listed and still holds it is read again.
  std::vector<LibraryRecord> saved = context_.libraries.records();
  SpectrumLocator first;
  first.id = 1;
  first.library = 0;
  SpectrumRef fromLibrary;
  ASSERT_TRUE(ReadSpectrum(context_, first, fromLibrary));
  fromLibrary = NewSpectrumCopy(*fromLibrary);
  // The peaks are emptied so that any found after the restore must have been read from the library
  // again.
  fromLibrary.Mutable().Peaks.clear();
  EXPECT_EQ(RestoreSavedSpectrum(context_, saved, nullptr, fromLibrary, kLocatorHistory),
            SavedSpectrumBinding::kLibrary);
  EXPECT_FALSE(fromLibrary->Peaks.empty());
  EXPECT_EQ(fromLibrary->Locator.library, 0);

  // One whose place holds another spectrum now (another stamp) stays the copy it was saved
  // as, held in memory: its name never comes over the other spectrum's peaks.
  SpectrumRef other = NewSpectrumCopy(*fromLibrary);
  other.Mutable().Name = "SAVED BEFORE THE LIBRARY WAS BUILT AGAIN";
  other.Mutable().Peaks = {{41, 999}};
  other.Mutable().RecordStamp = fromLibrary->RecordStamp + 1;
  EXPECT_EQ(RestoreSavedSpectrum(context_, saved, nullptr, other, kLocatorHistory), SavedSpectrumBinding::kReplaced);
  EXPECT_EQ(other->Name, "SAVED BEFORE THE LIBRARY WAS BUILT AGAIN");
  ASSERT_EQ(other->Peaks.size(), 1u);
  EXPECT_EQ(other->Locator.library, kLocatorHistory);
  EXPECT_EQ(other->StructureLocator.source, 0);

  // An in-memory spectrum whose structure was item 2 of the saved structure file.
  const SdRecords sd = FirstSdRecords(sdf_, 2);
  WriteTextFile(work_ / "$tolvan$.sdf", sd.text);
  std::unique_ptr<EngineFileHandle> file = OpenMolFile((work_ / "$tolvan$.sdf").string());
  ASSERT_TRUE(file);
  SpectrumRef edited;
  edited.Mutable().Name = sd.names[1];
  edited.Mutable().Locator.library = kLocatorEdited;
  // The first value is the item number in the saved file, counted from 1, so 2 goes with
  // sd.names[1].
  edited.Mutable().StructureLocator = {2, 63, -1};
  // The file is lent as a plain pointer and stays owned by this test, which closes it at the end.
  // The restored spectrum carries its structure at once, without a FetchStructure call.
  EXPECT_EQ(RestoreSavedSpectrum(context_, saved, file.get(), edited, kLocatorEdited), SavedSpectrumBinding::kInMemory);
  EXPECT_EQ(edited->StructureLocator.source, 63);
  EXPECT_FALSE(edited->Structure.empty());
  EXPECT_EQ(edited->Locator.library, kLocatorEdited);
  EXPECT_GT(edited->Locator.id, 0);
  // Without the file the structure is gone, and the spectrum stays.
  SpectrumRef lost;
  lost.Mutable().StructureLocator = {2, 63, -1};
  EXPECT_EQ(RestoreSavedSpectrum(context_, saved, nullptr, lost, kLocatorEdited), SavedSpectrumBinding::kInMemory);
  EXPECT_EQ(lost->StructureLocator.source, 0);
  EXPECT_TRUE(lost->Structure.empty());
  CloseMolFile(std::move(file));
}

}  // namespace
}  // namespace tolvan
