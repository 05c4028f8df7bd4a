#pragma once
// Reading an unknown EI spectrum: its molecular ion with the chlorine and bromine atoms its
// isotope pattern shows, and the molecular weight its library hits suggest.
//
// The molecular ion is taken as the highest base peak b of a cluster that explains every
// peak of at least 1 % of the base peak above it: the peaks at b + 2k follow the pattern of
// n chlorine and m bromine atoms (35Cl/37Cl 100:32.0, 79Br/81Br 100:97.3, with the carbon
// isotopes' share of M+2), and a peak at an odd offset is no more than the 13C isotope of
// the even peak below it allows. Of the bases and patterns that explain the top of the
// spectrum, the one whose pattern fits the observed intensities best wins (a small penalty
// per halogen keeps plain compounds plain).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tolvan32::search {

struct HalogenEstimate {
  int32_t molecularIon = 0;  // nominal m/z of the base of the cluster; 0: no peaks
  int chlorine = 0;
  int bromine = 0;
  int probability = 0;         // percent: weight of the chosen pattern among those fitting at that base
  int chlorinePresent = -1;    // percent that the compound holds chlorine; -1 when not judged
  int brominePresent = -1;
  std::vector<std::string> lines;  // observed and expected M+2k intensities, one line each
};

// Peaks as (m/z, abundance) of any scale, ascending m/z.
HalogenEstimate EstimateMolecularIon(std::span<const int32_t> mz, std::span<const int32_t> abundance);

struct HitEvidence {
  int32_t mw = 0;            // the hit's nominal molecular weight
  int32_t molecularIon = 0;  // EstimateMolecularIon of the hit's own spectrum
  int32_t match = 0;         // 0..999
  int32_t reverse = 0;       // 0..999
};

struct MwCandidate {
  int32_t mw = 0;
  int32_t score = 0;  // percent of the evidence, best first
};

// Up to five molecular weights, best first: each hit votes, by its match factor cubed, for
// its own MW and for the MW that puts the query's molecular ion where the hit's sits
// relative to its MW; the query's own molecular ion votes too. Hits whose MW lies below
// peaks the query shows (above isotope range) vote little.
std::vector<MwCandidate> EstimateMwFromHits(std::span<const int32_t> mz, std::span<const int32_t> abundance,
                                            std::span<const HitEvidence> hits);

}  // namespace tolvan32::search
