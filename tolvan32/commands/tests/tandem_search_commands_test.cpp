// The tandem library search through EngineCall on a main library of the first MassBank
// tandem spectra: identification of replicate spectra, the query whose peaks all go, the
// query without a precursor, the hybrid search of a shifted analogue, the comparison of two
// tandem spectra, and the refusals.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/packed_mass.h"
#include "common/peak_explanation_block.h"
#include "platform/testing/test_support.h"
#include "tolvan32/commands/retention_index.h"
#include "tolvan32/commands/tests/engine_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/gunzip.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan32::testing {
namespace {

constexpr int32_t kMsms = 6;

struct Hits {
  int32_t result = 0;
  std::vector<EngineHit> hits;
  std::vector<int32_t> match;
  std::vector<float> unrounded;
  std::vector<float> ri;  // the "RI" column
};

// Retention indices in a search: the request's RI fields.
struct RiAsk {
  uint8_t flags = 0;
  int16_t window = 0;
  int16_t slope = 0;
};

class TandemSearchTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    const auto msms = ::testing_support::MassbankFile("msms.msp.gz");
    if (!msms) return;
    folder_ = new ::testing_support::TempDir;
    const auto unpacked = folder_->path() / "msms.msp";
    ASSERT_TRUE(::testing_support::GunzipFile(*msms, unpacked));
    // The first 3000 spectra keep the suite quick under the sanitizers.
    spectra_ = new std::vector<StoredSpectrum>(ReadMspSample(unpacked, 3000));
    std::filesystem::remove(unpacked);
    std::unique_ptr<LibraryWriter> writer;
    std::string error;
    ASSERT_EQ(LibraryWriter::Create(folder_->path() / "msms", LibraryKind::kMain, &writer, &error), kEngineOk) << error;
    for (StoredSpectrum& s : *spectra_) ASSERT_EQ(writer->Add(s), kEngineOk);
    ASSERT_EQ(writer->Finish(nullptr, &error), kEngineOk) << error;
  }
  static void TearDownTestSuite() {
    delete spectra_;
    delete folder_;
    spectra_ = nullptr;
    folder_ = nullptr;
  }
  void SetUp() override {
    EngineTest::SetUp();
    if (spectra_ == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
    ASSERT_EQ(Register({folder_->path() / "msms"}), kEngineOk);
  }

  // A search as the client sends it for "MS/MS" (precursor from the spectrum, ion mode
  // matched); precursorTol 0 = open search; mode 3 = "MS/MS Hybrid".
  static Hits Search(EngineSpectrumRecord& query, double precursorTol, uint8_t mode = 0, int32_t capacity = 100,
                     int32_t type = kMsms, int position = 0, uint8_t kind = kSelectionKindMain,
                     RiAsk ri = {}) {
    Request req(ENGINE_SEARCH_SPECTRUM);
    req.At(position, kind);
    req.r.record = &query;
    req.r.searchType = type;
    req.r.tandemMode = mode;
    req.r.tandemPresearch = precursorTol > 0 ? 3 : 0;
    req.r.presearchOff = 1;
    req.r.precursorTol = static_cast<float>(precursorTol * 100);
    req.r.productTol = 1.0f;  // 0.01 m/z
    req.r.ionMode = 1;
    req.r.riFlags = ri.flags;
    req.r.riWindow = ri.window;
    req.r.riSlope = ri.slope;
    Hits h;
    h.hits.assign(static_cast<size_t>(capacity), EngineHit{});
    h.match.assign(static_cast<size_t>(capacity), -1);
    h.unrounded.assign(static_cast<size_t>(capacity), -1);
    h.ri.assign(static_cast<size_t>(capacity), -1);
    req.r.hits = h.hits.data();
    req.r.values1 = h.match.data();
    req.r.extraColumns[0] = h.unrounded.data();
    req.r.extraColumns[2] = h.ri.data();
    req.r.hitCapacity = req.r.maxHits = capacity;
    h.result = req.Call();
    const int32_t n = req.r.hitCount;
    h.hits.resize(static_cast<size_t>(std::max(n, 0)));
    h.match.resize(h.hits.size());
    h.unrounded.resize(h.hits.size());
    h.ri.resize(h.hits.size());
    return h;
  }
  static int32_t IdOf(const EngineHit& h) { return h.id; }
  static const StoredSpectrum& Stored(int32_t id) {
    return (*spectra_)[static_cast<size_t>(id - 1)];  // the writer numbers them from 1 in order
  }

  static ::testing_support::TempDir* folder_;
  static std::vector<StoredSpectrum>* spectra_;
};

::testing_support::TempDir* TandemSearchTest::folder_ = nullptr;
std::vector<StoredSpectrum>* TandemSearchTest::spectra_ = nullptr;

