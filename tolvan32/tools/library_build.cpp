#include "tolvan32/tools/library_build.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/formats/spectrum_file_reader.h"
#include "tolvan32/search/worker_team.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {
namespace {

constexpr int kProgressInterval = 500;  // items between progress reports
constexpr size_t kBatchItems = 64;      // items handed from thread to thread at once
// One thread reads and one stores; beyond three, converting threads only wait for them.
constexpr int kMostConverters = 3;

}  // namespace

// One item as read, with what is known of it before the target stores it.
struct LibraryBuild::ReadyItem {
  formats::ImportedSpectrum item;
  bool refused = false;             // before reaching the target,
  std::string refusal;              // for this reason
  std::vector<std::string> notes;   // what the conversion could not carry
  StoredSpectrum spectrum;          // converted, for a target that takes spectra
};

// The items of one file on their way through the threads: one reads batches, the converters
// take any batch read, and Next hands them on converted, in file order. A fixed ring of
// batches bounds what is held at once.
class LibraryBuild::Pipeline {
 public:
  struct Batch {
    std::vector<ReadyItem> items = std::vector<ReadyItem>(kBatchItems);
    size_t count = 0;
    uint64_t position = 0;  // bytes of the file read once the batch was read
    enum class State { kFree, kRead, kConverting, kConverted } state = State::kFree;
  };

  Pipeline(const LibraryBuild& build, formats::SpectrumFileReader& reader, int converters)
      : build_(build), reader_(reader), slots_(2 * static_cast<size_t>(converters) + 2) {
    threads_.emplace_back([this] { Read(); });
    for (int i = 0; i < converters; ++i) threads_.emplace_back([this] { ConvertBatches(); });
  }

  ~Pipeline() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    freed_.notify_all();
    read_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // The next batch in file order, converted (the one before is given back); null once the
  // file is read.
  Batch* Next() {
    std::unique_lock lock(mutex_);
    if (consumed_ > 0) {
      Slot(consumed_ - 1).state = Batch::State::kFree;
      freed_.notify_one();
    }
    converted_.wait(lock, [&] {
      return (consumed_ < readCount_ && Slot(consumed_).state == Batch::State::kConverted) ||
             (readerDone_ && consumed_ == readCount_);
    });
    return consumed_ < readCount_ ? &Slot(consumed_++) : nullptr;
  }

 private:
  Batch& Slot(uint64_t sequence) { return slots_[sequence % slots_.size()]; }

  void Read() {
    bool more = true;
    for (uint64_t sequence = 0; more; ++sequence) {
      Batch& batch = Slot(sequence);
      {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return stop_ || batch.state == Batch::State::kFree; });
        if (stop_) return;
      }
      batch.count = 0;
      while (batch.count < kBatchItems && (more = reader_.Next(batch.items[batch.count].item))) ++batch.count;
      batch.position = reader_.filePosition();
      {
        const std::lock_guard lock(mutex_);
        if (batch.count > 0) {
          batch.state = Batch::State::kRead;
          ++readCount_;
        }
        readerDone_ = !more;
      }
      read_.notify_one();
      if (!more) {
        read_.notify_all();  // converters waiting for more stop
        converted_.notify_one();
      }
    }
  }

  void ConvertBatches() {
    formats::OwnedEngineRecord owned;
    for (;;) {
      Batch* batch = nullptr;
      {
        std::unique_lock lock(mutex_);
        read_.wait(lock, [&] { return stop_ || converting_ < readCount_ || readerDone_; });
        if (stop_ || converting_ == readCount_) return;
        batch = &Slot(converting_++);
        batch->state = Batch::State::kConverting;
      }
      for (size_t i = 0; i < batch->count; ++i) build_.Convert(batch->items[i], owned, true);
      {
        const std::lock_guard lock(mutex_);
        batch->state = Batch::State::kConverted;
      }
      converted_.notify_one();
    }
  }

  const LibraryBuild& build_;
  formats::SpectrumFileReader& reader_;
  std::vector<Batch> slots_;
  std::mutex mutex_;
  std::condition_variable freed_;      // the reader waits for a free batch
  std::condition_variable read_;       // the converters wait for a batch read
  std::condition_variable converted_;  // Next waits for the next batch converted
  uint64_t readCount_ = 0;             // batches read
  uint64_t converting_ = 0;            // batches taken by converters
  uint64_t consumed_ = 0;              // batches handed on by Next
  bool readerDone_ = false;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

