// The command wrappers on the real engine: a user library filled from public EI spectra
// through the client's own conversions and wrappers, then counted and read back.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_hit_searches.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/tests/msp_test_reader.h"
#include "tolvan/engine_client/tests/recording_engine.h"

namespace {

constexpr size_t kLibrarySize = 200;

class WrappersOnEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    request = MakeEngineRequest();
    SetRequestText(*request, "8192");
    ASSERT_EQ(CallEngine(*request, ENGINE_OPEN), 0);
  }
  void TearDown() override {
    ClearEngineRequest(*request);
    CallEngine(*request, ENGINE_CLOSE);
  }

  // A new user library registered at position 0.
  void CreateAndRegister() {
    const std::filesystem::path folder = dir / "userlib";
    std::filesystem::create_directories(folder);
    ClearEngineRequest(*request);
    ASSERT_TRUE(SetRequestTextBytes(*request, folder.string()));
    ASSERT_EQ(CallEngine(*request, ENGINE_CREATE_LIBRARY), 0);
    ClearEngineRequest(*request);
    std::string paths = folder.string() + "\r";
    std::string working = dir.path().string();
    request->selection.paths = paths.data();
    request->selection.extra = working.data();
    request->selection.kinds[0] = kSelectionKindUser;
    request->selection.count = 1;
    ASSERT_EQ(CallEngine(*request, ENGINE_REGISTER_LIBRARIES), 0);
    CallEngine(*request, ENGINE_END_REGISTRATION);
    ClearEngineRequest(*request);
  }

  testing_support::TempDir dir;
  EngineRequestPtr request;
};

}  // namespace

TEST_F(WrappersOnEngine, StoredSpectraAreCountedAndReadBack) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const MspTestFile file = ReadMspForTests(msp);
  ASSERT_GE(file.spectra.size(), kLibrarySize);
  CreateAndRegister();

  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < kLibrarySize; ++i) {
    EngineRecordHolder record(kStringListBufferSize);
    ASSERT_EQ(SpectrumToEngineRecord(file.spectra[i], record.record()), kSpectrumRecordOk);
    ClearEngineRequest(*request);
    ASSERT_TRUE(EngineAddSpectrum(*request, 0, kSelectionKindUser, record.record(), 3)) << i;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("add_seconds", std::to_string(seconds));

  ClearEngineRequest(*request);
  int32_t low = 0, high = 0;
  EXPECT_EQ(GetLibraryCountAndIdRange(*request, 0, kSelectionKindUser, &low, &high),
            static_cast<int32_t>(kLibrarySize));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, static_cast<int32_t>(kLibrarySize));

  // Every tenth spectrum read back as a hit carries the name, formula and peaks stored.
  for (size_t i = 0; i < kLibrarySize; i += 10) {
    SpectrumLocator hit;
    hit.id = static_cast<int32_t>(i + 1);
    hit.library = 0;
    EngineRecordHolder record(kStringListBufferSize);
    ClearEngineRequest(*request);
    ASSERT_TRUE(EngineReadHit(*request, hit, record.record(), nullptr, false, nullptr)) << i;
    Spectrum back;
    SpectrumFromEngineRecord(back, record.record());
    EXPECT_EQ(Val(back.Name), Val(file.spectra[i].Name));
    EXPECT_EQ(Val(back.Formula), Val(file.spectra[i].Formula));
    EXPECT_EQ(back.Peaks.size(), file.spectra[i].Peaks.size());
  }

  // A spectrum position the engine does not know is refused, not read.
  ClearEngineRequest(*request);
  EngineRecordHolder record;
  SpectrumLocator missing;
  missing.id = 5;
  missing.library = 7;
  EXPECT_FALSE(EngineReadHit(*request, missing, record.record(), nullptr, false, nullptr));
}