TEST_F(TandemSearchTest, ReplicatesOfACompoundRankFirst) {
  ASSERT_EQ(Stored(1).id, 1);
  // Every spectrum with another record of its compound and polarity; its own record is
  // skipped in the ranking as the evaluation script does.
  std::map<std::pair<std::string, int8_t>, int> count;
  for (const StoredSpectrum& s : *spectra_) {
    if (s.precursorMz != 0 && s.InchiKey().size() >= 14) ++count[{s.InchiKey().substr(0, 14), s.ionMode}];
  }
  size_t searched = 0, judged = 0, first = 0, selfFirst = 0;
  for (const StoredSpectrum& s : *spectra_) {
    if (s.precursorMz == 0 || s.InchiKey().size() < 14 || count[{s.InchiKey().substr(0, 14), s.ionMode}] < 2) continue;
    Record record;
    FillRecord(s, record);
    const Hits h = Search(*record, 0.01);
    ASSERT_EQ(h.result, kEngineOk);
    ASSERT_FALSE(h.hits.empty());
    ++searched;
    // Its own record (or an identical one) leads with the full match.
    selfFirst += IdOf(h.hits[0]) == s.id || h.match[0] == 999;
    for (size_t i = 1; i < h.hits.size(); ++i) EXPECT_GE(h.unrounded[i - 1], h.unrounded[i]);
    for (const EngineHit& hit : h.hits) {
      const StoredSpectrum& other = Stored(IdOf(hit));
      EXPECT_EQ(other.ionMode, s.ionMode);
      EXPECT_LE(std::abs(UnpackMass(other.precursorMz) - UnpackMass(s.precursorMz)), 0.0101);
    }
    for (const EngineHit& hit : h.hits) {
      if (IdOf(hit) == s.id) continue;
      ++judged;
      first += Stored(IdOf(hit)).InchiKey().substr(0, 14) == s.InchiKey().substr(0, 14);
      break;
    }
  }
  ASSERT_GT(judged, 1000u);
  EXPECT_EQ(selfFirst, searched);
  // On this part of the file the search puts a replicate first for about 9 in 10 queries.
  EXPECT_GT(first * 100, judged * 85) << first << " of " << judged;
}

TEST_F(TandemSearchTest, QueryWithoutPeaksGetsThePrecursorCandidates) {
  const StoredSpectrum& s = Stored(1);
  Record record;
  FillRecord(s, record);
  record->peakCount = 0;
  record->annotationLineCount = 0;
  const Hits h = Search(*record, 0.01);
  ASSERT_EQ(h.result, kEngineOk);
  ASSERT_FALSE(h.hits.empty());
  for (size_t i = 0; i < h.hits.size(); ++i) {
    EXPECT_GE(h.match[i], 1);
    EXPECT_LE(h.match[i], 100);
    EXPECT_LE(std::abs(UnpackMass(Stored(IdOf(h.hits[i])).precursorMz) - UnpackMass(s.precursorMz)), 0.0101);
  }
  // Nearest precursor first.
  for (size_t i = 1; i < h.hits.size(); ++i) EXPECT_GE(h.match[i - 1], h.match[i]);
  // An open search has nothing to rank such a query by: no hits, no error.
  const Hits open = Search(*record, 0);
  EXPECT_EQ(open.result, kEngineOk);
  EXPECT_TRUE(open.hits.empty());
}

TEST_F(TandemSearchTest, SearchesThatNeedAPrecursorRefuseAQueryWithoutOne) {
  Record record;
  FillRecord(Stored(1), record);
  record->precursorMz = 0;
  EXPECT_EQ(Search(*record, 0.01).result, kEngineBadArgument);     // window around nothing
  EXPECT_EQ(Search(*record, 0, 3).result, kEngineBadArgument);     // hybrid shift unknown
  EXPECT_EQ(Search(*record, 0, 0, 100, 4).result, kEngineBadArgument);  // losses from nothing
  const Hits open = Search(*record, 0);                             // open identity search
  EXPECT_EQ(open.result, kEngineOk);
  ASSERT_FALSE(open.hits.empty());
  EXPECT_EQ(open.match[0], 999);
  // A typed parent mass stands in for the missing one.
  Request req(ENGINE_SEARCH_SPECTRUM);
  std::vector<EngineHit> hits(10);
  req.At(0, kSelectionKindMain);
  req.r.record = record.rec.get();
  req.r.searchType = kMsms;
  req.r.tandemPresearch = 3;
  req.r.precursorTol = 1.0f;
  req.r.productTol = 1.0f;
  req.r.precursorMz = static_cast<int32_t>(Stored(1).precursorMz);
  req.r.hits = hits.data();
  req.r.hitCapacity = req.r.maxHits = 10;
  EXPECT_EQ(req.Call(), kEngineOk);
  EXPECT_GT(static_cast<int32_t>(req.r.hitCount), 0);  // packed field: read by value
}

// The analogue of a tandem spectrum: its precursor and the fragments of its odd annotation
// lines carry a CH2 more (the modification sits on those fragments).
constexpr double kShift = 14.01565;
StoredSpectrum ShiftedAnalogue(const StoredSpectrum& s) {
  StoredSpectrum analogue = s;
  analogue.precursorMz = PackMass(UnpackMass(s.precursorMz) + kShift);
  analogue.annotations.clear();
  for (size_t i = 0; i < s.annotations.size(); ++i) {
    const std::string& line = s.annotations[i];
    const size_t tab = line.find('\t');
    double mz = std::stod(line.substr(0, tab));
    if (i % 2 == 1) mz += kShift;
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", mz);
    analogue.annotations.push_back(text + line.substr(tab));
  }
  return analogue;
}

// Whether two fragments of the spectrum lie a CH2 apart (a homologous series): its analogue
// then has a moved fragment where the spectrum has one of its own, and the pairing may keep
// that one in place instead of moving the other.
bool HasHomologousPeaks(const StoredSpectrum& s) {
  std::vector<double> mz;
  for (const std::string& line : s.annotations) mz.push_back(std::stod(line.substr(0, line.find('\t'))));
  for (double a : mz) {
    for (double b : mz) {
      if (std::abs(b - a - kShift) < 0.05) return true;
    }
  }
  return false;
}

// The first tandem spectrum of the sample with a precursor and at least 8 peaks, and one
// that `also` accepts.
const StoredSpectrum* FirstRichTandem(const std::vector<StoredSpectrum>& spectra,
                                      const std::function<bool(const StoredSpectrum&)>& also = {}) {
  for (const StoredSpectrum& s : spectra) {
    if (s.precursorMz != 0 && s.annotations.size() >= 8 && (!also || also(s))) return &s;
  }
  return nullptr;
}

