// The InChIKey equivalence store on a small table of compounds of one skeleton (the same key
// under another number, stereo and isotope variants, a spectrum with no number), and the
// database functions over a library folder: modes, a folder without a store, a damaged store.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/testing/test_support.h"
#include "tamrix/equivalence_store.h"
#include "tamrix/tamrix.h"

namespace tamrix {
namespace {

const std::vector<KeyedSpectrum> kSpectra = {
    {1, 0, 100, 150, "AAAAAAAAAAAAAA-BBBBBBBBSA-N"},   // compound CAS 100
    {2, 0, 100, 150, "AAAAAAAAAAAAAA-BBBBBBBBSA-N"},   // a replicate of it
    {3, 0, 200, 150, "AAAAAAAAAAAAAA-BBBBBBBBSA-N"},   // the same structure under another CAS number
    {4, 0, 300, 150, "AAAAAAAAAAAAAA-CCCCCCCCSA-N"},   // a stereo variant
    {5, 77, 0, 153, "AAAAAAAAAAAAAA-DDDDDDDDSA-N"},    // an isotope variant with a registry number
    {6, 0, 0, 150, "AAAAAAAAAAAAAA-EEEEEEEESA-N"},     // no number to name it by
    {7, 0, 400, 90, "ZZZZZZZZZZZZZZ-BBBBBBBBSA-N"},    // another skeleton
    {8, 0, 500, 90, "not a key"},                      // not stored
    {9, 88, 0, 90, "ZZZZZZZZZZZZZZ-BBBBBBBBSA-N"},
};

TEST(EquivalenceStore, EquivalentsByVariantKind) {
  testing_support::TempDir dir;
  std::string why;
  ASSERT_TRUE(WriteEquivalenceStore(dir / "INCHIKEY.IN6", kSpectra, &why)) << why;
  EquivalenceStore store;
  ASSERT_TRUE(store.Open(dir / "INCHIKEY.IN6", &why)) << why;
  using V = std::vector<int32_t>;
  const struct {
    int32_t key;
    bool isotope, stereo, found;
    V answers;
  } cases[] = {
      {100, false, false, true, V{-200}},
      {100, false, true, true, V{-200, -300}},
      {100, true, false, true, V{-200, 77}},
      {100, true, true, true, V{-200, -300, 77}},
      {-77, false, false, true, V{}},
      {-77, true, false, true, V{-100, -200, -300}},
      {-88, false, false, true, V{-400}},
      {400, true, true, true, V{88}},
      {500, true, true, false, V{}},
      {0, true, true, false, V{}},
      {INT32_MIN, true, true, false, V{}},
  };
  for (const auto& c : cases) {
    V out = {12345};
    EXPECT_EQ(store.Equivalents(c.key, c.isotope, c.stereo, out), c.found) << c.key;
    EXPECT_EQ(out, c.answers) << c.key << " isotope " << c.isotope << " stereo " << c.stereo;
  }
  EXPECT_EQ(store.SkeletonGroup(3), (V{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(store.SkeletonGroup(8), V{});

  // A rebuild replaces the store a reader may still hold open.
  ASSERT_TRUE(WriteEquivalenceStore(dir / "INCHIKEY.IN6", {kSpectra[6], kSpectra[8]}, &why)) << why;
  ASSERT_TRUE(store.Open(dir / "INCHIKEY.IN6", &why)) << why;
  EXPECT_EQ(store.SkeletonGroup(1), V{});
  EXPECT_EQ(store.SkeletonGroup(9), (V{7, 9}));
}

TEST(EquivalenceStore, SkeletonOfAKey) {
  EXPECT_EQ(InChIKeySkeleton("RYYVLZVUVIJVGH-UHFFFAOYSA-N"), "RYYVLZVUVIJVGH");
  EXPECT_EQ(InChIKeySkeleton("RYYVLZVUVIJVGH"), "RYYVLZVUVIJVGH");
  EXPECT_EQ(InChIKeySkeleton("RYYVLZVUVIJVG-UHFFFAOYSA-N"), "");
  EXPECT_EQ(InChIKeySkeleton("ryyvlzvuvijvgh-UHFFFAOYSA-N"), "");
  EXPECT_EQ(InChIKeySkeleton(""), "");
}

TEST(TamrixFunctions, OpenAskClose) {
  testing_support::TempDir dir;
  auto result = std::make_unique<TamrixEquivalents>();
  EXPECT_EQ(TAMRIX_OpenDBEx(nullptr, 0), kTamrixBadArgument);
  EXPECT_EQ(TAMRIX_OpenDBEx(dir.path().c_str(), 2), kTamrixBadArgument);
  EXPECT_EQ(TAMRIX_OpenDBEx(dir.path().c_str(), 0), kTamrixNoStore);  // a library without the store
  EXPECT_EQ(TAMRIX_GetEq(100, 1, 1, result.get()), kTamrixNotOpen);
  EXPECT_EQ(result->count, 0);

  testing_support::WriteTextFile(dir / "INCHIKEY.IN6", "not a database");
  EXPECT_EQ(TAMRIX_OpenDBEx(dir.path().c_str(), 0), kTamrixNoStore);
  std::filesystem::remove(dir / "INCHIKEY.IN6");

  std::string why;
  ASSERT_TRUE(WriteEquivalenceStore(dir / "inchikey.in6", kSpectra, &why)) << why;  // found in any case
  EXPECT_EQ(TAMRIX_OpenDBEx(dir.path().c_str(), 1), kTamrixModeUnavailable);
  EXPECT_EQ(TAMRIX_GetEq(100, 1, 1, result.get()), kTamrixNotOpen);  // a failed open leaves nothing open
  ASSERT_EQ(TAMRIX_OpenDBEx(dir.path().c_str(), 0), kTamrixOk);
  ASSERT_EQ(TAMRIX_GetEq(100, 1, 1, result.get()), kTamrixOk);
  EXPECT_EQ(std::vector<int32_t>(result->values, result->values + result->count), (std::vector<int32_t>{-200, -300, 77}));
  EXPECT_EQ(TAMRIX_GetEq(500, 1, 1, result.get()), kTamrixNotFound);
  EXPECT_EQ(TAMRIX_GetEq(100, 1, 1, nullptr), kTamrixBadArgument);
  TAMRIX_CloseDB();
  EXPECT_EQ(TAMRIX_GetEq(100, 1, 1, result.get()), kTamrixNotOpen);
}

}  // namespace
}  // namespace tamrix
