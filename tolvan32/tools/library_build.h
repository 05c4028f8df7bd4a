#pragma once
// Building a library from spectrum files: every item of every file is read, converted into
// an engine record and handed to the library being written; what cannot be stored is
// counted and listed with its file, record number and reason. A large file on a machine with
// several processors is read and converted on threads of their own (plain MSP text in pieces
// by several at once) while the caller's thread stores, and a further thread takes what the
// target makes of the stored spectra (its derived files' values, its tree, its tandem
// index); the items still reach the target one by one in file order, so the library, its
// numbering and the lists of notes are those of one thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/engine_spectrum_record.h"
#include "common/formats/record_conversion.h"

namespace formats {
class SpectrumFileReader;
}

namespace tolvan32 {

struct StoredSpectrum;

// Where the spectra go (the library writer, or a recorder in tests).
class BuildTarget {
 public:
  virtual ~BuildTarget() = default;
  // False with the reason when this spectrum cannot be stored; the build goes on.
  virtual bool Add(const EngineSpectrumRecord& record, std::string* why) = 0;
  // A target that keeps its spectra as StoredSpectrum (SpectrumFromRecord) lets that
  // conversion run on the build's reading thread: AddSpectrum then stores one, on the
  // build's own thread, in file order; Add(record) is SpectrumFromRecord and AddSpectrum.
  // `linePeaks` are the peaks of the spectrum's annotation lines as the conversion wrote
  // them (formats::ImportedToEngineRecord), or empty when the lines are to be read.
  virtual bool TakesSpectra() const { return false; }
  virtual bool AddSpectrum(StoredSpectrum& /*spectrum*/, std::span<const formats::LinePeak> /*linePeaks*/,
                           std::string* /*why*/) {
    return false;
  }
  // A target that takes spectra may take each in two steps (AddSpectrum is both): the store,
  // which numbers it and may refuse it, on the build's own thread in file order; then, on
  // a thread of the build's, what it makes of every spectrum stored, in the same order.
  virtual bool TakesSpectraInTwoSteps() const { return false; }
  virtual bool StoreSpectrum(StoredSpectrum& /*spectrum*/, std::string* /*why*/) { return false; }
  virtual void FollowSpectrum(const StoredSpectrum& /*spectrum*/, std::span<const formats::LinePeak> /*linePeaks*/) {}
};

struct BuildCounts {
  int64_t read = 0;
  int64_t stored = 0;
  int64_t refused = 0;
  int64_t shortened = 0;  // stored, but something did not fit the record
  int64_t lettersChanged = 0;  // of those, a name or synonym that reads back with other letters
  int64_t withStructure = 0;  // stored with a structure
};

struct BuildNote {
  std::string item;   // file, record number, name, line
  std::string text;   // the reason it was refused or shortened
};

struct BuildProgress {
  const std::filesystem::path& file;
  uint64_t position;  // bytes of the file read so far
  uint64_t size;
  const BuildCounts& counts;
};

class LibraryBuild {
 public:
  LibraryBuild(BuildTarget& target, std::function<void(const BuildProgress&)> progress = {});
  ~LibraryBuild();

  // 1: everything on the caller's thread; 2: reading and converting on a thread of their
  // own (and a target's second step on another); 3 or more: plain MSP text read in pieces
  // by that many threads less one (four at most), each converting what it reads, other
  // text read on one thread and converted on another. By default, for a file of 128 MB or
  // more, as DefaultThreads says; else 1.
  void SetThreads(int threads) { threads_ = threads; }
  // The threads a file of `size` bytes is read with unless SetThreads says otherwise, with
  // `inPieces` when it is plain MSP text: at least 3 for that (one less than the processors
  // when there are more than three), else 2 or, with four processors or more, 3.
  static int DefaultThreads(uint64_t size, bool inPieces);
  // Of `threads`, those that read plain MSP text in pieces (0: it is not read in pieces).
  static int PieceReaders(int threads);

  // Reads one file into the target. False with the reason when the file cannot be read at
  // all; damaged items are refused one by one and do not stop the file.
  bool AddFile(const std::filesystem::path& file, std::string* error);

  const BuildCounts& counts() const { return counts_; }
  const std::vector<BuildNote>& refusals() const { return refusals_; }
  const std::vector<BuildNote>& shortenings() const { return shortenings_; }

 private:
  struct ReadyItem;
  class Pipeline;
  // Converts `item` for the target into `ready` (further into its StoredSpectrum with
  // `toSpectrum`), or says why it is refused; on any thread. `item` may be `ready.item`.
  void Convert(formats::ImportedSpectrum& item, ReadyItem& ready, formats::OwnedEngineRecord& owned,
               bool toSpectrum) const;
  void AddFileInOneThread(formats::SpectrumFileReader& reader, const std::filesystem::path& file);
  // Why reading stopped before the end of the file; empty when it did not.
  std::string AddFileInThreads(formats::SpectrumFileReader& reader, const std::filesystem::path& file,
                               int readingThreads);
  // Counts and lists one item in file order: refused with `refusal`, or handed to the target.
  // `storeOnly`: the target's second step is left to the pipeline (ReadyItem::stored).
  void Settle(const std::filesystem::path& file, ReadyItem& ready, formats::OwnedEngineRecord* record,
              bool storeOnly = false);
  void ReportProgress(const std::filesystem::path& file, uint64_t position, uint64_t size);

  BuildTarget& target_;
  std::function<void(const BuildProgress&)> progress_;
  formats::ImportOptions options_;
  BuildCounts counts_;
  std::vector<BuildNote> refusals_;
  std::vector<BuildNote> shortenings_;
  int threads_ = 0;  // 0: from the processors
};

}  // namespace tolvan32
