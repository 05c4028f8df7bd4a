#pragma once
// Least-squares fit of a measured spectrum with copies of a computed isotope pattern placed
// at chosen m/z values (the molecular ion, ions that lost hydrogens ...). Per-m/z flag bits
// say which m/z values are observations (rows), where a copy of the pattern sits
// (components) and where residuals are shown (tested positions). The problem is solved
// through a singular value decomposition (Golub-Reinsch: Householder bidiagonalisation,
// implicitly shifted QR, the right-hand side transformed in place of forming U) with a
// relative cutoff, so collinear patterns give a stable minimum-norm answer.

#include <cstdint>
#include <span>
#include <vector>

#include "brenzik/chem/mz_flag_array.h"

namespace brenzik {

// Flag bits.
inline constexpr uint16_t kFitComponent = 0x01;
inline constexpr uint16_t kFitRowA = 0x02;
inline constexpr uint16_t kFitRowB = 0x04;
inline constexpr uint16_t kFitNoRow = 0x08;
inline constexpr uint16_t kFitTestA = 0x10;
inline constexpr uint16_t kFitTestB = 0x20;
inline constexpr uint16_t kFitNoTest = 0x40;
inline constexpr uint16_t kFitExcluded = 0x80;
inline constexpr uint16_t kFitActive = 0x100;

// Index mappings, with the caller's integers a, b, c, d: the spectrum value of m/z P is
// spectrum[P - (b + a - d)]; a component at m/z Q contributes pattern[P + c - Q - b] at m/z P.
struct FitPlacement {
  int a = 0, b = 0, c = 0, d = 0;
};

struct IsotopeFitResult {
  std::vector<double> fitted;    // per spectrum index
  std::vector<double> residual;  // per spectrum index, prepared for plotting
  double residualCentre = -1;
  double residualScale = 0;
  double residualRms = 0;
  double standardError = 0;
  double rmsError = 0;
  double relativeError = 0;
  double misfit = 0;
  int componentCount = 0;
  std::vector<int> componentPositions;  // m/z of each component
  std::vector<double> coefficients;
  std::vector<double> coefficientErrors;
  int droppedSingularValues = 0;
};

// Results of FitIsotopePatternLsq.
inline constexpr int kFitNoRowOrComponent = -1;
inline constexpr int kFitNoMemory = -2;
inline constexpr int kFitAllBelowCutoff = -3;

// Fits `spectrum` (scaled in place when the fit's maximum exceeds 1; see the display
// normalisation in the source). `cutoff` is the relative singular-value cutoff; scaleMode 0
// scales residuals into 0..1 around 0.5, otherwise by `scale`. Returns 0, -1 (no row or no
// component: only componentCount is set), -2, -3, or k > 0 when the decomposition did not
// converge for the k-th singular value.
int FitIsotopePatternLsq(const MzFlagArray& flags, std::span<const double> pattern, double cutoff, FitPlacement placement,
                         std::span<double> spectrum, double scale, int scaleMode, IsotopeFitResult& result);

// The decomposition: a is rows x columns, column-major with leading dimension `rows`.
// On return `v` (columns x columns, column-major) holds V, `w` the singular values and `y`
// (length rows) holds U^T y in its first `columns` entries. Returns 0, or k when the k-th
// singular value did not converge in 30 iterations. Needs rows >= columns.
int MinfitSvd(int rows, int columns, std::vector<double>& a, std::vector<double>& w, std::vector<double>& y,
              std::vector<double>& v);

}  // namespace brenzik