TEST_F(TandemSearchTest, HybridFindsAnAnalogueShiftedByAModification) {
  const StoredSpectrum* chosen = FirstRichTandem(*spectra_);
  ASSERT_NE(chosen, nullptr);
  const StoredSpectrum analogue = ShiftedAnalogue(*chosen);
  Record record;
  FillRecord(analogue, record);
  const Hits hybrid = Search(*record, 0, 3);
  ASSERT_EQ(hybrid.result, kEngineOk);
  ASSERT_FALSE(hybrid.hits.empty());
  EXPECT_EQ(IdOf(hybrid.hits[0]), chosen->id);
  EXPECT_GT(hybrid.match[0], 600);
  // The neutral-loss search: the shifted fragments keep their losses from the precursor.
  const Hits loss = Search(*record, 0, 0, 100, 4);
  ASSERT_EQ(loss.result, kEngineOk);
  ASSERT_FALSE(loss.hits.empty());
  EXPECT_EQ(Stored(IdOf(loss.hits[0])).InchiKey().substr(0, 14), chosen->InchiKey().substr(0, 14));
  const Hits identity = Search(*record, 0, 0);
  ASSERT_EQ(identity.result, kEngineOk);
  for (size_t i = 0; i < identity.hits.size(); ++i) {
    if (IdOf(identity.hits[i]) == chosen->id) {
      EXPECT_LT(identity.match[i], hybrid.match[0] - 100);
    }
  }
}

// Retention indices in the tandem searches follow the rules of the EI searches: on a user
// library of the first 1000 tandem spectra given indices (every seventh none), an infinite
// slope keeps only hits within the window or without an index, a finite one lowers each
// match by the distance beyond the window and the lowered matches rank; RI off changes
// nothing. The comparison of two spectra takes the same correction.
constexpr int32_t kRiWindow = 30;
int32_t TestIndexOf(int32_t id) { return id % 7 == 0 ? 0 : 600 + (id * 53) % 1500; }
uint32_t RiWord(int32_t index) { return static_cast<uint32_t>(index) | (1u << 22); }
void GiveIndex(StoredSpectrum& s, int32_t index) {
  s.riCountByte = index > 0 ? 0x10 : 0;
  s.riColumns = {static_cast<uint8_t>(index > 0 ? 'N' : 0), 0, 0};
  s.riValues = {index > 0 ? RiWord(index) : 0, 0, 0};
}

TEST_F(TandemSearchTest, RetentionIndicesCorrectTandemSearchesAndComparisons) {
  std::vector<StoredSpectrum> indexed(spectra_->begin(), spectra_->begin() + 1000);
  for (size_t i = 0; i < indexed.size(); ++i) {
    indexed[i].id = 0;
    GiveIndex(indexed[i], TestIndexOf(static_cast<int32_t>(i + 1)));
  }
  ASSERT_EQ(Register({BuildLibrary("ri", LibraryKind::kUser, indexed)}), kEngineOk);
  const uint8_t on = kRiUse | kRiStandardNonPolar;
  size_t dropped = 0, lowered = 0;
  for (int32_t id = 3; id <= 1000; id += 41) {
    if (TestIndexOf(id) == 0) continue;
    const int32_t own = TestIndexOf(id);
    Record record;
    FillRecord(indexed[static_cast<size_t>(id - 1)], record);
    for (const auto& [tolerance, mode] : {std::pair{0.0, 0}, std::pair{0.0, 3}, std::pair{0.01, 0}}) {
      SCOPED_TRACE(std::to_string(id) + " tolerance " + std::to_string(tolerance) + " mode " + std::to_string(mode));
      const auto search = [&](int32_t capacity, RiAsk ri) {
        return Search(*record, tolerance, static_cast<uint8_t>(mode), capacity, kMsms, 0, kSelectionKindUser, ri);
      };
      const Hits plain = search(400, {});
      ASSERT_EQ(plain.result, kEngineOk);
      std::map<int32_t, int32_t> plainMatch;
      for (size_t h = 0; h < plain.hits.size(); ++h) plainMatch[IdOf(plain.hits[h])] = plain.match[h];

      const Hits kept = search(100, {on, kRiWindow, -1});
      ASSERT_EQ(kept.result, kEngineOk);
      ASSERT_FALSE(kept.hits.empty());
      EXPECT_EQ(IdOf(kept.hits[0]), id);
      std::set<int32_t> keptIds;
      for (size_t h = 0; h < kept.hits.size(); ++h) {
        const int32_t hit = IdOf(kept.hits[h]);
        keptIds.insert(hit);
        EXPECT_EQ(kept.ri[h], static_cast<float>(TestIndexOf(hit)));
        if (TestIndexOf(hit) > 0) {
          EXPECT_LE(std::abs(TestIndexOf(hit) - own), kRiWindow) << hit;
        }
      }
      for (size_t h = 0; h < plain.hits.size() && h < 100; ++h) {
        const int32_t hit = IdOf(plain.hits[h]);
        if (TestIndexOf(hit) > 0 && std::abs(TestIndexOf(hit) - own) > kRiWindow) {
          EXPECT_EQ(keptIds.count(hit), 0u) << hit;
          ++dropped;
        }
      }

      const Hits slope = search(100, {on, 20, 100});
      ASSERT_EQ(slope.result, kEngineOk);
      for (size_t h = 0; h < slope.hits.size(); ++h) {
        const int32_t hit = IdOf(slope.hits[h]);
        ASSERT_EQ(plainMatch.count(hit), 1u) << hit;
        const int32_t beyond = TestIndexOf(hit) > 0 ? std::max(std::abs(TestIndexOf(hit) - own) - 20, 0) : 0;
        EXPECT_EQ(slope.match[h], std::max(plainMatch[hit] - beyond, 0)) << hit;
        if (beyond > 0 && plainMatch[hit] > 0) ++lowered;
        if (h > 0) {
          EXPECT_GE(slope.match[h - 1], slope.match[h]);
        }
      }

      const Hits off = search(100, {kRiStandardNonPolar, kRiWindow, -1});
      ASSERT_EQ(off.hits.size(), std::min<size_t>(plain.hits.size(), 100));
      for (size_t h = 0; h < off.hits.size(); ++h) EXPECT_EQ(IdOf(off.hits[h]), IdOf(plain.hits[h]));
    }
  }
  EXPECT_GT(dropped, 50u);
  EXPECT_GT(lowered, 50u);

  // The comparison: the same spectrum with an index 10, 100 units away, or none.
  struct Case {
    int32_t type;
    int32_t otherIndex;
    int16_t slope;
    int32_t match;
  };
  const int32_t own = TestIndexOf(3);
  const Case cases[] = {{kMsms, own + 10, -1, 999}, {kMsms, own + 100, -1, 0}, {kMsms, own + 100, 100, 999 - 70},
                        {kMsms, 0, -1, 999},        {1, own + 100, -1, 0},     {1, own - 100, 50, 999 - 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.otherIndex) + " " + std::to_string(c.slope));
    StoredSpectrum other = indexed[2];
    GiveIndex(other, c.otherIndex);
    Record a, b;
    FillRecord(indexed[2], a);
    FillRecord(other, b);
    int32_t match = -1, reverse = -1;
    Request req(ENGINE_COMPARE_SPECTRA);
    req.r.searchType = c.type;
    req.r.productTol = 1.0f;
    req.r.minAbundance = 1;
    req.r.record = a.rec.get();
    req.r.record2 = b.rec.get();
    req.r.values1 = &match;
    req.r.values3 = &reverse;
    req.r.riFlags = on;
    req.r.riWindow = kRiWindow;
    req.r.riSlope = c.slope;
    ASSERT_EQ(req.Call(), kEngineOk);
    EXPECT_EQ(match, c.match);
    EXPECT_EQ(reverse, c.match);
    req.r.riFlags = kRiStandardNonPolar;  // RI off
    ASSERT_EQ(req.Call(), kEngineOk);
    EXPECT_EQ(match, 999);
  }
}

