/*
 * Makes a user library through the engine, then registers it with a second call on the same
 * request; the first step that fails ends the work and is named in the assertion's message.
 */
#include "tolvan/testing/engine_test_library.h"

#include <string>

#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"

namespace tolvan {

::testing::AssertionResult CreateAndRegisterUserLibrary(EngineRequest& request, const std::filesystem::path& folder,
                                                        const std::filesystem::path& workingFolder) {
  ClearEngineRequest(request);
  if (!SetRequestTextBytes(request, folder.string())) return ::testing::AssertionFailure() << "folder path too long";
  if (const int32_t e = CallEngine(request, ENGINE_CREATE_LIBRARY); e != 0) {
    return ::testing::AssertionFailure() << "create library: " << e;
  }
  ClearEngineRequest(request);
  // The request only points into these two strings, so they must outlive the calls below.
  std::string paths = folder.string() + "\r";
  std::string working = workingFolder.string();
  request.selection.paths = paths.data();
  request.selection.extra = working.data();
  request.selection.kinds[0] = kSelectionKindUser;
  request.selection.count = 1;
  const int32_t registered = CallEngine(request, ENGINE_REGISTER_LIBRARIES);
  // Registration is ended even when registering failed; `registered` keeps the first result for
  // the report after the clear.
  CallEngine(request, ENGINE_END_REGISTRATION);
  ClearEngineRequest(request);
  if (registered != 0) return ::testing::AssertionFailure() << "register: " << registered;
  return ::testing::AssertionSuccess();
}

}  // namespace tolvan
