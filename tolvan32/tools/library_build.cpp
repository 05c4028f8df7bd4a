#include "tolvan32/tools/library_build.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/formats/msp_pieces.h"
#include "common/formats/spectrum_file_reader.h"
#include "tolvan32/search/worker_team.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {
namespace {

constexpr int kProgressInterval = 500;  // items between progress reports
// Items handed from the reading thread to the storing one at once, and batches held. Each
// item keeps the room of the largest spectrum it held, so more items in flight cost memory
// (64 x 4 took 20 MB more at 98,000 spectra) without keeping the threads busier.
constexpr size_t kBatchItems = 16;
constexpr size_t kBatchesHeld = 2;
// A batch the storing thread has finished may still be followed by the target's second
// step on a thread of its own, and one read may wait for its converting thread: the ring
// holds that many more.
constexpr size_t kBatchesFollowed = 2;
constexpr size_t kBatchesConverted = 2;
// Files from this size on are read on threads of their own (plain MSP text in pieces by
// several; other text converted on a thread of its own too when the process may use four
// processors or more). The handover costs processor time (a fifth more at 98,000 spectra,
// 80 MB: each item is read on one processor and stored on another) for a second or less of
// waiting saved on a small file; at a million spectra it saves a quarter of the build's
// time.
constexpr uint64_t kTwoThreadsFrom = uint64_t{128} << 20;
// Plain MSP text is read in pieces of a 2,048th of the file, within these bounds: enough
// pieces for the threads to share the file evenly, few records held in each (an item keeps
// the room of the largest spectrum it held: pieces of 512 KB raised a million-spectrum
// build's peak by 210 MB, pieces of 64 KB by some 25).
constexpr uint64_t kPieceBytesMin = 4096;
constexpr uint64_t kPieceBytesMax = 64 * 1024;
// Threads that read pieces at most: beyond them the storing thread sets the pace.
constexpr int kPieceReadersMax = 4;

// Plain MSP text, which formats::MspPieces can cut.
bool ReadableInPieces(const formats::SpectrumFileReader& reader) {
  return reader.format() == formats::SpectrumFileFormat::kMsp && reader.plainEightBitText();
}

}  // namespace

// One item as read, with what is known of it before the target stores it.
struct LibraryBuild::ReadyItem {
  // As read; of an item its reading thread converted (Pipeline::ConvertOwn) only what names it
  // in a report: its number (read in pieces, given again on storing), name and line.
  formats::ImportedSpectrum item;
  bool withStructure = false;       // the item came with a structure
  bool refused = false;             // before reaching the target,
  std::string refusal;              // for this reason
  std::vector<std::string> notes;   // what the conversion could not carry
  StoredSpectrum spectrum;          // converted, for a target that takes spectra
  std::vector<formats::LinePeak> linePeaks;  // of its annotation lines, as written
  bool stored = false;              // by the target's first step, its second step still to come
};

// The items of one file read and converted on threads of their own, handed on in batches in
// file order. A fixed ring of batches bounds what is held at once. A target that takes its
// spectra in two steps has the second taken on a further thread, batch after batch as the
// caller's thread has stored them; a batch is read into again only once it is followed.
// The reading goes one of three ways:
// - one thread reads and converts;
// - one thread reads, another converts a batch behind it (`convertApart`): on two
//   processors that was slower and took more processor time (each item's data crosses
//   between processors twice), but with four or more the reading thread alone had set the
//   pace of the whole build, at 12 of its 13 seconds at a million spectra;
// - plain MSP text is cut into pieces (formats::MspPieces), each read and converted whole
//   into one batch by the next free one of several threads, each with a reader of its own;
//   the batches are handed on in the pieces' order. At a million spectra on four
//   processors reading and converting took 19 seconds of processor time, which one thread
//   each (read, convert) could not shorten below 10.
class LibraryBuild::Pipeline {
 public:
  struct Batch {
    std::vector<ReadyItem> items = std::vector<ReadyItem>(kBatchItems);  // more for a piece
    size_t count = 0;
    uint64_t position = 0;  // bytes of the file read once the batch was read
    bool done = false;      // a piece read, the pieces before it perhaps not yet
    std::string readError;  // reading stopped in this piece, for this reason
  };
  struct Pieces {
    std::unique_ptr<formats::MspPieces> cutter;
    uint64_t bytes = 0;
    std::vector<std::unique_ptr<formats::SpectrumFileReader>> readers;  // of the threads besides the first
  };

