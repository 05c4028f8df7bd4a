// The library spectrum search from the runner to the engine on a reference library built from
// every public EI spectrum but a set of held-out replicates: each replicate is searched as a
// measured spectrum, and its compound should come back as the best hit.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {

namespace {

constexpr size_t kQueries = 100;

// A compound: the InChIKey skeleton (first 14 characters) and the formula, so that
// isotope-labelled forms of a compound count as other compounds.
std::string Compound(const std::string& inchiKey, const std::string& formula) {
  return inchiKey.size() >= 14 ? inchiKey.substr(0, 14) + "/" + formula : std::string();
}

std::string CompoundOf(const Spectrum& s) {
  for (const std::string& field : s.ExtraFields) {
    if (ExtraFieldNumber(field) == kExtraFieldInChIKey) return Compound(std::string(ExtraFieldValue(field)), s.Formula);
  }
  return {};
}

}  // namespace

TEST(LibrarySearchEndToEnd, ReplicatesFindTheirCompoundInTheWholeLibrary) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const MspTestFile client = ReadMspForTests(msp);
  std::vector<tolvan32::StoredSpectrum> stored = tolvan32::testing::ReadMspSample(msp, 0);
  ASSERT_EQ(stored.size(), client.spectra.size());

  // Held out: the last spectrum of every tenth compound that has more than one.
  std::map<std::string, std::vector<size_t>> byCompound;
  for (size_t i = 0; i < client.spectra.size(); ++i) {
    ASSERT_EQ(stored[i].name.empty(), client.spectra[i].Name.empty()) << i;
    const std::string compound = CompoundOf(client.spectra[i]);
    if (!compound.empty()) byCompound[compound].push_back(i);
  }
  std::vector<size_t> queries;
  std::vector<bool> heldOut(client.spectra.size(), false);
  size_t seen = 0;
  for (const auto& [compound, spectra] : byCompound) {
    if (spectra.size() < 2 || seen++ % 10 != 0 || queries.size() == kQueries) continue;
    queries.push_back(spectra.back());
    heldOut[spectra.back()] = true;
  }
  ASSERT_EQ(queries.size(), kQueries);

  // The reference library: every other spectrum, identifier = its place in the file + 1.
  testing_support::TempDir dir;
  const std::filesystem::path folder = dir / "mainref";
  std::vector<tolvan32::StoredSpectrum> kept;
  kept.reserve(stored.size());  // a stored spectrum is large (room for a structure): no regrowth
  for (size_t i = 0; i < stored.size(); ++i) {
    if (heldOut[i]) continue;
    stored[i].id = static_cast<int32_t>(i + 1);
    kept.push_back(std::move(stored[i]));  // only the count of `stored` is read from here on
  }
  ASSERT_TRUE(WriteTestLibrary(folder, tolvan32::LibraryKind::kMain, std::move(kept), /*keepIds=*/true));

  EngineRequestPtr request = MakeEngineRequest();
  SetRequestText(*request, "8192");
  ASSERT_EQ(CallEngine(*request, ENGINE_OPEN), 0);
  ClearEngineRequest(*request);
  std::string paths = folder.string() + "\r";
  std::string working = dir.path().string();
  request->selection.paths = paths.data();
  request->selection.extra = working.data();
  request->selection.kinds[0] = kSelectionKindMain;
  request->selection.count = 1;
  ASSERT_EQ(CallEngine(*request, ENGINE_REGISTER_LIBRARIES), 0);
  CallEngine(*request, ENGINE_END_REGISTRATION);

  SearchOptions options;  // Ident, presearch Default: the program's defaults
  RiSearchOptions ri;
  SearchConstraints constraints;
  LibrarySearchSetup setup;
  setup.libraries = {{0, kSelectionKindMain}};
  setup.options = &options;
  setup.ri = &ri;
  setup.constraints = &constraints;
  size_t first = 0, anyHit = 0;
  for (size_t q : queries) {
    const SpectrumRef query = NewSpectrumCopy(client.spectra[q]);
    const std::unique_ptr<SearchResult> result = RunSpectrumSearch(setup, &query, 0, 0, 0);
    ASSERT_NE(result, nullptr) << client.spectra[q].Name;
    if (result->hits.empty()) continue;
    ++anyHit;
    const int32_t best = result->hits[0].id;
    ASSERT_GE(best, 1);
    ASSERT_LE(best, static_cast<int32_t>(client.spectra.size()));
    EXPECT_FALSE(heldOut[static_cast<size_t>(best - 1)]);
    if (CompoundOf(client.spectra[static_cast<size_t>(best - 1)]) == CompoundOf(client.spectra[q])) ++first;
  }
  ClearEngineRequest(*request);
  CallEngine(*request, ENGINE_CLOSE);

  RecordProperty("library_size", std::to_string(stored.size() - queries.size()));
  RecordProperty("right_first", std::to_string(first) + " of " + std::to_string(queries.size()));
  EXPECT_EQ(anyHit, queries.size());
  EXPECT_GE(first * 10, queries.size() * 7) << first << " of " << queries.size() << " found their compound first";
}

}  // namespace tolvan
