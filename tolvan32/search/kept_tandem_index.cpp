/*
 * Swaps an index read in place for a copy built on a background thread; the swap itself runs on
 * the caller's thread, after the copier is joined.
 */
#include "tolvan32/search/kept_tandem_index.h"

#include <system_error>
#include <utility>

namespace tolvan32::search {

KeptTandemIndex::KeptTandemIndex(std::unique_ptr<TandemIndex> index, uint64_t fileBytes, uint64_t copiedFromFileBytes)
    : index_(std::move(index)) {
  if (!index_ || !index_->readInPlace() || fileBytes < copiedFromFileBytes) return;
  try {
    copier_ = std::jthread([this](const std::stop_token& stop) {
      copy_ = index_->CopiedIntoMemory(stop);
      // Set even when copy_ came back null, so that Current() still joins the thread and then
      // keeps index_.
      copied_.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    // No thread to copy with: the index stays read in place.
  }
}

const TandemIndex* KeptTandemIndex::Current() {
  if (copier_.joinable() && copied_.load(std::memory_order_acquire)) {
    copier_.join();
    // Runs at most once, as a joined copier_ is no longer joinable.
    if (copy_) index_ = std::move(copy_);
  }
  return index_.get();
}

const TandemIndex* KeptTandemIndex::AfterCopy() {
  if (copier_.joinable()) copier_.join();
  if (copy_) index_ = std::move(copy_);
  return index_.get();
}

}  // namespace tolvan32::search
