/*
 * Builds the test libraries when a caller first asks for them and opens a search context on them
 * for each test. Library() keeps the one Built for the whole process, including a build that
 * failed, so later callers get the same result and reason without another try. The fixture's SetUp
 * takes the folder from there and opens the context, and TearDown closes it.
 */
#include "tolvan/names_window/tests/names_test_library.h"

#include "platform/testing/test_support.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/testing/gunzip.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan::names_testing {

namespace {

constexpr const char* kDataFiles = "ei.msp, msms.msp.gz";

// The libraries lie inside dir, so it is held here beside their path and the spectrum count. An
// empty libs is what NamesLibraryFolder answers with null.
struct Built {
  std::unique_ptr<testing_support::TempDir> dir;
  std::filesystem::path libs;
  size_t spectra = 0;
  bool dataMissing = false;
  std::string why;
};

Built Build() {
  Built b;
  const auto ei = testing_support::MassbankFile("ei.msp");
  const auto msms = testing_support::MassbankFile("msms.msp.gz");
  if (!ei || !msms) {
    b.dataMissing = true;
    b.why = testing_support::MissingMassbankText(kDataFiles);
    return b;
  }
  b.dir = std::make_unique<testing_support::TempDir>();
  b.libs = b.dir->path() / "libs";
  std::filesystem::create_directories(b.libs);
  const auto unpacked = b.dir->path() / "msms.msp";
  if (!testing_support::GunzipFile(*msms, unpacked)) {
    b.why = "msms.msp.gz could not be unpacked";
    return b;
  }
  // BASEREF is written as the files are read: held at once, its spectra would take a gigabyte.
  tolvan32::testing::MspSampleReader eiSpectra(*ei);
  tolvan32::testing::MspSampleReader msmsSpectra(unpacked);
  if (!eiSpectra.IsOpen() || !msmsSpectra.IsOpen()) {
    b.why = "ei.msp or the unpacked msms.msp could not be opened";
    b.libs.clear();
    return b;
  }
  // The msms reader is asked after the ei reader has answered false, so the EI spectra come first
  // in BASEREF.
  const auto next = [&](tolvan32::StoredSpectrum& s) { return eiSpectra.Next(s) || msmsSpectra.Next(s); };
  ::testing::AssertionResult written =
      WriteStreamedTestLibrary(b.libs / "BASEREF", tolvan32::LibraryKind::kMain, next, &b.spectra);
  if (written) {
    written = WriteTestLibrary(b.libs / "mine", tolvan32::LibraryKind::kUser, tolvan32::testing::ReadMspSample(*ei, 40));
  }
  std::filesystem::remove(unpacked);
  if (!written) {
    b.why = written.message();
    b.libs.clear();
  }
  return b;
}

const Built& Library() {
  static const Built built = Build();
  return built;
}

}  // namespace

const std::filesystem::path* NamesLibraryFolder(std::string* why) {
  const Built& b = Library();
  if (b.libs.empty()) {
    *why = b.why;
    return nullptr;
  }
  return &b.libs;
}

size_t NamesLibrarySpectra() { return Library().spectra; }

void NamesLibraryTest::SetUp() {
  std::string why;
  const std::filesystem::path* libs = NamesLibraryFolder(&why);
  // Missing input goes to the skip-or-fail macro; a library that could not be written fails the
  // assertion below with its reason.
  if (libs == nullptr && Library().dataMissing) SKIP_OR_FAIL_WITHOUT_DATA(kDataFiles);
  ASSERT_NE(libs, nullptr) << why;
  profile_ = std::make_unique<platform::Profile>(work_.path() / "tolvan.ini");
  ASSERT_TRUE(OpenTestSearchContext(context_, work_.path(), *libs));
  open_ = true;
}

void NamesLibraryTest::TearDown() {
  // GoogleTest runs TearDown after a failed or skipped SetUp too, when no context was opened.
  if (open_) CloseSearchContext(context_);
}

}  // namespace tolvan::names_testing
