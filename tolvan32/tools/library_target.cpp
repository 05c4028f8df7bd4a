/*
 * Puts spectra into a library through a writer in two steps: a store that can refuse a spectrum,
 * then a follow-up that indexes it, collects its tree entry and runs an optional callback. Adding
 * in one call does both in turn and skips the follow-up after a refusal. Finishing completes the
 * writer's files and marks the library finished only if that succeeded.
 */
#include "tolvan32/tools/library_target.h"

#include <utility>

#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/engine_status.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {

std::unique_ptr<LibraryTarget> LibraryTarget::Create(const std::filesystem::path& folder, LibraryKind kind,
                                                     std::string* error, std::string* notice) {
  std::unique_ptr<LibraryWriter> writer;
  if (LibraryWriter::Create(folder, kind, &writer, error, notice) != kEngineOk) return nullptr;
  return std::unique_ptr<LibraryTarget>(new LibraryTarget(std::move(writer)));
}

LibraryTarget::LibraryTarget(std::unique_ptr<LibraryWriter> writer) : writer_(std::move(writer)) {}

LibraryTarget::~LibraryTarget() = default;

bool LibraryTarget::Add(const EngineSpectrumRecord& record, std::string* why) {
  return SpectrumFromRecord(record, &spectrum_, why) && AddSpectrum(spectrum_, {}, why);
}

bool LibraryTarget::AddSpectrum(StoredSpectrum& s, std::span<const formats::LinePeak> linePeaks, std::string* why) {
  if (!StoreSpectrum(s, why)) return false;
  FollowSpectrum(s, linePeaks);
  return true;
}

// Touches neither `tree_` nor `tandem_`: a threaded build can run this while FollowSpectrum
// handles an earlier spectrum on another thread.
bool LibraryTarget::StoreSpectrum(StoredSpectrum& s, std::string* why) {
  const int32_t rc = writer_->Store(s);
  if (rc != kEngineOk) {
    if (why) *why = "the library did not take it (engine error " + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

void LibraryTarget::FollowSpectrum(const StoredSpectrum& s, std::span<const formats::LinePeak> linePeaks) {
  writer_->Index(s);
  // Once set it stays set: precursors 0, 445.1, 0 leave it true.
  tandem_ = tandem_ || s.precursorMz != 0;
  tree_.Add(MsmsTreeEntryOf(s));
  if (stored_) stored_(s, linePeaks);
}

// Empties `tree_` either way, but hands the entries over only if some spectrum had a nonzero
// precursor m/z.
MsmsTreeEntries LibraryTarget::TakeMsmsTree() {
  MsmsTreeEntries tree = std::exchange(tree_, {});
  return tandem_ ? std::move(tree) : MsmsTreeEntries();
}

bool LibraryTarget::Finish(const EngineRequest* status, std::string* error) {
  return Complete(status, error) && MarkFinished(error);
}

namespace {

// Keeps a reason already in `error`, so text left from an earlier call would hide the code.
bool Succeeded(int32_t rc, std::string* error) {
  if (rc != kEngineOk && error && error->empty()) *error = "engine error " + std::to_string(rc);
  return rc == kEngineOk;
}

}  // namespace

bool LibraryTarget::Complete(const EngineRequest* status, std::string* error, const std::function<void()>& afterFiles) {
  StatusReporter reporter = status ? StatusReporter(*status) : StatusReporter();
  return Succeeded(writer_->Complete(&reporter, error, afterFiles), error);
}

bool LibraryTarget::MarkFinished(std::string* error) { return Succeeded(writer_->MarkFinished(error), error); }

}  // namespace tolvan32
