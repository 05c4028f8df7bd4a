#pragma once
// The peak conditions of the Any Peaks search and their options record (profile section
// "Search AnyPeaks Options"). A condition also has a profile text, a stream form for the
// hit-list file, display texts and the query text the engine parses for the accurate
// kinds.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

inline constexpr const char* kAnyPeaksOptionsSection = "Search AnyPeaks Options";
inline constexpr int kMaxPeakConditions = 11;

// Kind letters.
inline constexpr char16_t kPeakNormal = u'N';        // a peak at an integer m/z with intensity limits
inline constexpr char16_t kPeakLoss = u'L';          // a neutral loss from the top mass
inline constexpr char16_t kPeakRank = u'R';          // a peak of a given rank
inline constexpr char16_t kPeakMaxMass = u'M';       // the largest mass
inline constexpr char16_t kPeakExactMass = u'E';     // an exact mass or formula
inline constexpr char16_t kPeakAccurateMz = u'A';    // an accurate m/z with polarity
inline constexpr char16_t kPeakAccurateLoss = u'D';  // an accurate loss

struct PeakCondition {
  int32_t mz = 0;                 // kinds N, L, R, M: 0..2000
  int32_t lowIntensity = 0;
  int32_t highIntensity = 0;      // lowIntensity..1000
  char16_t kind = kPeakNormal;
  // E: 0 mass, 1 m/z of a singly charged positive ion, 2 formula;
  // A: 0 m/z positive, 1 m/z negative, 2 m/z without polarity, 3 formula;
  // D: 0 mass, 1 formula.
  int32_t valueKind = 0;
  std::string value;              // mass or formula of kinds E, A and D
  int32_t toleranceUnits = 0;     // kUnitsPpm, kUnitsMmu
  std::string tolerance;          // may be empty
  int32_t polarity = 0;           // A and D: 0 any, 1 positive, 2 negative

  bool operator==(const PeakCondition&) const = default;
};

struct AnyPeaksOptions {
  int32_t minMatched = 0;         // conditions a hit must meet
  int32_t hitListSize = 100;
  std::vector<PeakCondition> conditions;  // at most kMaxPeakConditions

  bool operator==(const AnyPeaksOptions&) const = default;
};

void LoadAnyPeaksOptions(AnyPeaksOptions& options, const platform::Profile& profile);
bool SaveAnyPeaksOptions(const AnyPeaksOptions& options, platform::Profile& profile);

// The profile text: "mz low high kind valueKind toleranceUnits "value" "tolerance"".
std::string FormatPeakConditionText(const PeakCondition& condition);
// Reads a profile text; false (and `condition` unchanged) when it is refused.
bool ParsePeakCondition(std::string_view text, PeakCondition& condition);

// The query text of kinds E, A and D (empty for the other kinds).
std::string FormatPeakConditionQuery(const PeakCondition& condition);

// Display texts of kinds E, A and D in the Any Peaks list.
std::string FormatExactMassPeakCondition(const PeakCondition& condition);
std::string FormatAccurateMzPeakCondition(const PeakCondition& condition);
std::string FormatLossPeakCondition(const PeakCondition& condition);

void WritePeakConditionToStream(const PeakCondition& condition, OutStream& out);
void ReadPeakConditionFromStream(PeakCondition& condition, InStream& in);
void WritePeakConditionsToStream(const std::vector<PeakCondition>& conditions, OutStream& out);
// Fails the stream on a negative count; new elements start as a default PeakCondition.
void ReadPeakConditionsFromStream(std::vector<PeakCondition>& conditions, InStream& in);

}  // namespace tolvan
