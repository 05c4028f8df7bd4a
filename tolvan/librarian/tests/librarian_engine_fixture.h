#pragma once
// A library folder for the Librarian's tests against the real engine: a main library
// BASEREF and a replicate library TWINREF built from public EI spectra, an open engine
// connection, and the user library "MyLib" made through it. LibraryContent reads a library
// back through the engine, so a test compares what is stored with what the list shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {

// One stored spectrum as the test compares it.
struct StoredEntry {
  std::string name;
  size_t peaks = 0;
  friend bool operator<(const StoredEntry& a, const StoredEntry& b) {
    return a.name != b.name ? a.name < b.name : a.peaks < b.peaks;
  }
  friend bool operator==(const StoredEntry&, const StoredEntry&) = default;
};

class LibrarianEngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto msp = testing_support::MassbankFile("ei.msp");
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    std::filesystem::create_directories(work_);
    std::filesystem::create_directories(libs_);
    const auto sample = tolvan32::testing::ReadMspSample(*msp, 24);
    Build("BASEREF", tolvan32::LibraryKind::kMain, {sample.begin(), sample.begin() + 16});
    Build("TWINREF", tolvan32::LibraryKind::kReplicate, {sample.begin() + 16, sample.end()});
    ASSERT_TRUE(OpenTestSearchContext(context_, work_, libs_));
    ASSERT_EQ(context_.libraries.size(), 2);
    ASSERT_TRUE(CreateLibrary(context_, "MyLib"));
  }
  void TearDown() override {
    CloseSearchContext(context_);
    ClearPendingFatalExit();
  }

  void Build(const std::string& name, tolvan32::LibraryKind kind, const std::vector<tolvan32::StoredSpectrum>& spectra) {
    ASSERT_TRUE(WriteTestLibrary(libs_ / name, kind, spectra));
  }

  // Every spectrum of a library, read through the engine, sorted.
  std::vector<StoredEntry> LibraryContent(const std::string& library) {
    std::vector<StoredEntry> content;
    int32_t count = 0, first = 0, last = 0;
    if (!GetLibraryStatistics(library, context_, count, first, last) || count == 0) return content;
    for (int32_t id = first; id <= last; ++id) {
      SpectrumLocator locator;
      SpectrumRef spectrum;
      if (FindSpectrumById(library, context_, id, locator) && ReadSpectrum(context_, locator, spectrum)) {
        content.push_back({spectrum->Name, spectrum->Peaks.size()});
      }
    }
    std::sort(content.begin(), content.end());
    EXPECT_EQ(content.size(), static_cast<size_t>(count)) << "every counted spectrum reads";
    return content;
  }

  // The entries of the Spec List that name spectra of `library`, as the list holds them.
  std::vector<StoredEntry> ListedFrom(const std::string& library) {
    std::vector<StoredEntry> listed;
    const int index = context_.libraries.FindByName(library);
    for (int i = 0; i < list_.size(); ++i) {
      if (list_.GetLocator(i).library != index) continue;
      SpectrumRef spectrum;
      EXPECT_TRUE(ReadSpectrum(context_, list_.GetLocator(i), spectrum)) << list_.entry(i).name;
      EXPECT_EQ(spectrum->Name, list_.entry(i).name) << "the row shows what is stored";
      listed.push_back({spectrum->Name, spectrum->Peaks.size()});
    }
    std::sort(listed.begin(), listed.end());
    return listed;
  }

  // The spectra of a library as locators, identifier order.
  std::vector<SpectrumLocator> LibraryLocators(const std::string& library) {
    std::vector<SpectrumLocator> locators;
    int32_t count = 0, first = 0, last = 0;
    if (!GetLibraryStatistics(library, context_, count, first, last)) return locators;
    for (int32_t id = first; id <= last && count > 0; ++id) {
      SpectrumLocator locator;
      if (FindSpectrumById(library, context_, id, locator)) locators.push_back(locator);
    }
    return locators;
  }

  std::vector<unsigned> MessageIds() const {
    std::vector<unsigned> ids;
    for (const auto& m : messages_.messages) ids.push_back(m.id);
    return ids;
  }

  testing_support::TempDir dir_;
  std::filesystem::path work_ = dir_ / "work";
  std::filesystem::path libs_ = dir_ / "libs";
  SearchContext context_;
  SpecListModel list_;
  RecordingMessageSink messages_;
  ScopedMessageSink installed_{messages_};
};

}  // namespace tolvan
