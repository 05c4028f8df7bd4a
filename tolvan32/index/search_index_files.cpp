#include "tolvan32/index/search_index_files.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <string>

#include "common/formats/decimal_text.h"
#include "common/packed_mass.h"
#include "tolvan32/index/index_file.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/library_layout.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {

uint64_t GenerationOf(const LibraryIndex& snapshot) {
  const IndexFile* ids = snapshot.File(LibraryPart::kIds);
  return ids != nullptr ? ids->generation() : 0;
}

bool FolderWritable(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

namespace {

constexpr uint32_t kSearchIndexTag = FourCC("SRCH");
constexpr uint32_t kTandemIndexTag = FourCC("TNDM");

class FileSink : public search::ArraySink {
 public:
  explicit FileSink(IndexFileWriter& writer) : writer_(writer) {}
  // Large arrays are the index's own, which outlives the write: the writer takes their
  // address instead of a copy (hundreds of megabytes for a large library). Small ones may be
  // made for the call (the recipe) and are copied.
  void Put(uint32_t tag, uint32_t elementSize, uint64_t count, const void* data) override {
    constexpr uint64_t kReferencedFrom = 64 * 1024;
    if (elementSize * count >= kReferencedFrom) writer_.AddView(tag, elementSize, count, data);
    else writer_.AddBytes(tag, elementSize, count, data);
  }
  using ArraySink::Put;

 private:
  IndexFileWriter& writer_;
};

// The arrays of a file; an index that reads them in place holds the mapping.
class FileSource : public search::ArraySource {
 public:
  explicit FileSource(std::shared_ptr<const IndexFile> file, bool inPlace)
      : file_(std::move(file)), inPlace_(inPlace) {}
  bool Get(uint32_t tag, uint32_t elementSize, const void** data, uint64_t* count) const override {
    return file_->Bytes(tag, elementSize, data, count);
  }
  std::shared_ptr<const void> Keeper() const override { return inPlace_ ? file_ : nullptr; }
  using ArraySource::Get;

 private:
  std::shared_ptr<const IndexFile> file_;
  bool inPlace_;
};

// Writes `index` into its file at `path`, to be synced by the caller.
template <typename Index>
std::unique_ptr<UnsyncedIndexFile> WriteIndexFileUnsynced(const std::filesystem::path& path, uint32_t tag,
                                                          uint64_t generation, const Index& index, std::string* error) {
  IndexFileWriter writer(tag, generation);
  FileSink sink(writer);
  index.Export(sink);
  return writer.WriteUnsynced(path, error);
}

// Writes `index` into its file at `path` (atomically).
template <typename Index>
bool WriteIndexFile(const std::filesystem::path& path, uint32_t tag, uint64_t generation, const Index& index,
                    std::string* error) {
  const auto written = WriteIndexFileUnsynced(path, tag, generation, index, error);
  return written && written->Sync(error);
}

// A search index from its derived file in the library folder when that file is of the
// snapshot's generation and sound; else built by `build` and, when the folder is writable,
// written there (atomically) for the next run. A missing, stale or damaged file is never an
// error: the index is made again from the snapshot, which the store backs. With `inPlace`
// the index reads the file where it is mapped (every page mapped at once, without a copy),
// and its import checks every table it indexes by (the file's body is then not hashed at
// open). A rebuild writes a new file and renames it over the old one, so a mapping of the
// old file stays valid while it is held.
template <typename Index>
std::unique_ptr<Index> LoadOrBuild(const std::filesystem::path& folder, std::string_view name, uint32_t tag,
                                   uint64_t generation, bool inPlace,
                                   const std::function<std::unique_ptr<Index>(const search::ArraySource&)>& import,
                                   const std::function<std::unique_ptr<Index>()>& build) {
  const auto path = LibraryFilePath(folder, name);
  IndexFile::Status status = IndexFile::Status::kMissing;
  const auto check = inPlace ? IndexFile::Check::kLayout : IndexFile::Check::kWholeFile;
  if (std::shared_ptr<const IndexFile> file =
          IndexFile::Open(path, tag, static_cast<int64_t>(generation), &status, check)) {
    if (inPlace) file->MapAllPages();
    if (auto index = import(FileSource(std::move(file), inPlace))) return index;
  }
  auto index = build();
  if (index && FolderWritable(folder)) {
    std::string error;
    WriteIndexFile(path, tag, generation, *index, &error);  // a folder that takes no file leaves the index in memory
  }
  return index;
}

// `facts` may be null for a user library (it is read for the reference libraries only).
search::LibraryArrays ArraysOf(const LibraryIndex& snapshot, const CompoundFacts* facts) {
  search::LibraryArrays arrays;
  arrays.spectrumCount = snapshot.size();
  arrays.peakStart = snapshot.peakStart().data();
  arrays.mz32 = snapshot.allPeakMz().data();
  arrays.abundance32 = snapshot.allPeakAbundance().data();
  arrays.nominalMw = snapshot.nominalMW().data();
  arrays.inchiKeys = reinterpret_cast<const char*>(snapshot.inchiKeys().data());
  arrays.inchiKeyStride = sizeof(InchiKeyText);
  // Only the reference libraries say which compounds other databases list; a user's
  // own spectra are not rare for lack of that information.
  if (snapshot.kind() != LibraryKind::kUser) arrays.inOtherDatabases = facts->inOtherDatabases().data();
  return arrays;
}

}  // namespace

std::unique_ptr<search::SearchIndex> SearchIndexOf(const Library& library, const LibraryIndex& snapshot,
                                                   const CompoundFacts& facts) {
  return LoadOrBuild<search::SearchIndex>(
      library.folder(), kSearchIndexFileName, kSearchIndexTag, GenerationOf(snapshot), /*inPlace=*/false,
      [](const search::ArraySource& source) { return search::SearchIndex::Import(source); },
      [&] { return search::SearchIndex::Build(ArraysOf(snapshot, &facts)); });
}

std::unique_ptr<search::TandemIndex> BuildTandemIndex(Library& library, const LibraryIndex& snapshot,
                                                      const CompoundFacts& facts, int32_t* error,
                                                      const search::ProgressCallback& progress) {
  const auto ids = snapshot.ids();
  const auto peakStart = snapshot.peakStart();
  const auto mz = snapshot.allPeakMz();
  const auto abundance = snapshot.allPeakAbundance();
  const auto precursor = snapshot.precursorMz();
  search::TandemIndex::Builder builder(search::DefaultTandemPreparation(), snapshot.size());
  search::TandemSpectrumIn in;
  bool stopped = false;
  int lastPercent = -1;
  const auto add = [&](size_t r, const std::vector<search::TandemPeak>* accurate) {
    in.precursor = precursor[r];
    in.polarity = facts.Polarity(r);
    in.peaks.clear();
    if (accurate != nullptr) {
      in.peaks = *accurate;
    } else {
      for (uint64_t k = peakStart[r]; k < peakStart[r + 1]; ++k) {
        in.peaks.push_back({static_cast<double>(mz[k]), static_cast<double>(abundance[k])});
      }
    }
    builder.Add(in);
    const int percent = static_cast<int>(r * 100 / ids.size());
    if (progress && percent != lastPercent) {
      lastPercent = percent;
      stopped = stopped || progress(percent);
    }
  };
  std::vector<search::TandemPeak> peaks;
  *error = library.ForEachAnnotations([&](int32_t id, std::string_view joined) {
    if (stopped) return;
    const size_t row = builder.size();
    const size_t at = static_cast<size_t>(std::lower_bound(ids.begin() + static_cast<std::ptrdiff_t>(row), ids.end(), id) - ids.begin());
    if (at >= ids.size() || ids[at] != id) return;
    for (size_t r = row; r < at; ++r) add(r, nullptr);  // rows without annotations
    add(at, PeaksOfLines(joined, '\0', peaks) ? &peaks : nullptr);
  });
  if (*error != kEngineOk || stopped) return nullptr;
  for (size_t r = builder.size(); r < ids.size(); ++r) add(r, nullptr);
  if (stopped) return nullptr;
  return builder.Finish();
}

std::unique_ptr<search::TandemIndex> TandemIndexOf(Library& library, const LibraryIndex& snapshot,
                                                   const std::function<const CompoundFacts*(int32_t*)>& facts,
                                                   int32_t* error) {
  *error = kEngineOk;
  return LoadOrBuild<search::TandemIndex>(
      library.folder(), TandemIndexFileName(library.kind()), kTandemIndexTag, GenerationOf(snapshot), /*inPlace=*/true,
      [](const search::ArraySource& source) { return search::TandemIndex::Import(source); },
      [&]() -> std::unique_ptr<search::TandemIndex> {
        const CompoundFacts* read = facts(error);
        return read != nullptr ? BuildTandemIndex(library, snapshot, *read, error) : nullptr;
      });
}

bool WriteTandemIndexFile(const Library& library, uint64_t generation, const search::TandemIndex& index,
                          std::string* error) {
  return WriteIndexFile(LibraryFilePath(library.folder(), TandemIndexFileName(library.kind())), kTandemIndexTag,
                        generation, index, error);
}

namespace {

// The peak of one "m/z<TAB>abundance[<TAB>text]" line; false when the line gives none.
// `decimals` is set when its m/z is written with a decimal point.
bool PeakOfLine(std::string_view line, search::TandemPeak& peak, bool& decimals) {
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return false;
  const size_t tab2 = line.find('\t', tab + 1);
  const std::string_view mzText = line.substr(0, tab);
  const std::string_view abText = line.substr(tab + 1, tab2 == std::string_view::npos ? std::string_view::npos : tab2 - tab - 1);
  double mz = 0, ab = 0;
  if (formats::ReadDecimal(mzText.data(), mzText.data() + mzText.size(), mz).ec != std::errc()) return false;
  if (formats::ReadDecimal(abText.data(), abText.data() + abText.size(), ab).ec != std::errc()) return false;
  if (!(mz > 0) || !(ab > 0)) return false;
  decimals = decimals || mzText.find('.') != std::string_view::npos;
  peak = {mz, ab};
  return true;
}

}  // namespace

bool PeaksOfLines(std::string_view joined, char separator, std::vector<search::TandemPeak>& peaks,
                  std::vector<int32_t>* lineOf) {
  peaks.clear();
  if (lineOf) lineOf->clear();
  bool decimals = false;
  search::TandemPeak peak{};
  for (int32_t lineNumber = 0; !joined.empty(); ++lineNumber) {
    const size_t end = joined.find(separator);
    const std::string_view line = joined.substr(0, end);
    joined = end == std::string_view::npos ? std::string_view() : joined.substr(end + 1);
    if (!PeakOfLine(line, peak, decimals)) continue;
    peaks.push_back(peak);
    if (lineOf) lineOf->push_back(lineNumber);
  }
  return decimals;
}

TandemIndexFeed::TandemIndexFeed() = default;
TandemIndexFeed::~TandemIndexFeed() = default;

void TandemIndexFeed::Add(const StoredSpectrum& s, std::span<const formats::LinePeak> linePeaks) {
  if (stopped_) return;
  if (count_ == 0 ? s.precursorMz == 0 : s.id <= lastId_) {
    stopped_ = true;
    builder_.reset();
    return;
  }
  if (count_ == 0) {
    builder_ = std::make_unique<search::TandemIndex::Builder>(search::DefaultTandemPreparation());
    firstId_ = s.id;
  }
  ++count_;
  lastId_ = s.id;
  // What the store hands the index build: the annotation lines (read one by one, as
  // PeaksOfLines reads them joined), the packed precursor, the ion mode and charge.
  in_.precursor = s.precursorMz ? UnpackMass(s.precursorMz) : 0.0;
  in_.polarity = PolarityOf(s.ionMode, s.charge);
  in_.peaks.clear();
  // The lines' peaks when the build has them: what reading the lines gives, without the
  // reading (some 4 % of the instructions of a tandem library's build).
  bool decimals = !linePeaks.empty();
  for (const formats::LinePeak& p : linePeaks) in_.peaks.push_back({p.mz, p.abundance});
  search::TandemPeak peak{};
  if (linePeaks.empty()) {
    for (const std::string& line : s.annotations)
      if (PeakOfLine(line, peak, decimals)) in_.peaks.push_back(peak);
  }
  if (!decimals) {
    in_.peaks.clear();
    for (const StoredPeak& p : s.peaks) in_.peaks.push_back({static_cast<double>(p.mz), static_cast<double>(p.abundance)});
  }
  builder_->Add(in_);
}

bool TandemIndexFeed::Holds(std::span<const int32_t> ids) const {
  const size_t held = finished_ ? finished_->size() : builder_ ? builder_->size() : 0;
  return held > 0 && !stopped_ && ids.size() == count_ && held == count_ && ids.front() == firstId_ &&
         ids.back() == lastId_ && std::is_sorted(ids.begin(), ids.end());
}

void TandemIndexFeed::FinishAhead() {
  if (!builder_) return;
  finished_ = builder_->Finish();
  builder_.reset();
}

std::unique_ptr<search::TandemIndex> TandemIndexFeed::Finish() {
  FinishAhead();
  return std::move(finished_);
}

int32_t WriteSearchIndexFiles(const std::filesystem::path& folder, std::string* error, TandemIndexFeed* fed) {
  std::unique_ptr<Library> library;
  if (const int32_t e = Library::Open(folder, &library, error); e != kEngineOk) return e;
  std::shared_ptr<const LibraryIndex> snapshot;
  if (const int32_t e = library->Index(&snapshot); e != kEngineOk) return e;
  const bool tandemFed = fed != nullptr && fed->Holds(snapshot->ids());
  // The compound facts serve the nominal-mass index of a reference library and a tandem
  // index made from the store: a user library whose tandem index was fed needs no pass
  // over the store for them.
  std::unique_ptr<CompoundFacts> facts;
  if (snapshot->kind() != LibraryKind::kUser || !tandemFed) {
    if (const int32_t e = CompoundFacts::Load(*library, *snapshot, &facts); e != kEngineOk) return e;
  }
  const uint64_t generation = GenerationOf(*snapshot);
  auto write = [&](std::string_view name, uint32_t tag, const auto& index) {
    return WriteIndexFileUnsynced(LibraryFilePath(folder, name), tag, generation, index, error);
  };
  // One index at a time, the tandem one first (only for a library that has tandem spectra,
  // with a precursor m/z): it is gone before the nominal-mass index reads every peak of the
  // library's files, which then stay mapped. Its file is synced last: the disk takes it in
  // while the nominal-mass index is made.
  std::unique_ptr<UnsyncedIndexFile> tandemFile;
  const auto precursors = snapshot->precursorMz();
  if (std::any_of(precursors.begin(), precursors.end(), [](double p) { return p > 0; })) {
    int32_t e = kEngineOk;
    const auto tandem = tandemFed ? fed->Finish() : BuildTandemIndex(*library, *snapshot, *facts, &e);
    if (!tandem) return e != kEngineOk ? e : kEngineCancelled;
    if (!(tandemFile = write(TandemIndexFileName(library->kind()), kTandemIndexTag, *tandem))) return kEngineIoError;
  }
  const auto ei = search::SearchIndex::Build(ArraysOf(*snapshot, facts.get()));
  auto eiFile = write(kSearchIndexFileName, kSearchIndexTag, *ei);
  if (tandemFile && !tandemFile->Sync(error)) return kEngineIoError;
  return eiFile && eiFile->Sync(error) ? kEngineOk : kEngineIoError;
}

}  // namespace tolvan32
