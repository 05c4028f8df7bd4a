#pragma once
// The libraries the Names window's tests browse, built once per test program from the
// public spectra: "BASEREF", a main library of every EI spectrum of ei.msp and every tandem
// spectrum of msms.msp.gz (over 100,000 names), and "mine", a user library of 40 EI
// spectra without its names files. Each test opens its own connection to them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/search_context.h"

namespace tolvan::names_testing {

// The folder holding both libraries; null (and the reason in `why`) without the public spectra
// or when the libraries could not be written.
const std::filesystem::path* NamesLibraryFolder(std::string* why);
// Spectra in BASEREF.
size_t NamesLibrarySpectra();

class NamesLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  testing_support::TempDir work_;
  std::unique_ptr<platform::Profile> profile_;
  SearchContext context_;
  RecordingMessageSink messages_;
  ScopedMessageSink installed_{messages_};
  bool open_ = false;
};

}  // namespace tolvan::names_testing
