// The identifier, formula, CAS, mass and peak searches on libraries built from MassBank's
// EI file and from part of its tandem file, each compared with what a plain reading of the
// MSP text says the answer is; their limits; their refusals of bad input; the index builds
// that serve them.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/chem/exact_mass.h"
#include "common/engine_constraints.h"
#include "common/packed_mass.h"
#include "platform/testing/test_support.h"
#include "tamrix/equivalence_store.h"
#include "tamrix/tamrix.h"
#include "tolvan32/commands/accurate_peak_index.h"
#include "tolvan32/commands/isotope_mass_index.h"
#include "tolvan32/commands/mass_window.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/index/library.h"
#include "tolvan32/commands/tests/engine_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan32::testing {
namespace {

// One MSP item as its text says, read without the engine's reader.
struct MspItem {
  std::string accession;
  std::string formula;
  std::string cas;
  double exactMass = 0;
  std::string precursor;
  std::string ionMode;
  std::string inchiKey;
  std::map<long, double> peaks;  // nominal m/z: the largest abundance there
  std::vector<double> mzs;       // every m/z as written
  double base = 0;
};

std::vector<MspItem> ReadItems(const std::filesystem::path& file, size_t limit) {
  std::vector<MspItem> items;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  MspItem item;
  bool inPeaks = false, any = false;
  auto finish = [&] {
    if (any) items.push_back(std::move(item));
    item = MspItem{};
    inPeaks = any = false;
  };
  while (std::getline(in, line) && items.size() < limit) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      finish();
      continue;
    }
    any = true;
    if (inPeaks) {
      std::istringstream pair(line);
      double mz = 0, ab = 0;
      if (pair >> mz >> ab && ab > 0 && mz >= 0.5) {
        item.mzs.push_back(mz);
        double& at = item.peaks[std::lround(mz)];
        at = std::max(at, ab);
        item.base = std::max(item.base, ab);
      }
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (key == "Formula") item.formula = value;
    if (key == "CAS#") item.cas = value;
    if (key == "ExactMass") item.exactMass = std::atof(value.c_str());
    if (key == "DB#") item.accession = value;
    if (key == "PrecursorMZ") item.precursor = value;
    if (key == "Ion_mode") item.ionMode = value;
    if (key == "InChIKey") item.inchiKey = value;
    if (key == "Num Peaks") inPeaks = true;
  }
  if (items.size() < limit) finish();
  return items;
}

// The identifier of a hit (a packed record: read by value, never bound to a reference).
int32_t IdOf(const EngineHit& h) { return h.id; }

// The resident kilobytes of each file of `folder` that this process maps, from the kernel's
// account of its mappings.
std::map<std::string, long> ResidentKbOfFiles(const std::filesystem::path& folder) {
  const std::string prefix = std::filesystem::canonical(folder).string() + "/";
  std::map<std::string, long> kb;
  std::ifstream smaps("/proc/self/smaps");
  std::string line, file;
  while (std::getline(smaps, line)) {
    if (line.rfind("Rss:", 0) == 0) {
      if (!file.empty()) kb[file] += std::stol(line.substr(4));
      continue;
    }
    // A mapping's first line: "start-end perms offset device inode [path]".
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    if (!(fields >> range >> perms >> offset >> device >> inode) || range.find('-') == std::string::npos) continue;
    std::getline(fields >> std::ws, path);
    file = path.rfind(prefix, 0) == 0 ? std::filesystem::path(path).filename().string() : std::string();
  }
  return kb;
}

// Element counts of a plain formula ("C6H6O"); empty when it is anything else.
std::map<std::string, int> PlainElements(const std::string& f) {
  std::map<std::string, int> out;
  size_t i = 0;
  while (i < f.size()) {
    if (!std::isupper(static_cast<unsigned char>(f[i]))) return {};
    std::string symbol(1, f[i++]);
    if (i < f.size() && std::islower(static_cast<unsigned char>(f[i]))) symbol += f[i++];
    int n = 0;
    bool digits = false;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) n = n * 10 + (f[i++] - '0'), digits = true;
    out[symbol] += digits ? n : 1;
  }
  return out;
}

// The stored intensity of a nominal m/z: the importer's 0..999 scale of the base peak.
long Stored(const MspItem& item, long mz) {
  const auto it = item.peaks.find(mz);
  if (it == item.peaks.end() || item.base <= 0) return 0;
  return std::max(1L, std::lround(it->second * 999 / item.base));
}

// The intensity at a nominal m/z as peak conditions read it: whole percent of the base
// peak (999 once stored), rounded half up.
long PercentAt(const MspItem& item, long mz) { return (Stored(item, mz) * 100 + 499) / 999; }

// The first `items` items of a gzip-compressed MSP file, unpacked into `to`.
bool UnpackFirstItems(const std::filesystem::path& from, const std::filesystem::path& to, size_t items) {
  gzFile in = gzopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::ofstream out(to, std::ios::binary);
  std::vector<char> line(1 << 16);
  size_t done = 0;
  bool inItem = false;
  while (done < items && gzgets(in, line.data(), static_cast<int>(line.size())) != nullptr) {
    const std::string_view text(line.data());
    const bool blank = text.find_first_not_of("\r\n") == std::string_view::npos;
    if (blank && inItem) ++done;
    inItem = !blank;
    out << text;
  }
  gzclose(in);
  return static_cast<bool>(out);
}

struct BuiltLibrary {
  std::filesystem::path folder;
  std::vector<MspItem> items;                    // those the library holds
  std::map<std::string, int32_t> idOf;           // accession -> identifier
  std::map<int32_t, const MspItem*> itemOf;      // identifier -> item
  size_t read = 0;
};

std::string AccessionOf(const StoredSpectrum& s) {
  const size_t at = s.text.find("DB#=");
  if (at == std::string::npos) return {};
  const size_t end = s.text.find(' ', at);
  return s.text.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
}

// Builds a main library of the first `limit` items of `msp` and pairs each with its item.
void Build(const std::filesystem::path& msp, const std::filesystem::path& folder, size_t limit, BuiltLibrary* out) {
  out->folder = folder;
  std::vector<MspItem> items = ReadItems(msp, limit);
  out->read = items.size();
  std::map<std::string, const MspItem*> byAccession;
  for (const MspItem& i : items) byAccession[i.accession] = &i;
  std::unique_ptr<LibraryWriter> writer;
  std::string error;
  ASSERT_EQ(LibraryWriter::Create(folder, LibraryKind::kMain, &writer, &error), kEngineOk) << error;
  // One spectrum at a time: a stored spectrum has room for a structure, so the EI file's
  // spectra held at once would take about 100 MB.
  MspSampleReader reader(msp);
  ASSERT_TRUE(reader.IsOpen()) << msp;
  std::map<int32_t, std::string> accessions;
  StoredSpectrum s;
  for (size_t added = 0; added < limit && reader.Next(s); ++added) {
    ASSERT_EQ(writer->Add(s), kEngineOk);
    accessions[s.id] = AccessionOf(s);
  }
  ASSERT_EQ(writer->Finish(nullptr, &error), kEngineOk) << error;
  out->items.reserve(items.size());
  for (const auto& [id, accession] : accessions) {
    const auto it = byAccession.find(accession);
    if (it == byAccession.end()) continue;
    out->items.push_back(*it->second);
    out->idOf[accession] = id;
  }
  for (const MspItem& i : out->items) out->itemOf[out->idOf[i.accession]] = &i;
}

class MassbankLookupTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    const auto ei = ::testing_support::MassbankFile("ei.msp");
    const auto msms = ::testing_support::MassbankFile("msms.msp.gz");
    if (!ei || !msms) return;
    folder_ = new ::testing_support::TempDir;
    ei_ = new BuiltLibrary;
    msms_ = new BuiltLibrary;
    Build(*ei, folder_->path() / "ei", SIZE_MAX, ei_);
    // The first 6000 tandem spectra keep the suite quick under the sanitizers.
    const auto unpacked = folder_->path() / "msms.msp";
    ASSERT_TRUE(UnpackFirstItems(*msms, unpacked, 6000));
    Build(unpacked, folder_->path() / "msms", 6000, msms_);
  }
  static void TearDownTestSuite() {
    delete ei_;
    delete msms_;
    delete folder_;
    ei_ = msms_ = nullptr;
    folder_ = nullptr;
  }
  void SetUp() override {
    EngineTest::SetUp();
    if (ei_ == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp, msms.msp.gz");
    ASSERT_EQ(Register({ei_->folder, msms_->folder}), kEngineOk);
  }

  // The accessions of a search's hits in one library.
  struct Answer {
    int32_t result = 0;
    std::vector<EngineHit> hits;
  };
  static Answer Search(int32_t code, const std::string& text, std::vector<int> positions, int32_t capacity = 6000,
                       int32_t option = 0) {
    Request req(code);
    for (size_t k = 0; k < positions.size(); ++k) req.r.selection.positions[k] = positions[k];
    req.r.selection.count = static_cast<int32_t>(positions.size());
    std::strncpy(req.r.text, text.c_str(), sizeof req.r.text - 1);
    Answer a;
    a.hits.assign(static_cast<size_t>(capacity) + 8, EngineHit{-7, 0, 0});
    req.r.hits = a.hits.data();
    req.r.hitCapacity = req.r.maxHits = capacity;
    req.r.option = option;
    a.result = req.Call();
    const int32_t n = req.r.hitCount;
    EXPECT_LE(n, capacity);
    bool untouched = true;
    for (size_t i = static_cast<size_t>(std::max(n, 0)); i < a.hits.size(); ++i) untouched = untouched && a.hits[i].id == -7;
    EXPECT_TRUE(untouched) << "written past the count";
    a.hits.resize(static_cast<size_t>(std::max(n, 0)));
    return a;
  }
  // The spectra of `position` that one accurate condition (kind 'A' or 'D', its window from
  // `rangeCode` and `text`, any intensity) finds through the Any Peaks query.
  static Answer AccurateCondition(int position, const std::string& text, int32_t rangeCode, uint32_t kind) {
    Answer a;
    Request range(rangeCode);
    std::strncpy(range.r.text, text.c_str(), sizeof range.r.text - 1);
    a.result = range.Call();
    if (a.result != kEngineOk) return a;
    Request q(ENGINE_ANYPEAKS_BEGIN);
    q.At(position, kSelectionKindMain);
    if ((a.result = q.Call()) != kEngineOk) return a;
    q.r.code = ENGINE_ANYPEAKS_ADD;
    q.r.rangeLow = range.r.rangeLow, q.r.rangeHigh = range.r.rangeHigh;
    q.r.peakValue = 0 | (100 << 16);  // 0 to 100 percent: any peak
    q.r.peakKind = kind;
    if ((a.result = q.Call()) == kEngineOk) {
      a.hits.resize(6000);
      q.r.code = ENGINE_ANYPEAKS_RUN;
      q.r.hits = a.hits.data();
      q.r.hitCapacity = 6000;
      a.result = q.Call();
      a.hits.resize(static_cast<size_t>(std::max(static_cast<int32_t>(q.r.hitCount), 0)));
    }
    q.r.code = ENGINE_ANYPEAKS_END;
    q.Call();
    return a;
  }
  static std::multiset<std::string> Accessions(const BuiltLibrary& lib, const std::vector<EngineHit>& hits, int position) {
    std::multiset<std::string> out;
    for (const EngineHit& h : hits) {
      EXPECT_EQ(h.library, position);
      const int32_t id = h.id;  // packed: read by value
      const auto it = lib.itemOf.find(id);
      out.insert(it == lib.itemOf.end() ? "?" + std::to_string(id) : it->second->accession);
    }
    return out;
  }
  template <typename Pred>
  static std::multiset<std::string> Expected(const BuiltLibrary& lib, Pred pred) {
    std::multiset<std::string> out;
    for (const MspItem& i : lib.items)
      if (pred(i)) out.insert(i.accession);
    return out;
  }

  static ::testing_support::TempDir* folder_;
  static BuiltLibrary* ei_;
  static BuiltLibrary* msms_;
};

::testing_support::TempDir* MassbankLookupTest::folder_ = nullptr;
BuiltLibrary* MassbankLookupTest::ei_ = nullptr;
BuiltLibrary* MassbankLookupTest::msms_ = nullptr;

TEST_F(MassbankLookupTest, LibrariesHoldNearlyEveryItem) {
  EXPECT_GE(ei_->items.size() * 100, ei_->read * 99);
  EXPECT_GE(msms_->items.size() * 100, msms_->read * 99);
}