TEST_F(TandemSearchTest, SpectraAddedToAUserLibraryAreFoundByTheNextSearch) {
  const auto user = CreateUserLibrary("own");
  ASSERT_EQ(Register({folder_->path() / "msms", user}), kEngineOk);
  Record first, second;
  FillRecord(Stored(1), first);
  FillRecord(Stored(2), second);
  ASSERT_EQ(Add(1, *first), kEngineOk);
  const Hits before = Search(*second, 0.01, 0, 100, kMsms, 1, kSelectionKindUser);
  ASSERT_EQ(before.result, kEngineOk);
  ASSERT_EQ(before.hits.size(), 1u);
  Record again;
  FillRecord(Stored(2), again);
  ASSERT_EQ(Add(1, *again), kEngineOk);
  const Hits after = Search(*second, 0.01, 0, 100, kMsms, 1, kSelectionKindUser);
  ASSERT_EQ(after.result, kEngineOk);
  ASSERT_EQ(after.hits.size(), 2u);
  EXPECT_EQ(after.match[0], 999);
}

// A library of tandem spectra recorded without their precursor m/z has no losses to look
// up: its open searches find what the peaks give ("MS/MS Hybrid" pairs them unmoved) and
// the neutral-loss search finds nothing, each answering normally.
TEST_F(TandemSearchTest, OpenSearchesOfALibraryWithoutPrecursorsAnswer) {
  std::vector<StoredSpectrum> bare(spectra_->begin(), spectra_->begin() + 200);
  for (StoredSpectrum& s : bare) {
    s.id = 0;
    s.precursorMz = 0;
  }
  ASSERT_EQ(Register({BuildLibrary("bare", LibraryKind::kUser, bare)}), kEngineOk);
  Record record;
  FillRecord(Stored(5), record);  // with its precursor
  for (const auto& [mode, type] : {std::pair{3, kMsms}, std::pair{0, kMsms}, std::pair{0, 4}}) {
    SCOPED_TRACE("mode " + std::to_string(mode) + " type " + std::to_string(type));
    if (type == 4) {
      // The neutral losses of a spectrum without a precursor are taken from its molecular
      // weight: a query whose precursor is that weight pairs every loss with its own.
      record->precursorMz = PackMass(bare[4].nominalMW);
    }
    const Hits open = Search(*record, 0, static_cast<uint8_t>(mode), 100, type, 0, kSelectionKindUser);
    ASSERT_EQ(open.result, kEngineOk);
    ASSERT_FALSE(open.hits.empty());
    EXPECT_EQ(IdOf(open.hits[0]), 5);
    EXPECT_EQ(open.match[0], 999);
  }
}

