#pragma once
// A growable array of 16-bit flag words addressed by an integer position (negative, zero or
// positive). Words outside the allocated stretch read as 0; writing anywhere grows the array
// at either end in whole steps. The lowest and highest written positions are only widened
// (until Reset), so loops over the set words run between them and test each word.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenzik {

inline constexpr int kNoMzIndex = -32767;  // "none": the result of every search that finds nothing

class MzFlagArray {
 public:
  explicit MzFlagArray(int growthStep = 10) : step_(growthStep > 0 ? growthStep : 10) {}
  // An array holding `words` from position `first` on (all of them counted as written).
  MzFlagArray(int first, std::vector<uint16_t> words);

  MzFlagArray& Reset(int growthStep = -1);
  // Makes room for relative index r (position minus first index) outside the array and
  // returns the relative index of the same position afterwards.
  int Grow(int r);
  uint16_t& At(int position);
  uint16_t GetFlags(int position) const {
    const long i = long{position} - first_;
    return (i < 0 || i >= static_cast<long>(words_.size())) ? 0 : words_[static_cast<size_t>(i)];
  }
  uint16_t SetFlags(int position, uint16_t word);
  void AndRange(int first, int last, uint16_t mask);
  void SetRange(int first, int last, uint16_t bits);
  MzFlagArray& Offset(int delta);
  int FindNext(int start, uint16_t mask) const;
  MzFlagArray& Assign(const MzFlagArray& other);

  static int FindFirstDifference(const MzFlagArray& a, const MzFlagArray& b, int start);
  static int FindFirstPresenceDifference(const MzFlagArray& a, const MzFlagArray& b, int start);

  int FirstIndex() const { return first_; }
  int Length() const { return static_cast<int>(words_.size()); }
  int LowestWritten() const { return lowest_; }
  int HighestWritten() const { return highest_; }
  int GrowthStep() const { return step_; }
  // The allocated stretch, first and last position (last < first when empty).
  int FirstMz() const { return first_; }
  int LastMz() const { return first_ + Length() - 1; }

 private:
  void Widen(int position);
  template <typename Differs>
  static int FirstWhere(const MzFlagArray& a, const MzFlagArray& b, int start, Differs differs);

  int first_ = 0;
  int lowest_ = 0;
  int highest_ = 0;
  std::vector<uint16_t> words_;
  int step_ = 10;
};

// Every non-zero source word between its lowest and highest written is ORed into the target.
void MergeFlags(MzFlagArray& target, const MzFlagArray& source);
// Moves the `mask` bits of every source word into a fresh target (the target keeps its step).
void MoveFlags(MzFlagArray& target, MzFlagArray& source, uint16_t mask);

}  // namespace brenzik
