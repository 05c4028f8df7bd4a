#pragma once
// What the search benchmarks share. The public MassBank spectra read through the engine's
// MSP reader (the record accession from the "DB#" field, the InChIKey, the MW, the peaks),
// as queries and as flat library arrays for the search API; the generated library of
// perturbed copies. For the benchmarks that go through EngineCall: the data folder, the
// main libraries (the EI file built as tolvan-libbuild builds it, the generated library),
// the engine's open/register/close, and one library search sent the way the program sends
// it (set-up, first pass, refining pass) through the client's wrapper.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/engine_spectrum_record.h"
#include "common/structure_record.h"
#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan32/search/spectrum_arrays.h"

namespace bench {

using tolvan::SpectrumLocator;

struct MspSpectrum {
  std::string name;
  std::string inchiKey;
  std::string accession;  // DB#
  int32_t nominalMw = 0;
  std::vector<int32_t> mz;
  std::vector<int32_t> abundance;     // base peak 999, rounded, for queries
  std::vector<float> abundanceExact;  // as read, for the library
};

// The value of a "key=value" item of a comment text, empty when there is none.
std::string CommentItem(const std::string& comment, const std::string& key);

// Every readable item of the file (items the reader reports as damaged are left out).
std::vector<MspSpectrum> ReadMsp(const std::filesystem::path& file);
// The structures of an SD (or MOL) file, in file order; nullopt with the reason when it
// cannot be read.
std::optional<std::vector<StructureRecord>> ReadSdStructures(const std::filesystem::path& file, std::string* error);

// Flat arrays in the shape the search index reads; keeps the storage alive.
struct FlatLibrary {
  std::vector<uint64_t> start;
  std::vector<uint16_t> mz;
  std::vector<float> abundance;
  std::vector<int32_t> mw;
  std::vector<char> keys;  // 28-byte slots
  tolvan32::search::LibraryArrays arrays() const;
};

void Append(FlatLibrary& library, const MspSpectrum& spectrum);

tolvan32::search::QuerySpectrum QueryOf(const MspSpectrum& spectrum);

// Deterministic random numbers of the generated data: uniform in [0, 1) and standard normal,
// each advancing `state`.
double Uniform(uint64_t& state);
double Normal(uint64_t& state);

// A copy of a real spectrum with noise of `seed`: each abundance times a log-normal factor
// of 15% spread, peaks under 5% of the base peak dropped with probability 0.3.
MspSpectrum Perturbed(const MspSpectrum& in, uint64_t seed);
// Spectrum `i` of the generated library: the real spectra first, then perturbed copies.
MspSpectrum GeneratedSpectrum(const std::vector<MspSpectrum>& real, size_t i);
// Queries of identity_eval.py: spectra whose InChIKey skeleton occurs at least twice.
std::vector<size_t> ReplicateQueries(const std::vector<MspSpectrum>& spectra);

// Which evaluation subset a query belongs to. The queries are split in two by compound: the
// compounds in the order of their first query go alternately to the tuning half and the
// held-out half, so that no compound has spectra on both sides. Apart from the halves, the
// queries whose compound's other spectra all come from other contributors (the accession
// without its record number, MSBNK-AAFC of MSBNK-AAFC-AC000001): there a scoring that has
// learnt one contributor's habits gains nothing.
struct QuerySubsets {
  std::vector<bool> tuning;             // per query of ReplicateQueries: in the tuning half
  std::vector<bool> otherContributors;  // per query: the compound's other spectra are all from others
};
QuerySubsets SubsetsOf(const std::vector<MspSpectrum>& spectra, const std::vector<size_t>& queries);
// The subset a command-line word names: "all", "tuning" (or 1), "held-out" (or 2), "other".
// False when the word names none.
bool InSubset(const QuerySubsets& subsets, size_t query, const std::string& name, bool* in);

// --- Through EngineCall ---

// Where generated libraries are kept between runs (TOLVAN_BENCH_DIR, else the build folder).
std::filesystem::path DataFolder();
// MassBank's EI spectra beside the repository.
std::filesystem::path EiMsp();
// MassBank's tandem spectra beside the repository.
std::filesystem::path MsmsMsp();
// `file` as plain text: a ".gz" file unpacked once into the data folder, any other as it is;
// empty when it cannot be unpacked.
std::filesystem::path PlainText(const std::filesystem::path& file);

// An m/z moved by up to ±0.002, as the generated tandem spectra move theirs.
double JitteredMz(double mz, uint64_t& state);
// The MSP text of a tandem library of `count` spectra: MassBank's tandem spectra first, then
// copies with every m/z (peaks and precursor) moved by up to ±0.002 and each intensity times
// a log-normal factor of 15% spread; written once into the data folder (1,000,000 spectra:
// 842 MB). Empty when it cannot be written.
std::filesystem::path GeneratedTandemMsp(size_t count);

// A main library of every item of `msp`, made once into `folder` by the library builder.
bool EnsureLibraryFromFile(const std::filesystem::path& folder, const std::filesystem::path& msp);

// A main library of the first `count` generated spectra, made once into `folder`.
bool EnsureGeneratedLibrary(const std::filesystem::path& folder, const std::vector<MspSpectrum>& real, size_t count);

// A query record of a spectrum as the client holds one in memory (peaks, MW, name); the
// record must be zero-filled.
void FillQueryRecord(const MspSpectrum& spectrum, EngineSpectrumRecord& record);

// A zero-filled request with the client's defaults and this command code.
EngineRequest Fresh(int32_t code);

// Opens the engine and registers `folder` as the one main library.
bool OpenEngineWith(const std::filesystem::path& folder);
void CloseEngine();

struct EngineHitScore {
  SpectrumLocator locator;
  int32_t match = 0;
};

// One library search through the client's wrapper on the registered main library (type and
// presearch as SearchOptions takes them); false when the engine reports an error.
bool SearchMainLibrary(EngineSpectrumRecord& query, int32_t searchType, int32_t presearch,
                       std::vector<EngineHitScore>& hits);

// One tandem search ("MS/MS" and its kin) through the client's wrapper on the registered main
// library: the precursor from the spectrum, the ion mode matched, tolerances in m/z; a
// precursor tolerance of 0 searches open (no precursor window). The lists hold the hits of
// this search alone. False on an engine error.
bool SearchTandemLibrary(EngineSpectrumRecord& query, int32_t searchType, double precursorTolerance,
                         double productTolerance, std::vector<SpectrumLocator>& locators,
                         std::vector<tolvan::HitScores>& scores);

// The record accession ("DB#=" item of the comment) of a hit, read back through the engine.
std::string HitAccession(const SpectrumLocator& locator);

// The process's resident set (VmRSS).
size_t ResidentBytes();
// The part of it that mapped files' pages make (RssFile).
size_t ResidentFileBytes();
// The change of the resident set between two readings, in MB; negative when it shrank.
double ResidentChangeMb(size_t earlierBytes, size_t laterBytes);
// The change from `earlierBytes` to now, in MB.
double ResidentMbSince(size_t earlierBytes);
// Processor time of the whole process (every thread), in ms: on a shared machine it moves
// less than the elapsed time.
double ProcessCpuMs();
// The value at `fraction` (0.5: median) of `v`, which is sorted in place.
double Percentile(std::vector<double>& v, double fraction);

}  // namespace bench
