/*
 * Checks the request block that carries commands to the engine and the call that sends it. A new
 * or cleared block has to be zero apart from its status procedure and an unset progress range,
 * which the helper verifies byte by byte. The call stores the command code in the block and is
 * refused while a status procedure is running, which is tested by sending a command from a hook
 * inside one. The last test pins where the answers lie in memory, because they overlap other
 * fields.
 */
#include "tolvan/engine_client/engine_request.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/tests/recording_ui_hooks.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan {

namespace {

// Every byte of the block is zero except the status procedure and the two progress bytes.
void ExpectClearBlock(const EngineRequest& request, EngineStatusProc proc) {
  const EngineStatusProc stored = request.statusProc;  // packed fields are read by value
  EXPECT_EQ(stored, proc);
  // The unary plus makes a copy, since a packed field cannot be bound to the reference that the
  // macro takes. It also turns the byte into an int, so 0xFF is compared as 255.
  EXPECT_EQ(+request.progressFrom, 0xFF);
  EXPECT_EQ(+request.progressTo, 0xFF);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&request);
  const size_t procAt = offsetof(EngineRequest, statusProc);
  const size_t fromAt = offsetof(EngineRequest, progressFrom);
  for (size_t i = 0; i < sizeof request; ++i) {
    if (i >= procAt && i < procAt + sizeof(EngineStatusProc)) continue;
    // The second skipped byte is `progressTo`, which lies directly after `progressFrom`.
    if (i == fromAt || i == fromAt + 1) continue;
    ASSERT_EQ(bytes[i], 0) << "byte " << i;
  }
}

TEST(EngineRequest, AllocatedBlockIsZeroExceptProcedureAndProgressRange) {
  EngineRequestPtr withDefault = MakeEngineRequest();
  ExpectClearBlock(*withDefault, DefaultEngineCallback);
  EngineRequestPtr withOwn = MakeEngineRequest(ProgressEngineCallback);
  ExpectClearBlock(*withOwn, ProgressEngineCallback);
}

TEST(EngineRequest, ClearKeepsTheProcedureAndUnsetsTheRange) {
  EngineRequestPtr request = MakeEngineRequest(NameListCallback);
  // The fill leaves no byte zero, so any byte that the clear misses shows up. It also destroys the
  // procedure, which is therefore set again before the clear.
  std::memset(request.get(), 0xA5, sizeof(EngineRequest));
  request->statusProc = NameListCallback;
  request->progressFrom = 0;
  request->progressTo = 0;
  ClearEngineRequest(*request);
  ExpectClearBlock(*request, NameListCallback);
}

TEST(CallEngine, WritesTheCodeAndReachesTheEngine) {
  EngineRequestPtr request = MakeEngineRequest();
  // The old code 7 must be overwritten by the call's own argument.
  request->code = 7;
  // An unknown command proves the call went through with the code written first.
  EXPECT_EQ(CallEngine(*request, 12345), kEngineUnknownCommand);
  EXPECT_EQ(+request->code, 12345);
}

// Hooks that try to send a command while the engine is still working.
struct ReenteringHooks : RecordingUiHooks {
  // The default callback pumps paint events, so this runs inside a status procedure; the inner
  // command's result is kept for the test.
  void PumpPaintEvents() override {
    EngineRequest inner;
    std::memset(&inner, 0, sizeof inner);
    result = CallEngine(inner, ENGINE_CLOSE);
  }
  int32_t result = 0;
};

TEST(CallEngine, RefusedFromInsideAStatusProcedure) {
  ReenteringHooks hooks;
  EngineStatus status{};
  DefaultEngineCallback(&status);
  EXPECT_EQ(hooks.result, kEngineCallFromStatusProcedure);
}

// Eleven answers of 4 bytes start 4 bytes into `position`, so the last one is 100 + 10 = 110. The
// position answer is the same storage as answer 0, so writing one changes the other, as the -5
// below shows.
TEST(EngineRequest, PerConditionAnswersSitAfterThePositionWord) {
  EngineRequestPtr request = MakeEngineRequest();
  for (int i = 0; i < kMaxPerConditionCounts; ++i) PerConditionCounts(*request)[i] = 100 + i;
  EXPECT_EQ(PositionAnswer(*request), 100);
  const auto* bytes = reinterpret_cast<const unsigned char*>(request.get());
  const size_t first = offsetof(EngineRequest, position) + 4;
  int32_t last = 0;
  std::memcpy(&last, bytes + first + 4 * (kMaxPerConditionCounts - 1), 4);
  EXPECT_EQ(last, 110);
  EXPECT_EQ(+request->option, 0);  // the last answer ends right before `option`
  PositionAnswer(*request) = -5;
  EXPECT_EQ(static_cast<int32_t>(PerConditionCounts(*request)[0]), -5);
  // With no procedure running, the mark that makes `CallEngine` refuse has to be off.
  EXPECT_FALSE(InsideEngineStatusProcedure());
}

}  // namespace

}  // namespace tolvan
