/*
 * Turns proposed cleavages into fragment ions, keeps them in one list without repeats, and ranks
 * and exports that list. MakeFragmentIon copies what it needs out of the molecule graph, and
 * AddFragment merges the result with an entry at the same place or appends it. AddNeutralLosses
 * then appends derived ions, which skip that merge. The hash index stores list positions, so
 * sorting discards it; adding belongs before sorting. WriteRecords and DescribeFragment both
 * address fragments by their position in the current list order.
 */
#include "dormik/fragments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>

namespace dormik {

namespace {

// Indexed by MechanismType, so the order must follow the enum. MechanismName takes kProtonatedByK
// as the last valid index; a new mechanism needs a new entry here and a new bound there.
constexpr const char* kMechanismNames[] = {"parent",
                                           "unspecified",
                                           "dissociation",
                                           "1,2-dissociation",
                                           "H-gain in complex",
                                           "protonated",
                                           "g-shift/diss",
                                           "2H-shift/diss",
                                           "2H-gain in complex",
                                           "dissociation",
                                           "H-transfer in ring",
                                           "1,3 me-rearrangement",
                                           "dissociation/displacement",
                                           "protonated by Na+",
                                           "protonated by K+"};

// A total order over position and cut flag. It brings equal sets of segments into the same
// sequence, which SamePlace and PlaceKey need because they walk the segments in order.
bool SegmentLess(const BondSegment& a, const BondSegment& b) {
  if (a.x1 != b.x1) return a.x1 < b.x1;
  if (a.y1 != b.y1) return a.y1 < b.y1;
  if (a.x2 != b.x2) return a.x2 < b.x2;
  if (a.y2 != b.y2) return a.y2 < b.y2;
  return a.cut < b.cut;
}

// Lower values rank first. The weights make the classes strict: an isotope companion with a
// secondary loss scores 2 + 1 = 3 and still precedes every unspecified fragment, which has at
// least 4.
int ClassFlags(const FragmentIon& f) {
  return (f.mechanism == kUnspecified ? 4 : 0) + (f.isotopeOffset != 0 ? 2 : 0) + (f.HasSecondaryLoss() ? 1 : 0);
}

// Saturates instead of wrapping, so 40000 becomes 32767 and keeps its sign.
int16_t Low16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// Increments a 4-bit loss counter at `shift`, modulo 16.
void CountLoss(uint32_t& counters, int shift) {
  const uint32_t field = (counters >> shift) & 0xFu;
  // Only the four bits of this field are replaced, so a counter going from 15 back to 0 does not
  // carry into its neighbour.
  counters = (counters & ~(0xFu << shift)) | (((field + 1) & 0xFu) << shift);
}

// Cuts the text to fit and ends it with a zero byte: "C6H6" in a buffer of 4 becomes "C6H". A null
// buffer or a size of zero or less is left untouched.
void CopyText(const std::string& text, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

const char* MechanismName(int mechanism) {
  return mechanism >= 0 && mechanism <= kProtonatedByK ? kMechanismNames[mechanism] : "";
}

// Needs c.atoms set, and atom indices that are positions in mol.atoms. The result holds only
// values and no pointers into the graph, so it stays valid when the caller clears cut flags or
// restores bond orders.
FragmentIon MakeFragmentIon(const MoleculeGraph& mol, const FragmentCandidate& c, const AtomList& neutral,
                            int neutralHydrogenShift, int neutralSodium, int neutralPotassium, const MolBond* rearrangementA,
                            const MolBond* rearrangementB) {
  const AtomList& ion = *c.atoms;
  FragmentIon f;
  f.score = c.score;
  f.hydrogenShift = c.hydrogenShift;
  // The mechanism may carry the mark as an extra bit: 258 splits into mechanism 2 and siteMark
  // true. Comparisons with MechanismType values need the bare number.
  f.mechanism = c.mechanism & ~kNeighbourSiteMark;
  f.siteMark = (c.mechanism & kNeighbourSiteMark) != 0;
  f.nominalMass = SumNominalMass(ion) + 39 * c.potassium + 23 * c.sodium + c.hydrogenShift;
  // The shift is part of the hydrogen count, so an ion that has just given up a hydrogen is judged
  // by what it has left. Unspecified fragments and ions of fewer than three atoms get neither
  // permit.
  if (f.mechanism != kUnspecified && ion.size() >= 3) {
    const int h = CountAtomsOfElement(ion, kHydrogen) + c.hydrogenShift;
    f.permitCH3 = CountAtomsOfElement(ion, kCarbon) > 0 && h >= 3;
    f.permitH2O = CountAtomsOfElement(ion, kOxygen) > 0 && h >= 2;
  }
  // Only an entry with no cleaved bond and mechanism 0 can get these permits, each from a bridging
  // atom of the matching type.
  if (c.mechanism == 0 && c.cleaved[0] == nullptr) {
    for (const MolAtom* a : ion) {
      if (!a->bridging) continue;
      if (a->type == kTypeCO) f.permitCO = true;
      if (a->type == kTypeNO2) f.permitNO = true;
      if (a->type == kTypeSO) f.permitSO = true;
      if (a->type == kTypeSO2) f.permitSO2 = true;
    }
  }
  if (rearrangementA != nullptr && rearrangementB != nullptr) {
    f.hasRearrangement = true;
    f.rearrangementA = rearrangementA->GetSegment();
    f.rearrangementB = rearrangementB->GetSegment();
  }
  FormulaOfAtoms(ion, f.formula, c.hydrogenShift, c.sodium, c.potassium);
  FormulaOfAtoms(neutral, f.neutral, neutralHydrogenShift, neutralSodium, neutralPotassium);

  std::vector<char> inIon(mol.atoms.size(), 0);
  for (const MolAtom* a : ion) inIon[static_cast<size_t>(a->index)] = 1;
  const auto contains = [&inIon](const MolAtom* a) { return inIon[static_cast<size_t>(a->index)] != 0; };
  // The cleaved bonds must be filled from the front, because the first null ends the list. The
  // text starts at the end inside the ion; when both ends are inside, it starts at atom(0).
  for (int k = 0; k < 3 && c.cleaved[k] != nullptr; ++k) {
    const MolBond* b = c.cleaved[k];
    ++f.cleavedBondCount;
    f.segments.push_back(b->GetSegment());
    f.cleavedText[static_cast<size_t>(k)] = DescribeEnvironment(*b, contains(b->atom(0)) ? b->atom(0) : b->atom(1));
  }
  for (const auto& b : mol.bonds)
    if (contains(b->atom(0)) && contains(b->atom(1))) f.segments.push_back(b->GetSegment());
  // Finds the atoms that gave up a hydrogen when the double bond moved. With C1=C2-C3 changed to
  // C1-C2=C3, the bonds share C2, which gained one hydrogen and lost one, so only C3 remains and
  // gets one of its hydrogen segments marked as cut.
  const MolAtom* donorX = nullptr;
  const MolAtom* donorY = nullptr;
  if (rearrangementB != nullptr) {
    donorX = rearrangementB->atom(0);
    donorY = rearrangementB->atom(1);
    if (rearrangementA != nullptr) {
      if (donorX == rearrangementA->atom(0) || donorX == rearrangementA->atom(1)) donorX = nullptr;
      if (donorY == rearrangementA->atom(0) || donorY == rearrangementA->atom(1)) donorY = nullptr;
    }
  }
  for (const MolAtom* a : ion) AppendHydrogenSegments(*a, f.segments, a == donorX || a == donorY ? 1 : 0);
  // A single-atom ion whose segments are all cleaved bonds has no uncut segment to highlight. Its
  // position is stored so that FillHighlightPoints can flag that end of the cut bonds.
  if (f.cleavedBondCount > 0 && f.cleavedBondCount == static_cast<int>(f.segments.size()) && ion.size() == 1) {
    f.siteX = ion[0]->x;
    f.siteY = ion[0]->y;
  }
  // Puts the end with the smaller x, then the smaller y, first. This has to come before the sort,
  // or the same line drawn in the other direction would count as a different place.
  for (BondSegment& s : f.segments)
    if (s.x2 < s.x1 || (s.x2 == s.x1 && s.y2 < s.y1)) {
      std::swap(s.x1, s.x2);
      std::swap(s.y1, s.y2);
    }
  std::sort(f.segments.begin(), f.segments.end(), SegmentLess);
  return f;
}

// Compares segments index by index, so both fragments must have been through the normalising and
// sorting in MakeFragmentIon. Score and neutral text play no part, which lets AddFragment choose
// the better score for one place.
bool FragmentIon::SamePlace(const FragmentIon& o) const {
  if (nominalMass != o.nominalMass || hydrogenShift != o.hydrogenShift || mechanism != o.mechanism ||
      formula != o.formula || segments.size() != o.segments.size())
    return false;
  for (size_t i = 0; i < segments.size(); ++i)
    if (!segments[i].SamePosition(o.segments[i])) return false;
  return true;
}

// Checks the permit before touching out, so a refused loss leaves out unchanged. OH has no permit
// here; the caller has to decide. Losing H2O from "C7H8O" at mass 108 and score 70 gives "C7H6" at
// mass 90 and score 20.
bool FragmentIon::WithNeutralLoss(int loss, FragmentIon& out) const {
  switch (loss) {
    case kLossCH3: if (!permitCH3) return false; break;
    case kLossH2O: if (!permitH2O) return false; break;
    case kLossCO: if (!permitCO) return false; break;
    case kLossSO: if (!permitSO) return false; break;
    case kLossSO2: if (!permitSO2) return false; break;
    case kLossNO: if (!permitNO) return false; break;
    case kLossOH: break;
    default: return false;
  }
  out = *this;
  // With the permits cleared, the derived ion is not offered another permitted loss. The "+" added
  // to the neutral text below is what makes HasSecondaryLoss true for it.
  out.permitCH3 = out.permitH2O = out.permitCO = out.permitSO = out.permitSO2 = out.permitNO = false;
  switch (loss) {
    case kLossCH3:
      out.nominalMass -= 15;
      SubtractAtomWithHydrogens(out.formula, kCarbon, 3);
      out.neutral += "+ CH3";
      out.score -= 50;
      break;
    case kLossH2O:
      out.nominalMass -= 18;
      SubtractAtomWithHydrogens(out.formula, kOxygen, 2);
      out.neutral += " + H2O";
      CountLoss(out.lossCounters, 0);
      out.score -= 50;
      break;
    case kLossCO:
      out.nominalMass -= 28;
      SubtractFromFormula(out.formula, kCarbon, 1, kOxygen, 1);
      out.neutral += " + CO";
      CountLoss(out.lossCounters, 12);
      break;
    case kLossSO:
      out.nominalMass -= 48;
      SubtractFromFormula(out.formula, kSulfur, 1, kOxygen, 1);
      out.neutral += " + SO";
      CountLoss(out.lossCounters, 20);
      break;
    case kLossSO2:
      out.nominalMass -= 64;
      SubtractFromFormula(out.formula, kSulfur, 1, kOxygen, 2);
      out.neutral += " + SO2";
      CountLoss(out.lossCounters, 24);
      break;
    case kLossNO:
      out.nominalMass -= 30;
      SubtractFromFormula(out.formula, kNitrogen, 1, kOxygen, 1);
      out.neutral += " + NO";
      CountLoss(out.lossCounters, 16);
      break;
    case kLossOH:
      out.nominalMass -= 17;
      SubtractAtomWithHydrogens(out.formula, kOxygen, 1);
      out.neutral += " + OH";
      CountLoss(out.lossCounters, 28);
      break;
    default: break;
  }
  return true;
}

// Ranks by class, then higher score, fewer cleaved bonds, no hydrogen shift, and lower mass.
// Fragments alike in all of these count as equal, and the stable sorts keep them in list order.
bool CompareFragmentGeneral(const FragmentIon& p, const FragmentIon& q) {
  const int cp = ClassFlags(p), cq = ClassFlags(q);
  if (cp != cq) return cp < cq;
  if (p.score != q.score) return p.score > q.score;
  if (p.cleavedBondCount != q.cleavedBondCount) return p.cleavedBondCount < q.cleavedBondCount;
  // Only zero against non-zero matters, so shifts of +1 and -1 tie here.
  if ((p.hydrogenShift == 0) != (q.hydrogenShift == 0)) return p.hydrogenShift == 0;
  return p.nominalMass < q.nominalMass;
}

bool CompareFragmentMass(const FragmentIon& p, const FragmentIon& q) {
  if (p.nominalMass != q.nominalMass) return p.nominalMass < q.nominalMass;
  return CompareFragmentGeneral(p, q);
}

// Within one nominal mass the packed mass decides if both fragments have one; a value of 0 means
// it is not set, and the formula text decides instead.
bool CompareFragmentMassFormula(const FragmentIon& p, const FragmentIon& q) {
  if (p.nominalMass != q.nominalMass) return p.nominalMass < q.nominalMass;
  if (p.packedMass != 0 && q.packedMass != 0 && p.packedMass != q.packedMass) return p.packedMass < q.packedMass;
  if (p.formula != q.formula) return p.formula < q.formula;
  return CompareFragmentGeneral(p, q);
}

// The index maps hold positions in fragments and cache and must be emptied together with them.
// maxFragments is a setting and is kept.
void FragmentationEngine::Clear() {
  fragments.clear();
  cache.clear();
  places_.clear();
  specifiedAtMass_.clear();
  cacheIndex_.clear();
  limitReached = false;
}

// Hashes the properties SamePlace tests, so equal places get equal keys; AddFragment settles
// collisions with SamePlace. Mixing depends on order and therefore relies on sorted segments.
size_t FragmentationEngine::PlaceKey(const FragmentIon& f) {
  size_t h = std::hash<std::string>()(f.formula);
  const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(static_cast<size_t>(f.nominalMass));
  mix(static_cast<size_t>(f.hydrogenShift + 1000));
  mix(static_cast<size_t>(f.mechanism));
  for (const auto& s : f.segments) {
    mix(static_cast<uint32_t>(s.x1));
    mix(static_cast<uint32_t>(s.y1));
    mix(static_cast<uint32_t>(s.x2));
    mix(static_cast<uint32_t>(s.y2));
  }
  return h;
}

// Must run once for each appended fragment. Derived losses keep their specified mechanism and so
// count in specifiedAtMass_ as well.
void FragmentationEngine::IndexAt(size_t position) {
  const FragmentIon& f = fragments[position];
  places_[PlaceKey(f)].push_back(position);
  if (f.mechanism != kUnspecified) ++specifiedAtMass_[f.nominalMass];
}

bool FragmentationEngine::Append(FragmentIon&& ion) {
  if (fragments.size() >= maxFragments) {
    limitReached = true;
    return false;
  }
  fragments.push_back(std::move(ion));
  IndexAt(fragments.size() - 1);
  return true;
}

// True means a new entry was appended. False covers a repeat, even one that replaced the listed
// entry, and a full list.
bool FragmentationEngine::AddFragment(FragmentIon&& ion) {
  const auto it = places_.find(PlaceKey(ion));
  if (it != places_.end()) {
    for (size_t position : it->second) {
      FragmentIon& listed = fragments[position];
      if (!listed.SamePlace(ion)) continue;
      // Replacing in place needs no index update, because place key, mass and mechanism are the
      // same for both. On equal scores the earlier entry stays.
      if (listed.score < ion.score) listed = std::move(ion);
      return false;
    }
  }
  return Append(std::move(ion));
}

bool FragmentationEngine::HasSpecifiedFragmentAt(int nominalMass) const {
  const auto it = specifiedAtMass_.find(nominalMass);
  return it != specifiedAtMass_.end() && it->second > 0;
}

// Matches the whole text, so "CO" does not match "CH3 + CO".
bool FragmentationEngine::HasNeutralText(const std::string& text) const {
  return std::any_of(fragments.begin(), fragments.end(), [&text](const FragmentIon& f) { return f.neutral == text; });
}

void FragmentationEngine::AddNeutralLosses(bool oddElectron) {
  // Fixes the range before anything is appended, so derived ions are not given losses in turn. The
  // neutral texts are also looked up once here: a parent loss is left out when a listed fragment
  // already has exactly that neutral.
  const size_t listed = fragments.size();
  const bool neutralH2O = HasNeutralText("H2O"), neutralCH3 = HasNeutralText("CH3"), neutralCO = HasNeutralText("CO"),
             neutralNO = HasNeutralText("NO"), neutralSO = HasNeutralText("SO"), neutralSO2 = HasNeutralText("SO2");
  const auto add = [this](size_t i, int loss) {
    // The derived ion is a separate object and fragments are reached by index, because Append may
    // move the whole vector.
    FragmentIon derived;
    if (fragments[i].WithNeutralLoss(loss, derived)) Append(std::move(derived));
  };
  for (size_t i = 0; i < listed; ++i) {
    const bool parent = fragments[i].mechanism == kParent;
    if (!oddElectron && fragments[i].permitH2O && (!parent || !neutralH2O)) add(i, kLossH2O);
    if (oddElectron && fragments[i].permitCH3 && (!parent || !neutralCH3)) add(i, kLossCH3);
    if (!parent) continue;
    if (fragments[i].permitCO && !neutralCO) add(i, kLossCO);
    if (fragments[i].permitNO && !neutralNO) add(i, kLossNO);
    if (fragments[i].permitSO && !neutralSO) {
      add(i, kLossSO);
      add(i, kLossOH);
    }
    if (fragments[i].permitSO2 && !neutralSO2) {
      add(i, kLossSO2);
      add(i, kLossOH);
    }
  }
}

// Positions change here, so places_ is dropped. specifiedAtMass_ counts by mass and stays valid.
void FragmentationEngine::SortByMass() {
  std::stable_sort(fragments.begin(), fragments.end(), CompareFragmentMass);
  places_.clear();
}

void FragmentationEngine::SortByMassAndFormula() {
  std::stable_sort(fragments.begin(), fragments.end(), CompareFragmentMassFormula);
  places_.clear();
}

int FragmentationEngine::WriteRecords(const PeakBlockView& block, bool rates, FragmentRecord* records, int capacity) const {
  if (records == nullptr || capacity <= 0) return 0;
  const size_t n = fragments.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::vector<int> rankA(n), rankB(n);
  std::stable_sort(order.begin(), order.end(),
                   [this](size_t a, size_t b) { return CompareFragmentGeneral(fragments[a], fragments[b]); });
  // Inverts the sorted order into a rank per list position: order {2, 0, 1} gives fragment 2 rank
  // 0, fragment 0 rank 1 and fragment 1 rank 2. Ranks cover the whole list even if capacity lets
  // fewer records out.
  for (size_t r = 0; r < n; ++r) rankA[order[r]] = static_cast<int>(r);
  if (block.count > 0) {
    std::vector<int> abundance(n);
    // Looked up once per fragment rather than in each comparison. The cast drops decimals, so
    // abundances of 12.3 and 12.9 tie and mass decides.
    for (size_t i = 0; i < n; ++i) abundance[i] = static_cast<int>(PeakAbundanceAt(fragments[i].nominalMass, block));
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      if (abundance[a] != abundance[b]) return abundance[a] > abundance[b];
      return CompareFragmentMass(fragments[a], fragments[b]);
    });
    for (size_t r = 0; r < n; ++r) rankB[order[r]] = static_cast<int>(r);
  } else {
    rankB = rankA;
  }
  int written = 0;
  for (size_t i = 0; i < n && written < capacity; ++i, ++written) {
    const FragmentIon& f = fragments[i];
    FragmentRecord& r = records[written];
    r.nominalMass = Low16(f.nominalMass);
    r.score = Low16(f.score);
    r.packedMass = f.packedMass;
    // Ranks above 32767 stay at 32767: a wrapped rank would name another fragment.
    r.generalRank = Low16(rankA[i]);
    r.abundanceRank = Low16(rankB[i]);
    r.mechanism = Low16(f.mechanism);
    r.secondaryLoss = f.HasSecondaryLoss() ? 1 : 0;
    r.isotopePercent = Low16(f.isotopePercent);
    // The rate is written as a truncated percentage: one competitor of equal score gives 50. A
    // value of -1 marks fragments for which no rate is worked out.
    if (rates && f.mechanism != kUnspecified && !f.HasSecondaryLoss()) {
      r.formationRate = Low16(static_cast<int>(100.0 * FormationRate(i, CollectCompetitors(i))));
    } else {
      r.formationRate = -1;
    }
  }
  return written;
}

// Collects fragments formed by breaking bonds that this fragment still contains. Both must agree
// in isotope offset and rearrangement.
std::vector<size_t> FragmentationEngine::CollectCompetitors(size_t index) const {
  std::vector<size_t> out;
  const FragmentIon& f = fragments[index];
  // With nothing but cleaved segments there is no remaining bond whose breaking could compete.
  if (f.cleavedBondCount == static_cast<int>(f.segments.size())) return out;
  for (size_t j = 0; j < fragments.size(); ++j) {
    if (j == index) continue;
    const FragmentIon& g = fragments[j];
    if (g.HasSecondaryLoss() || g.isotopeOffset != f.isotopeOffset || g.hasRearrangement != f.hasRearrangement) continue;
    if (f.hasRearrangement && !(g.rearrangementA == f.rearrangementA && g.rearrangementB == f.rearrangementB)) continue;
    if (g.mechanism == kUnspecified || g.cleavedBondCount < 1) continue;
    int m = 0, c = 0;
    for (const BondSegment& gs : g.segments) {
      if (gs.cut == 0) continue;
      for (const BondSegment& fs : f.segments)
        if (fs.SamePosition(gs)) {
          ++m;
          if (fs.cut != 0) ++c;
          break;
        }
    }
    // Every bond cleaved in g must appear in f, and at least one must be uncut there. For two
    // cleaved bonds, m = 2 and c = 1 qualifies; c = 2 is the same cleavage and does not.
    if (m == g.cleavedBondCount && c < m) out.push_back(j);
  }
  return out;
}

// Ten score points double a competitor's weight: one competitor 10 points higher gives 1 / (1 +
// 2), about 0.33. Without competitors the rate is 1.
double FragmentationEngine::FormationRate(size_t index, const std::vector<size_t>& competitors) const {
  double sum = 0;
  for (size_t j : competitors) sum += std::pow(2.0, (fragments[j].score - fragments[index].score) / 10.0);
  return 1.0 / (1.0 + sum);
}

bool FragmentationEngine::DescribeFragment(int index, FragmentDetail& d) const {
  if (index < 0 || static_cast<size_t>(index) >= fragments.size()) return false;
  const FragmentIon& f = fragments[static_cast<size_t>(index)];
  d.lossCounters = static_cast<int32_t>(f.lossCounters);
  CopyText(f.formula, d.formula, d.formulaSize);
  CopyText(f.neutral, d.neutral, d.neutralSize);
  CopyText(MechanismName(f.mechanism), d.mechanism, d.mechanismSize);
  std::string cleaved;
  for (int k = 0; k < f.cleavedBondCount && k < 3; ++k) cleaved += f.cleavedText[static_cast<size_t>(k)] + ";";
  CopyText(cleaved, d.cleavedBonds, d.cleavedBondsSize);
  d.hydrogenShift = f.hydrogenShift;
  d.rearranged = f.hasRearrangement ? 1 : 0;
  d.isotopeOffset = f.isotopeOffset;
  d.isotopePercent = f.isotopePercent;
  // The points are written only for a rearranged fragment; rearranged tells the caller whether to
  // read them.
  if (f.hasRearrangement) {
    const int32_t points[8] = {f.rearrangementA.x1, f.rearrangementA.y1, f.rearrangementA.x2, f.rearrangementA.y2,
                               f.rearrangementB.x1, f.rearrangementB.y1, f.rearrangementB.x2, f.rearrangementB.y2};
    std::memcpy(d.rearrangementPoints, points, sizeof points);
  }
  d.neighbourMark = f.siteMark ? 1 : 0;
  const bool site = f.siteX != kNoSite && f.siteY != kNoSite;
  FillHighlightPoints(f.segments, d.highlightPoints, site, f.siteX, f.siteY);
  return true;
}

}  // namespace dormik
