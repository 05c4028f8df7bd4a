/*
 * Checks that EngineCall tells an unknown command, given alike in request and argument, from a bad
 * argument: differing codes or a null request.
 */
#include "common/engine_interface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tolvan32/engine_errors.h"

namespace {

TEST(EngineCall, RefusesMismatchedCodesAndUnknownCommands) {
  EngineRequest request;
  std::memset(&request, 0, sizeof request);
  request.code = 12345;
  EXPECT_EQ(EngineCall(&request, 12345), kEngineUnknownCommand);
  EXPECT_EQ(EngineCall(&request, 24), kEngineBadArgument);
  EXPECT_EQ(EngineCall(nullptr, 24), kEngineBadArgument);
}

}  // namespace
