#pragma once
// Hit probabilities and the in-library factor.
//
// The hits of one compound (same InChIKey skeleton; a spectrum without a key is a compound
// of its own) are one candidate answer, scored by its best match factor M. Besides the
// compounds in the hit list there is one more answer: "the compound is not in the
// library", scored by a fixed match factor M0. The probability of a compound is
//   P(c) = exp(M_c / T) / (exp(M0 / T) + sum over listed compounds exp(M_c' / T))
// over the best kProbabilityDepth hits, so it does not depend on how many hits are asked
// for. Every hit carries the probability of its compound, in percent times 100.
// The in-library factor is 999 * (1 - P(not in library)).
// T = 48 and M0 = 850 were fitted by maximum likelihood on leave-one-out "Ident" searches
// of the 11,548 MassBank EI spectra with an InChIKey (a query whose compound has no other
// spectrum is "not in the library"). Calibration of the best hit's probability there:
// predicted 2% / 15% / 25% / 35% / 45% / 55% / 65% / 75% / 85% / 93% against 6% / 22% /
// 31% / 43% / 57% / 64% / 72% / 83% / 87% / 93% right; the in-library factor separates
// queries whose compound is in the library from the others with an ROC area of 0.84.

#include <cstdint>
#include <functional>
#include <vector>

#include "tolvan32/search/library_search.h"

namespace tolvan32::search {

inline constexpr int kProbabilityDepth = 25;

struct ProbabilityModel {
  double temperature = 48.0;
  double notInLibraryMatch = 850.0;
};

ProbabilityModel DefaultProbabilityModel();

// hits: ranked, best first. Writes each hit's probability and returns the in-library factor.
// compoundKeyOf gives a hit's compound key (0: a compound of its own).
int32_t AssignProbabilities(std::vector<SearchHit>& hits,
                            const std::function<uint64_t(const SearchHit&)>& compoundKeyOf,
                            const ProbabilityModel& model = DefaultProbabilityModel());
int32_t AssignProbabilities(std::vector<SearchHit>& hits, const SearchIndex& index,
                            const ProbabilityModel& model = DefaultProbabilityModel());

}  // namespace tolvan32::search