  Pipeline(const LibraryBuild& build, formats::SpectrumFileReader& reader, BuildTarget* follower, bool convertApart,
           Pieces pieces)
      : build_(build),
        reader_(reader),
        follower_(follower),
        convertApart_(convertApart && !pieces.cutter),
        pieces_(std::move(pieces)),
        slots_(kBatchesHeld + (follower ? kBatchesFollowed : 0) + (convertApart_ ? kBatchesConverted : 0) +
               (pieces_.cutter ? 1 + pieces_.readers.size() : 0)) {
    if (pieces_.cutter) {
      reading_.emplace_back([this] { ReadPieces(reader_); });
      for (auto& own : pieces_.readers) reading_.emplace_back([this, r = own.get()] { ReadPieces(*r); });
    } else {
      reading_.emplace_back([this] { Read(); });
      if (convertApart_) reading_.emplace_back([this] { ConvertAll(); });
    }
    if (follower_) following_ = std::thread([this] { Follow(); });
  }

  // Stops reading; every batch stored is followed first.
  ~Pipeline() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    for (auto* c : {&batchReady_, &batchStored_, &slotFree_}) c->notify_all();
    for (auto& t : reading_) t.join();
    if (following_.joinable()) following_.join();
  }

  // The next batch in file order (the one before counts as stored); null once the file is
  // read.
  Batch* Next() {
    std::unique_lock lock(mutex_);
    if (stored_ < handed_) {
      stored_ = handed_;
      if (!follower_) followed_ = stored_;
      (follower_ ? batchStored_ : slotFree_).notify_all();
    }
    batchReady_.wait(lock, [&] { return handed_ < converted_ || (readerDone_ && converted_ == read_); });
    return handed_ < converted_ ? &Slot(handed_++) : nullptr;
  }

  // Why the file could not be cut into pieces; empty when it could.
  const std::string& cutError() const { return cutError_; }

 private:
  Batch& Slot(uint64_t sequence) { return slots_[sequence % slots_.size()]; }

  void Read() {
    formats::OwnedEngineRecord owned;
    formats::ImportedSpectrum item;  // see ConvertOwn
    bool more = true;
    for (uint64_t sequence = 0; more; ++sequence) {
      Batch& batch = Slot(sequence);
      {
        std::unique_lock lock(mutex_);
        slotFree_.wait(lock, [&] { return stop_ || sequence < followed_ + slots_.size(); });
        if (stop_) return;
      }
      batch.count = 0;
      if (convertApart_) {
        while (batch.count < kBatchItems && (more = reader_.Next(batch.items[batch.count].item))) ++batch.count;
      } else {
        while (batch.count < kBatchItems && (more = reader_.Next(item))) ConvertOwn(item, batch.items[batch.count++], owned);
      }
      batch.position = reader_.filePosition();
      {
        const std::lock_guard lock(mutex_);
        if (batch.count > 0) {
          ++read_;
          if (!convertApart_) ++converted_;
        }
        readerDone_ = !more;
      }
      batchReady_.notify_all();
    }
  }

  void ConvertBatch(Batch& batch, formats::OwnedEngineRecord& owned) {
    for (size_t i = 0; i < batch.count; ++i) build_.Convert(batch.items[i].item, batch.items[i], owned, true);
  }

  // Converts an item read into the reading thread's own `item` (read and converted while its
  // memory is in this processor's cache: an item in a batch was last touched some hundred
  // items before, and clearing its peaks and texts alone took six times what it takes on one
  // thread, where one item is read into again and again). `ready` keeps of it what names it
  // in a report.
  void ConvertOwn(formats::ImportedSpectrum& item, ReadyItem& ready, formats::OwnedEngineRecord& owned) const {
    build_.Convert(item, ready, owned, true);
    ready.item.itemNumber = item.itemNumber;
    ready.item.name.assign(item.name);
    ready.item.line = item.line;
  }

  // The batches read, converted in turn.
  void ConvertAll() {
    formats::OwnedEngineRecord owned;
    for (uint64_t sequence = 0;; ++sequence) {
      {
        std::unique_lock lock(mutex_);
        batchReady_.wait(lock, [&] { return stop_ || sequence < read_ || readerDone_; });
        if (stop_ || sequence >= read_) return;  // stopped, or every batch read is converted
      }
      ConvertBatch(Slot(sequence), owned);
      {
        const std::lock_guard lock(mutex_);
        converted_ = sequence + 1;
      }
      batchReady_.notify_all();
    }
  }

  // Takes the next piece of the file and reads it into its batch, until the file is cut
  // whole. `read_` counts the pieces taken, `converted_` those read with all before them.
  void ReadPieces(formats::SpectrumFileReader& reader) {
    formats::OwnedEngineRecord owned;
    formats::ImportedSpectrum item;  // see ConvertOwn
    for (;;) {
      formats::MspPieces::Piece piece;
      uint64_t sequence = 0;
      {
        std::unique_lock lock(mutex_);
        if (stop_ || readerDone_) return;
        if (!pieces_.cutter->Next(pieces_.bytes, &piece)) {
          cutError_ = pieces_.cutter->failure();
          readerDone_ = true;
          lock.unlock();
          batchReady_.notify_all();
          return;
        }
        sequence = read_++;
        slotFree_.wait(lock, [&] { return stop_ || sequence < followed_ + slots_.size(); });
        if (stop_) return;
      }
      Batch& batch = Slot(sequence);
      ReadPiece(reader, piece, batch, item, owned);
      {
        const std::lock_guard lock(mutex_);
        batch.done = true;
        for (; converted_ < read_ && Slot(converted_).done; ++converted_) Slot(converted_).done = false;
      }
      batchReady_.notify_all();
      if (!batch.readError.empty()) return;  // this reader's file is in error
    }
  }

  // The items of one piece: those that begin before its end (the reader goes on to the
  // next piece's first line to see where the last one ends).
  void ReadPiece(formats::SpectrumFileReader& reader, const formats::MspPieces::Piece& piece, Batch& batch,
                 formats::ImportedSpectrum& item, formats::OwnedEngineRecord& owned) {
    batch.count = 0;
    batch.position = piece.end;
    batch.readError.clear();
    if (reader.SeekToItem(piece.offset, piece.line, 1)) {
      for (;; ++batch.count) {
        if (batch.count == batch.items.size()) batch.items.emplace_back();
        ReadyItem& ready = batch.items[batch.count];
        if (!reader.Next(item) || item.offset >= piece.end) break;
        ConvertOwn(item, ready, owned);
      }
    }
    if (reader.readFailed()) batch.readError = reader.readError();
  }

  void Follow() {
    for (uint64_t sequence = 0;; ++sequence) {
      {
        std::unique_lock lock(mutex_);
        batchStored_.wait(lock, [&] { return stop_ || sequence < stored_; });
        if (sequence >= stored_) return;  // stopped, with nothing more stored
      }
      Batch& batch = Slot(sequence);
      for (size_t i = 0; i < batch.count; ++i) {
        ReadyItem& ready = batch.items[i];
        if (ready.stored) follower_->FollowSpectrum(ready.spectrum, ready.linePeaks);
        ready.stored = false;
      }
      {
        const std::lock_guard lock(mutex_);
        followed_ = sequence + 1;
      }
      slotFree_.notify_all();
    }
  }

  const LibraryBuild& build_;
  formats::SpectrumFileReader& reader_;
  BuildTarget* follower_;           // the target's second step, null when it takes none
  const bool convertApart_;         // converting on a thread of its own
  Pieces pieces_;                   // with a cutter: read in pieces
  std::vector<Batch> slots_;
  std::mutex mutex_;
  // Each wait has its own condition, so that a change wakes only the threads it concerns:
  // batches ready for the caller's thread (`converted_`, `read_`, `readerDone_`), batches
  // stored for the follower (`stored_`), slots free to be read into (`followed_`).
  std::condition_variable batchReady_, batchStored_, slotFree_;
  uint64_t read_ = 0;               // batches read (pieces: taken)
  uint64_t converted_ = 0;          // batches read and converted, with every one before them
  uint64_t handed_ = 0;             // batches handed on by Next
  uint64_t stored_ = 0;             // batches the caller's thread has finished
  uint64_t followed_ = 0;           // batches followed (free to be read into again)
  bool readerDone_ = false;
  bool stop_ = false;
  std::string cutError_;
  std::vector<std::thread> reading_;  // last: start once the rest is set up
  std::thread following_;
};