// The InChIKey index build makes each library's equivalence store; every spectrum with an
// InChIKey is grouped with exactly the spectra whose keys share its first block in the file.
TEST_F(MassbankLookupTest, InChIKeyStoreGroupsEveryKeyByItsFirstBlock) {
  ASSERT_EQ(TAMRIX_OpenDBEx(ei_->folder.c_str(), 0), kTamrixNoStore);  // not built yet
  for (int position : {0, 1}) {
    const BuiltLibrary& lib = position == 0 ? *ei_ : *msms_;
    SCOPED_TRACE(lib.folder.filename().string());
    Request build(ENGINE_BUILD_INCHIKEY_INDEX);
    build.At(position, kSelectionKindMain);
    ASSERT_EQ(build.Call(), kEngineOk);
    std::map<std::string, std::set<int32_t>> bySkeleton;
    for (const MspItem& i : lib.items)
      if (i.inchiKey.size() >= 14) bySkeleton[i.inchiKey.substr(0, 14)].insert(lib.idOf.at(i.accession));
    ASSERT_GT(bySkeleton.size(), 500u);
    tamrix::EquivalenceStore store;
    std::string why;
    ASSERT_TRUE(store.Open(lib.folder / kTamrixMainFileName, &why)) << why;
    size_t grouped = 0;
    for (const MspItem& i : lib.items) {
      const int32_t id = lib.idOf.at(i.accession);
      const std::vector<int32_t> group = store.SkeletonGroup(id);
      if (i.inchiKey.size() < 14) {
        EXPECT_TRUE(group.empty()) << i.accession;
        continue;
      }
      const std::set<int32_t>& expected = bySkeleton.at(i.inchiKey.substr(0, 14));
      ASSERT_EQ(std::set<int32_t>(group.begin(), group.end()), expected) << i.accession;
      grouped += expected.size() > 1 ? 1 : 0;
    }
    EXPECT_GT(grouped, lib.items.size() / 4);
  }

  // Through the database functions: every equivalent of a compound named by CAS number shares
  // a skeleton with it and is another compound.
  ASSERT_EQ(TAMRIX_OpenDBEx(ei_->folder.c_str(), 1), kTamrixModeUnavailable);
  ASSERT_EQ(TAMRIX_OpenDBEx(ei_->folder.c_str(), 0), kTamrixOk);
  std::map<int32_t, std::set<std::string>> skeletonsOfCas;
  auto casNumber = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return std::atoi(text.c_str());
  };
  for (const MspItem& i : ei_->items)
    if (!i.cas.empty() && i.inchiKey.size() >= 14) skeletonsOfCas[casNumber(i.cas)].insert(i.inchiKey.substr(0, 14));
  size_t withEquivalents = 0, missing = 0;
  auto result = std::make_unique<TamrixEquivalents>();
  for (const auto& [cas, skeletons] : skeletonsOfCas) {
    const int32_t e = TAMRIX_GetEq(cas, 1, 1, result.get());
    if (e == kTamrixNotFound) {  // a CAS text the library did not take
      ++missing;
      continue;
    }
    ASSERT_EQ(e, kTamrixOk) << cas;
    withEquivalents += result->count > 0 ? 1 : 0;
    for (int k = 0; k < result->count; ++k) {
      const int32_t other = result->values[k];
      ASSERT_LT(other, 0) << "the library's spectra carry no registry numbers";
      ASSERT_NE(-other, cas);
      const auto theirs = skeletonsOfCas.find(-other);
      ASSERT_NE(theirs, skeletonsOfCas.end()) << -other;
      EXPECT_TRUE(std::any_of(theirs->second.begin(), theirs->second.end(),
                              [&](const std::string& s) { return skeletons.count(s) > 0; }))
          << cas << " and " << -other;
    }
  }
  EXPECT_LT(missing * 100, skeletonsOfCas.size());
  EXPECT_GT(withEquivalents, 0u);
  EXPECT_EQ(TAMRIX_GetEq(999999999, 1, 1, result.get()), kTamrixNotFound);
  TAMRIX_CloseDB();
  EXPECT_EQ(TAMRIX_GetEq(skeletonsOfCas.begin()->first, 1, 1, result.get()), kTamrixNotOpen);
}

TEST_F(MassbankLookupTest, FormulaSearchFindsEverySpectrumOfTheFormula) {
  const std::map<std::string, int> phenol = {{"C", 6}, {"H", 6}, {"O", 1}};
  for (const auto& [position, lib] : {std::pair{0, ei_}, std::pair{1, msms_}}) {
    const auto expected = Expected(*lib, [&](const MspItem& i) { return PlainElements(i.formula) == phenol; });
    for (const std::string text : {"C6H6O", "OC6H6", " C6H5(OH) "}) {
      SCOPED_TRACE(text + " in library " + std::to_string(position));
      const Answer a = Search(ENGINE_SEARCH_FORMULA, text, {position});
      ASSERT_EQ(a.result, kEngineOk);
      EXPECT_EQ(Accessions(*lib, a.hits, position), expected);
    }
  }
  EXPECT_FALSE(Expected(*ei_, [&](const MspItem& i) { return PlainElements(i.formula) == phenol; }).empty());
}

// Registering checks every derived file, but a search of the spectra needs few of them, so
// it keeps none of their pages; a command that reads one brings in the pages it needs.
TEST_F(MassbankLookupTest, RegisteringKeepsNoPageOfTheDerivedFilesAndACommandReadsWhatItNeeds) {
  const std::string store(StoreFileName(LibraryKind::kMain));
  const std::map<std::string, long> registered = ResidentKbOfFiles(ei_->folder);
  ASSERT_GT(registered.size(), 10u) << "the derived files are mapped";
  for (const auto& [file, kb] : registered) {
    if (file != store) {
      EXPECT_EQ(kb, 0) << file;
    }
  }
  const std::map<std::string, int> phenol = {{"C", 6}, {"H", 6}, {"O", 1}};
  const auto expected = Expected(*ei_, [&](const MspItem& i) { return PlainElements(i.formula) == phenol; });
  ASSERT_FALSE(expected.empty());
  const Answer a = Search(ENGINE_SEARCH_FORMULA, "C6H6O", {0});
  ASSERT_EQ(a.result, kEngineOk);
  EXPECT_EQ(Accessions(*ei_, a.hits, 0), expected);
  EXPECT_GT(ResidentKbOfFiles(ei_->folder).at("FORM.IN6"), 0) << "the formula search read the formula index";
}

