#pragma once
// The fragments of one structure as the fragmentation library returned them: every record
// of one Fragmentation call, the listed subset the user steps through (filtered by the
// display options and the spectrum's peaks, in the chosen order), an index of the listed
// fragments by mass for lookups by m/z, the current position, and the texts and numbers of
// the current fragment that FragmentForIndex describes.
//
// The arrays are allocated once at their full capacity by the constructor; Generate and
// SelectAndSort allocate nothing. The library holds one engine, so a fetch describes the
// list whose Generate ran last; the owner refetches through that list.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "brenzik/input/mass_code.h"
#include "dormik/dormik.h"

namespace brenzik {

class FragmInfoBox;

inline constexpr int kFragmentCapacity = 120000;
inline constexpr int kFragmentTextSize = 256;
inline constexpr int kCleavedBondTextSize = 512;
inline constexpr int kFragmentPointWords = DORMIK_HIGHLIGHT_BYTES / 4;
// Lookups by the document collect at most this many positions.
inline constexpr int kFragmentLookupMax = 100;

using FragmentationEntry = int32_t (*)(const FragmentationRequest*, FragmentationResult*);
using FragmentForIndexEntry = int32_t (*)(int32_t, FragmentDetail*);

// The peaks and tolerances a fragmentation request carried.
using FragmentTolerance = DormikPeakBlock;

// Half-width of the window around `mz`: the larger of the absolute and the relative
// tolerance, 1e-6 when both are 0.
double MassWindowOfTolerance(const FragmentTolerance& t, double mz);
// The peak that explains `mz`, or -1. Nominal spectra with a whole m/z need a peak at exactly
// that m/z; otherwise the nearer of the two peaks around it within the window, skipping
// peaks of abundance 0, the lower one on a tie.
int FindNearestPeak(const FragmentTolerance& t, double mz);

// COLORREF values (0x00BBGGRR) of the fragment ticks.
inline constexpr uint32_t kTicGreen = 0x00FF00, kTicPurple = 0x800080, kTicYellow = 0x00FFFF, kTicCyan = 0xFFFF00,
                          kTicBlue = 0xFF0000, kTicBlack = 0x000000, kTicGrey = 0xC0C0C0;

// What SelectAndSort lists.
struct FragmentListing {
  bool showUnspecified = true;   // mechanism 1, unspecified cleavages
  bool showWithoutPeak = false;  // list fragments that explain no peak
  bool lowResolution = false;    // match peaks by nominal mass
  int sortOrder = 0;             // 0 library order (m/z), 1 relative rate, 2 abundance
};

// How the current fragment's values reach the information box.
struct FragmentFetchOptions {
  bool showRateColumn = true;
  bool showPercent = true;  // the formation rate beside the relative rate
  bool computePpm = true;
  double electronTerm = 0;  // added to the exact mass the box shows
};

class FragmentList {
 public:
  FragmentList();

  void Clear();
  // Runs the library over the request; every record is listed in the library's order and
  // the current position is 0. The number of records.
  int Generate(const FragmentationRequest& request, int32_t* formulaComparison, int32_t* molecularMass,
               FragmentationEntry fragmentation);
  // Lists the records the options keep; `hasDetectablePeak` answers for an m/z (nominal in
  // low resolution). The listed count; the current position becomes 0.
  int SelectAndSort(const FragmentListing& listing, const std::function<bool(double mz)>& hasDetectablePeak);

  int GetCount() const { return listedCount_; }
  int total() const { return total_; }
  int current() const { return current_; }
  // Positions outside the listed range are ignored.
  void SetCurrent(int position);
  void MoveToPrevious();
  void MoveToNext();