LibraryBuild::LibraryBuild(BuildTarget& target, std::function<void(const BuildProgress&)> progress)
    : target_(target), progress_(std::move(progress)) {
  // Everything the files give: synonyms, accurate m/z where the file has them.
  options_.includeSynonyms = true;
  options_.accurateType = -1;
}

LibraryBuild::~LibraryBuild() = default;

void LibraryBuild::Convert(formats::ImportedSpectrum& item, ReadyItem& ready, formats::OwnedEngineRecord& owned,
                           bool toSpectrum) const {
  ready.withStructure = static_cast<bool>(item.structure);
  ready.refused = false;
  ready.refusal.clear();
  ready.notes.clear();
  if (item.problem.empty() && item.peaks.empty()) item.problem = "no peaks";
  if (!item.problem.empty()) {
    ready.refused = true;
    ready.refusal = item.problem;
    return;
  }
  owned.ClearForImport();
  formats::ImportedToEngineRecord(item, options_, owned.record, &ready.notes, toSpectrum ? &ready.linePeaks : nullptr);
  if (!item.structureNote.empty()) ready.notes.push_back("structure left out: " + item.structureNote);
  if (owned.record.peakCount == 0) {
    ready.refused = true;
    ready.refusal = "no peaks left after conversion";
  } else if (toSpectrum) {
    ready.refused = !SpectrumFromRecord(owned.record, &ready.spectrum, &ready.refusal);
  }
}

