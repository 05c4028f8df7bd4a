/*
 * Turns MassBank text files into benchmark input and drives the engine over it. Spectra read into
 * MspSpectrum go one of two ways: into flat arrays and query structures for direct calls to the
 * search index, or through Stored into library folders and query records for EngineCall. Larger
 * inputs are made by cycling through the real spectra and adding seeded noise to the later rounds.
 * Generated files and libraries stay on disk and are reused whenever they already exist, so a
 * change to the generating code shows up after the old output is removed. Engine searches and hit
 * reads need OpenEngineWith first and CloseEngine at the end.
 */
#include "bench/bench_support.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>

#include "common/engine_interface.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/store/engine_errors.h"
#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/tools/library_build.h"
#include "tolvan32/tools/library_target.h"
#include "tolvan32/testing/gunzip.h"

using namespace tolvan;  // the engine client's requests and records

namespace bench {

namespace {

// One SplitMix64 step. The state moves by a fixed odd constant and the shifts and multiplications
// scramble a copy of it, so any seed works, zero included, and consecutive seeds still give
// unrelated values. Unsigned wrap-around is part of the method.
uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

// The shift keeps the top 53 bits, as many as a double's significand holds, and the factor is 2 to
// the power -53. The largest result is therefore just below 1, and no rounding can reach 1.
double Uniform(uint64_t& s) { return static_cast<double>(SplitMix(s) >> 11) * (1.0 / 9007199254740992.0); }

// Box-Muller transform using the cosine half alone, so each call takes two uniform draws and holds
// nothing back for the next call.
double Normal(uint64_t& s) {
  // The floor keeps log away from zero, which Uniform can return; it also limits the result to
  // about 7.4 in magnitude.
  const double u1 = std::max(Uniform(s), 1e-12), u2 = Uniform(s);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// Takes a key where it stands at the start of the text or after a space, so looking for "DB#" does
// not stop inside "XDB#=5". A value in double quotes may contain spaces; a bare one ends at the
// next space.
std::string CommentItem(const std::string& comment, const std::string& key) {
  const std::string wanted = key + "=";
  size_t at = 0;
  while ((at = comment.find(wanted, at)) != std::string::npos) {
    if (at == 0 || comment[at - 1] == ' ') {
      size_t b = at + wanted.size(), e;
      if (b < comment.size() && comment[b] == '"') {
        // The increment steps past the opening quote before the search, so b marks the first
        // character of the value and e the closing quote.
        e = comment.find('"', ++b);
      } else {
        e = comment.find(' ', b);
      }
      // With no closing quote or following space, the value runs to the end of the text.
      return comment.substr(b, e == std::string::npos ? std::string::npos : e - b);
    }
    at += wanted.size();
  }
  return {};
}

std::optional<std::vector<StructureRecord>> ReadSdStructures(const std::filesystem::path& file, std::string* error) {
  auto reader = formats::SpectrumFileReader::Open(file, error);
  if (!reader) return std::nullopt;
  std::vector<StructureRecord> structures;
  formats::ImportedSpectrum s;
  // Records without a structure are passed over, so a position in the result can be lower than the
  // record's position in the file.
  while (reader->Next(s))
    if (s.structure) structures.push_back(*s.structure);
  return structures;
}

// A file that cannot be opened gives an empty list, the same as a file without usable items; the
// reader's reason is dropped here.
std::vector<MspSpectrum> ReadMsp(const std::filesystem::path& file) {
  std::vector<MspSpectrum> out;
  std::string error;
  const auto reader = formats::SpectrumFileReader::Open(file, &error);
  if (!reader) return out;
  formats::ImportedSpectrum item;
  while (reader->Next(item)) {
    if (!item.problem.empty()) continue;
    MspSpectrum s;
    s.name = item.name;
    if (const std::string* key = item.ExtraField(formats::kFieldInchiKey)) s.inchiKey = *key;
    s.accession = CommentItem(item.comment, "DB#");
    s.nominalMw = item.nominalMW;
    double base = 0;
    // The base peak has to be known before the second pass can scale anything; it stays 0 when the
    // item has no peaks or all abundances are 0.
    for (const auto& p : item.peaks) base = std::max(base, p.abundance);
    for (const auto& p : item.peaks) {
      // Rounds to the nearest integer m/z, 73.047 to 73. Peaks that round to the same integer stay
      // separate entries. The three vectors grow together, so one index names the same peak in
      // each.
      s.mz.push_back(static_cast<int32_t>(std::lround(p.mz)));
      s.abundanceExact.push_back(static_cast<float>(p.abundance));
      // Queries carry abundances on the 999 scale of the engine's spectrum record.
      s.abundance.push_back(base > 0 ? static_cast<int32_t>(std::lround(p.abundance * 999.0 / base)) : 0);
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Adds one spectrum as the next row. start holds one entry more than there are spectra: the peaks
// of spectrum i run from start[i] up to but not including start[i + 1]. After spectra of 3 and 5
// peaks it reads 0, 3, 8.
void Append(FlatLibrary& library, const MspSpectrum& s) {
  if (library.start.empty()) library.start.push_back(0);
  for (size_t i = 0; i < s.mz.size(); ++i) {
    const int32_t m = s.mz[i];
    // The flat m/z array is 16 bits wide, so a value outside 1 to 65535 would wrap to a different
    // mass; such a peak is left out.
    if (m < 1 || m > 65535) continue;
    library.mz.push_back(static_cast<uint16_t>(m));
    library.abundance.push_back(s.abundanceExact[i]);
  }
  // Pushed even when no peak was kept, so that start, mw and keys stay in step for every spectrum.
  library.start.push_back(library.mz.size());
  library.mw.push_back(s.nominalMw);
  char slot[28] = {};
  // An InChIKey has 27 characters, which leaves the last byte of the slot as its terminator. A
  // missing key becomes a slot of zeros, and a longer one is cut.
  std::strncpy(slot, s.inchiKey.c_str(), sizeof slot - 1);
  library.keys.insert(library.keys.end(), slot, slot + sizeof slot);
}

// Hands out pointers into this object's vectors without copying. They hold as long as the library
// lives and no further Append is made, since growth may move the storage.
tolvan32::search::LibraryArrays FlatLibrary::arrays() const {
  tolvan32::search::LibraryArrays a;
  a.spectrumCount = mw.size();
  a.peakStart = start.data();
  a.mz = mz.data();
  a.abundance = abundance.data();
  a.nominalMw = mw.data();
  a.inchiKeys = keys.data();
  // Must equal the slot size used in Append.
  a.inchiKeyStride = 28;
  return a;
}

tolvan32::search::QuerySpectrum QueryOf(const MspSpectrum& s) {
  tolvan32::search::QuerySpectrum q;
  q.mz = s.mz;
  q.abundance = s.abundance;
  q.nominalMw = s.nominalMw;
  q.inchiKey = s.inchiKey;
  return q;
}

// Name, key, accession and MW are kept from the original, so a copy still counts as the same
// compound. The same input and seed give the same copy.
MspSpectrum Perturbed(const MspSpectrum& in, uint64_t seed) {
  MspSpectrum out = in;
  out.mz.clear();
  out.abundance.clear();
  out.abundanceExact.clear();
  float base = 0;
  for (float a : in.abundanceExact) base = std::max(base, a);
  uint64_t s = seed;
  for (size_t i = 0; i < in.mz.size(); ++i) {
    const double a = in.abundanceExact[i];
    // Judged on the abundance before noise, against the original base peak. With a base of 1000, a
    // peak of 40 counts as small and goes if its draw is below 0.3; a peak of 50 always stays.
    const bool small = base > 0 && a < 0.05 * base;
    // About two thirds of the factors lie between 0.86 and 1.16. Both random values are drawn
    // before the test below, so each peak uses the same number of draws whether or not it is
    // dropped, and the noise of later peaks does not depend on it.
    const double noise = std::exp(0.15 * Normal(s));
    const double drop = Uniform(s);
    if (small && drop < 0.3) continue;
    out.mz.push_back(in.mz[i]);
    out.abundanceExact.push_back(static_cast<float>(a * noise));
  }
  // Noise can raise or lower the largest peak, so the 999 scale is worked out again from the new
  // maximum.
  float nb = 0;
  for (float a : out.abundanceExact) nb = std::max(nb, a);
  for (float a : out.abundanceExact) out.abundance.push_back(nb > 0 ? static_cast<int32_t>(std::lround(a * 999.0 / nb)) : 0);
  return out;
}

// real must not be empty, as its size is the divisor. With 100 real spectra, index 205 is copy 2
// of spectrum 5. The seed holds the copy number in its upper half and the source in its lower
// half, so each pair has its own seed.
MspSpectrum GeneratedSpectrum(const std::vector<MspSpectrum>& real, size_t i) {
  const size_t source = i % real.size();
  const uint64_t copy = i / real.size();
  return copy == 0 ? real[source] : Perturbed(real[source], (copy << 32) ^ source);
}

// Returns indexes into spectra in file order. The first 14 characters of an InChIKey encode the
// connectivity, so stereoisomers count as one compound; spectra without a key are neither counted
// nor returned.
std::vector<size_t> ReplicateQueries(const std::vector<MspSpectrum>& spectra) {
  std::map<std::string, int> count;
  for (const auto& s : spectra) if (!s.inchiKey.empty()) ++count[s.inchiKey.substr(0, 14)];
  std::vector<size_t> out;
  for (size_t i = 0; i < spectra.size(); ++i) {
    if (!spectra[i].inchiKey.empty() && count[spectra[i].inchiKey.substr(0, 14)] >= 2) out.push_back(i);
  }
  return out;
}

namespace {

// Cuts at the last hyphen, because contributor names contain hyphens themselves. An accession
// without one is taken whole.
std::string ContributorOf(const std::string& accession) {
  const size_t dash = accession.rfind('-');
  return dash == std::string::npos ? accession : accession.substr(0, dash);
}

}  // namespace

QuerySubsets SubsetsOf(const std::vector<MspSpectrum>& spectra, const std::vector<size_t>& queries) {
  auto compound = [&](size_t i) { return spectra[i].inchiKey.substr(0, 14); };
  std::map<std::string, size_t> order;
  std::map<std::string, std::vector<size_t>> members;
  // emplace leaves an existing entry alone, so a compound keeps the number of its first query.
  // Queries on compounds A, B, A, C give A 0, B 1 and C 2; A and C go to tuning and B to the
  // held-out half.
  for (size_t q : queries) order.emplace(compound(q), order.size());
  // Members come from all the spectra, not just the queries, so a spectrum that is not queried can
  // still count as a second one from the same contributor.
  for (size_t i = 0; i < spectra.size(); ++i) {
    if (!spectra[i].inchiKey.empty()) members[compound(i)].push_back(i);
  }
  QuerySubsets out;
  for (size_t q : queries) {
    out.tuning.push_back(order[compound(q)] % 2 == 0);
    bool others = true;
    for (size_t o : members[compound(q)]) {
      if (o != q && ContributorOf(spectra[o].accession) == ContributorOf(spectra[q].accession)) others = false;
    }
    out.otherContributors.push_back(others);
  }
  return out;
}

// query is a position in the query list given to SubsetsOf, not an index into the spectra. An
// unknown name leaves *in untouched.
bool InSubset(const QuerySubsets& subsets, size_t query, const std::string& name, bool* in) {
  if (name == "all") *in = true;
  else if (name == "tuning" || name == "1") *in = subsets.tuning[query];
  else if (name == "held-out" || name == "2") *in = !subsets.tuning[query];
  else if (name == "other") *in = subsets.otherContributors[query];
  else return false;
  return true;
}

// --- Through EngineCall ---

namespace {

// The presence of this one file stands for a finished library; its contents are not checked.
bool LibraryExists(const std::filesystem::path& folder) { return std::filesystem::exists(folder / "KESP.DB"); }

// The stored form of a generated spectrum: integer peaks on the 999 scale (at most the 800
// largest), the InChIKey as its extra field and the accession in the comment.
tolvan32::StoredSpectrum Stored(const MspSpectrum& m, size_t copy) {
  tolvan32::StoredSpectrum s;
  // Copy 0 keeps the plain name; later copies are told apart by their suffix, while the accession
  // stays that of the source.
  s.name = copy == 0 ? m.name : m.name + " #" + std::to_string(copy);
  s.nominalMW = m.nominalMw;
  s.text = "DB#=" + m.accession;
  if (!m.inchiKey.empty()) s.strings.push_back("$:28" + m.inchiKey);
  for (size_t i = 0; i < m.mz.size(); ++i) {
    // Small peaks can round to 0 on the 999 scale, for example 0.4 against a base of 1000, and
    // those are not stored.
    if (m.mz[i] >= 1 && m.mz[i] <= 65535 && m.abundance[i] > 0) s.peaks.push_back({m.mz[i], m.abundance[i]});
  }
  if (s.peaks.size() > static_cast<size_t>(kEngineMaxPeaks)) {
    // Cutting to the limit needs the order by abundance, and the result needs the order by m/z
    // again, hence two sorts. The stable sort makes equal abundances at the cut keep the earlier
    // peak.
    std::stable_sort(s.peaks.begin(), s.peaks.end(), [](auto& a, auto& b) { return a.abundance > b.abundance; });
    s.peaks.resize(kEngineMaxPeaks);
    std::sort(s.peaks.begin(), s.peaks.end(), [](auto& a, auto& b) { return a.mz < b.mz; });
  }
  return s;
}

}  // namespace

// Each engine command here starts from a new request, so no selection or text is carried over from
// an earlier call.
EngineRequest Fresh(int32_t code) {
  EngineRequest r;
  std::memset(&r, 0, sizeof r);  // ClearEngineRequest keeps the status procedure
  ClearEngineRequest(r);
  r.code = code;
  return r;
}

std::filesystem::path DataFolder() {
  // An empty variable counts as unset and falls back to the path set at build time.
  const char* env = std::getenv("TOLVAN_BENCH_DIR");
  return std::filesystem::path(env && *env ? env : TOLVAN_BENCH_DEFAULT_DIR);
}

std::filesystem::path MsmsMsp() {
  const char* data = std::getenv("TOLVAN_SHARED_DATA_DIR");
  return std::filesystem::path(data && *data ? data : TOLVAN_SHARED_DATA_DIR) / "massbank" / "msms.msp.gz";
}

std::filesystem::path EiMsp() {
  const char* data = std::getenv("TOLVAN_SHARED_DATA_DIR");
  return std::filesystem::path(data && *data ? data : TOLVAN_SHARED_DATA_DIR) / "massbank" / "ei.msp";
}

namespace {

// One item of an MSP file: its header lines, the "Num Peaks" line, its peak lines.
struct MspItem {
  // Header lines are kept word for word, so that fields this code does not know pass into the
  // generated file unchanged.
  std::vector<std::string> header;
  std::string countLine;
  std::vector<std::pair<double, double>> peaks;
};

std::vector<MspItem> ReadItems(const std::filesystem::path& file) {
  std::vector<MspItem> items;
  std::ifstream in(file);
  MspItem item;
  bool inPeaks = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      // An item counts once its "Num Peaks:" line has been seen; a block of text without one is
      // discarded. The reset below is needed because a moved-from item has no guaranteed contents.
      if (!item.countLine.empty()) items.push_back(std::move(item));
      item = {};
      inPeaks = false;
    } else if (inPeaks) {
      double mz = 0, intensity = 0;
      // Reads the first two numbers and ignores anything after them, such as a peak annotation.
      if (std::sscanf(line.c_str(), "%lf %lf", &mz, &intensity) == 2) item.peaks.emplace_back(mz, intensity);
    } else if (line.rfind("Num Peaks:", 0) == 0) {
      item.countLine = line;
      inPeaks = true;
    } else {
      item.header.push_back(line);
    }
  }
  // The last item may end with the file instead of a blank line.
  if (!item.countLine.empty()) items.push_back(std::move(item));
  return items;
}

// Copy `copy` of an item: name and accession marked with the copy number, the precursor and
// the peaks moved, the intensities scaled.
void WriteCopy(std::FILE* out, const MspItem& item, size_t copy, uint64_t seed) {
  // seed arrives by value and serves as this call's random state, moving on with each draw, so the
  // precursor and every peak get separate shifts.
  const std::string number = std::to_string(copy);
  for (const std::string& line : item.header) {
    if (copy != 0 && line.rfind("PrecursorMZ:", 0) == 0) {
      const double mz = std::atof(line.c_str() + 12);
      // The offset 12 above is the length of "PrecursorMZ:". A value that does not parse or is not
      // positive falls through and is written as it stood.
      if (mz > 0) {
        std::fprintf(out, "PrecursorMZ: %.4f\n", JitteredMz(mz, seed));
        continue;
      }
    }
    if (copy != 0 && line.rfind("Name:", 0) == 0) std::fprintf(out, "%s #%s\n", line.c_str(), number.c_str());
    else if (copy != 0 && line.rfind("DB#:", 0) == 0) std::fprintf(out, "%s#%s\n", line.c_str(), number.c_str());
    else std::fprintf(out, "%s\n", line.c_str());
  }
  std::fprintf(out, "%s\n", item.countLine.c_str());
  for (const auto& [mz, intensity] : item.peaks) {
    if (copy == 0) std::fprintf(out, "%.4f %.1f\n", mz, intensity);
    else std::fprintf(out, "%.4f %.1f\n", JitteredMz(mz, seed), intensity * std::exp(0.15 * bench::Normal(seed)));
  }
  std::fprintf(out, "\n");
}

// items must not be empty; GeneratedTandemMsp checks that. The text is written under a ".part"
// name and renamed after a successful close, so an interrupted run leaves nothing under the final
// name that a later run would take for complete.
bool EnsureGeneratedMsp(const std::filesystem::path& target, const std::vector<MspItem>& items, size_t count) {
  if (std::filesystem::exists(target)) return true;
  const auto part = std::filesystem::path(target.string() + ".part");
  std::FILE* out = std::fopen(part.c_str(), "w");
  if (!out) return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t source = i % items.size(), copy = i / items.size();
    WriteCopy(out, items[source], copy, (static_cast<uint64_t>(copy) << 32) ^ source);
  }
  const bool written = std::fclose(out) == 0;
  std::error_code error;
  if (written) std::filesystem::rename(part, target, error);
  return written && !error;
}

}  // namespace

std::filesystem::path PlainText(const std::filesystem::path& file) {
  if (file.extension() != ".gz") return file;
  // stem() removes just the ".gz", so msms.msp.gz is kept as msms.msp. A copy that is already
  // there is used without comparing it with the packed file.
  const auto plain = DataFolder() / file.stem();
  if (std::filesystem::exists(plain)) return plain;
  std::error_code ignored;
  std::filesystem::create_directories(DataFolder(), ignored);
  const auto part = DataFolder() / (file.stem().string() + ".part");
  if (!testing_support::GunzipFile(file, part)) return {};
  // The rename comes last for the same reason as in EnsureGeneratedMsp: the final name appears
  // once unpacking has succeeded.
  std::filesystem::rename(part, plain, ignored);
  return ignored ? std::filesystem::path() : plain;
}

// Uniform minus 0.5 lies in [-0.5, 0.5), so the shift runs from -0.002 up to just under +0.002.
double JitteredMz(double mz, uint64_t& state) { return mz + 0.004 * (Uniform(state) - 0.5); }

std::filesystem::path GeneratedTandemMsp(size_t count) {
  // The count is part of the name, so each size has its own file, and an existing one is returned
  // before the source is unpacked or read.
  const auto generated = DataFolder() / ("GENERATED_MSMS_" + std::to_string(count) + ".msp");
  if (std::filesystem::exists(generated)) return generated;
  const auto msp = PlainText(MsmsMsp());
  const auto items = msp.empty() ? std::vector<MspItem>() : ReadItems(msp);
  if (items.empty() || !EnsureGeneratedMsp(generated, items, count)) {
    std::fprintf(stderr, "cannot write %s from %s\n", generated.c_str(), MsmsMsp().c_str());
    return {};
  }
  return generated;
}

bool EnsureLibraryFromFile(const std::filesystem::path& folder, const std::filesystem::path& msp) {
  if (LibraryExists(folder)) return true;
  std::string error;
  auto target = tolvan32::LibraryTarget::Create(folder, tolvan32::LibraryKind::kMain, &error);
  if (!target) {
    std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.c_str());
    return false;
  }
  // As tolvan-libbuild does: the tandem index is made from the spectra as they are stored.
  tolvan32::TandemIndexFeed tandemIndex;
  // Must be set before AddFile, since the index feed learns of spectra through this callback. It
  // holds tandemIndex by reference, and the filled feed is handed to WriteSearchIndexFiles after
  // Finish.
  target->SetStoredListener(
      [&tandemIndex](const tolvan32::StoredSpectrum& s, std::span<const formats::LinePeak> linePeaks) {
        tandemIndex.Add(s, linePeaks);
      });
  tolvan32::LibraryBuild build(*target);
  if (!build.AddFile(msp, &error) || !target->Finish(nullptr, &error)) {
    std::fprintf(stderr, "%s: %s\n", msp.c_str(), error.c_str());
    return false;
  }
  std::fprintf(stderr, "built %s: %lld of %lld spectra stored\n", folder.c_str(),
               static_cast<long long>(build.counts().stored), static_cast<long long>(build.counts().read));
  // As tolvan-libbuild does: the search index files, so that no run's first search makes them.
  if (tolvan32::WriteSearchIndexFiles(folder, &error, &tandemIndex) != kEngineOk)
    std::fprintf(stderr, "%s: search index files not written: %s\n", folder.c_str(), error.c_str());
  return true;
}

// The caller's list has to be the same between runs: an existing folder is accepted whatever real
// and count are.
bool EnsureGeneratedLibrary(const std::filesystem::path& folder, const std::vector<MspSpectrum>& real, size_t count) {
  if (LibraryExists(folder)) return true;
  if (real.empty()) return false;
  std::unique_ptr<tolvan32::LibraryWriter> writer;
  std::string error;
  if (tolvan32::LibraryWriter::Create(folder, tolvan32::LibraryKind::kMain, &writer, &error) != kEngineOk) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    // i / real.size() repeats the copy number GeneratedSpectrum works out, so the name suffix
    // matches the noise.
    tolvan32::StoredSpectrum s = Stored(GeneratedSpectrum(real, i), i / real.size());
    if (writer->Add(s) != kEngineOk) {
      std::fprintf(stderr, "spectrum %zu refused\n", i);
      return false;
    }
  }
  if (writer->Finish(nullptr, &error) != kEngineOk) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

// Goes through Stored, so a query has the same peak filter, limit and order as a library entry
// made from the same spectrum. The name relies on the zero-filled record for its terminator, as
// strncpy adds none when it cuts.
void FillQueryRecord(const MspSpectrum& m, EngineSpectrumRecord& record) {
  const tolvan32::StoredSpectrum s = Stored(m, 0);
  std::strncpy(record.name, s.name.c_str(), sizeof record.name - 1);
  record.nominalMW = s.nominalMW;
  record.peakCount = static_cast<int32_t>(s.peaks.size());
  for (size_t i = 0; i < s.peaks.size(); ++i) {
    record.peakMz[i] = s.peaks[i].mz;
    record.peakAbundance[i] = s.peaks[i].abundance;
  }
  // SearchTandemLibrary asks for matching ion modes, so the mode set here decides which entries
  // its searches can return.
  record.ionMode = 'P';
  record.charge = 1;
  record.locatorLibrary = -2;  // held in memory
}

bool OpenEngineWith(const std::filesystem::path& folder) {
  EngineRequest open = Fresh(ENGINE_OPEN);
  std::strcpy(open.text, "8192");
  if (CallEngine(open, ENGINE_OPEN) != kEngineOk) return false;
  // The path list is carriage-return separated. The string has to outlive the call below, because
  // the request holds a bare pointer into it.
  std::string paths = folder.string() + "\r";
  EngineRequest reg = Fresh(ENGINE_REGISTER_LIBRARIES);
  reg.selection.paths = paths.data();
  reg.selection.count = 1;
  reg.selection.kinds[0] = kSelectionKindMain;
  return CallEngine(reg, ENGINE_REGISTER_LIBRARIES) == kEngineOk;
}

void CloseEngine() {
  EngineRequest close = Fresh(ENGINE_CLOSE);
  CallEngine(close, ENGINE_CLOSE);
}

namespace {

// One search with `options` through the client's wrapper on the registered main library;
// the lists hold this search's hits alone (the wrapper appends to them).
bool SearchWithOptions(EngineSpectrumRecord& query, const SearchOptions& options, std::vector<SpectrumLocator>& locators,
                       std::vector<HitScores>& scores) {
  // Default settings and no further inputs: what varies between benchmark searches comes in
  // through options. The score columns are received and dropped.
  const RiSearchOptions ri;
  EngineRequest request = Fresh(ENGINE_SEARCH_SPECTRUM);
  request.selection.count = 1;
  request.selection.positions[0] = 0;
  request.selection.kinds[0] = kSelectionKindMain;
  int32_t inLibrary = 0;
  std::vector<ScoreColumn> columns;
  locators.clear();
  scores.clear();
  return EngineSearchSpectrum(inLibrary, query, request, options, ri, nullptr, 0, 0, 0, locators, scores, columns);
}

}  // namespace

bool SearchMainLibrary(EngineSpectrumRecord& query, int32_t searchType, int32_t presearch,
                       std::vector<EngineHitScore>& hits) {
  SearchOptions options;
  options.searchType = searchType;
  options.presearch = presearch;
  std::vector<SpectrumLocator> locators;
  std::vector<HitScores> scores;
  const bool ok = SearchWithOptions(query, options, locators, scores);
  hits.clear();
  // Pairs the lists by index, which relies on one score entry for each locator. On an engine error
  // hits still holds whatever the wrapper had appended, so check the result first.
  for (size_t i = 0; i < locators.size(); ++i) hits.push_back({locators[i], scores[i].match});
  return ok;
}

bool SearchTandemLibrary(EngineSpectrumRecord& query, int32_t searchType, double precursorTolerance,
                         double productTolerance, std::vector<SpectrumLocator>& locators,
                         std::vector<HitScores>& scores) {
  SearchOptions options;
  options.searchType = searchType;
  // With no precursor window to narrow the candidates, the presearch is switched off as well; a
  // negative tolerance is treated like 0.
  options.presearch = precursorTolerance > 0 ? kPresearchDefault : kPresearchOff;
  options.precursorFromSpectrum = true;
  options.precursorTolerance = precursorTolerance;
  options.productTolerance = productTolerance;
  options.precursorToleranceUnits = 0;
  options.productToleranceUnits = 0;
  options.matchIonMode = true;
  return SearchWithOptions(query, options, locators, scores);
}

std::string HitAccession(const SpectrumLocator& locator) {
  formats::OwnedEngineRecord record;
  EngineRequest request = Fresh(ENGINE_READ_HIT);
  if (!EngineReadHit(request, locator, record.record, nullptr, false, nullptr)) return {};
  // Bounded by the field size, so a comment that fills the field without a terminator is not read
  // past its end.
  const size_t n = strnlen(record.record.text, sizeof record.record.text);
  return CommentItem(std::string(record.record.text, n), "DB#");
}

namespace {

// A field of /proc/self/status given in kB ("VmRSS:"), in bytes.
size_t StatusBytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // strtoull skips the padding and stops at the unit: "VmRSS:    2000 kB" gives 2000 * 1024 =
    // 2048000. A missing field or an unreadable file gives 0.
    if (line.starts_with(field)) return std::strtoull(line.c_str() + field.size(), nullptr, 10) * 1024;
  }
  return 0;
}

}  // namespace

size_t ResidentBytes() { return StatusBytes("VmRSS:"); }

size_t ResidentFileBytes() { return StatusBytes("RssFile:"); }

double ResidentChangeMb(size_t earlierBytes, size_t laterBytes) {
  // Signed: the resident set shrinks when the kernel reclaims pages of mapped index files.
  return (static_cast<double>(laterBytes) - static_cast<double>(earlierBytes)) / 1e6;
}

double ResidentMbSince(size_t earlierBytes) { return ResidentChangeMb(earlierBytes, ResidentBytes()); }

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return 1000.0 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e6;
}

// Takes an existing element without interpolating: for 10 values, 0.5 gives index 5, the upper of
// the two middle ones. The min keeps a fraction of 1 on the last element; fraction must not be
// negative. An empty list gives 0.
double Percentile(std::vector<double>& v, double fraction) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(fraction * static_cast<double>(v.size())))];
}

}  // namespace bench