  // The listed fragment's record, null beyond the count.
  const FragmentRecord* ListedRecord(int position) const;
  int GetIonMassAt(int position) const;
  int GetCurrentIonMass() const { return GetIonMassAt(current_); }
  // The m/z to show: exact with decimals, nominal without; 0 beyond the count.
  double GetFragmentMz(int position) const;
  double GetCurrentMz() const { return GetFragmentMz(current_); }
  double GetFragmentExactMz(int position) const;
  double GetCurrentExactMz() const { return GetFragmentExactMz(current_); }
  // The largest dissociation score of all records; -10000 without records.
  int GetMaxDissociation() const;
  // The first listed position of rate rank (kind 1) or abundance rank (other kinds) `rank`;
  // 0 when none has it.
  int FindListedByRank(int kind, int rank) const;
  // Listed positions of nominal ion mass `ionMass`, in display order, at most `maximum`.
  int FindFragmentsByIonMass(int ionMass, int* positions, int maximum) const;
  // Listed positions of fragments at `mz`: exact within `tolerance` with decimals, else by
  // the rounded nominal mass.
  int FindByMass(double mz, double tolerance, int* positions, int maximum) const;
  int FindByExactMass(double mz, double tolerance, int* positions, int maximum) const;
  int FindByNominalMass(int16_t key, int* positions, int maximum) const;
  // The colour of the tick at nominal mass `ionMass`; `state` 2 when the fragment's score is
  // more than `rateThreshold` below the best one, else 0.
  uint32_t GetTicColor(int ionMass, int offMask, int rateThreshold, int* state) const;
  // GetTicColor for every listed position at once; `faint` where the state would be 2.
  struct TickColour {
    uint32_t colour;
    bool faint;
  };
  std::vector<TickColour> TickColours(int offMask, int rateThreshold) const;

  // Describes the current fragment through the library and fills the box; the library's
  // result (0 when it failed or nothing is listed).
  int FetchCurrentFragment(FragmInfoBox& box, const FragmentFetchOptions& options, FragmentForIndexEntry entry);
  // The same for a part of the structure: the type reads "Highlighted" and the loss column
  // `lossText`. Without `fill` only the detail fields are refreshed. -1 when the library
  // failed, else the fragment's isotope offset.
  int DescribeCurrentFragment(FragmInfoBox& box, bool fill, std::string_view lossText,
                              const FragmentFetchOptions& options, FragmentForIndexEntry entry);

  const FragmentTolerance& tolerance() const { return tolerance_; }
  bool nominalOnly() const { return nominalOnly_; }
  double ionisationOffset() const { return ionisationOffset_; }

  // The current fragment's detail, as the last fetch left it.
  const char* formulaText() const { return formulaText_; }
  const char* neutralText() const { return neutralText_; }
  const char* mechanismText() const { return mechanismText_; }
  const std::string& lossText() const { return lossText_; }
  const char* cleavedBondText() const { return cleavedBondText_; }
  const int32_t* atomPoints() const { return atomPoints_.data(); }
  int hShift() const { return hShift_; }
  int rearranged() const { return rearranged_; }
  int neighbourMark() const { return neighbourMark_; }
  const int32_t* rearrangementSegments() const { return rearrangementSegments_; }
  int isotopeOffset() const { return isotopeOffset_; }
  int isotopePercent() const { return isotopePercent_; }

 private:
  void BuildMassIndex();
  double ExactOf(const FragmentRecord& r) const;
  int RecordIndexOf(int position) const { return listed_[static_cast<size_t>(position)]; }
  // Asks the library for the current fragment's texts and points, and with `takeDetail`
  // its numbers and loss text; false when the library failed.
  bool Refresh(FragmentForIndexEntry entry, bool takeDetail, int* result);
  void FillBox(FragmInfoBox& box, std::string_view mechanism, std::string_view loss, bool showRateColumn,
               const FragmentFetchOptions& options, bool computePpm);

  std::vector<FragmentRecord> records_;
  std::vector<int32_t> listed_;     // record numbers of the listed fragments, display order
  std::vector<int32_t> massIndex_;  // listed positions by ascending mass
  int total_ = 0;
  int listedCount_ = 0;
  int current_ = 0;
  char formulaText_[kFragmentTextSize]{};
  char neutralText_[kFragmentTextSize]{};
  char mechanismText_[kFragmentTextSize]{};
  std::string lossText_;
  char cleavedBondText_[kCleavedBondTextSize]{};
  std::vector<int32_t> atomPoints_;
  int hShift_ = 0;
  int rearranged_ = 0;
  int neighbourMark_ = 0;
  int32_t rearrangementSegments_[8]{};
  int isotopeOffset_ = 0;
  int isotopePercent_ = 0;
  int lossCounters_ = 0;
  FragmentTolerance tolerance_{};
  std::vector<DormikPeakPoint> peaks_;  // what tolerance_.peaks points at
  bool nominalOnly_ = true;
  int ionisationValue_ = 0;
  double ionisationOffset_ = 0;
};

}  // namespace brenzik
