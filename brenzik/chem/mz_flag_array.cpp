/*
 * Keeps flag words for one contiguous stretch of positions and extends it on writing. Writers
 * reach a word through At, which turns the position into a relative index, has Grow add words when
 * needed and widens the written limits; reads and searches never allocate. Growth can move the
 * storage, so a reference from At holds only until the same array next grows.
 */
#include "brenzik/chem/mz_flag_array.h"

#include <algorithm>

namespace brenzik {

MzFlagArray::MzFlagArray(int first, std::vector<uint16_t> words) : first_(first), words_(std::move(words)) {
  if (words_.empty()) first_ = 0;
  lowest_ = first_;
  highest_ = first_ + std::max(0, Length() - 1);
}

MzFlagArray& MzFlagArray::Reset(int growthStep) {
  words_.clear();
  words_.shrink_to_fit();
  first_ = lowest_ = highest_ = 0;
  if (growthStep > 0) step_ = growthStep;
  return *this;
}

int MzFlagArray::Grow(int r) {
  if (words_.empty()) {
    // first_ + r is the requested position itself, so the first write into an empty array anchors
    // it there at index 0.
    first_ = lowest_ = highest_ = first_ + r;
    words_.assign(static_cast<size_t>(step_), 0);
    return 0;
  }
  if (r < 0) {
    // Rounds up to whole steps: r = -3 with step 10 adds 10 words in front, first_ drops by 10 and
    // the position is now at index 7.
    const int add = (-r + step_ - 1) / step_ * step_;
    words_.insert(words_.begin(), static_cast<size_t>(add), 0);
    first_ -= add;
    return r + add;
  }
  // Index 12 in a length of 10 lacks 3 words, which rounds up to 10.
  const int add = (r - Length() + 1 + step_ - 1) / step_ * step_;
  words_.insert(words_.end(), static_cast<size_t>(add), 0);
  return r;
}

void MzFlagArray::Widen(int position) {
  lowest_ = std::min(lowest_, position);
  highest_ = std::max(highest_, position);
}

uint16_t& MzFlagArray::At(int position) {
  int r = position - first_;
  const bool wasEmpty = words_.empty();
  if (r < 0 || r >= Length()) r = Grow(r);
  if (!wasEmpty) Widen(position);
  return words_[static_cast<size_t>(r)];
}

uint16_t MzFlagArray::SetFlags(int position, uint16_t word) {
  uint16_t& w = At(position);
  const uint16_t previous = w;
  w = word;
  return previous;
}

void MzFlagArray::AndRange(int first, int last, uint16_t mask) {
  // Words outside the stretch already read as 0, so clipping loses nothing and masking never
  // causes growth.
  const int from = std::max(first, first_), to = std::min(last, LastMz());
  for (int p = from; p <= to; ++p) words_[static_cast<size_t>(p - first_)] &= mask;
}

void MzFlagArray::SetRange(int first, int last, uint16_t bits) {
  // Writing both ends first allocates the whole stretch, so the loop between them need not grow it
  // again.
  SetFlags(first, GetFlags(first) | bits);
  SetFlags(last, GetFlags(last) | bits);
  for (int p = first + 1; p < last; ++p) At(p) |= bits;
}

MzFlagArray& MzFlagArray::Offset(int delta) {
  first_ += delta;
  lowest_ += delta;
  highest_ += delta;
  return *this;
}

int MzFlagArray::FindNext(int start, uint16_t mask) const {
  for (int p = std::max(start, first_); p <= LastMz(); ++p)
    if (words_[static_cast<size_t>(p - first_)] & mask) return p;
  return kNoMzIndex;
}

MzFlagArray& MzFlagArray::Assign(const MzFlagArray& other) {
  // Reset would wipe the source too if both were the same array.
  if (this == &other) return *this;
  Reset();
  first_ = other.first_;
  lowest_ = other.lowest_;
  highest_ = other.highest_;
  step_ = other.step_;
  words_ = other.words_;
  return *this;
}

template <typename Differs>
int MzFlagArray::FirstWhere(const MzFlagArray& a, const MzFlagArray& b, int start, Differs differs) {
  // Both arrays read as 0 outside their words, so scanning the union of the two stretches
  // with GetFlags covers the single-covered ends and the overlap alike.
  const bool aEmpty = a.words_.empty(), bEmpty = b.words_.empty();
  if (aEmpty && bEmpty) return kNoMzIndex;
  const int low = aEmpty ? b.first_ : bEmpty ? a.first_ : std::min(a.first_, b.first_);
  const int high = aEmpty ? b.LastMz() : bEmpty ? a.LastMz() : std::max(a.LastMz(), b.LastMz());
  for (int p = std::max(start, low); p <= high; ++p)
    if (differs(a.GetFlags(p), b.GetFlags(p))) return p;
  return kNoMzIndex;
}

int MzFlagArray::FindFirstDifference(const MzFlagArray& a, const MzFlagArray& b, int start) {
  return FirstWhere(a, b, start, [](uint16_t x, uint16_t y) { return x != y; });
}

int MzFlagArray::FindFirstPresenceDifference(const MzFlagArray& a, const MzFlagArray& b, int start) {
  return FirstWhere(a, b, start, [](uint16_t x, uint16_t y) { return (x != 0) != (y != 0); });
}

void MergeFlags(MzFlagArray& target, const MzFlagArray& source) {
  if (source.Length() == 0) return;
  for (int p = source.LowestWritten(); p <= source.HighestWritten(); ++p)
    if (const uint16_t w = source.GetFlags(p)) target.At(p) |= w;
}

void MoveFlags(MzFlagArray& target, MzFlagArray& source, uint16_t mask) {
  target.Reset();
  for (int p = source.FindNext(source.FirstMz(), mask); p != kNoMzIndex; p = source.FindNext(p + 1, mask)) {
    // w stays valid while the target grows because the two are different arrays; a source passed
    // as its own target would already have been emptied by Reset.
    uint16_t& w = source.At(p);
    target.SetFlags(p, w & mask);
    w &= static_cast<uint16_t>(~mask);
  }
}

}  // namespace brenzik
