#pragma once
// The interpreter's mass tolerance and the lookup of a peak by m/z within it. One tolerance
// serves the whole program; its owner passes it to whatever compares m/z values.

#include <cstdint>

#include "brenzik/document/doc_spectrum.h"

namespace brenzik {

struct MassTolerance {
  double ppm = 40;
  double absoluteTolerance = 0.5;  // m/z units; the m/z bar shows it in mDa
  bool ppmMode = true;
  double referenceMz = 15.0;       // where the two tolerances correspond
  int16_t decimals = 4;            // 0 in low-resolution mode
  bool lowResolution = false;
  double savedPpm = 40, savedAbsoluteTolerance = 0.5;
  bool savedPpmMode = true;
  bool changed = false;  // set while the m/z bar announces a change of resolution (hint 1124)

  // Half-width of the window around `mz`. By decimals: one unit of the last decimal (0.5 for
  // unit masses). Otherwise the tolerance at `mz`, narrowed to a positive `requested`, or
  // exactly |requested| when it is negative.
  double MassWindow(double mz, double requested, bool byDecimals) const;
  // The other tolerance follows the one in use, at the reference m/z.
  void Sync();
};

// Index of the peak matching `mz` among those with an abundance above `minimum`, or -1:
// the nearer of the two peaks around `mz` within the window (the lower on a tie).
int FindPeakExact(const DocPeakSet& set, double mz, double minimum, double window);
// A unit-mass peak at exactly `mz`, above `minimum`, or -1.
int FindPeakNominal(const DocPeakSet& set, double mz, double minimum);
// Accurate lookup when the set or the tolerance has decimals, else nominal at the rounded m/z.
int FindPeakByMz(const MassTolerance& t, const DocPeakSet& set, double mz, double minimum, double requested,
                 bool byDecimals);
double GetPeakAbundance(const MassTolerance& t, const DocPeakSet& set, double mz, double minimum, double requested,
                        bool byDecimals);

}  // namespace brenzik
