/*
 * Holds the fragments the library generates for a structure and answers questions about them.
 * Generate fills the records, SelectAndSort chooses and orders positions in them, and a mass index
 * over those positions serves the lookups. A position thus leads through listed_ to a record, and
 * the index must be rebuilt whenever the listing changes. For the current position, Refresh asks
 * the library for texts and details, which FillBox combines with the nearest spectrum peak for the
 * info box.
 */
#include "brenzik/fragments/fragment_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "brenzik/fragments/fragment_info_box.h"
#include "common/chem/exact_mass.h"

namespace brenzik {
namespace {

// Packed masses from this value up are decoded as exact masses; for lower ones ExactOf returns 0.
constexpr MassCode kLowestExactCode = 0x40000000u;

// Peaks below the key, for the lower bound.
bool ComparePeakMz(const DormikPeakPoint& peak, double mz) { return peak.mz < mz; }

// Stable sorts keep the library's order among equal keys, so lists come out the same on
// every run.
template <typename Key>
void SortPositions(std::vector<int32_t>& positions, int count, Key key) {
  // Only the first count entries are live; the vectors keep their full capacity and the rest is
  // stale.
  std::stable_sort(positions.begin(), positions.begin() + count,
                   [&](int32_t a, int32_t b) { return key(a) < key(b); });
}

}  // namespace

// The wider of the two tolerances applies: 40 ppm at m/z 200 is 0.008 and wins over an absolute
// 0.005. When both are zero, 1e-6 still lets equal masses match despite rounding.
double MassWindowOfTolerance(const FragmentTolerance& t, double mz) {
  const double window = std::max(t.absoluteTolerance, t.ppmTolerance * 1e-6 * mz);
  return window == 0 ? 1e-6 : window;
}

// The peaks must be in ascending m/z order for the binary search. The result is an index into
// them, or -1.
int FindNearestPeak(const FragmentTolerance& t, double mz) {
  if (t.peakCount <= 0 || t.peaks == nullptr) return -1;
  const DormikPeakPoint* begin = t.peaks;
  const DormikPeakPoint* end = t.peaks + t.peakCount;
  const DormikPeakPoint* p = std::lower_bound(begin, end, mz, ComparePeakMz);
  // Unit spectra match whole masses by equality alone; a fractional m/z goes on to the window
  // search.
  if (t.decimals == 0 && mz == std::floor(mz)) return p != end && p->mz == mz ? static_cast<int>(p - begin) : -1;
  const double w = MassWindowOfTolerance(t, mz);
  const auto usable = [&](const DormikPeakPoint* q) { return q->abundance > 0 && std::fabs(mz - q->mz) <= w; };
  const DormikPeakPoint* winner = nullptr;
  if (p == end) {
    winner = end - 1;
  } else if (p == begin) {
    winner = p;
  } else {
    // The m/z lies between two peaks. Those without abundance are passed over, the nearer of two
    // usable ones wins, and at equal distance the lower one does.
    const DormikPeakPoint* before = p - 1;
    if (before->abundance > 0 && p->abundance > 0)
      winner = std::fabs(mz - p->mz) < std::fabs(mz - before->mz) ? p : before;
    else if (before->abundance > 0)
      winner = before;
    else if (p->abundance > 0)
      winner = p;
  }
  // The window is tested only now, and the abundance again because the end cases above did not
  // look at it. If neither neighbour has abundance there is no winner.
  return winner != nullptr && usable(winner) ? static_cast<int>(winner - begin) : -1;
}

FragmentList::FragmentList()
    : records_(kFragmentCapacity), listed_(kFragmentCapacity), massIndex_(kFragmentCapacity),
      atomPoints_(kFragmentPointWords) {
  Clear();
}

// The counts alone empty the list; old records stay in the buffers but cannot be reached through a
// position.
void FragmentList::Clear() {
  total_ = listedCount_ = current_ = 0;
  formulaText_[0] = neutralText_[0] = mechanismText_[0] = cleavedBondText_[0] = '\0';
  lossText_.clear();
  std::fill(atomPoints_.begin(), atomPoints_.end(), 0);
  hShift_ = rearranged_ = neighbourMark_ = isotopeOffset_ = isotopePercent_ = lossCounters_ = 0;
  std::fill(std::begin(rearrangementSegments_), std::end(rearrangementSegments_), 0);
  // The tolerance is reset together with the peaks because its pointer refers to that copy.
  tolerance_ = {};
  peaks_.clear();
  nominalOnly_ = true;
  ionisationValue_ = 0;
  ionisationOffset_ = 0;
}

int FragmentList::Generate(const FragmentationRequest& request, int32_t* formulaComparison, int32_t* molecularMass,
                           FragmentationEntry fragmentation) {
  Clear();
  ionisationValue_ = request.ionisationOffset;
  // A negative ionisation offset makes ExactOf add one electron mass to each decoded mass;
  // otherwise the masses stay as decoded.
  ionisationOffset_ = ionisationValue_ < 0 ? chem::kElectronMass : 0;
  // The list keeps its own copy of the peaks: the caller's array may go with its spectrum
  // while the fragments are still looked at.
  tolerance_ = request.peakBlock;
  // A null array or a negative count is treated as a spectrum without peaks.
  const int peakCount = tolerance_.peaks != nullptr ? std::max(tolerance_.peakCount, 0) : 0;
  peaks_.assign(tolerance_.peaks, tolerance_.peaks + peakCount);
  // Lookups now use the copy. The library still receives the request as passed, so the caller's
  // array must last until the call below returns.
  tolerance_.peaks = peaks_.data();
  tolerance_.peakCount = peakCount;
  nominalOnly_ = tolerance_.decimals == 0;
  // Without a library the list stays empty, though the peaks and tolerances are already in place.
  if (fragmentation == nullptr) return 0;
  FragmentationResult result{};
  result.records = records_.data();
  result.capacity = kFragmentCapacity;
  result.formulaComparison = formulaComparison;
  // A library answer outside the buffer is not believed.
  total_ = std::clamp(fragmentation(&request, &result), 0, kFragmentCapacity);
  if (molecularMass != nullptr) *molecularMass = result.molecularIonMass;
  // At first every record is listed in the library's order, until SelectAndSort narrows it.
  listedCount_ = total_;
  for (int i = 0; i < total_; ++i) listed_[static_cast<size_t>(i)] = i;
  BuildMassIndex();
  return total_;
}

// A result of 0 means that the record has no exact mass, not that its mass is zero.
double FragmentList::ExactOf(const FragmentRecord& r) const {
  return r.packedMass >= kLowestExactCode ? DecodeMassCode(r.packedMass) + ionisationOffset_ : 0;
}

// Each call chooses afresh from all generated records, so a looser filter brings back what a
// stricter one hid.
int FragmentList::SelectAndSort(const FragmentListing& listing,
                                const std::function<bool(double mz)>& hasDetectablePeak) {
  listedCount_ = 0;
  for (int i = 0; i < total_; ++i) {
    const FragmentRecord& r = records_[static_cast<size_t>(i)];
    // Mechanism 1 is the one that showUnspecified governs.
    if (r.mechanism == 1 && !listing.showUnspecified) continue;
    if (!listing.showWithoutPeak) {
      const double mz = listing.lowResolution ? r.nominalMass : DecodeMassCode(r.packedMass) + ionisationOffset_;
      // With no test function given, nothing counts as having a peak and every record is left out.
      if (!hasDetectablePeak || !hasDetectablePeak(mz)) continue;
    }
    listed_[static_cast<size_t>(listedCount_++)] = i;
  }
  // Order 1 sorts by general rank and 2 by abundance rank; other values keep the library's order.
  if (listedCount_ > 0 && listing.sortOrder == 1)
    SortPositions(listed_, listedCount_, [&](int32_t i) { return records_[static_cast<size_t>(i)].generalRank; });
  if (listedCount_ > 0 && listing.sortOrder == 2)
    SortPositions(listed_, listedCount_, [&](int32_t i) { return records_[static_cast<size_t>(i)].abundanceRank; });
  // The old position may now mean another fragment or none, so the selection returns to the first.
  current_ = 0;
  BuildMassIndex();
  return listedCount_;
}

// The index holds listed positions, not record numbers. It restarts from 0, 1, 2 each time, so
// equal masses stay in listing order: nominal masses 77, 51, 77 give 1, 0, 2.
void FragmentList::BuildMassIndex() {
  for (int i = 0; i < listedCount_; ++i) massIndex_[static_cast<size_t>(i)] = i;
  const auto record = [&](int32_t position) -> const FragmentRecord& {
    return records_[static_cast<size_t>(RecordIndexOf(position))];
  };
  // The sort key must be the one the lookups bisect by: nominal mass for FindByNominalMass, packed
  // code for FindByExactMass.
  if (nominalOnly_)
    SortPositions(massIndex_, listedCount_, [&](int32_t p) { return static_cast<int>(record(p).nominalMass); });
  else
    SortPositions(massIndex_, listedCount_, [&](int32_t p) { return record(p).packedMass; });
}

void FragmentList::SetCurrent(int position) {
  // A position outside the list is ignored and the current one stays.
  if (position >= 0 && position < listedCount_) current_ = position;
}

void FragmentList::MoveToPrevious() {
  --current_;
  // Wraps to the last fragment; an empty list stays at 0.
  if (current_ < 0) current_ = listedCount_ > 0 ? listedCount_ - 1 : 0;
}

void FragmentList::MoveToNext() {
  ++current_;
  if (current_ >= listedCount_) current_ = 0;
}

// The one place where a position is checked. It gives null outside the listing, which is how the
// getters below come to return 0.
const FragmentRecord* FragmentList::ListedRecord(int position) const {
  if (position < 0 || position >= listedCount_) return nullptr;
  return &records_[static_cast<size_t>(RecordIndexOf(position))];
}

int FragmentList::GetIonMassAt(int position) const {
  const FragmentRecord* r = ListedRecord(position);
  return r != nullptr ? r->nominalMass : 0;
}

double FragmentList::GetFragmentMz(int position) const {
  const FragmentRecord* r = ListedRecord(position);
  if (r == nullptr) return 0;
  // A unit-mass list reports nominal masses even when the record also has an exact one;
  // GetFragmentExactMz gives that.
  return nominalOnly_ ? r->nominalMass : ExactOf(*r);
}

double FragmentList::GetFragmentExactMz(int position) const {
  const FragmentRecord* r = ListedRecord(position);
  return r != nullptr ? ExactOf(*r) : 0;
}

int FragmentList::GetMaxDissociation() const {
  int best = -10000;
  // All generated records count, not just the listed ones, so the rates shown do not shift when
  // the filter changes.
  for (int i = 0; i < total_; ++i) best = std::max(best, static_cast<int>(records_[static_cast<size_t>(i)].score));
  return best;
}

// A rank that is not listed gives position 0, which cannot be told from a match there.
int FragmentList::FindListedByRank(int kind, int rank) const {
  for (int p = 0; p < listedCount_; ++p) {
    const FragmentRecord& r = *ListedRecord(p);
    if ((kind == 1 ? r.generalRank : r.abundanceRank) == rank) return p;
  }
  return 0;
}

// Walks the listing itself, so the positions come out in listing order; matches beyond the maximum
// are not counted.
int FragmentList::FindFragmentsByIonMass(int ionMass, int* positions, int maximum) const {
  int n = 0;
  for (int p = 0; p < listedCount_ && n < maximum; ++p)
    if (ListedRecord(p)->nominalMass == ionMass) positions[n++] = p;
  return n;
}

int FragmentList::FindByMass(double mz, double tolerance, int* positions, int maximum) const {
  if (!nominalOnly_) return FindByExactMass(mz, tolerance, positions, maximum);
  // A unit-mass list rounds to the nearest whole mass, 77.4 to 77 and 77.5 to 78, and does not use
  // the tolerance.
  return FindByNominalMass(static_cast<int16_t>(std::floor(mz + 0.5)), positions, maximum);
}

int FragmentList::FindByNominalMass(int16_t key, int* positions, int maximum) const {
  const auto begin = massIndex_.begin(), end = massIndex_.begin() + listedCount_;
  // Finds the first entry of the mass; its equals follow directly, in listing order.
  auto it = std::lower_bound(begin, end, key, [&](int32_t p, int16_t k) { return ListedRecord(p)->nominalMass < k; });
  int n = 0;
  for (; it != end && ListedRecord(*it)->nominalMass == key && n < maximum; ++it) positions[n++] = *it;
  return n;
}

// Returns the fragments at the nearest mass only, with all that share its code, rather than
// everything within the tolerance.
int FragmentList::FindByExactMass(double mz, double tolerance, int* positions, int maximum) const {
  if (listedCount_ == 0) return 0;
  const MassCode key = EncodeMassCode(&mz);
  const auto codeAt = [&](int i) { return ListedRecord(massIndex_[static_cast<size_t>(i)])->packedMass; };
  const auto distance = [&](int i) {
    return std::fabs(ExactOf(*ListedRecord(massIndex_[static_cast<size_t>(i)])) - mz);
  };
  int lo = 0, hi = listedCount_;
  while (lo < hi) {  // first index entry whose code is not below the key
    const int mid = (lo + hi) / 2;
    if (codeAt(mid) < key) lo = mid + 1; else hi = mid;
  }
  const int p = lo, last = listedCount_ - 1;
  // Both helpers widen an index entry to the whole run of equal codes around it.
  const auto runStart = [&](int i) { while (i > 0 && codeAt(i - 1) == codeAt(i)) --i; return i; };
  const auto runEnd = [&](int i) { while (i < last && codeAt(i + 1) == codeAt(i)) ++i; return i; };
  // An empty range to begin with: if no case below matches, the copying loop does not run.
  int from = 0, to = -1;
  if (p > last) {
    if (distance(last) < tolerance) from = runStart(last), to = last;
  } else if (p == 0) {
    if (distance(0) < tolerance) from = 0, to = runEnd(0);
  } else {
    // The key lies between two entries and the nearer mass wins. With no ionisation offset, codes
    // for 105.0335, 105.0699 and 105.0699 and an m/z of 105.0690, the distances are 0.0355 and
    // 0.0009, so a tolerance of 0.002 yields the last two.
    const double dPrev = distance(p - 1), dCur = distance(p);
    if (dCur < dPrev && dCur < tolerance) {
      from = p, to = runEnd(p);
    } else if (dCur > dPrev && dPrev < tolerance) {
      from = runStart(p - 1), to = p - 1;
    } else if (dCur == dPrev && dCur < tolerance) {
      // At equal distance both neighbouring runs are returned.
      from = runStart(p - 1), to = runEnd(p);
    }
  }
  int n = 0;
  for (int i = from; i <= to && n < maximum; ++i) positions[n++] = massIndex_[static_cast<size_t>(i)];
  return n;
}

namespace {

// Each bit of offMask turns one group of mechanisms yellow, the colour mechanism 2 always has. Bit
// 2, for instance, covers 4, 5 and 13; unknown mechanisms are grey.
uint32_t TicColourOfMechanism(int mechanism, int offMask) {
  const auto colour = [offMask](int bit, uint32_t on) { return (offMask & bit) != 0 ? kTicYellow : on; };
  switch (mechanism) {
    case 0: return colour(1, kTicGreen);
    case 1: return colour(16, kTicPurple);
    case 2: return kTicYellow;
    case 3: return colour(4, kTicCyan);
    case 4: case 5: case 13: return colour(2, kTicBlue);
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: return colour(8, kTicBlack);
    default: return kTicGrey;
  }
}

}  // namespace

uint32_t FragmentList::GetTicColor(int ionMass, int offMask, int rateThreshold, int* state) const {
  int first = -1;
  for (int p = 0; p < listedCount_ && first < 0; ++p)
    if (ListedRecord(p)->nominalMass == ionMass) first = p;
  *state = 0;
  if (first < 0) return kTicGrey;
  // The reference is the listed fragment with general rank 0, or the first listed one when that
  // rank is filtered out. The list is not empty here, so the record exists.
  const int top = ListedRecord(FindListedByRank(1, 0))->score;
  const FragmentRecord& r = *ListedRecord(first);
  // With a top score of -5 and a threshold of 20, a score of -30 lies 25 behind and sets state 2.
  if (top - r.score > rateThreshold) *state = 2;
  return TicColourOfMechanism(r.mechanism, offMask);
}

// Gives for each listed position what GetTicColor would give for its mass, but finds the first
// fragments in one pass instead of searching the list for every tick.
std::vector<FragmentList::TickColour> FragmentList::TickColours(int offMask, int rateThreshold) const {
  std::vector<TickColour> out;
  if (listedCount_ <= 0) return out;
  out.reserve(static_cast<size_t>(listedCount_));
  // A tick takes the colour of the first listed fragment of its nominal mass.
  std::unordered_map<int, int> firstOfMass;
  // emplace leaves an existing key alone, so the earliest position of each mass stays.
  for (int p = 0; p < listedCount_; ++p) firstOfMass.emplace(ListedRecord(p)->nominalMass, p);
  const int top = ListedRecord(FindListedByRank(1, 0))->score;
  for (int p = 0; p < listedCount_; ++p) {
    const FragmentRecord& r = *ListedRecord(firstOfMass.at(ListedRecord(p)->nominalMass));
    out.push_back({TicColourOfMechanism(r.mechanism, offMask), top - r.score > rateThreshold});
  }
  return out;
}

// False means that the call could not be made or that the library answered 0; result is 0 in both
// cases.
bool FragmentList::Refresh(FragmentForIndexEntry entry, bool takeDetail, int* result) {
  *result = 0;
  const FragmentRecord* r = ListedRecord(current_);
  if (entry == nullptr || r == nullptr) return false;
  FragmentDetail d{};
  // The library writes straight into the members, so the earlier texts and points are overwritten
  // even when takeDetail is false.
  d.highlightPoints = atomPoints_.data();
  d.formula = formulaText_;
  d.formulaSize = kFragmentTextSize;
  d.mechanism = mechanismText_;
  d.mechanismSize = kFragmentTextSize;
  d.neutral = neutralText_;
  d.neutralSize = kFragmentTextSize;
  d.cleavedBonds = cleavedBondText_;
  d.cleavedBondsSize = kCleavedBondTextSize;
  *result = entry(RecordIndexOf(current_), &d);
  // Whatever the library wrote, the texts end inside their buffers.
  formulaText_[kFragmentTextSize - 1] = neutralText_[kFragmentTextSize - 1] = mechanismText_[kFragmentTextSize - 1] = '\0';
  cleavedBondText_[kCleavedBondTextSize - 1] = '\0';
  // The first word is the number of points that follow and is limited to what the buffer is meant
  // to hold.
  atomPoints_[0] = std::clamp(atomPoints_[0], 0, DORMIK_HIGHLIGHT_POINTS);
  // Without takeDetail the shift, isotope and rearrangement values remain those of the last
  // detailed call.
  if (!takeDetail) return *result != 0;
  hShift_ = d.hydrogenShift;
  rearranged_ = d.rearranged;
  neighbourMark_ = d.neighbourMark;
  isotopeOffset_ = d.isotopeOffset;
  isotopePercent_ = d.isotopePercent;
  lossCounters_ = d.lossCounters;
  // The segments are copied only for a rearranged fragment, so rearranged_ must be checked before
  // they are used.
  if (rearranged_ != 0) std::copy(std::begin(d.rearrangementPoints), std::end(d.rearrangementPoints), rearrangementSegments_);
  const char* plus = std::strchr(neutralText_, '+');
  // The loss is what follows the first plus: "C5H9+CH3" gives "-CH3", and a text without a plus
  // gives none.
  lossText_ = plus != nullptr ? "-" + std::string(plus + 1) : std::string();
  return *result != 0;
}

void FragmentList::FillBox(FragmInfoBox& box, std::string_view mechanism, std::string_view loss, bool showRateColumn,
                           const FragmentFetchOptions& options, bool computePpm) {
  // The current position must be valid; both callers make sure of it by returning when Refresh
  // fails.
  const FragmentRecord& r = *ListedRecord(current_);
  const double exact = ExactOf(r);
  const int ion = r.nominalMass;
  int positions[kFragmentLookupMax];
  // Two fragment masses within an electron's mass count as the same m/z.
  const int n = nominalOnly_ ? FindFragmentsByIonMass(ion, positions, kFragmentLookupMax)
                             : FindByMass(exact, chem::kElectronMass, positions, kFragmentLookupMax);
  int k = 0;
  // k is the place of the current fragment among those of its mass, counted from 1. It stays 0 if
  // the lookup stopped at its maximum before reaching it.
  for (int i = 0; i < n; ++i)
    if (positions[i] == current_) k = i + 1;
  int peak = -1;
  if (tolerance_.peakCount > 0) {
    peak = nominalOnly_ ? FindNearestPeak(tolerance_, ion) : FindNearestPeak(tolerance_, exact);
    // When no peak fits the exact mass, one at the nominal mass is tried.
    if (peak < 0 && !nominalOnly_) peak = FindNearestPeak(tolerance_, ion);
  }
  const double peakMz = peak >= 0 ? tolerance_.peaks[peak].mz : 0;
  const int abundance = peak >= 0 ? static_cast<int>(tolerance_.peaks[peak].abundance) : 0;
  // The product is zero when the peak or the exact mass is missing; 10000.1 then hides the column
  // and the division is avoided. An exact 105.0699 against a peak at 105.0689 gives about 9.5 ppm.
  double ppm = exact * peakMz == 0 ? 10000.1 : (exact / peakMz - 1) * 1e6;
  // Unit masses carry no ppm error.
  if (!computePpm || nominalOnly_) ppm = 10001;
  FragmentFacts f;
  f.ionMass = ion;
  f.massCode = r.packedMass;
  f.place = k;
  f.count = n;
  f.formula = formulaText_;
  f.hShift = hShift_;
  f.mechanism = mechanism;
  f.loss = loss;
  f.rearranged = rearranged_;
  f.maxDissociation = GetMaxDissociation();
  f.dissociation = r.score;
  // -1 tells the box to show the rate without a percentage.
  f.formationRate = options.showPercent ? r.formationRate : -1;
  f.isotopeOffset = isotopeOffset_;
  f.isotopePercent = isotopePercent_;
  f.peakAbundance = abundance;
  f.neighbourMark = neighbourMark_;
  f.showRate = showRateColumn;
  f.ppm = ppm;
  f.electronTerm = options.electronTerm;
  box.Fill(f);
}

int FragmentList::FetchCurrentFragment(FragmInfoBox& box, const FragmentFetchOptions& options,
                                       FragmentForIndexEntry entry) {
  int result = 0;
  // When there is no answer the box keeps its earlier content.
  if (!Refresh(entry, true, &result)) return result;
  FillBox(box, mechanismText_, neutralText_, options.showRateColumn, options, options.computePpm);
  return result;
}

// Returns the isotope offset, or -1 when the library gives no answer. Without fill the box is left
// alone and the offset is that of the last detailed call.
int FragmentList::DescribeCurrentFragment(FragmInfoBox& box, bool fill, std::string_view lossText,
                                          const FragmentFetchOptions& options, FragmentForIndexEntry entry) {
  int result = 0;
  if (!Refresh(entry, fill, &result)) return -1;
  if (!fill) return isotopeOffset_;
  // This replaces the mechanism the library has just written, so later readers of the member see
  // this word as well.
  std::snprintf(mechanismText_, sizeof mechanismText_, "%s", "Highlighted");
  const std::string loss(lossText);
  // The rate column is switched off here whatever the options say.
  FillBox(box, mechanismText_, loss, false, options, options.computePpm);
  return isotopeOffset_;
}

}  // namespace brenzik
