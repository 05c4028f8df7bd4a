// A library's derived files do not depend on the order its spectra reach the builder: rows
// run by identifier, and each row's peak values (largest m/z, base peak, neutral losses) go
// with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan32/index/index_builder.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {
namespace {

TEST(IndexBuilder, SpectraAddedOutOfIdentifierOrderGiveTheFilesOfSpectraAddedInOrder) {
  // Six spectra of other weights, peaks and losses (one without a weight: no losses).
  std::vector<StoredSpectrum> spectra(6);
  for (int i = 0; i < 6; ++i) {
    StoredSpectrum& s = spectra[static_cast<size_t>(i)];
    s.id = i + 1;
    s.name = "Compound " + std::to_string(i + 1);
    s.nominalMW = i == 3 ? 0 : 100 + 14 * i;
    s.peaks = {{41, 300}, {43 + i, 999}, {57, 40 + 30 * i}, {71 + 2 * i, 60}, {85 + i, 20 * i + 1}};
  }
  const std::vector<size_t> shuffled = {3, 0, 5, 1, 4, 2};
  testing_support::TempDir dir;
  std::string error;
  IndexBuilder inOrder(LibraryKind::kUser), outOfOrder(LibraryKind::kUser);
  for (const StoredSpectrum& s : spectra) inOrder.Add(s);
  for (const size_t i : shuffled) outOfOrder.Add(spectra[i]);
  ASSERT_EQ(inOrder.Write(dir.path(), 1, nullptr, &error), kEngineOk) << error;
  const auto ordered = dir.path() / "ordered";
  std::filesystem::create_directories(ordered);
  ASSERT_EQ(outOfOrder.Write(ordered, 1, nullptr, &error), kEngineOk) << error;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(platform::ReadWholeFile(entry.path()) == platform::ReadWholeFile(ordered / name)) << name << " differs";
    ++compared;
  }
  EXPECT_GE(compared, 10);
}

}  // namespace
}  // namespace tolvan32