LibraryBuild::LibraryBuild(BuildTarget& target, std::function<void(const BuildProgress&)> progress)
    : target_(target), progress_(std::move(progress)) {
  // Everything the files give: synonyms, accurate m/z where the file has them.
  options_.includeSynonyms = true;
  options_.accurateType = -1;
}

LibraryBuild::~LibraryBuild() = default;

void LibraryBuild::Convert(ReadyItem& ready, formats::OwnedEngineRecord& owned, bool toSpectrum) const {
  formats::ImportedSpectrum& item = ready.item;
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
  formats::ImportedToEngineRecord(item, options_, owned.record, &ready.notes);
  if (!item.structureNote.empty()) ready.notes.push_back("structure left out: " + item.structureNote);
  if (owned.record.peakCount == 0) {
    ready.refused = true;
    ready.refusal = "no peaks left after conversion";
  } else if (toSpectrum) {
    ready.refused = !SpectrumFromRecord(owned.record, &ready.spectrum, &ready.refusal);
  }
}

void LibraryBuild::Settle(const std::filesystem::path& file, ReadyItem& ready, formats::OwnedEngineRecord* record) {
  ++counts_.read;
  std::string why = std::move(ready.refusal);
  const bool stored = !ready.refused && (record ? target_.Add(record->record, &why) : target_.AddSpectrum(ready.spectrum, &why));
  if (!stored) {
    ++counts_.refused;
    refusals_.push_back({formats::DescribeItem(file, ready.item), why});
    return;
  }
  ++counts_.stored;
  if (ready.item.structure) ++counts_.withStructure;
  if (!ready.notes.empty()) {
    ++counts_.shortened;
    std::string text;
    for (const auto& n : ready.notes) text += (text.empty() ? "" : "; ") + n;
    shortenings_.push_back({formats::DescribeItem(file, ready.item), text});
  }
}

void LibraryBuild::ReportProgress(const std::filesystem::path& file, uint64_t position, uint64_t size) {
  if (progress_) progress_(BuildProgress{file, position, size, counts_});
}

void LibraryBuild::AddFileInOneThread(formats::SpectrumFileReader& reader, const std::filesystem::path& file) {
  auto owned = std::make_unique<formats::OwnedEngineRecord>();
  ReadyItem ready;
  while (reader.Next(ready.item)) {
    Convert(ready, *owned, false);
    Settle(file, ready, owned.get());
    if (counts_.read % kProgressInterval == 0) ReportProgress(file, reader.filePosition(), reader.size());
  }
}

void LibraryBuild::AddFileInThreads(formats::SpectrumFileReader& reader, const std::filesystem::path& file,
                                    int converters) {
  Pipeline pipeline(*this, reader, converters);
  while (Pipeline::Batch* batch = pipeline.Next()) {
    for (size_t i = 0; i < batch->count; ++i) {
      Settle(file, batch->items[i], nullptr);
      if (counts_.read % kProgressInterval == 0) ReportProgress(file, batch->position, reader.size());
    }
  }
}

bool LibraryBuild::AddFile(const std::filesystem::path& file, std::string* error) {
  auto reader = formats::SpectrumFileReader::Open(file, error);
  if (!reader) return false;
  const int processors = search::UsableProcessors();
  const int converters = convertingThreads_ >= 0 ? convertingThreads_
                         : processors <= 1   ? 0
                                             : std::clamp(processors - 2, 1, kMostConverters);
  if (converters > 0 && target_.TakesSpectra()) AddFileInThreads(*reader, file, converters);
  else AddFileInOneThread(*reader, file);
  ReportProgress(file, reader->size(), reader->size());
  if (reader->readFailed()) {
    if (error) *error = reader->readError();
    return false;
  }
  return true;
}

}  // namespace tolvan32