// EI spectra (no precursor m/z) searched by the EI search types beside tandem spectra: one
// search and its hits as (identifier, match, probability) rows, with the libraries they came from.
struct EiRows {
  int32_t result = 0;
  std::vector<std::tuple<int32_t, int32_t, int32_t>> rows;
  std::set<int> libraries;
};
EiRows SearchAsEi(EngineSpectrumRecord& query, int32_t type, bool presearchOff,
                  const std::vector<std::pair<int, uint8_t>>& selection) {
  Request req(ENGINE_SEARCH_SPECTRUM);
  req.r.selection.count = static_cast<int32_t>(selection.size());
  for (size_t k = 0; k < selection.size(); ++k) {
    req.r.selection.positions[k] = selection[k].first;
    req.r.selection.kinds[k] = selection[k].second;
  }
  req.r.record = &query;
  req.r.searchType = type;
  req.r.targetMW = type == 3 || type == 4 ? query.nominalMW : 0;  // as the client sends them
  req.r.presearchOff = presearchOff ? 1 : 0;
  req.r.minAbundance = 1;
  std::vector<EngineHit> hits(6000);
  std::vector<int32_t> match(6000), probability(6000, -1);
  req.r.hits = hits.data();
  req.r.values1 = match.data();
  req.r.values2 = probability.data();
  req.r.hitCapacity = req.r.maxHits = 6000;
  EiRows out;
  out.result = req.Call();
  for (int32_t i = 0; i < Val(req.r.hitCount); ++i) {
    out.rows.emplace_back(hits[static_cast<size_t>(i)].id, match[static_cast<size_t>(i)],
                          probability[static_cast<size_t>(i)]);
    out.libraries.insert(hits[static_cast<size_t>(i)].library);
  }
  return out;
}