void LibraryBuild::Settle(const std::filesystem::path& file, ReadyItem& ready, formats::OwnedEngineRecord* record,
                          bool storeOnly) {
  ++counts_.read;
  std::string why = std::move(ready.refusal);
  const bool stored = !ready.refused && (record      ? target_.Add(record->record, &why)
                                         : storeOnly ? target_.StoreSpectrum(ready.spectrum, &why)
                                                     : target_.AddSpectrum(ready.spectrum, ready.linePeaks, &why));
  ready.stored = stored && storeOnly;
  if (!stored) {
    ++counts_.refused;
    refusals_.push_back({formats::DescribeItem(file, ready.item), why});
    return;
  }
  ++counts_.stored;
  if (ready.withStructure) ++counts_.withStructure;
  if (!ready.notes.empty()) {
    ++counts_.shortened;
    std::string text;
    bool lettersChanged = false;
    for (const auto& n : ready.notes) {
      text += (text.empty() ? "" : "; ") + n;
      lettersChanged = lettersChanged || n.starts_with(formats::kLettersChangedNote);
    }
    if (lettersChanged) ++counts_.lettersChanged;
    shortenings_.push_back({formats::DescribeItem(file, ready.item), text});
  }
}

void LibraryBuild::ReportProgress(const std::filesystem::path& file, uint64_t position, uint64_t size) {
  if (progress_) progress_(BuildProgress{file, position, size, counts_});
}

