#pragma once
// The interpreter's records of the compound under study: the spectrum as two parallel peak
// sets (accurate and unit m/z) with their point sequences and plot ranges, and the compound's
// identifiers and names.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace brenzik {

struct PeakPoint {
  double mz = 0;
  double abundance = 0;
  bool operator==(const PeakPoint&) const = default;
};

struct DocPeak {
  std::string mzText;  // the m/z as the file gave it, "%.10f"
  double mz = 0;       // 0 <= m/z < 4000
  double abundance = 0;
  int32_t kind = 0;    // the spectrum view's mark
};

// Peaks ordered by ascending m/z; every lookup relies on that order.
inline bool DocPeakLess(const DocPeak& a, const DocPeak& b) { return a.mz < b.mz; }

struct DocPeakSet {
  std::vector<DocPeak> peaks;
  int32_t decimals = 0;  // m/z decimals the set carries; 0 for unit-mass peaks
};

struct DocSpectrum {
  double mzSpan = 0;         // the highest m/z from the fillers; highMz - lowMz once finalised with a weight
  double plotMzFrom = 0;     // lowMz x 0.9
  double plotMzTo = 0;       // highMz x 1.15
  double initialMzSpan = 0;
  double lowMz = 0;
  double highMz = 0;
  double mzStep = 0;         // 0.1 to the power of the decimals (files) or 0 (hand-over)
  double abundanceFloor = 0;
  double maxAbundance = 0;
  double shownMaxAbundance = 0;
  double totalAbundance = 0;
  DocPeakSet firstPeaks;     // accurate m/z
  DocPeakSet secondPeaks;    // unit m/z (decimals 0) from files
  std::vector<PeakPoint> secondPoints;
  std::vector<PeakPoint> firstPoints;
  std::string precursorTypeText;
  double precursorMz = 0;
  double parentMass = 0;
  int16_t precursorValue = 0;
  double altPrecursorMz = 0;
};

// Identifiers and names; texts keep at most their field size - 1 characters.
struct CompoundHeader {
  static constexpr size_t kNameSize = 512, kFormulaSize = 24, kCommentSize = 256, kPrecursorTypeSize = 24,
                          kContributorSize = 256;
  int32_t dbNumber = 0;
  int32_t casNumber = 0;
  int32_t epaNumber = 0;
  uint32_t molecularWeight = 0;
  int32_t handoverId = 0;
  int16_t handoverCode = 0;
  std::string name, formula, comment, precursorType;
  // Who gave the spectrum (a file's "Contrib:" line): not shown, kept so that a save writes it again.
  std::string contributor;
  double precursorMz = 0;
  double parentMass = 0;
  int16_t precursorValue = 0;
  double altPrecursorMz = 0;
  char ionMode = 0;  // the precursor ion's polarity, 'P' or 'N'; 0 when not known

  // Stores a text cut to its field, as the fixed fields of the hand-over hold it: whole
  // characters, no blank at the end.
  static std::string Fit(std::string_view text, size_t fieldSize) {
    return std::string(platform::CutUtf8Field(text, fieldSize > 0 ? fieldSize - 1 : 0));
  }
};

// The last step of every spectrum filler: point sequences, low and high m/z, plot range, the
// m/z span and the highest abundance. A molecular weight above 4000 or below 0 counts as
// `firstMz`. Each point sequence comes from its own peak set. Returns 0.
int FinalizeDocSpectrum(DocSpectrum& s, double firstMz, double molecularWeight);

// Puts peaks that came from outside into the order every lookup relies on: peaks outside
// 0 < m/z < 4000 are dropped, the rest sorted by m/z (stable), and of peaks within 0.00005
// of each other the one given last is kept.
void NormalisePeakSet(DocPeakSet& set);

// Exchanges the two peak sets (when the first holds peaks) and the two point sequences (when
// the first holds points); the highest abundance only grows with the new second set.
void SwapPeakSets(DocSpectrum& s);

}  // namespace brenzik
