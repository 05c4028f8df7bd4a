#pragma once
// A user library made and registered through the engine, for tests that talk to the real
// engine on an open connection.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/engine_interface.h"

namespace tolvan {

// Creates the user library `folder` (its parent must exist) and registers it alone, at
// position 0, with `workingFolder` as the working folder. The request is left cleared.
::testing::AssertionResult CreateAndRegisterUserLibrary(EngineRequest& request, const std::filesystem::path& folder,
                                                        const std::filesystem::path& workingFolder);

}  // namespace tolvan