// The identity and similarity types meant for EI spectra never score a tandem spectrum (one
// with a precursor m/z, or whose fields give a precursor or the spectrum type MS2), in a
// library of tandem spectra chosen beside the EI one or in a library that holds both kinds:
// the hits, their matches and their probabilities are those of the EI spectra alone. The
// neutral-loss search takes an EI spectrum's molecular weight for its missing precursor and
// finds the query's own spectrum; the comparison of the pair agrees.
TEST_F(TandemSearchTest, EiSearchTypesLeaveTandemSpectraOut) {
  const std::vector<StoredSpectrum> ei = Sample(300);
  if (ei.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  // Tandem spectra with a precursor m/z, and those the file gives without one ("PrecursorMZ:
  // NA", spectrum type MS2).
  std::vector<StoredSpectrum> tandemSpectra;
  size_t withoutPrecursor = 0;
  for (const StoredSpectrum& s : *spectra_) {
    if (s.precursorMz == 0) ++withoutPrecursor;
    if (s.precursorMz == 0 || tandemSpectra.size() < 300) tandemSpectra.push_back(s);
  }
  ASSERT_GT(withoutPrecursor, 10u);
  std::vector<StoredSpectrum> mixed = ei;
  mixed.insert(mixed.end(), tandemSpectra.begin(), tandemSpectra.end());
  for (StoredSpectrum& s : mixed) s.id = 0;
  for (StoredSpectrum& s : tandemSpectra) s.id = 0;
  ASSERT_EQ(
      Register({BuildLibrary("ei", LibraryKind::kUser, ei), BuildLibrary("tandem", LibraryKind::kUser, tandemSpectra),
                BuildLibrary("mixed", LibraryKind::kUser, mixed)}),
      kEngineOk);
  const std::pair<int, uint8_t> eiOnly{0, kSelectionKindUser}, tandem{1, kSelectionKindUser},
      both{2, kSelectionKindUser};

  struct Case {
    const char* name;
    int32_t type;
    bool presearchOff;
  };
  for (const Case& c : {Case{"Quick", 0, false}, Case{"Ident", 1, false}, Case{"Ident, presearch off", 1, true},
                        Case{"Simple", 2, false}, Case{"Hybrid", 3, true}, Case{"Neutral Loss", 4, true}}) {
    for (size_t i : {size_t{12}, size_t{140}, size_t{277}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + ei[i].name);
      Record query;
      FillRecord(ei[i], query);
      const EiRows alone = SearchAsEi(*query, c.type, c.presearchOff, {eiOnly});
      ASSERT_EQ(alone.result, kEngineOk);
      ASSERT_FALSE(alone.rows.empty());
      EXPECT_EQ(std::get<1>(alone.rows[0]), 999);
      const EiRows beside = SearchAsEi(*query, c.type, c.presearchOff, {eiOnly, tandem});
      ASSERT_EQ(beside.result, kEngineOk);
      EXPECT_EQ(beside.libraries, std::set<int>{0}) << "a hit of the tandem library";
      EXPECT_EQ(beside.rows, alone.rows);
      const EiRows together = SearchAsEi(*query, c.type, c.presearchOff, {both});
      ASSERT_EQ(together.result, kEngineOk);
      EXPECT_EQ(together.rows, alone.rows);  // the EI spectra come first in that library, under the same identifiers
      const EiRows none = SearchAsEi(*query, c.type, c.presearchOff, {tandem});
      EXPECT_EQ(none.result, kEngineOnlyTandemSpectra) << "nothing to search, and said so";
      EXPECT_TRUE(none.rows.empty());

      if (c.type == 4) {
        // The query's own spectrum compared as a hit: the match the search gave it.
        const auto own = std::find_if(alone.rows.begin(), alone.rows.end(),
                                      [&](const auto& r) { return std::get<0>(r) == static_cast<int32_t>(i + 1); });
        ASSERT_NE(own, alone.rows.end());
        EXPECT_EQ(std::get<1>(*own), 999);
        Record stored;
        ASSERT_EQ(Read(0, static_cast<int32_t>(i + 1), *stored), kEngineOk);
        int32_t match = -1, reverse = -1;
        Request req(ENGINE_COMPARE_SPECTRA);
        req.r.searchType = 4;
        req.r.targetMW = Val(query->nominalMW);
        req.r.record = query.rec.get();
        req.r.record2 = stored.rec.get();
        req.r.values1 = &match;
        req.r.values3 = &reverse;
        ASSERT_EQ(req.Call(), kEngineOk);
        EXPECT_EQ(match, 999);
      }
    }
  }
}

// The search indexes are files of the library folder: written by the first search that
// lacks them, read (not made again) by the searches of a later registration, made again
// from the store, with the same answers, when they are damaged, and made by the hybrid index
// build.
TEST_F(TandemSearchTest, SearchIndexFilesAreReadRebuiltWhenDamagedAndBuiltOnRequest) {
  const auto lib = folder_->path() / "msms";
  const std::filesystem::path files[] = {lib / std::string(kSearchIndexFileName), lib / std::string(TandemIndexFileName(LibraryKind::kMain))};
  for (const auto& f : files) std::filesystem::remove(f);
  // Identity (window), open and hybrid tandem searches; each reads the nominal-mass index with
  // the tandem one (an EI search of this library of tandem spectra alone searches nothing).
  auto answers = [&] {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t id : {1, 7, 40, 333, 2500}) {
      Record record;
      FillRecord(Stored(id), record);
      EXPECT_EQ(Search(*record, 0, 0, 20, 0).result, kEngineOnlyTandemSpectra);
      for (const auto& [tolerance, mode, type] :
           {std::tuple{0.01, 0, kMsms}, std::tuple{0.0, 0, kMsms}, std::tuple{0.0, 3, kMsms}}) {
        const Hits h = Search(*record, tolerance, static_cast<uint8_t>(mode), 20, type);
        EXPECT_EQ(h.result, kEngineOk);
        EXPECT_FALSE(h.hits.empty());
        for (size_t i = 0; i < h.hits.size(); ++i) out.emplace_back(IdOf(h.hits[i]), h.match[i]);
        out.emplace_back(-1, -1);
      }
    }
    return out;
  };
  auto read = [](const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto inode = [](const std::filesystem::path& f) {
    struct stat st {};
    return ::stat(f.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  // A new run of the engine: nothing of the last registration is kept.
  auto restart = [&] {
    Request close(ENGINE_CLOSE);
    ASSERT_EQ(close.Call(), kEngineOk);
    Request open(ENGINE_OPEN);
    std::strcpy(open.r.text, "8192");
    ASSERT_EQ(open.Call(), kEngineOk);
    ASSERT_EQ(Register({lib}), kEngineOk);
  };
  restart();
  const auto expected = answers();
  std::string written[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(std::filesystem::exists(files[k])) << files[k];
    written[k] = read(files[k]);
  }
  // A later run reads the files: they are not written again.
  const ino_t before[2] = {inode(files[0]), inode(files[1])};
  restart();
  EXPECT_EQ(answers(), expected);
  EXPECT_EQ(inode(files[0]), before[0]);
  EXPECT_EQ(inode(files[1]), before[1]);

  struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
    bool tandemFileToo = true;  // else the tandem file is left as written (see below)
  };
  const Damage damages[] = {
      {"removed", nullptr},
      {"empty", [](std::string& b) { b.clear(); }},
      {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }},
      {"last byte cut", [](std::string& b) { b.pop_back(); }},
      {"header byte flipped", [](std::string& b) { b[9] ^= 0x01; }},
      {"payload byte flipped", [](std::string& b) { b[b.size() * 2 / 3] ^= 0x40; }, false},
      {"section table byte flipped", [](std::string& b) { b[64 + 16 + 6] ^= 0x40; }},
      {"another library's generation", [](std::string& b) { b[16] ^= 0x01; }},
      {"garbage of the same length", [](std::string& b) { std::fill(b.begin(), b.end(), '\x5a'); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    for (int k = 0; k < 2; ++k) {
      if (k == 1 && !d.tandemFileToo) continue;
      if (!d.apply) {
        std::filesystem::remove(files[k]);
        continue;
      }
      std::string bytes = written[k];
      d.apply(bytes);
      std::ofstream(files[k], std::ios::binary | std::ios::trunc) << bytes;
    }
    restart();
    EXPECT_EQ(answers(), expected);
    // Made again from the store, byte for byte as before.
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(read(files[k]) == written[k]) << files[k];
  }
  // The nominal-mass index is checked byte for byte when it is read; the tandem index, read
  // in place, by every table the searches index by: damage there is refused and the file
  // made again. A changed peak or key value is not seen: the searches still answer.
  const auto section = [&](const std::string& bytes, const char(&tag)[5], size_t fromEnd) {
    uint32_t sections = 0;
    std::memcpy(&sections, bytes.data() + 24, 4);
    for (uint32_t i = 0; i < sections; ++i) {
      const char* entry = bytes.data() + 64 + 24 * i;
      uint32_t elementSize = 0;
      uint64_t count = 0, offset = 0;
      std::memcpy(&elementSize, entry + 4, 4);
      std::memcpy(&count, entry + 8, 8);
      std::memcpy(&offset, entry + 16, 8);
      if (std::memcmp(entry, tag, 4) == 0 && count > 0)
        return static_cast<size_t>(offset + elementSize * (count - fromEnd));
    }
    ADD_FAILURE() << "no section " << tag;
    return size_t{0};
  };
  struct TableDamage {
    const char* what;
    size_t at;
    bool refused;
  };
  const TableDamage tableDamages[] = {
      {"the peak offsets' end", section(written[1], "STRT", 1), true},
      {"a fragment segment's end", section(written[1], "FMZG", 1), true},
      {"the bucket table's end", section(written[1], "FLSB", 1), true},
      {"a precursor order entry", section(written[1], "BYPR", 1) + 2, true},
      {"a fragment key", section(written[1], "FMZK", 3), false},
  };
  for (const TableDamage& d : tableDamages) {
    SCOPED_TRACE(d.what);
    std::string bytes = written[1];
    bytes[d.at] ^= 0x10;
    std::ofstream(files[1], std::ios::binary | std::ios::trunc) << bytes;
    restart();
    if (d.refused) {
      EXPECT_EQ(answers(), expected);
      EXPECT_TRUE(read(files[1]) == written[1]);
    } else {
      EXPECT_FALSE(answers().empty());
      EXPECT_TRUE(read(files[1]) == bytes);
    }
  }
  std::ofstream(files[1], std::ios::binary | std::ios::trunc) << written[1];

  // The hybrid index build makes the same tandem index file from the store (under the name
  // the client looks for), reporting its progress, and the searches take it as it is.
  std::filesystem::remove(files[1]);
  restart();
  static std::vector<int> percents;
  percents.clear();
  Request build(ENGINE_BUILD_HYBRID_INDEX);
  build.At(0, kSelectionKindMain);
  build.r.progressFrom = build.r.progressTo = 0;
  build.r.statusProc = [](EngineStatus* status) {
    if (status->kind == kEngineStatusPercent) percents.push_back(status->percent);
  };
  ASSERT_EQ(build.Call(), kEngineOk);
  EXPECT_EQ(files[1].filename(), "LOSS_AM0.IN6");
  EXPECT_TRUE(read(files[1]) == written[1]);
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
  const ino_t built = inode(files[1]);
  EXPECT_EQ(answers(), expected);
  EXPECT_EQ(inode(files[1]), built);
}

// An explanation block for a second spectrum of n peaks, as the client makes it, followed by
// guard bytes that nothing may touch.
struct ExplanationBlock {
  static constexpr size_t kGuard = 64;
  std::vector<unsigned char> bytes;
  explicit ExplanationBlock(int32_t n) : bytes(static_cast<size_t>(PeakExplanationBlockSize(n)) + kGuard, 0xA5) {
    const int32_t size = PeakExplanationBlockSize(n), capacity = PeakExplanationCapacity(n);
    std::memset(bytes.data(), 0, static_cast<size_t>(size));
    std::memcpy(bytes.data(), &size, 4);
    std::memcpy(bytes.data() + 4, &capacity, 4);
  }
  size_t size() const { return bytes.size() - kGuard; }
  bool GuardIntact() const {
    return std::all_of(bytes.end() - kGuard, bytes.end(), [](unsigned char b) { return b == 0xA5; });
  }
};

// The comparison as the client sends it under the search options of Search().
int32_t CompareRecords(EngineSpectrumRecord& a, EngineSpectrumRecord& b, int32_t type, uint8_t mode,
                       ExplanationBlock* block, int32_t& match, int32_t& reverse) {
  Request req(ENGINE_COMPARE_SPECTRA);
  req.r.searchType = type;
  req.r.tandemMode = mode;
  req.r.presearchOff = 1;
  req.r.productTol = 1.0f;
  req.r.ionMode = 1;
  req.r.record = &a;
  req.r.record2 = &b;
  req.r.values1 = &match;
  req.r.values3 = &reverse;
  req.r.intOut = block != nullptr ? reinterpret_cast<int32_t*>(block->bytes.data()) : nullptr;
  return req.Call();
}

// On a spectrum without homologous fragments every fragment the analogue moved pairs moved,
// whole; on the first rich one (a CH2 series) moves compete with fragments in place, and
// those that win are still only moved ones.
TEST_F(TandemSearchTest, HybridComparisonScoresAsTheHitAndNamesTheMovedPeaks) {
  const StoredSpectrum* plain = FirstRichTandem(*spectra_, [](const StoredSpectrum& s) { return !HasHomologousPeaks(s); });
  const StoredSpectrum* series = FirstRichTandem(*spectra_);
  ASSERT_TRUE(plain != nullptr && series != nullptr);
  ASSERT_TRUE(HasHomologousPeaks(*series));
  for (const StoredSpectrum* chosen : {plain, series}) {
    SCOPED_TRACE(chosen->name);
    const bool homologous = chosen == series;
    Record query, library;
    FillRecord(ShiftedAnalogue(*chosen), query);
    FillRecord(*chosen, library);
    const int32_t n = std::max(int32_t{library->annotationLineCount}, int32_t{library->peakCount});
    std::set<int32_t> shiftedLines;  // the library's lines whose fragments the analogue moved
    for (int32_t i = 1; i < int32_t{library->annotationLineCount}; i += 2) shiftedLines.insert(i);

    struct Case {
      const char* name;
      int32_t type;
      uint8_t mode;
    };
    for (const Case& c : {Case{"MS/MS Hybrid", kMsms, 3}, Case{"Hybrid", 3, 0}}) {
      SCOPED_TRACE(c.name);
      const Hits hits = Search(*query, 0, c.mode, 100, c.type);
      ASSERT_EQ(hits.result, kEngineOk);
      const auto hit = std::find_if(hits.hits.begin(), hits.hits.end(), [&](const EngineHit& h) { return IdOf(h) == chosen->id; });
      ASSERT_NE(hit, hits.hits.end());
      const int32_t hitMatch = hits.match[static_cast<size_t>(hit - hits.hits.begin())];

      ExplanationBlock block(n);
      int32_t match = -1, reverse = -1;
      ASSERT_EQ(CompareRecords(*query, *library, c.type, c.mode, &block, match, reverse), kEngineOk);
      EXPECT_EQ(match, hitMatch);
      EXPECT_EQ(reverse, hitMatch);
      EXPECT_TRUE(block.GuardIntact());
      const auto entries = ReadPeakExplanations(block.bytes.data(), block.size());
      ASSERT_TRUE(entries.has_value());
      ASSERT_EQ(entries->size() % 2, 0u);
      std::set<int32_t> moved;
      for (size_t i = 0; i < entries->size(); i += 2) {
        const PeakExplanationEntry& peak = (*entries)[i];
        const PeakExplanationEntry& share = (*entries)[i + 1];
        ASSERT_EQ(peak.kind, kPeakExplanationMovedPeak);
        ASSERT_EQ(share.kind, kPeakExplanationMovedShare);
        ASSERT_GE(peak.value, 0);
        ASSERT_LT(peak.value, int32_t{library->annotationLineCount});
        moved.insert(peak.value);
        // Named by its line: its m/z there, and it moved by the precursors' difference, whole
        // (the analogue keeps nothing at the old m/z).
        const std::string line = library->annotationLines[peak.value];
        const double mz = std::stod(line.substr(0, line.find('\t')));
        EXPECT_NEAR(std::stod(peak.text), mz, 1e-3);
        EXPECT_NEAR(std::stod(share.text), mz + kShift, 1e-3);
        if (homologous) {
          EXPECT_GE(share.value, 1);
          EXPECT_LE(share.value, 100);
        } else {
          EXPECT_EQ(share.value, 100);
        }
      }
      if (homologous) {
        EXPECT_FALSE(moved.empty());
        EXPECT_TRUE(std::includes(shiftedLines.begin(), shiftedLines.end(), moved.begin(), moved.end()));
      } else {
        EXPECT_EQ(moved, shiftedLines);
      }

      // A block with room for one moved peak holds the first one whole.
      ExplanationBlock small(1);
      ASSERT_EQ(CompareRecords(*query, *library, c.type, c.mode, &small, match, reverse), kEngineOk);
      EXPECT_TRUE(small.GuardIntact());
      const auto first = ReadPeakExplanations(small.bytes.data(), small.size());
      ASSERT_TRUE(first.has_value());
      ASSERT_EQ(first->size(), 2u);
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*first)[i].kind, (*entries)[i].kind);
        EXPECT_EQ((*first)[i].value, (*entries)[i].value);
        EXPECT_EQ((*first)[i].text, (*entries)[i].text);
      }
      // Without room for a pair, none; without a block, the same scores.
      ExplanationBlock none(0);
      ASSERT_EQ(CompareRecords(*query, *library, c.type, c.mode, &none, match, reverse), kEngineOk);
      EXPECT_TRUE(none.GuardIntact());
      EXPECT_EQ(ReadPeakExplanations(none.bytes.data(), none.size())->size(), 0u);
      ASSERT_EQ(CompareRecords(*query, *library, c.type, c.mode, nullptr, match, reverse), kEngineOk);
      EXPECT_EQ(match, hitMatch);
    }

    // The identity search moves nothing: its comparison scores as its hit and explains nothing.
    const Hits identity = Search(*query, 0, 0);
    ASSERT_EQ(identity.result, kEngineOk);
    ExplanationBlock block(n);
    int32_t match = -1, reverse = -1;
    ASSERT_EQ(CompareRecords(*query, *library, kMsms, 0, &block, match, reverse), kEngineOk);
    EXPECT_EQ(ReadPeakExplanations(block.bytes.data(), block.size())->size(), 0u);
    for (size_t i = 0; i < identity.hits.size(); ++i) {
      if (IdOf(identity.hits[i]) == chosen->id) {
        EXPECT_EQ(match, identity.match[i]);
      }
    }
    EXPECT_GT(match, 0);
  }
}

