#include "tolvan32/search/tests/search_test_data.h"

#include "platform/testing/test_support.h"

namespace search_test {

const RealLibrary* MassbankLibrary() {
  static const std::unique_ptr<RealLibrary> library = []() -> std::unique_ptr<RealLibrary> {
    const auto file = testing_support::MassbankFile("ei.msp");
    if (!file) return nullptr;
    auto lib = std::make_unique<RealLibrary>();
    lib->spectra = bench::ReadMsp(*file);
    for (const auto& s : lib->spectra) bench::Append(lib->flat, s);
    lib->index = tolvan32::search::SearchIndex::Build(lib->flat.arrays());
    return lib;
  }();
  return library.get();
}

}  // namespace search_test
