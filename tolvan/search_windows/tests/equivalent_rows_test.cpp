// The rows of equivalent compounds in a hit list, on a main library built from the public EI
// spectra: none while the library has no InChIKey equivalence store; once the index build has
// made it, a hit gets the other compounds of its InChIKey skeleton, each shown once.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/companion_databases.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/search_windows/context_hit_services.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;

std::string Skeleton(const tolvan32::StoredSpectrum& s) {
  const std::string key = s.InchiKey();
  return key.size() >= 14 ? key.substr(0, 14) : std::string();
}

class EquivalentRows : public ::testing::Test {
 protected:
  EquivalentRows() : profile_(work_ / "tolvan.ini") {}

  void SetUp() override {
    const auto msp = testing_support::MassbankFile("ei.msp");
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    fs::create_directories(work_);
    sample_ = tolvan32::testing::ReadMspSample(*msp, 0);
    ASSERT_GT(sample_.size(), 10000u);
    for (size_t i = 0; i < sample_.size(); ++i) sample_[i].id = static_cast<int32_t>(i + 1);
    ASSERT_TRUE(WriteTestLibrary(libs_ / "BASEREF", tolvan32::LibraryKind::kMain, sample_, /*keepIds=*/true));
    ASSERT_TRUE(OpenTestSearchContext(context_, work_, libs_));
    ASSERT_GE(context_.primaryLibraryIndex, 0);
  }
  void TearDown() override { CloseSearchContext(context_); }

  // Main-library spectra with a CAS number whose skeleton another CAS number shares.
  std::vector<SpectrumLocator> HitsWithOtherCompounds(size_t limit) {
    for (const auto& s : sample_)
      if (s.casNumber > 0 && !Skeleton(s).empty()) casOfSkeleton_[Skeleton(s)].insert(s.casNumber);
    std::vector<SpectrumLocator> hits;
    for (const auto& s : sample_) {
      if (hits.size() == limit || s.casNumber <= 0 || Skeleton(s).empty()) continue;
      if (casOfSkeleton_[Skeleton(s)].size() < 2) continue;
      SpectrumLocator l;
      l.id = s.id;
      l.library = static_cast<int8_t>(context_.primaryLibraryIndex);
      hits.push_back(l);
    }
    return hits;
  }
  const tolvan32::StoredSpectrum& Stored(const SpectrumLocator& l) const { return sample_.at(static_cast<size_t>(l.id - 1)); }

  testing_support::TempDir dir_;
  fs::path work_ = dir_ / "work";
  fs::path libs_ = dir_ / "libs";
  platform::Profile profile_;
  RecordingMessageSink messages_;
  ScopedMessageSink installed_{messages_};
  std::vector<tolvan32::StoredSpectrum> sample_;
  std::map<std::string, std::set<int32_t>> casOfSkeleton_;  // CAS numbers by InChIKey skeleton
  SearchContext context_;
};

size_t EquivalentCompounds(const HitVector& hits) {
  size_t n = 0;
  for (const auto& h : hits) n += h->compounds.size() - 1;
  return n;
}

TEST_F(EquivalentRows, OtherCompoundsOfTheSkeletonOnceTheStoreIsBuilt) {
  const std::vector<SpectrumLocator> locators = HitsWithOtherCompounds(40);
  ASSERT_GE(locators.size(), 20u);
  ContextHitServices services(context_);

  // A main library without the store: the database is not open, the hits are plain.
  EXPECT_FALSE(context_.inchiMode0);
  HitVector plain;
  ASSERT_GT(BuildHitRecords(plain, locators, nullptr, false, nullptr, {}, services), 0);
  ASSERT_EQ(plain.size(), locators.size());
  EXPECT_EQ(EquivalentCompounds(plain), 0u);
  EXPECT_TRUE(messages_.messages.empty());

  // The index build makes the store; the database opens in mode 0 (mode 1, derivatives, is
  // not available, so that option is switched off).
  EngineRequestPtr request = MakeEngineRequest();
  const int main = context_.primaryLibraryIndex;
  SelectOneLibrary(*request, main, context_.libraries.record(main).kind);
  request->progressFrom = request->progressTo = 0;
  ASSERT_EQ(CallEngine(*request, ENGINE_BUILD_INCHIKEY_INDEX), 0);
  context_.settings.inchiDerivative = true;
  OpenInChIDatabase(*context_.companions, context_.libraries.record(main).path, context_.inchiMode0,
                    context_.inchiMode1, context_.settings.inchiDerivative);
  ASSERT_TRUE(context_.inchiMode0);
  EXPECT_FALSE(context_.inchiMode1);
  EXPECT_FALSE(context_.settings.inchiDerivative);

  context_.settings.inchiIsotope = context_.settings.inchiStereo = true;
  HitVector hits;
  ASSERT_GT(BuildHitRecords(hits, locators, nullptr, false, nullptr, {}, services), 0);
  ASSERT_EQ(hits.size(), locators.size());
  size_t withEquivalents = 0;
  for (const auto& h : hits) {
    const tolvan32::StoredSpectrum& own = Stored(h->locators[0]);
    SCOPED_TRACE(own.name);
    std::set<std::pair<int8_t, int32_t>> seen;
    for (const SpectrumLocator& l : h->locators) EXPECT_TRUE(seen.insert({l.library, l.id}).second) << "shown twice";
    withEquivalents += h->compounds.size() > 1 ? 1 : 0;
    for (size_t c = 1; c < h->compounds.size(); ++c) {
      const HitCompound& compound = h->compounds[c];
      // Compounds are named by CAS number: the equivalent's number is one that a spectrum of
      // this skeleton carries (a few records give one CAS number to several structures).
      EXPECT_TRUE(casOfSkeleton_.at(Skeleton(own)).count(compound.compoundKey)) << compound.compoundKey;
      EXPECT_NE(compound.compoundKey, own.casNumber);
    }
    // Opened, every row past the hit's own compound is marked as an equivalent one.
    h->replicatesOpen = true;
  }
  EXPECT_GT(withEquivalents, locators.size() / 2);
  int32_t row = 0;
  for (const auto& h : hits) {
    for (int32_t k = 0; k < h->LocatorCount(); ++k, ++row) {
      const bool equivalent = k >= h->compounds[0].count;
      EXPECT_EQ(IsEquivalentCompoundRow(row, hits), equivalent) << row;
    }
  }

  // "On" cleared: no equivalents, though the database stays open.
  context_.settings.inchiOn = false;
  std::vector<SpectrumLocator> none;
  EXPECT_FALSE(GetInChIEquivalents(context_, Stored(locators[0]).casNumber, none));
  HitVector off;
  BuildHitRecords(off, locators, nullptr, false, nullptr, {}, services);
  EXPECT_EQ(EquivalentCompounds(off), 0u);
}

}  // namespace
}  // namespace tolvan
