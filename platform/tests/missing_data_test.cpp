// A test that needs the public spectra and cannot find them: skipped with the reason on a
// developer's machine, failed under CI, so that a checked build cannot go green without them.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/testing/test_support.h"

namespace {

// Sets an environment variable for the scope, or removes it with nullopt; restores it after.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnvironment() { Set(old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

void NeedsAMissingFile() {
  REQUIRE_MASSBANK_FILE(file, "no-such-file.msp");
  ADD_FAILURE() << "went on without " << file;
}

TEST(MissingSharedData, SkipsOutsideCiAndFailsUnderIt) {
  struct Case {
    std::optional<std::string> ci;
    std::optional<std::string> require;
    testing::TestPartResult::Type outcome;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, testing::TestPartResult::kSkip},
      {"false", std::nullopt, testing::TestPartResult::kSkip},
      {std::nullopt, "0", testing::TestPartResult::kSkip},
      {"true", std::nullopt, testing::TestPartResult::kFatalFailure},
      {std::nullopt, "1", testing::TestPartResult::kFatalFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("CI=" + c.ci.value_or("(unset)") + " TOLVAN_REQUIRE_DATA=" + c.require.value_or("(unset)"));
    const ScopedEnvironment ci("CI", c.ci);
    const ScopedEnvironment require("TOLVAN_REQUIRE_DATA", c.require);
    testing::TestPartResultArray results;
    {
      const testing::ScopedFakeTestPartResultReporter intercept(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      NeedsAMissingFile();
    }
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.GetTestPartResult(0).type(), c.outcome);
    // The message names the missing file and the folder it was looked for in.
    const std::string message = results.GetTestPartResult(0).message();
    EXPECT_NE(message.find("no-such-file.msp"), std::string::npos) << message;
    EXPECT_NE(message.find("massbank"), std::string::npos) << message;
  }
}

}  // namespace
