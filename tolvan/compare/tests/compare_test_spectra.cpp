/*
 * Builds the fixtures on one vector of parsed spectra. Loc makes an address, the function from
 * EiReader turns it into a spectrum of its own, and Ids reads the order back from a document.
 */
#include "tolvan/compare/tests/compare_test_spectra.h"

#include "platform/testing/test_support.h"
#include "tolvan/testing/msp_test_reader.h"

namespace tolvan::compare_testing {

const std::vector<Spectrum>& EiSpectra() {
  static const std::vector<Spectrum> spectra = [] {
    const auto file = testing_support::MassbankFile("ei.msp");
    return file ? ReadMspForTests(*file).spectra : std::vector<Spectrum>{};
  }();
  return spectra;
}

SpectrumLocator Loc(int32_t id, int8_t library) {
  SpectrumLocator locator;
  locator.id = id;
  locator.library = library;
  return locator;
}

CompareSpectrumReader EiReader(int* reads) {
  return [reads](const SpectrumLocator& locator, SpectrumRef& out, bool) {
    // Counted before the id is checked, so refused reads count too.
    if (reads != nullptr) ++*reads;
    const std::vector<Spectrum>& all = EiSpectra();
    if (locator.id <= 0 || static_cast<size_t>(locator.id) > all.size()) return false;
    // A copy, because the locator set next must not change the shared vector.
    Spectrum spectrum = all[static_cast<size_t>(locator.id) - 1];
    spectrum.Locator = locator;
    out = NewSpectrumCopy(spectrum);
    return true;
  };
}

std::vector<int32_t> Ids(const CompareDocument& document) {
  std::vector<int32_t> ids;
  for (const SpectrumRef& s : document.Entries()) ids.push_back(s->Locator.id);
  return ids;
}

}  // namespace tolvan::compare_testing
