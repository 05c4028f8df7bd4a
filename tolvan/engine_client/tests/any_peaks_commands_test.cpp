// The Any Peaks command sequence against the recording engine.

#include <gtest/gtest.h>

#include "common/engine_constraints.h"
#include "tolvan/engine_client/engine_any_peaks.h"
#include "tolvan/testing/recording_engine.h"
#include "tolvan/base/message_sink.h"

namespace tolvan {

namespace {

// The kind is left at its default, which the run test below sees sent as 'N'.
PeakCondition Normal(int32_t mz, int32_t low, int32_t high) {
  PeakCondition c;
  c.mz = mz;
  c.lowIntensity = low;
  c.highIntensity = high;
  return c;
}

// The mz field is left unset, so a test that needs a stored range has to fill it in. The fixed
// intensities 5 and 900 differ, so that their places in the packed value can be told apart.
PeakCondition AccuratePeak(char16_t kind, const char* value, int32_t polarity) {
  PeakCondition c;
  c.kind = kind;
  c.value = value;
  c.polarity = polarity;
  c.lowIntensity = 5;
  c.highIntensity = 900;
  return c;
}

// Members are destroyed in reverse order, so `scoped`, which refers to `sink`, has to be declared
// after it.
class AnyPeaks : public ::testing::Test {
 protected:
  RecordingEngine engine;
  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
  EngineRequestPtr request = MakeEngineRequest();
  std::vector<SpectrumLocator> hits;
};

}  // namespace

TEST_F(AnyPeaks, ConditionsRangesAndTheRun) {
  // The answer 1000 to 2000 occurs in no condition, so finding it in the second add proves that it
  // came from this conversion.
  engine.On(ENGINE_MASS_RANGE_OF_MZ_TEXT, [](EngineRequest& r) {
    r.rangeLow = 1000;
    r.rangeHigh = 2000;
    return 0;
  });
  engine.Fail(ENGINE_MASS_RANGE_OF_TEXT, -1);  // an unreadable exact mass is still added
  engine.On(ENGINE_ANYPEAKS_RUN, [](EngineRequest& r) {
    r.hits[0] = EngineHit{5, 0, 0};
    r.hitCount = 1;
    return 0;
  });
  EngineConstraintBlock block{};
  PeakCondition exact = AccuratePeak(kPeakExactMass, "77.039", 0);
  // With the text conversion failing, this 77 is what remains for the add to send.
  exact.mz = 77;
  const std::vector<PeakCondition> conditions{Normal(77, 100, 999), AccuratePeak(kPeakAccurateMz, "105.07", 1),
                                              AccuratePeak(kPeakAccurateLoss, "28.0", 2), exact};
  engine.On(ENGINE_MASS_RANGE_OF_LOSS_TEXT, [](EngineRequest&) { return 0; });
  ASSERT_TRUE(EngineSearchAnyPeaks(*request, conditions, 3, &block, 50, hits));
  // Each accurate condition puts its text conversion (103, 104 or 88) directly before its add
  // (18); the nominal one needs none.
  EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{17, 18, 103, 18, 104, 18, 88, 18, 14, 19, 15}));
  const EngineRequest& n = engine.Sent(ENGINE_ANYPEAKS_ADD, 0);
  EXPECT_EQ(Val(n.rangeLow), 77);
  // A nominal condition uses the range fields for m/z and low intensity, and leaves the high
  // intensity to the peak value.
  EXPECT_EQ(Val(n.rangeHigh), 100);
  EXPECT_EQ(Val(n.peakValue), 999);
  EXPECT_EQ(Val(n.peakKind), static_cast<uint32_t>('N'));
  const EngineRequest& a = engine.Sent(ENGINE_ANYPEAKS_ADD, 1);
  EXPECT_EQ(Val(a.rangeLow), 1000);
  EXPECT_EQ(Val(a.rangeHigh), 2000);
  // With the range fields taken by the mass range, both intensities share one word: 5 in the low
  // half and 900 in the high half, 58982405 in all.
  EXPECT_EQ(Val(a.peakValue), 5 | (900 << 16));
  // The kind fills the low 16 bits and the polarity goes above it: polarity 1 gives 0x20000,
  // polarity 2 gives 0x10000.
  EXPECT_EQ(Val(a.peakKind), 'A' | 0x20000u);
  EXPECT_FALSE(std::string(engine.Sent(ENGINE_MASS_RANGE_OF_MZ_TEXT).text).empty());
  EXPECT_EQ(Val(engine.Sent(ENGINE_ANYPEAKS_ADD, 2).peakKind), 'D' | 0x10000u);
  const EngineRequest& e = engine.Sent(ENGINE_ANYPEAKS_ADD, 3);
  EXPECT_EQ(Val(e.rangeLow), 77);  // the stored range, unchanged
  // Without a converted range the intensities are not packed: the high one stands alone, as for a
  // nominal condition.
  EXPECT_EQ(Val(e.peakValue), 900);
  EXPECT_EQ(Val(engine.Sent(ENGINE_ANYPEAKS_RUN).minConditions), 3);
  EXPECT_EQ(Val(engine.Sent(ENGINE_ANYPEAKS_RUN).hitCapacity), 6000);
  EXPECT_EQ(Val(engine.Sent(ENGINE_APPLY_CONSTRAINTS).maxHits), 50);
  EXPECT_EQ(Val(engine.Sent(ENGINE_APPLY_CONSTRAINTS).constraints), &block);
  EXPECT_EQ(hits.size(), 1u);
}

