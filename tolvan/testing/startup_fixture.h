/*
 * Points the environment at a temporary folder, builds a library there from twelve sample spectra
 * and writes its location to the ini, all before the test body runs. SetEnv logs each old value in
 * savedEnv_, and TearDown plays that log back, so variables changed through SetEnv do not leak
 * into later tests. BuildLibrary draws on sample_, so it is of use only once SetUp has read the
 * spectra.
 */
#pragma once
// A machine for start-up tests: a working folder and a win.ini of their own (through
// TOLVAN_WORKING_DIR and XDG_CONFIG_HOME), and a library folder holding a main library
// that the engine's writer built from public MassBank spectra, named in tolvan.ini.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/base/show_message.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {

// Whether the engine still answers: a command on a closed engine is refused.
inline bool EngineOpen() {
  // Any result other than kEngineNotOpen counts as open, even when the command fails for another
  // reason.
  EngineRequestPtr request = MakeEngineRequest();
  int32_t count = 0;
  request->selection.positions[0] = 0;
  request->selection.count = 1;
  request->intOut = &count;
  return CallEngine(*request, ENGINE_COUNT_SPECTRA) != kEngineNotOpen;
}

class StartupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnv("TOLVAN_WORKING_DIR", work_.string());
    SetEnv("XDG_CONFIG_HOME", (dir_ / "config").string());
    std::filesystem::create_directories(work_);
    std::filesystem::create_directories(libs_);
    const auto msp = testing_support::MassbankFile("ei.msp");
    // Has to leave SetUp when the file is absent, since the next line dereferences msp. TearDown
    // still runs and restores the variables set above.
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    sample_ = tolvan32::testing::ReadMspSample(*msp, 12);
    ASSERT_EQ(sample_.size(), 12u);
    BuildLibrary("BASEREF", tolvan32::LibraryKind::kMain);
    platform::Profile(work_ / "tolvan.ini").WriteString("MAIN", "Library Directory", libs_.string());
  }

  void TearDown() override {
    // Backwards, so that the oldest value wins: if a variable was "a" and was set to "b" and then
    // "c", the log holds "a", "b", and going forwards would leave "b".
    for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
      // An empty optional means the variable was not set at all, which differs from set to an
      // empty string.
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
    ClearPendingFatalExit();
  }

  void SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv runs, as setenv may invalidate the pointer from
    // getenv.
    savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // A failed ASSERT ends only this function; the caller goes on, with the test marked as failed.
  void BuildLibrary(const std::string& name, tolvan32::LibraryKind kind) {
    std::unique_ptr<tolvan32::LibraryWriter> writer;
    std::string error;
    ASSERT_EQ(tolvan32::LibraryWriter::Create(libs_ / name, kind, &writer, &error), kEngineOk) << error;
    // Each spectrum is copied, so sample_ stays as read for building further libraries.
    for (auto s : sample_) ASSERT_EQ(writer->Add(s), kEngineOk);
    ASSERT_EQ(writer->Finish(nullptr, &error), kEngineOk) << error;
  }

  std::filesystem::path WinIni() const { return dir_ / "config" / "win.ini"; }
  std::filesystem::path Ini() const { return work_ / "tolvan.ini"; }

  // Declared before the paths below, whose initialisers use it.
  testing_support::TempDir dir_;
  std::filesystem::path work_ = dir_ / "work";
  std::filesystem::path libs_ = dir_ / "libs";
  std::filesystem::path program_ = dir_ / "program";
  std::vector<tolvan32::StoredSpectrum> sample_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

}  // namespace tolvan
