#pragma once
// The fragment list of one fragmentation run: fragment ions with their drawing segments,
// formula and neutral texts, secondary losses, isotope companions and packed exact masses;
// the orders the list is sorted and ranked by, formation rates, records and descriptions.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dormik/dormik.h"
#include "dormik/molecule.h"

namespace dormik {

enum MechanismType : int {
  kParent = 0, kUnspecified = 1, kDissociation = 2, kOneTwoDissociation = 3, kHGainInComplex = 4, kProtonated = 5,
  kGammaShift = 6, kTwoHShift = 7, kTwoHGainInComplex = 8, kHLossDissociation = 9, kHTransferInRing = 10,
  kMethylRearrangement = 11, kDisplacement = 12, kProtonatedByNa = 13, kProtonatedByK = 14
};
inline constexpr int kNeighbourSiteMark = 256;
inline constexpr int32_t kNoSite = -10000;

enum NeutralLossType : int { kLossCH3 = 1, kLossH2O = 2, kLossCO = 4, kLossSO = 5, kLossSO2 = 6, kLossNO = 7, kLossOH = 8 };

const char* MechanismName(int mechanism);

// What a generation pass proposes.
struct FragmentCandidate {
  MolBond* cleaved[3] = {nullptr, nullptr, nullptr};
  const AtomList* atoms = nullptr;
  int score = 0;
  int hydrogenShift = 0;
  int sodium = 0;
  int potassium = 0;
  int mechanism = 0;  // a MechanismType, plus kNeighbourSiteMark for the neighbour-site mark
};

struct FragmentIon {
  int score = 0;
  uint32_t packedMass = 0;
  int nominalMass = 0;
  int cleavedBondCount = 0;
  int hydrogenShift = 0;
  int mechanism = 0;
  int isotopeOffset = 0;
  int isotopePercent = 0;
  bool siteMark = false;
  bool hasRearrangement = false;
  std::vector<BondSegment> segments;
  int32_t siteX = kNoSite, siteY = kNoSite;
  BondSegment rearrangementA, rearrangementB;
  std::string formula;
  std::string neutral;
  bool permitCH3 = false, permitH2O = false, permitCO = false, permitSO = false, permitSO2 = false, permitNO = false;
  uint32_t lossCounters = 0;
  std::array<std::string, 3> cleavedText;

  bool SamePlace(const FragmentIon& other) const;
  bool HasSecondaryLoss() const { return neutral.find('+') != std::string::npos; }
  // A copy with one further secondary loss; false when the loss is not permitted.
  bool WithNeutralLoss(int loss, FragmentIon& out) const;
};

// Builds a fragment from a candidate (the neutral is every atom not in the ion).
FragmentIon MakeFragmentIon(const MoleculeGraph& mol, const FragmentCandidate& c, const AtomList& neutral,
                            int neutralHydrogenShift, int neutralSodium, int neutralPotassium, const MolBond* rearrangementA,
                            const MolBond* rearrangementB);

bool CompareFragmentGeneral(const FragmentIon& p, const FragmentIon& q);
bool CompareFragmentMass(const FragmentIon& p, const FragmentIon& q);
bool CompareFragmentMassFormula(const FragmentIon& p, const FragmentIon& q);

struct IsotopePeakEntry {
  int16_t offset = 0;
  uint32_t packedMass = 0;
  double ratio = 0;
};

struct IsotopePatternEntry {
  int nominalMass = 0;
  uint32_t packedMass = 0;
  std::string formula;
  std::vector<IsotopePeakEntry> rows;
};

// The peak list a run matches against (the caller's peak block).
struct PeakBlockView {
  const DormikPeakPoint* peaks = nullptr;
  double ppm = 0;
  double absolute = 0;
  int32_t count = 0;
  int32_t decimals = 0;
};

double MatchWindow(const PeakBlockView& block, double mz);
int FindNearestPeak(const PeakBlockView& block, double mz);
double PeakAbundanceAt(double mz, const PeakBlockView& block);

// Isotope peaks of an ion formula: the rows, and the packed monoisotopic mass in `packed`
// (unchanged when the formula has no pattern).
int ComputeIonIsotopePeaks(const std::string& formula, double threshold, uint32_t& packed, int chargeSign, bool spreads,
                           std::vector<IsotopePeakEntry>& rows);

class FragmentationEngine {
 public:
  // Fragments beyond this many are not listed; the run then reports the limit.
  static constexpr size_t kMaxFragments = 250000;

  size_t maxFragments = kMaxFragments;
  std::vector<FragmentIon> fragments;
  std::vector<IsotopePatternEntry> cache;
  bool limitReached = false;

  void Clear();
  // Adds a fragment or lets it replace a listed one at the same place with a lower score.
  bool AddFragment(FragmentIon&& ion);
  bool HasSpecifiedFragmentAt(int nominalMass) const;
  bool HasNeutralText(const std::string& text) const;
  void AddNeutralLosses(bool oddElectron);
  void BuildIsotopeCache(double threshold, int chargeSign, bool spreads);
  const IsotopePatternEntry* FindIsotopePattern(const std::string& formula) const;
  void MatchIsotopePeaks(const PeakBlockView& block);
  void SortByMass();
  void SortByMassAndFormula();
  int WriteRecords(const PeakBlockView& block, bool rates, FragmentRecord* records, int capacity) const;
  std::vector<size_t> CollectCompetitors(size_t index) const;
  double FormationRate(size_t index, const std::vector<size_t>& competitors) const;
  // Texts and points of one listed fragment; false for an index outside the list.
  bool DescribeFragment(int index, FragmentDetail& detail) const;

 private:
  bool Append(FragmentIon&& ion);
  void IndexAt(size_t position);
  static size_t PlaceKey(const FragmentIon& ion);

  std::unordered_map<size_t, std::vector<size_t>> places_;
  std::unordered_map<int, int> specifiedAtMass_;
  std::unordered_map<std::string, size_t> cacheIndex_;
};

// Formula texts and fragment utilities.
void FormulaOfAtoms(const AtomList& atoms, std::string& out, int hydrogens, int sodium, int potassium);
void WriteFormulaText(const std::array<int, kElementCount>& countsByElement, std::string& out);
int ParseElementSymbol(std::string& text);
int ParseElementCount(std::string& text);
void ParseFormulaCounts(std::string& text, std::array<int, kElementCount>& countsByElement);
bool SubtractFromFormula(std::string& formula, int e1, int k1, int e2, int k2);
bool SubtractAtomWithHydrogens(std::string& formula, int element, int hydrogens);
std::string DescribeEnvironment(const MolBond& bond, const MolAtom* from);
void AppendHydrogenSegments(const MolAtom& atom, std::vector<BondSegment>& list, int n);
double RoundToResolution(double value, double step);
// The highlight points of a segment list: count, 254 (x, y) pairs, 254 flags.
void FillHighlightPoints(const std::vector<BondSegment>& segments, int32_t* buffer, bool hasSite, int32_t siteX,
                         int32_t siteY);

}  // namespace dormik