TEST_F(AnyPeaks, NoConditionsAndErrorsAlwaysEndTheQuery) {
  // An empty condition list is a success that sends no command at all, not even the start.
  EXPECT_TRUE(EngineSearchAnyPeaks(*request, {}, 1, nullptr, 10, hits));
  EXPECT_TRUE(engine.Codes().empty());

  // A refused add skips the run, but the end command (15) still goes out and one message is shown.
  engine.Fail(ENGINE_ANYPEAKS_ADD, -9);
  EXPECT_FALSE(EngineSearchAnyPeaks(*request, {Normal(77, 1, 999)}, 1, nullptr, 10, hits));
  EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{17, 18, 15}));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(Val(sink.messages[0].id), 4006u);

  // A result of 0 lets the add succeed again, which moves the failure to the run. The sink keeps
  // the earlier message, hence two below.
  engine.Fail(ENGINE_ANYPEAKS_ADD, 0);
  engine.Fail(ENGINE_ANYPEAKS_RUN, -10);
  EXPECT_FALSE(EngineSearchAnyPeaks(*request, {Normal(77, 1, 999)}, 1, nullptr, 10, hits));
  EXPECT_EQ(engine.Codes().back(), ENGINE_ANYPEAKS_END);
  EXPECT_EQ(sink.messages.size(), 2u);
}

TEST_F(AnyPeaks, CountsPerConditionAndACutAtTheRefusedOne) {
  int added = 0;
  engine.On(ENGINE_ANYPEAKS_ADD, [&](EngineRequest& r) {
    if (added == 2) return -1;
    ++added;
    // The first add answers 100 combined and 1001; the second answers 50 combined, 1002 and 1012.
    // The expected pairs therefore take the combined count from each condition's own add, but the
    // single counts from the last accepted add.
    r.combinedCount = 100 / added;
    for (int j = 0; j < added; ++j) PerConditionCounts(r)[j] = 1000 + 10 * j + added;
    return 0;
  });
  std::vector<PeakCondition> conditions{Normal(77, 1, 999), Normal(78, 1, 999), Normal(79, 1, 999)};
  std::vector<std::pair<int32_t, int32_t>> counts;
  // The call reports failure, yet the vector is cut to the two accepted conditions and their
  // counts are still delivered.
  EXPECT_FALSE(EngineCountAnyPeaks(*request, conditions, counts));
  EXPECT_EQ(conditions.size(), 2u);
  EXPECT_EQ(counts, (std::vector<std::pair<int32_t, int32_t>>{{100, 1002}, {50, 1012}}));
  EXPECT_EQ(engine.Codes().back(), ENGINE_ANYPEAKS_END);
}

}  // namespace tolvan
