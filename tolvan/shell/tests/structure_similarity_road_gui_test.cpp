// The structure similarity search on the user's road (offscreen, the real program, engine and
// structure library on a main library the library builder made from public SD records): a
// compound whose own structure the library holds finds itself first, ahead of the homologues
// that score as high.

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/ui/qt_librarian_ui.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/shell/tests/road_fixture.h"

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

}  // namespace

}  // namespace tolvan
