/*
 * Checks what EngineCall refuses before it does any work: a code that differs from the request's,
 * an unknown command, a closed engine, and a command started inside another. The first two tests
 * set the open or closed state themselves, while the last relies on EngineTest, whose SetUp has
 * already opened the engine.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/engine_interface.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

TEST(EngineCall, RefusesMismatchedCodesAndUnknownCommands) {
  Request open(ENGINE_OPEN);
  ASSERT_EQ(open.Call(), kEngineOk);
  Request request(12345);
  EXPECT_EQ(request.Call(), kEngineUnknownCommand);
  // The request still holds 12345, so the two codes disagree. Call() passes r.code twice and can't
  // produce this case.
  EXPECT_EQ(EngineCall(&request.r, ENGINE_OPEN), kEngineBadArgument);
  EXPECT_EQ(EngineCall(nullptr, ENGINE_OPEN), kEngineBadArgument);
  Request close(ENGINE_CLOSE);
  EXPECT_EQ(close.Call(), kEngineOk);
}

TEST(EngineCall, EveryCommandOnAClosedEngineIsRefused) {
  Request close(ENGINE_CLOSE);
  // The result is ignored because the engine may already be closed.
  close.Call();
  EngineSpectrumRecord record{};
  int32_t out[4] = {};
  for (int32_t code : {ENGINE_CLOSE, ENGINE_REGISTER_LIBRARIES, ENGINE_END_REGISTRATION, ENGINE_COUNT_SPECTRA,
                       ENGINE_GET_FIRST_ID, ENGINE_GET_LAST_ID, ENGINE_CREATE_LIBRARY, ENGINE_DELETE_LIBRARY,
                       ENGINE_QUERY_LIBRARY_FILES, ENGINE_CHECK_STRUCTURES, ENGINE_READ_SPECTRUM, ENGINE_READ_HIT,
                       ENGINE_READ_HIT_FOR_QUERY, ENGINE_ADD_SPECTRUM, ENGINE_DELETE_SPECTRUM, ENGINE_CONVERT_NAME}) {
    Request r(code);
    // Arguments are filled in so that a missing one can't be the reason for the refusal.
    r.At(0);
    r.r.record = r.r.record2 = &record;
    r.r.intOut = out;
    std::strcpy(r.r.text, "3");
    EXPECT_EQ(r.Call(), kEngineNotOpen) << "command " << code;
  }
  Request unknown(12345);
  EXPECT_EQ(unknown.Call(), kEngineUnknownCommand);
}

// A status procedure that tries to start another command while the engine works.
int32_t gNestedResult = 1;
void NestedCall(EngineStatus* status) {
  Request inner(ENGINE_CHECK_STRUCTURES);
  gNestedResult = inner.Call();
  status->reply = 0;
}

TEST_F(EngineTest, AStatusProcedureCannotStartAnotherCommand) {
  const auto lib = CreateUserLibrary("user");
  // Reset so a kEngineBusy from an earlier run can't pass for this one.
  gNestedResult = 1;
  EXPECT_EQ(Register({lib}, nullptr, NestedCall), kEngineOk);
  EXPECT_EQ(gNestedResult, kEngineBusy);
  Request check(ENGINE_CHECK_STRUCTURES);
  EXPECT_EQ(check.Call(), kEngineOk);  // and the engine is usable afterwards
}

}  // namespace
}  // namespace tolvan32::testing
