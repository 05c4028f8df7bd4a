// The fragmentation library loaded as the program loads it: a missing library is refused
// with its path, and the real one fragments 2-hexanone into its known ions, whose
// highlight marks bonds of the drawn structure.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "brenzik/fragments/dormik_binding.h"
#include "brenzik/fragments/fragment_info_box.h"
#include "brenzik/fragments/fragment_marks.h"
#include "brenzik/input/clipboard_input.h"

namespace brenzik {
namespace {

// Atom 2 is the carbonyl carbon and atom 3 its oxygen; the hydrogens are left implicit.
const std::vector<std::string> kHexanone = {
    "2-hexanone", "", "",
    "  7  6  0  0  0  0  0  0  0  0999 V2000",
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
    "    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
    "    1.2990    2.2500    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0",
    "    2.5981    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
    "    3.8971    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
    "    5.1962    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
    "    6.4952    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
    "  1  2  1  0", "  2  3  2  0", "  2  4  1  0", "  4  5  1  0", "  5  6  1  0", "  6  7  1  0", "M  END"};

TEST(DormikBinding, PathsAndAMissingLibrary) {
  std::filesystem::path path;
  EXPECT_TRUE(GetDormikPath("/opt/brenzik/brenzik", &path));
  EXPECT_EQ(path, "/opt/brenzik/libdormik.so");
  // A program path without a directory gives false, yet the bare library name is still set.
  EXPECT_FALSE(GetDormikPath("brenzik", &path));
  EXPECT_EQ(path, "libdormik.so");

  DormikLibrary library;
  std::string message;
  EXPECT_FALSE(library.Load("/nonexistent/libdormik.so", &message));
  EXPECT_EQ(message, "Cannot load /nonexistent/libdormik.so");
  EXPECT_FALSE(library.entries().bound());
  // A library without the entries is refused as well.
  EXPECT_FALSE(library.Load("libc.so.6", &message));
  EXPECT_FALSE(library.entries().bound());
}

TEST(DormikBinding, FragmentsHexanoneThroughTheLoadedLibrary) {
  DormikLibrary library;
  std::string message;
  ASSERT_TRUE(library.Load(DORMIK_LIBRARY_PATH, &message)) << message;
  auto structure = std::make_unique<StructureRecord>();
  ASSERT_EQ(ReadMolFromLines(structure.get(), kHexanone), 0);

  // The EI spectrum's main peaks, nominal masses.
  const std::vector<DormikPeakPoint> peaks = {{43, 999}, {58, 450}, {71, 40}, {85, 60}, {100, 50}};
  // The braces zero the fields not set below. The request holds plain pointers to the structure
  // and the peaks, so both must live through the Generate call.
  FragmentationRequest request{};
  request.structure = structure.get();
  request.peakBlock.peaks = peaks.data();
  request.peakBlock.peakCount = static_cast<int32_t>(peaks.size());
  request.peakBlock.absoluteTolerance = 0.5;
  request.formula = "C6H12O";
  request.computeRates = 1;
  auto list = std::make_unique<FragmentList>();
  // The comparison starts at 9 so that the check for 0 shows Generate wrote it.
  int32_t comparison = 9, mass = 0;
  ASSERT_GT(list->Generate(request, &comparison, &mass, library.entries().fragmentation), 0);
  // C6H12O is 6 x 12 + 12 + 16 = 100.
  EXPECT_EQ(mass, 100);
  EXPECT_EQ(comparison, 0);

  // Unspecified cleavages are listed, fragments without a peak are dropped, and the library's
  // order is kept. Low resolution passes whole m/z values, so comparing with == works.
  const int listed = list->SelectAndSort({true, false, true, 0}, [&](double mz) {
    for (const auto& p : peaks)
      if (p.mz == mz) return true;
    return false;
  });
  std::set<int> masses;
  for (int p = 0; p < listed; ++p) masses.insert(list->GetIonMassAt(p));
  // 43 is CH3CO+, 58 the rearrangement ion C3H6O, 85 the loss of CH3 (100 - 15) and 100 the
  // molecular ion.
  for (int expected : {43, 58, 85, 100}) EXPECT_TRUE(masses.count(expected)) << expected;
  // The butyl ion C4H9 would have mass 57 (48 + 9), so its absence tests the peak filter.
  EXPECT_FALSE(masses.count(57)) << "no peak at 57 in this spectrum";

  int positions[kFragmentLookupMax];
  ASSERT_GT(list->FindFragmentsByIonMass(43, positions, kFragmentLookupMax), 0);
  // The lookup gives listed positions, which SetCurrent takes. The fetch describes the current
  // position, so this must come first.
  list->SetCurrent(positions[0]);
  FragmInfoBox box;
  ASSERT_EQ(list->FetchCurrentFragment(box, {}, library.entries().fragmentForIndex), 1);
  // 999 is the abundance of the peak at 43 in the request.
  EXPECT_EQ(box.Cell(10), "999");
  EXPECT_GT(list->atomPoints()[0], 0);
  FragmentHighlight highlight;
  // A match needs the library's points to lie within 3 units of the record's bond ends; null means
  // no rearrangement segments.
  EXPECT_GT(HighlightFragmentBonds(highlight, *structure, list->atomPoints(), nullptr), 0);
}

}  // namespace
}  // namespace brenzik