TEST_F(TandemSearchTest, CompareAndSetUpOfTheTandemType) {
  Record a, b;
  FillRecord(Stored(1), a);
  FillRecord(Stored(1), b);
  int32_t match = -1, reverse = -1;
  Request req(ENGINE_COMPARE_SPECTRA);
  req.r.searchType = kMsms;
  req.r.productTol = 1.0f;
  req.r.record = a.rec.get();
  req.r.record2 = b.rec.get();
  req.r.values1 = &match;
  req.r.values3 = &reverse;
  ASSERT_EQ(req.Call(), kEngineOk);
  EXPECT_EQ(match, 999);
  EXPECT_EQ(reverse, 999);
  // Every peak moved by half a unit: nothing pairs within 0.01.
  for (int i = 0; i < b->annotationLineCount; ++i) {
    std::string line = b->annotationLines[i];
    const size_t tab = line.find('\t');
    const std::string moved = std::to_string(std::stod(line.substr(0, tab)) + 0.5) + line.substr(tab);
    std::strcpy(b->annotationLines[i], moved.substr(0, line.size()).c_str());
  }
  ASSERT_EQ(req.Call(), kEngineOk);
  EXPECT_EQ(match, 0);

  Request setup(ENGINE_SEARCH_SPECTRUM_SETUP);
  setup.r.searchType = kMsms;
  ASSERT_EQ(setup.Call(), kEngineOk);
  EXPECT_STREQ(setup.r.extraColumnNames[0], "Match no RI");
  EXPECT_STREQ(setup.r.extraColumnNames[1], "NumMP");
  setup.r.searchType = 9;
  EXPECT_EQ(setup.Call(), kEngineBadArgument);
}

}  // namespace
}  // namespace tolvan32::testing