void LibraryBuild::AddFileInOneThread(formats::SpectrumFileReader& reader, const std::filesystem::path& file) {
  auto owned = std::make_unique<formats::OwnedEngineRecord>();
  ReadyItem ready;
  // A target that takes spectra gets them with their lines' peaks, as from two threads.
  const bool toSpectrum = target_.TakesSpectra();
  while (reader.Next(ready.item)) {
    Convert(ready.item, ready, *owned, toSpectrum);
    Settle(file, ready, toSpectrum ? nullptr : owned.get());
    if (counts_.read % kProgressInterval == 0) ReportProgress(file, reader.filePosition(), reader.size());
  }
}

int LibraryBuild::DefaultThreads(uint64_t size, bool inPieces) {
  const int processors = search::UsableProcessors();
  if (size < kTwoThreadsFrom || processors < 2) return 1;
  // Pieces are read by two threads at least, and with four processors or more by two fewer
  // than the processors, one left to the storing thread and one to the target's second step:
  // with three reading pieces on four processors, five busy threads kept waiting for the one
  // without a processor (the reading 11-12 s against 7.5-9 s with two at a million spectra).
  if (inPieces) return std::max(3, processors - 1);
  return processors < 4 ? 2 : 3;
}

int LibraryBuild::PieceReaders(int threads) { return threads > 2 ? std::min(threads - 1, kPieceReadersMax) : 0; }

std::string LibraryBuild::AddFileInThreads(formats::SpectrumFileReader& reader, const std::filesystem::path& file,
                                          int readingThreads) {
  const bool twoSteps = target_.TakesSpectraInTwoSteps();
  Pipeline::Pieces pieces;
  if (PieceReaders(readingThreads) > 0 && ReadableInPieces(reader)) {
    pieces.cutter = formats::MspPieces::Open(file, nullptr);
    pieces.bytes = std::clamp(reader.size() / 2048, kPieceBytesMin, kPieceBytesMax);
    for (int i = 1; pieces.cutter && i < PieceReaders(readingThreads); ++i)
      if (auto another = formats::SpectrumFileReader::Open(file, nullptr)) pieces.readers.push_back(std::move(another));
  }
  const bool inPieces = pieces.cutter != nullptr;
  Pipeline pipeline(*this, reader, twoSteps ? &target_ : nullptr, readingThreads > 2, std::move(pieces));
  int64_t itemsInFile = 0;
  while (Pipeline::Batch* batch = pipeline.Next()) {
    for (size_t i = 0; i < batch->count; ++i) {
      ReadyItem& ready = batch->items[i];
      if (inPieces) ready.item.itemNumber = ++itemsInFile;  // each piece counts from 1
      Settle(file, ready, nullptr, twoSteps);
      if (counts_.read % kProgressInterval == 0) ReportProgress(file, batch->position, reader.size());
    }
    if (!batch->readError.empty()) return batch->readError;  // nothing after it is read
  }
  if (!pipeline.cutError().empty()) return pipeline.cutError();
  return inPieces || !reader.readFailed() ? std::string() : reader.readError();
}

bool LibraryBuild::AddFile(const std::filesystem::path& file, std::string* error) {
  auto reader = formats::SpectrumFileReader::Open(file, error);
  if (!reader) return false;
  const int threads = threads_ > 0 ? threads_ : DefaultThreads(reader->size(), ReadableInPieces(*reader));
  std::string readError;
  if (threads > 1 && target_.TakesSpectra()) {
    readError = AddFileInThreads(*reader, file, threads);
  } else {
    AddFileInOneThread(*reader, file);
    if (reader->readFailed()) readError = reader->readError();
  }
  ReportProgress(file, reader->size(), reader->size());
  if (!readError.empty()) {
    if (error) *error = readError;
    return false;
  }
  return true;
}

}  // namespace tolvan32
