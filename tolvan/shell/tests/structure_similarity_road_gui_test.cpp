// The structure similarity search on the user's road (offscreen, the real program, engine and
// structure library on a main library the library builder made from public SD records): a
// compound whose own structure the library holds finds itself first, ahead of the homologues
// that score as high.

#include <QComboBox>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/ui/qt_librarian_ui.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"
#include "tolvan/testing/first_records.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

// The records of an SD file, each through its "$$$$" line, with the name on its first line.
std::vector<std::pair<std::string, std::string>> SdRecords(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::pair<std::string, std::string>> records;
  std::string line, text, name;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (text.empty()) name = line;
    text += line + "\n";
    if (line == "$$$$") {
      records.emplace_back(name, text);
      text.clear();
    }
  }
  return records;
}

class StructureSimilarityRoad : public RoadFixture {};

// Caffeine's library relatives are its homologues: a methyl more or less makes theophylline,
// paraxanthine and theobromine, three less xanthine. Every homologue scores 1000 and 1000,
// and the library's structure hashes put xanthine's first; the search of caffeine's own
// structure lists the caffeine records first all the same, then the compounds one methyl
// away, then xanthine.
TEST_F(StructureSimilarityRoad, TheQuerysOwnStructureLeadsTheHomologuesThatScoreAsHigh) {
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  const std::string caffeine = "C8H10N4O2", oneMethylLess = "C7H8N4O2", xanthine = "C5H4N4O2";
  std::string library, query;
  size_t others = 0, family = 0;
  for (const auto& [name, text] : SdRecords(*sdf)) {
    const size_t field = text.find("<FORMULA>");
    const size_t value = field == std::string::npos ? std::string::npos : text.find('\n', field) + 1;
    const std::string f = value == std::string::npos ? "" : text.substr(value, text.find('\n', value) - value);
    if (f == caffeine || f == oneMethylLess || f == xanthine) {
      library += text;
      ++family;
      if (query.empty() && f == caffeine) query = text;
    } else if (others < 40) {
      library += text;
      ++others;
    }
  }
  ASSERT_GE(family, 8u) << "the public file holds caffeine and its relatives";
  ASSERT_FALSE(query.empty());
  testing_support::WriteTextFile(dir_ / "library.sdf", library);
  fs::remove_all(libs_ / "BASEREF");
  const tolvan32::testing::ChildRun build =
      RunLibraryBuilder(TOLVAN_LIBBUILD_PATH, "main", libs_ / "BASEREF", dir_ / "library.sdf", dir_.path());
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  // The query: caffeine's structure alone, as a drawing the user opens.
  testing_support::WriteTextFile(dir_ / "query.sdf", query.substr(0, query.find("M  END\n") + 7) + "$$$$\n");

  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  SearchContext& context = *tolvan.app.GetSearchContext();
  tolvan.automation.LibrarySearchDocumentNow();
  tolvan.automation.Host().importUi = std::make_unique<QtSpectrumImportUi>(context, nullptr);
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile((dir_ / "query.sdf").string()), 1);
  LibrarySearchFrame* search = tolvan.Search();
  search->SpecListNames()->SelectOnly(0);
  ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kStructureSearch));

  const CHitsCB& hits = search->Document().hitList;
  ASSERT_EQ(hits.searchType, kSearchStructureSimilarity);
  std::vector<std::string> tied;  // the formulas of the hits that score 1000, in list order
  for (int32_t row = 0; row < hits.rows && hits.hits[static_cast<size_t>(row)]->match == 1000; ++row) {
    SpectrumRef hit;
    ASSERT_TRUE(ReadSpectrum(context, hits.GetHitLocator(row), hit));
    tied.push_back(hit->Formula);
  }
  ASSERT_GE(tied.size(), 3u) << "caffeine's homologues are found";
  ASSERT_NE(std::find(tied.begin(), tied.end(), xanthine), tied.end());
  // Closest first: caffeine, then one methyl less, then xanthine.
  const auto rank = [&](const std::string& f) { return f == caffeine ? 0 : f == oneMethylLess ? 1 : 2; };
  std::vector<std::string> closestFirst = tied;
  std::stable_sort(closestFirst.begin(), closestFirst.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  EXPECT_EQ(tied, closestFirst);
  EXPECT_EQ(tied.front(), caffeine);
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}

// With the "Automatic" option on, what an import brings is searched as it can be: structures
// from an SD file (File → Open) and from a MOL file ("/MOL=") by the structure similarity
// search, each finding its own record first, and the peaks of an MSP file by the library
// search. No structure is told that it has no peaks to search.
TEST_F(StructureLibraryRoad, ImportedStructuresAreSearchedByTheirStructureAndSpectraByTheirPeaks) {
  platform::Profile(Ini()).WriteString("Search Options", "Automatic", "1");
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  const RecordsHead records = FirstSdRecords(*sdf, 3);
  ASSERT_EQ(records.names.size(), 3u);
  const fs::path sd = dir_ / "three.sdf";
  testing_support::WriteTextFile(sd, records.text);
  std::string molName;
  const fs::path mol = dir_ / "first.mol";
  testing_support::WriteTextFile(mol, FirstSdMolBlock(*sdf, &molName));

  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  SearchContext& context = *tolvan.app.GetSearchContext();
  const LibrarySearchDocument& document = *tolvan.automation.LibrarySearchDocumentNow();
  struct Case {
    const char* label;
    std::function<int()> import;  // the spectra added
    int added;
    int searchType;
    std::string lastQuery;  // the last query's name: the window shows its hits
    std::string bestHit;    // the name of its first hit
  };
  const std::vector<Case> cases = {
      {"an SD file opened",
       [&] {
         ImportAllWhenAsked();
         return tolvan.automation.ImportSpectrumFile(sd.string());
       },
       3, kSearchStructureSimilarity, records.names[2], records.names[2]},
      {"a MOL file handed over",
       [&] {
         WhenModal([](QWidget* modal) {
           auto* dialog = dynamic_cast<CDlgClipboardStruct*>(modal);
           ASSERT_NE(dialog, nullptr) << "the Structure dialog";
           dialog->accept();
         });
         tolvan.app.LoadStructureFile(mol.string());
         return 1;
       },
       1, kSearchStructureSimilarity, molName, molName},
      {"an MSP file opened",
       [&] {
         ImportAllWhenAsked();
         return tolvan.automation.ImportSpectrumFile(unknown_.string());
       },
       1, kSearchLibrarySpectrum, "Unknown 1", firstName_},
  };
  int searched = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const int listed = tolvan.app.GetSpecList()->size();
    ASSERT_EQ(c.import(), c.added);
    ASSERT_EQ(tolvan.app.GetSpecList()->size(), listed + c.added);
    searched += c.added;
    EXPECT_EQ(tolvan.Search()->HistoryBox()->count(), searched) << "every new entry was searched";
    const CHitsCB& hits = document.hitList;
    EXPECT_EQ(hits.searchType, c.searchType);
    ASSERT_GT(hits.rows, 0);
    EXPECT_EQ(hits.query->Name, c.lastQuery);
    SpectrumRef best;
    ASSERT_TRUE(ReadSpectrum(context, hits.GetHitLocator(0), best));
    EXPECT_EQ(best->Name, c.bestHit);
    EXPECT_EQ(tolvan.Search()->HitNames()->RowCount(), hits.rows) << "the hits are shown";
  }
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}

}  // namespace

}  // namespace tolvan
