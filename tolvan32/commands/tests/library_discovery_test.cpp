// The common library's discovery and test of a library folder, run on the libraries the
// engine makes: user and replicate libraries test as complete, the main library as partly
// functional, missing only the optional files that other programs of the suite write.

#include <gtest/gtest.h>

#include "corvash/corvash_library_info.h"
#include "corvash/library_discovery.h"
#include "platform/testing/test_support.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

TEST_F(EngineTest, TheLibraryTestFindsEveryLibraryTheEngineMakes) {
  auto sample = Sample(12);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  BuildLibrary("BASEREF", LibraryKind::kMain, sample);
  BuildLibrary("TWINREF", LibraryKind::kReplicate, sample);
  BuildLibrary("mine", LibraryKind::kUser, sample);
  CreateUserLibrary("empty");

  std::string log;
  const auto found = corvash::DiscoverLibraries(dir_.path(), &log);
  ASSERT_EQ(found.size(), 4u);
  for (const auto& lib : found) {
    SCOPED_TRACE(lib.name);
    if (lib.name == "BASEREF") {
      EXPECT_EQ(lib.kind, corvash::kMainLibrary);
      EXPECT_EQ(lib.status, kLibraryPartial);  // optional files only
    } else {
      EXPECT_EQ(lib.status, kLibraryComplete);
    }
  }
  EXPECT_EQ(log.find("error:"), std::string::npos) << log;
  // The warnings name exactly the main library's files that are not the engine's.
  for (const char* other : {"CMB_U_BASE.SDB", "CMB_U_INDX.SDB", "EVAL_BASE.SDB", "HMLG_BASE.SDB", "RI.DAT", "RI.IDX",
                            "RIREF.DAT", "RIREF.IDX", "BINSUB", "FITS", "SUBINFO", "SUBSUM", "SUBTYPES.DAT",
                            "SUBBIN.IN6"})
    EXPECT_NE(log.find(other), std::string::npos) << other;
  size_t warnings = 0;
  for (size_t at = log.find("warning:"); at != std::string::npos; at = log.find("warning:", at + 1)) ++warnings;
  EXPECT_EQ(warnings, 14u) << log;
}

}  // namespace
}  // namespace tolvan32::testing
