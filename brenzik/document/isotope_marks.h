#pragma once
// The isotope peaks a fragment ion should bring with it: its formula's isotope pattern,
// scaled so that the pattern peak at the fragment's m/z matches the spectrum's peak there.
// The spectrum pane marks them on the sticks, so the user sees whether the observed
// isotope peaks fit the fragment.

#include <string_view>
#include <vector>

#include "brenzik/document/doc_spectrum.h"
#include "common/chem/element_tables.h"

namespace brenzik {

// Every expected peak above abundance 0.1 as (m/z, abundance). With `nominal` the m/z are
// mass numbers, else the bins' exact masses less one electron. Nothing when the formula
// cannot be read or the abundance is not positive.
std::vector<PeakPoint> FragmentIsotopeMarks(const chem::ElementTables& tables, std::string_view formula,
                                            double fragmentMz, double peakAbundance, bool nominal);

}  // namespace brenzik