TEST_F(MassbankLookupTest, CasSearchFindsEveryCasNumberPresent) {
  std::map<int32_t, std::multiset<std::string>> byCas;
  for (const MspItem& i : ei_->items) {
    std::string digits;
    // The first of several numbers is the spectrum's CAS number.
    for (char c : i.cas.substr(0, i.cas.find(' '))) if (c != '-') digits += c;
    if (digits.empty() || digits.size() >= 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    // Numbers whose check digit is wrong (EC numbers in the CAS field) are not CAS numbers:
    // the importer keeps none, so none is found.
    int sum = 0;
    for (size_t k = 1; k < digits.size(); ++k) sum += static_cast<int>(k) * (digits[digits.size() - 1 - k] - '0');
    if (sum % 10 == digits.back() - '0') {
      byCas[std::stoi(digits)].insert(i.accession);
    } else {
      EXPECT_TRUE(Search(ENGINE_SEARCH_CAS, digits, {0}, 5000).hits.empty()) << i.cas;
    }
  }
  ASSERT_GT(byCas.size(), 1000u);
  size_t checked = 0;
  for (const auto& [cas, expected] : byCas) {
    // The number as the client formats it, and for every tenth one the typed text.
    const MspItem& first = *ei_->itemOf.at(ei_->idOf.at(*expected.begin()));
    const Answer byNumber = Search(ENGINE_SEARCH_CAS, std::to_string(cas), {0}, 5000);
    ASSERT_EQ(byNumber.result, kEngineOk) << cas;
    EXPECT_EQ(Accessions(*ei_, byNumber.hits, 0), expected) << cas;
    if (++checked % 10 == 0) {
      const Answer typed = Search(ENGINE_FIND_CAS_ONE_LIBRARY, first.cas, {0}, 5000);
      EXPECT_EQ(typed.result, kEngineOk);
      EXPECT_EQ(Accessions(*ei_, typed.hits, 0), expected) << first.cas;
    }
  }
}

TEST_F(MassbankLookupTest, ExactMassSearchFindsTheMassesOfTheFormulas) {
  // The compound's exact mass from its formula with the code's element table; the mass the
  // file gives where the formula cannot be read.
  const auto massOf = [](const MspItem& i) {
    const auto m = chem::FormulaExactMass(i.formula);
    return m ? m->mass : i.exactMass;
  };
  const double target = 94.0419, tolerance = 0.005;
  const auto expected = Expected(*ei_, [&](const MspItem& i) { return std::abs(massOf(i) - target) <= tolerance; });
  ASSERT_FALSE(expected.empty());
  const Answer a = Search(ENGINE_SEARCH_EXACT_MASS, "m=94.0419 a=5 ", {0});
  ASSERT_EQ(a.result, kEngineOk);
  EXPECT_EQ(Accessions(*ei_, a.hits, 0), expected);
  // Nearest first.
  for (size_t k = 1; k < a.hits.size(); ++k) {
    EXPECT_LE(std::abs(massOf(*ei_->itemOf.at(IdOf(a.hits[k - 1]))) - target),
              std::abs(massOf(*ei_->itemOf.at(IdOf(a.hits[k]))) - target) + 1e-6);
  }
  // The same compound asked as the m/z of its radical cation, and as its formula.
  const Answer asIon = Search(ENGINE_SEARCH_EXACT_MASS, "m=94.041315 a=5 c=1 e=1 ", {0});
  EXPECT_EQ(Accessions(*ei_, asIon.hits, 0), expected);
  const Answer asFormula = Search(ENGINE_SEARCH_EXACT_MASS, "f=C6H6O a=5 ", {0});
  EXPECT_EQ(Accessions(*ei_, asFormula.hits, 0), expected);
  // Among the two most abundant isotope peaks the 13C peak of C6H6O (95.045) is found too.
  const Answer isotopes = Search(ENGINE_SEARCH_EXACT_MASS, "m=95.0452 a=2 ", {0}, 6000, 2);
  ASSERT_EQ(isotopes.result, kEngineOk);
  const auto found = Accessions(*ei_, isotopes.hits, 0);
  for (const std::string& acc : Expected(*ei_, [](const MspItem& i) { return PlainElements(i.formula) == std::map<std::string, int>{{"C", 6}, {"H", 6}, {"O", 1}}; })) {
    EXPECT_EQ(found.count(acc), 1u) << acc;
  }
}

TEST_F(MassbankLookupTest, PrecursorSearchFindsPositiveIonsInTheWindow) {
  const double target = 195.0877, tolerance = target * 10e-6;
  const auto expected = Expected(*msms_, [&](const MspItem& i) {
    char* end = nullptr;
    const double mz = std::strtod(i.precursor.c_str(), &end);
    return end != i.precursor.c_str() && i.ionMode == "P" && std::abs(mz - target) <= tolerance;
  });
  ASSERT_FALSE(expected.empty());
  const Answer a = Search(ENGINE_SEARCH_PRECURSOR, "m=195.0877 r=10 p=+ ", {0, 1});
  ASSERT_EQ(a.result, kEngineOk);
  EXPECT_EQ(Accessions(*msms_, a.hits, 1), expected);
  // The protonated ion of caffeine's formula: its window is centred on the ion's own m/z.
  const double ion = chem::FormulaExactMass("C8H11N4O2+")->mass;
  EXPECT_NEAR(ion, 195.087652, 1e-5);
  const auto expectedIon = Expected(*msms_, [&](const MspItem& i) {
    char* end = nullptr;
    const double mz = std::strtod(i.precursor.c_str(), &end);
    return end != i.precursor.c_str() && i.ionMode == "P" && std::abs(mz - ion) <= ion * 10e-6;
  });
  const Answer byFormula = Search(ENGINE_SEARCH_PRECURSOR, "f=C8H10N4O2 r=10 g=1H c=1 ", {1});
  EXPECT_EQ(Accessions(*msms_, byFormula.hits, 1), expectedIon);
}

// Intensities in whole percent of the base peak, the scale the client's editors ask for.
TEST_F(MassbankLookupTest, AnyPeaksFindsStrong91WithSome65) {
  const auto strong91 = [](const MspItem& i) { return PercentAt(i, 91) >= 50; };
  const auto some65 = [](const MspItem& i) { return PercentAt(i, 65) >= 1 && PercentAt(i, 65) <= 20; };
  const auto expected = Expected(*ei_, [&](const MspItem& i) { return strong91(i) && some65(i); });
  const size_t only91 = Expected(*ei_, strong91).size();
  const size_t only65 = Expected(*ei_, some65).size();
  ASSERT_FALSE(expected.empty());

  Request q(ENGINE_ANYPEAKS_BEGIN);
  q.At(0, kSelectionKindMain);
  ASSERT_EQ(q.Call(), kEngineOk);
  q.r.code = ENGINE_ANYPEAKS_ADD;
  q.r.rangeLow = 91, q.r.rangeHigh = 50, q.r.peakValue = 100, q.r.peakKind = 'N';
  ASSERT_EQ(q.Call(), kEngineOk);
  EXPECT_EQ(static_cast<size_t>(q.r.combinedCount), only91);
  q.r.rangeLow = 65, q.r.rangeHigh = 1, q.r.peakValue = 20, q.r.peakKind = 'N';
  ASSERT_EQ(q.Call(), kEngineOk);
  EXPECT_EQ(static_cast<size_t>(q.r.combinedCount), expected.size());
  EXPECT_EQ(static_cast<size_t>(PerConditionCounts(q.r)[0]), only91);
  EXPECT_EQ(static_cast<size_t>(PerConditionCounts(q.r)[1]), only65);

  std::vector<EngineHit> hits(6000);
  q.r.code = ENGINE_ANYPEAKS_RUN;
  q.r.hits = hits.data();
  q.r.hitCapacity = 6000;
  q.r.minConditions = 0;
  ASSERT_EQ(q.Call(), kEngineOk);
  hits.resize(static_cast<size_t>(static_cast<int32_t>(q.r.hitCount)));
  EXPECT_EQ(Accessions(*ei_, hits, 0), expected);
  // One of the two suffices: every spectrum of either.
  hits.assign(6000, {});
  q.r.hits = hits.data();
  q.r.minConditions = 1;
  ASSERT_EQ(q.Call(), kEngineOk);
  EXPECT_EQ(static_cast<size_t>(static_cast<int32_t>(q.r.hitCount)),
            Expected(*ei_, [&](const MspItem& i) { return strong91(i) || some65(i); }).size());
  q.r.code = ENGINE_ANYPEAKS_END;
  EXPECT_EQ(q.Call(), kEngineOk);
  q.r.code = ENGINE_ANYPEAKS_ADD;  // ended: nothing to add to
  EXPECT_EQ(q.Call(), kEngineBadArgument);
}

// Accurate peaks of the tandem spectra: an m/z in positive mode, and a loss from the
// precursor.
TEST_F(MassbankLookupTest, AnyPeaksAccurateMzAndLoss) {
  const auto precursorOf = [](const MspItem& i) {
    char* end = nullptr;
    const double mz = std::strtod(i.precursor.c_str(), &end);
    return end != i.precursor.c_str() ? mz : 0.0;
  };
  struct Case {
    const char* text;
    int32_t rangeCode;
    uint32_t kind;
    std::function<bool(const MspItem&)> expected;
  };
  const Case cases[] = {
      {"m=105.0699 a=3 p=+ ", ENGINE_MASS_RANGE_OF_MZ_TEXT, 'A' | 0x20000,
       [](const MspItem& i) {
         return i.ionMode == "P" &&
                std::any_of(i.mzs.begin(), i.mzs.end(), [](double mz) { return std::abs(mz - 105.0699) <= 0.003; });
       }},
      {"f=H2O a=3 ", ENGINE_MASS_RANGE_OF_LOSS_TEXT, 'D',
       [&](const MspItem& i) {
         const double top = precursorOf(i);
         return top > 0 && std::any_of(i.mzs.begin(), i.mzs.end(), [&](double mz) {
                  return std::abs(top - mz - 18.010565) <= 0.003;
                });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto expected = Expected(*msms_, c.expected);
    ASSERT_FALSE(expected.empty());
    const Answer a = AccurateCondition(1, c.text, c.rangeCode, c.kind);
    ASSERT_EQ(a.result, kEngineOk);
    EXPECT_EQ(Accessions(*msms_, a.hits, 1), expected);
  }
}

TEST_F(MassbankLookupTest, IdentifiersRangesAndPages) {
  const Answer range = Search(ENGINE_FIND_BY_ID, " 3 - 7 ", {0});
  ASSERT_EQ(range.result, kEngineOk);
  ASSERT_EQ(range.hits.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(IdOf(range.hits[static_cast<size_t>(i)]), 3 + i);
  // Without a hit array: the one spectrum's locator.
  Request one(ENGINE_FIND_BY_ID);
  one.At(1, kSelectionKindMain);
  std::strcpy(one.r.text, "12");
  ASSERT_EQ(one.Call(), kEngineOk);
  EXPECT_EQ(static_cast<int32_t>(one.r.spectrumId), 12);
  EXPECT_EQ(one.r.spectrumLibrary, 1);
  std::strcpy(one.r.text, "99999999");
  EXPECT_EQ(one.Call(), kEngineNotFound);

  // Pages of 6000 cover the library once, in identifier order; a short page ends it.
  std::vector<int32_t> listed;
  std::vector<int32_t> pageSizes;
  for (bool first = true;; first = false) {
    const Answer page = Search(ENGINE_LIST_SEQUENTIAL, first ? "0" : "", {0});
    ASSERT_EQ(page.result, kEngineOk);
    pageSizes.push_back(static_cast<int32_t>(page.hits.size()));
    for (const EngineHit& h : page.hits) listed.push_back(IdOf(h));
    if (page.hits.size() != 6000) break;
  }
  ASSERT_EQ(listed.size(), ei_->items.size());
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  EXPECT_EQ(pageSizes.front(), 6000);
}

TEST_F(MassbankLookupTest, FullListsSayTheyAreIncompleteAndKeepValidHits) {
  // Every compound between 100 and 300 u in both libraries: more than the 6000 hits the
  // client has room for. Every precursor between 100 and 500 in the tandem part: more than
  // a list of 1000. The hits written are the nearest ones.
  const Answer wide = Search(ENGINE_SEARCH_EXACT_MASS, "m=200 a=100000 ", {0, 1});
  EXPECT_EQ(wide.result, kEngineTooManySimilar);
  ASSERT_EQ(wide.hits.size(), 6000u);
  const Answer wider = Search(ENGINE_SEARCH_PRECURSOR, "m=300 a=200000 p=0 ", {1}, 1000);
  EXPECT_EQ(wider.result, kEngineTooManySimilar);
  EXPECT_EQ(wider.hits.size(), 1000u);
  const Answer narrower = Search(ENGINE_SEARCH_PRECURSOR, "m=300 a=10000 p=0 ", {1});
  ASSERT_EQ(narrower.result, kEngineOk);
  ASSERT_GT(narrower.hits.size(), 0u);
  ASSERT_LT(narrower.hits.size(), 1000u);
  std::multiset<std::string> kept = Accessions(*msms_, wider.hits, 1);
  for (const std::string& acc : Accessions(*msms_, narrower.hits, 1)) EXPECT_EQ(kept.count(acc), 1u) << acc;
  // A small capacity gets the first hits of the full answer.
  const Answer all = Search(ENGINE_SEARCH_FORMULA, "C6H6O", {0});
  ASSERT_GT(all.hits.size(), 3u);
  const Answer three = Search(ENGINE_SEARCH_FORMULA, "C6H6O", {0}, 3);
  EXPECT_EQ(three.result, kEngineTooManySimilar);
  ASSERT_EQ(three.hits.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(IdOf(three.hits[i]), IdOf(all.hits[i]));
  // The MW search says so too (it used to cut its list without a word).
  const Answer mw = Search(ENGINE_SEARCH_MW, "94", {0}, 3);
  EXPECT_EQ(mw.result, kEngineTooManySimilar);
  EXPECT_EQ(mw.hits.size(), 3u);
  const Answer ids = Search(ENGINE_FIND_BY_ID, "1-2000", {0}, 1000);
  EXPECT_EQ(ids.result, kEngineTooManySimilar);
  EXPECT_EQ(ids.hits.size(), 1000u);
}

TEST_F(MassbankLookupTest, BadInputIsRefusedAndSearchesNothing) {
  struct Case {
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {ENGINE_SEARCH_FORMULA, "C6H6Xx"},       {ENGINE_SEARCH_FORMULA, ""},
      {ENGINE_SEARCH_FORMULA, "C6(H6O"},       {ENGINE_SEARCH_CAS, "108-95-2x"},
      {ENGINE_SEARCH_CAS, ""},                 {ENGINE_FIND_CAS_ONE_LIBRARY, "-108952"},
      {ENGINE_SEARCH_EXACT_MASS, "m=abc "},    {ENGINE_SEARCH_EXACT_MASS, "m=-94 a=5 "},
      {ENGINE_SEARCH_EXACT_MASS, "f=C6Q a=5 "}, {ENGINE_SEARCH_EXACT_MASS, "m=94 a=-5 "},
      {ENGINE_SEARCH_PRECURSOR, "m=195.08 r=10 g=Zz c=1 "}, {ENGINE_SEARCH_PRECURSOR, "195.0877"},
      {ENGINE_FIND_BY_ID, "7-3"},              {ENGINE_FIND_BY_ID, "-1"},
      {ENGINE_FIND_BY_ID, "-5-3"},             {ENGINE_FIND_BY_ID, "abc"},
      {ENGINE_FIND_BY_ID, "F=list.txt"},       {ENGINE_FIND_BY_REGISTRY_NUMBER, "9-1"},
      {ENGINE_LIST_SEQUENTIAL, "5"},           {ENGINE_MASS_RANGE_OF_TEXT, "x=1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " to " + std::to_string(c.code));
    const Answer a = Search(c.code, c.text, {0, 1});
    EXPECT_EQ(a.result, kEngineBadArgument);
    EXPECT_TRUE(a.hits.empty());
  }
  // Peak conditions that cannot be met, and a run before any condition.
  Request q(ENGINE_ANYPEAKS_BEGIN);
  q.At(0, kSelectionKindMain);
  ASSERT_EQ(q.Call(), kEngineOk);
  q.r.code = ENGINE_ANYPEAKS_ADD;
  for (const auto& [mz, low, high, kind] : {std::tuple{91, 60, 50, 'N'}, std::tuple{0, 1, 100, 'N'},
                                            std::tuple{91, 1, 100, 'Q'}, std::tuple{91, -1, 100, 'L'}}) {
    q.r.rangeLow = mz, q.r.rangeHigh = low, q.r.peakValue = high, q.r.peakKind = static_cast<uint32_t>(kind);
    EXPECT_EQ(q.Call(), kEngineBadArgument) << mz << " " << kind;
  }
  q.r.peakKind = 'E', q.r.rangeLow = 0, q.r.rangeHigh = 0;  // no window from command 88
  EXPECT_EQ(q.Call(), kEngineBadArgument);
  std::vector<EngineHit> hits(10);
  q.r.code = ENGINE_ANYPEAKS_RUN;
  q.r.hits = hits.data();
  q.r.hitCapacity = 10;
  EXPECT_EQ(q.Call(), kEngineBadArgument);
  q.r.code = ENGINE_ANYPEAKS_END;
  EXPECT_EQ(q.Call(), kEngineOk);
}

TEST_F(MassbankLookupTest, MassRangesAndExactMassPeakConditions) {
  Request range(ENGINE_MASS_RANGE_OF_TEXT);
  std::strcpy(range.r.text, "f=C6H6O ");
  ASSERT_EQ(range.Call(), kEngineOk);
  EXPECT_EQ(static_cast<int32_t>(range.r.rangeLow), static_cast<int32_t>(range.r.rangeHigh));
  EXPECT_NEAR(UnpackMass(static_cast<uint32_t>(range.r.rangeLow)), 94.041865, 1e-5);
  std::strcpy(range.r.text, "m=94.0419 a=5 ");
  ASSERT_EQ(range.Call(), kEngineOk);
  EXPECT_NEAR(UnpackMass(static_cast<uint32_t>(range.r.rangeLow)), 94.0369, 1e-5);
  EXPECT_NEAR(UnpackMass(static_cast<uint32_t>(range.r.rangeHigh)), 94.0469, 1e-5);

  // Kind E takes that window: the same spectra as the exact-mass search.
  Request q(ENGINE_ANYPEAKS_BEGIN);
  q.At(0, kSelectionKindMain);
  ASSERT_EQ(q.Call(), kEngineOk);
  q.r.code = ENGINE_ANYPEAKS_ADD;
  q.r.rangeLow = range.r.rangeLow, q.r.rangeHigh = range.r.rangeHigh, q.r.peakKind = 'E';
  ASSERT_EQ(q.Call(), kEngineOk);
  const Answer exact = Search(ENGINE_SEARCH_EXACT_MASS, "m=94.0419 a=5 ", {0});
  EXPECT_EQ(static_cast<int32_t>(q.r.combinedCount), static_cast<int32_t>(exact.hits.size()));
  q.r.code = ENGINE_ANYPEAKS_END;
  q.Call();
}

TEST_F(MassbankLookupTest, CapabilitiesFollowWhatTheLibrariesHold) {
  for (const auto& [what, ei, msms] : {std::tuple{"6", 0, 0}, std::tuple{"2", 1, 0}}) {
    std::vector<int32_t> answer(2, -1);
    Request req(ENGINE_QUERY_LIBRARY_FILES);
    std::strcpy(req.r.text, what);
    req.r.intOut = answer.data();
    ASSERT_EQ(req.Call(), kEngineOk);
    EXPECT_EQ(answer[0], ei) << what;
    EXPECT_EQ(answer[1], msms) << what;
  }
}

// What a status procedure heard during an index build.
struct BuildLog {
  std::vector<int> percents;
  int cancelAfterQueries = -1;  // answer "stop" to this cancel query (-1: never)
  int queries = 0;
};
BuildLog* gBuildLog = nullptr;
void LogBuild(EngineStatus* s) {
  if (s->kind == kEngineStatusPercent) gBuildLog->percents.push_back(s->percent);
  if (s->kind == kEngineStatusCancelQuery) s->reply = gBuildLog->queries++ == gBuildLog->cancelAfterQueries ? 1 : 0;
}

int32_t BuildIndex(int32_t code, int position, BuildLog* log) {
  Request build(code);
  build.At(position, kSelectionKindMain);
  build.r.statusProc = LogBuild;
  build.r.progressFrom = build.r.progressTo = 0;  // the engine drives the whole bar
  gBuildLog = log;
  const int32_t result = build.Call();
  gBuildLog = nullptr;
  return result;
}

void DamageOneByte(const std::filesystem::path& file) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(0, std::ios::end);
  const auto size = static_cast<std::streamoff>(f.tellg());
  f.seekp(size - 3);
  f.put('\x5A');
}

// The exact-mass index (86) and the accurate m/z and loss index (102) of both libraries:
// written under the names the client looks for, current for the library, and the isotope
// exact-mass searches and accurate peak conditions answer from them exactly as they do
// without them (working out each compound's isotope pattern, reading the store's peaks);
// a damaged file is passed over and the answers stay.
TEST_F(MassbankLookupTest, IndexBuildsAnswerAsTheSearchesWithoutThem) {
  const std::vector<std::filesystem::path> folders = {ei_->folder, msms_->folder};
  size_t isotopeHits = 0;
  const auto answers = [&] {
    std::vector<std::vector<int32_t>> out;
    isotopeHits = 0;
    for (int position : {0, 1}) {
      const BuiltLibrary& lib = position == 0 ? *ei_ : *msms_;
      // Each compound's monoisotopic peak, its 13C peak and its M+2 peak (Cl, Br, S, 13C2),
      // asked among its 1, 2, 3 and 5 most abundant isotope peaks.
      for (size_t i = 0; i < lib.items.size(); i += lib.items.size() / 60) {
        const MspItem& item = lib.items[i];
        const auto formulaMass = chem::FormulaExactMass(item.formula);
        if (!formulaMass || !(formulaMass->mass > 0)) continue;
        const double mono = formulaMass->mass;
        for (const auto& [shift, k] : {std::pair{0.0, 1}, std::pair{1.003355, 2}, std::pair{1.99705, 3},
                                       std::pair{1.003355, 5}, std::pair{2.00671, 5}}) {
          char text[64];
          std::snprintf(text, sizeof text, "m=%.5f a=4 ", mono + shift);
          const Answer a = Search(ENGINE_SEARCH_EXACT_MASS, text, {position}, 6000, k);
          EXPECT_EQ(a.result, kEngineOk) << text;
          std::vector<int32_t> ids;
          for (const EngineHit& h : a.hits) ids.push_back(IdOf(h));
          if (shift > 0) isotopeHits += ids.size();
          out.push_back(std::move(ids));
        }
      }
      for (const auto& [text, code, kind] :
           {std::tuple{"m=105.0699 a=3 p=+ ", ENGINE_MASS_RANGE_OF_MZ_TEXT, uint32_t{'A' | 0x20000}},
            std::tuple{"m=91.0542 a=5 ", ENGINE_MASS_RANGE_OF_MZ_TEXT, uint32_t{'A'}},
            std::tuple{"f=H2O a=3 ", ENGINE_MASS_RANGE_OF_LOSS_TEXT, uint32_t{'D'}},
            std::tuple{"f=CO2 a=3 p=- ", ENGINE_MASS_RANGE_OF_LOSS_TEXT, uint32_t{'D' | 0x10000}}}) {
        const Answer a = AccurateCondition(position, text, code, kind);
        EXPECT_EQ(a.result, kEngineOk) << text;
        std::vector<int32_t> ids;
        for (const EngineHit& h : a.hits) ids.push_back(IdOf(h));
        out.push_back(std::move(ids));
      }
    }
    return out;
  };
  const auto without = answers();
  ASSERT_GT(isotopeHits, 100u);  // the isotope peaks find compounds
  size_t accurateHits = 0;
  for (size_t i = without.size() - 4; i < without.size(); ++i) accurateHits += without[i].size();
  ASSERT_GT(accurateHits, 10u);

  for (int position : {0, 1}) {
    SCOPED_TRACE(folders[static_cast<size_t>(position)].filename().string());
    for (int32_t code : {ENGINE_BUILD_EXACT_MW_INDEX, ENGINE_BUILD_ACCURATE_MZ_INDEX}) {
      BuildLog log;
      ASSERT_EQ(BuildIndex(code, position, &log), kEngineOk) << code;
      ASSERT_FALSE(log.percents.empty());
      EXPECT_EQ(log.percents.back(), 100);
      EXPECT_TRUE(std::is_sorted(log.percents.begin(), log.percents.end())) << code;
    }
    for (const char* name : {"EXACTMW.IN6", "PEAK_EM1.DBU", "PEAK_EM1.INU", "LOSS_EM1.DBU", "LOSS_EM1.INU"})
      EXPECT_TRUE(std::filesystem::exists(folders[static_cast<size_t>(position)] / name)) << name;
  }
  // The files are current for the libraries as the searches open them.
  const auto current = [&](int position) {
    std::unique_ptr<Library> library;
    EXPECT_EQ(Library::Open(folders[static_cast<size_t>(position)], &library), kEngineOk);
    std::shared_ptr<const LibraryIndex> snapshot;
    EXPECT_EQ(library->Index(&snapshot), kEngineOk);
    const uint64_t generation = GenerationOf(*snapshot);
    return std::pair{IsotopeMassIndex::Open(folders[static_cast<size_t>(position)] / "EXACTMW.IN6", generation,
                                            snapshot->size()) != nullptr,
                     AccuratePeakIndex::Open(folders[static_cast<size_t>(position)], generation, snapshot->size()) !=
                         nullptr};
  };
  // A new run of the engine, which keeps nothing of the last one.
  const auto restart = [&] {
    Request close(ENGINE_CLOSE);
    ASSERT_EQ(close.Call(), kEngineOk);
    Request open(ENGINE_OPEN);
    std::strcpy(open.r.text, "8192");
    ASSERT_EQ(open.Call(), kEngineOk);
    ASSERT_EQ(Register(folders), kEngineOk);
  };
  for (int position : {0, 1}) EXPECT_EQ(current(position), std::pair(true, true)) << position;
  restart();  // reads the files
  EXPECT_EQ(answers(), without);

  for (const auto& folder : folders) {
    DamageOneByte(folder / "EXACTMW.IN6");
    DamageOneByte(folder / "LOSS_EM1.INU");
  }
  for (int position : {0, 1}) EXPECT_EQ(current(position), std::pair(false, false)) << position;
  restart();
  EXPECT_EQ(answers(), without);
  for (const auto& folder : folders)
    for (const char* name : {"EXACTMW.IN6", "PEAK_EM1.DBU", "PEAK_EM1.INU", "LOSS_EM1.DBU", "LOSS_EM1.INU"})
      std::filesystem::remove(folder / name);
}

// A build the status procedure stops writes no file; a request without a registered library
// is refused.
TEST_F(MassbankLookupTest, IndexBuildsStopWhenAskedAndRefuseBadRequests) {
  for (const auto& [code, file] : {std::pair{ENGINE_BUILD_EXACT_MW_INDEX, "EXACTMW.IN6"},
                                   std::pair{ENGINE_BUILD_ACCURATE_MZ_INDEX, "PEAK_EM1.DBU"},
                                   std::pair{ENGINE_BUILD_HYBRID_INDEX, "LOSS_AM0.IN6"}}) {
    SCOPED_TRACE(code);
    std::filesystem::remove(msms_->folder / file);
    BuildLog log;
    log.cancelAfterQueries = 1;
    EXPECT_EQ(BuildIndex(code, 1, &log), kEngineCancelled);
    EXPECT_FALSE(std::filesystem::exists(msms_->folder / file));
    Request none(code);
    EXPECT_EQ(none.Call(), kEngineBadArgument);  // no library selected
    Request unregistered(code);
    unregistered.At(7, kSelectionKindMain);
    EXPECT_NE(unregistered.Call(), kEngineOk);
  }
}

// Registry numbers live in user libraries too; names come with the hits.
TEST_F(EngineTest, RegistryNumbersWithNames) {
  auto spectra = Sample(12);
  if (spectra.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  for (size_t i = 0; i < spectra.size(); ++i) spectra[i].registryNumber = 1000 + static_cast<int32_t>(i);
  const auto folder = BuildLibrary("reg", LibraryKind::kUser, spectra);
  ASSERT_EQ(Register({folder}), kEngineOk);
  Request req(ENGINE_FIND_BY_REGISTRY_NUMBER);
  req.At(0);
  std::strcpy(req.r.text, "1003-1005");
  std::vector<EngineHit> hits(5000);
  std::vector<int32_t> offsets(5000, -9);
  std::vector<char> names(650000, 'x');
  req.r.hits = hits.data();
  req.r.hitCapacity = req.r.maxHits = 5000;
  req.r.aux = offsets.data();
  req.r.textBuffer2 = names.data();
  req.r.bufferSize = static_cast<int32_t>(names.size());
  ASSERT_EQ(req.Call(), kEngineOk);
  ASSERT_EQ(static_cast<int32_t>(req.r.hitCount), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_GE(offsets[static_cast<size_t>(i)], 0);
    EXPECT_EQ(std::string(names.data() + offsets[static_cast<size_t>(i)]), spectra[static_cast<size_t>(3 + i)].name);
  }
  // A names buffer too small for the second name: no offset for it, nothing written past it.
  const int32_t room = static_cast<int32_t>(spectra[3].name.size() + 1);
  std::fill(names.begin(), names.end(), 'x');
  req.r.bufferSize = room;
  ASSERT_EQ(req.Call(), kEngineOk);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], -1);
  EXPECT_EQ(names[static_cast<size_t>(room)], 'x');
}

// The sorted keys the look-ups read are derived files: damaged ones are made again from the
// store, and the answers stay what they were.
TEST_F(EngineTest, DamagedKeyFilesAreMadeAgainFromTheStore) {
  auto spectra = Sample(40);
  if (spectra.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  spectra[5].casNumber = 108952;
  const auto folder = BuildLibrary("keys", LibraryKind::kUser, spectra);
  const auto ask = [](int32_t code, const std::string& text) {
    Request req(code);
    req.At(0);
    std::strncpy(req.r.text, text.c_str(), sizeof req.r.text - 1);
    std::vector<EngineHit> hits(6000);
    req.r.hits = hits.data();
    req.r.hitCapacity = 6000;
    EXPECT_EQ(req.Call(), kEngineOk) << text;
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < req.r.hitCount; ++i) ids.push_back(IdOf(hits[static_cast<size_t>(i)]));
    return ids;
  };
  const std::string formula = spectra[7].formula;
  const auto queries = {std::pair{ENGINE_SEARCH_FORMULA, formula}, std::pair{ENGINE_SEARCH_CAS, std::string("108-95-2")},
                        std::pair{ENGINE_SEARCH_EXACT_MASS, "f=" + formula + " a=5 "}};
  ASSERT_EQ(Register({folder}), kEngineOk);
  std::vector<std::vector<int32_t>> before;
  for (const auto& [code, text] : queries) before.push_back(ask(code, text));
  EXPECT_EQ(before[1], (std::vector<int32_t>{6}));
  ASSERT_FALSE(before[0].empty());
  ASSERT_FALSE(before[2].empty());

  Request close(ENGINE_CLOSE);
  ASSERT_EQ(close.Call(), kEngineOk);
  for (const char* name : {"FORM.INU", "REGISTRY.INU", "PEAK_AM0.INU"}) {
    std::fstream file(folder / name, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file) << name;
    file.seekp(80);
    file.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
  }
  Request open(ENGINE_OPEN);
  std::strcpy(open.r.text, "8192");
  ASSERT_EQ(open.Call(), kEngineOk);
  ASSERT_EQ(Register({folder}), kEngineOk);
  size_t k = 0;
  for (const auto& [code, text] : queries) EXPECT_EQ(ask(code, text), before[k++]) << text;
}

TEST(TagAndPeptideTexts, SyntaxChecks) {
  struct Case {
    const char* tags;
    const char* peptide;
    bool valid;
  };
  const Case cases[] = {
      {"Collision_energy=35\nInstrument", "", true},
      {"", "PEPTIDE\nACDXK", true},
      {"=35", "", false},
      {"Energy>", "", false},
      {"", "PEPTIDEZ", false},
      {"", "pep", false},
      // The forms the tags editor shows as its help, one a line, CR LF as a search sends them.
      {"Tag = \"string\"\r\nTag = 1.23\r\nTag = substring\r\nTag = 12:34\r\nTag > 1.234\r\n"
       "Tag = ^\"string\"\r\nTag = ^substring\r\nTag = ^12:34", "", true},
      {"Tag = \"open", "", false},
      {"Tag = \"a\"b\"", "", false},
      {"Tag = ^", "", false},
      {"Tag : 1", "", false},
      {"T\xe9g = 1", "", false},
      // The peptide editor's legend: termini, sets and any residue.
      {"", ".ACG\nEHR.\nSPY\n[ET]\n[^ET]\n?\nA[^P]?K.", true},
      {"", "[]", false},
      {"", "[^]", false},
      {"", "[ET", false},
      {"", "A.C", false},
      {"", ".", false},
      {"", "..", false},
  };
  Request open(ENGINE_OPEN);
  std::strcpy(open.r.text, "8192");
  ASSERT_EQ(open.Call(), kEngineOk);
  for (const Case& c : cases) {
    for (int32_t code : {ENGINE_CHECK_TAGS_TEXT, ENGINE_CHECK_PEPTIDE_TEXT}) {
      EngineConstraintBlock block;
      std::memset(&block, 0, sizeof block);
      std::strcpy(block.tags, c.tags);
      std::strcpy(block.peptide, c.peptide);
      Request req(code);
      req.r.constraints = &block;
      const bool relevant = code == ENGINE_CHECK_TAGS_TEXT ? *c.tags != 0 : *c.peptide != 0;
      EXPECT_EQ(req.Call(), relevant && !c.valid ? kEngineBadArgument : kEngineOk) << c.tags << "|" << c.peptide;
    }
  }
  Request close(ENGINE_CLOSE);
  close.Call();
}

TEST(MassWindows, Arithmetic) {
  struct Case {
    const char* text;
    MassRole role;
    double target;
    double halfWidth;
    int polarity;
  };
  const double me = chem::kElectronMass, h = 1.00782503223;
  const double caffeine = 8 * 12.0 + 10 * h + 4 * 14.00307400443 + 2 * 15.99491461957;
  const Case cases[] = {
      {"m=100 a=5 ", MassRole::kCompoundMass, 100, 0.005, 0},
      {"m=100 r=10 ", MassRole::kCompoundMass, 100, 0.001, 0},
      {"m=50 a=1 c=2 e=1 ", MassRole::kCompoundMass, 100 + 2 * me, 0.002, 0},
      {"m=50 a=1 c=2 e=0 ", MassRole::kCompoundMass, 100, 0.002, 0},
      {"m=118.0106 l=H2O ", MassRole::kCompoundMass, 118.0106 - 0 + 18.0105646863, 0, 0},
      {"f=C8H10N4O2 g=1H c=1 ", MassRole::kPrecursorMz, caffeine + h - me, 0, 1},
      {"f=C8H10N4O2 l=1H c=-1 ", MassRole::kPrecursorMz, caffeine - h + me, 0, -1},
      {"m=195.0877 p=0 ", MassRole::kPrecursorMz, 195.0877, 0, 0},
      {"f=C7H7 p=+ ", MassRole::kPeakMz, 7 * 12.0 + 7 * h - me, 0, 1},
      {"f=[C7H7]+ ", MassRole::kCompoundMass, 7 * 12.0 + 7 * h - me, 0, 0},
      {"f=H2O ", MassRole::kLoss, 2 * h + 15.99491461957, 0, 0},
  };
  for (const Case& c : cases) {
    MassWindow w;
    std::string why;
    ASSERT_TRUE(MassWindowOf(c.text, c.role, 0, &w, &why)) << c.text << ": " << why;
    EXPECT_NEAR(w.target, c.target, 1e-7) << c.text;
    EXPECT_NEAR(w.high - w.target, c.halfWidth, 1e-7) << c.text;
    EXPECT_NEAR(w.target - w.low, c.halfWidth, 1e-7) << c.text;
    EXPECT_EQ(w.polarity, c.polarity) << c.text;
  }
}

}  // namespace
}  // namespace tolvan32::testing
