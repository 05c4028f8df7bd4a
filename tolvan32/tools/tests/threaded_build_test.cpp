// A build that reads and converts on a thread of its own, reads on one and converts on
// another, or reads plain MSP text in pieces on several (and follows the stored spectra on a
// further one), makes the library one thread makes: the same spectra under the same numbers,
// the same derived files, tree and tandem index, the same refusals and notes in file order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan32/index/library.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/library_layout.h"
#include "tolvan32/store/stored_spectrum.h"
#include "tolvan32/testing/gunzip.h"
#include "tolvan32/tools/library_target.h"
#include "tolvan32/tools/msms_tree_text.h"

namespace tolvan32 {
namespace {

using ::testing::HasSubstr;

// The first `count` records of an MSP file, with three of them damaged so that the reader
// refuses them: record 20 declares more peaks than it has, record 100 has a peak line that
// is no number, record 150 has no peaks.
std::string DamagedMspRecords(const std::filesystem::path& msp, int count) {
  std::ifstream in(msp);
  std::string text, line;
  int record = 0;
  bool dropPeaks = false;
  while (std::getline(in, line)) {
    if (line.starts_with("Name:") && ++record > count) break;
    if (record == 20 && line.starts_with("Num Peaks:")) line = "Num Peaks: 900";
    if (record == 150 && line.starts_with("Num Peaks:")) {
      line = "Num Peaks: 0";
      dropPeaks = true;
    } else if (dropPeaks && !line.empty() && !line.starts_with("Name:")) {
      continue;
    } else {
      dropPeaks = false;
    }
    text += line + "\n";
    if (record == 100 && line.starts_with("Num Peaks:")) text += "forty-one 999\n";
  }
  return text;
}

struct BuildResult {
  BuildCounts counts;
  std::vector<BuildNote> refusals, shortenings;
  std::vector<int32_t> shown;  // the identifiers the stored-spectrum listener saw, in turn
};

// Builds a user library; its tree text and (for tandem spectra) its tandem index are written
// from what the build collected as it stored the spectra, as tolvan-libbuild writes them.
BuildResult BuildWithThreads(const std::filesystem::path& folder, const std::filesystem::path& file, int threads) {
  std::string error;
  auto target = LibraryTarget::Create(folder, LibraryKind::kUser, &error);
  EXPECT_TRUE(target) << error;
  if (!target) return {};
  BuildResult result;
  TandemIndexFeed feed;
  target->SetStoredListener([&](const StoredSpectrum& s, std::span<const formats::LinePeak> linePeaks) {
    result.shown.push_back(s.id);
    feed.Add(s, linePeaks);
  });
  LibraryBuild build(*target);
  build.SetThreads(threads);
  EXPECT_TRUE(build.AddFile(file, &error)) << error;
  const MsmsTreeEntries tree = target->TakeMsmsTree();
  EXPECT_TRUE(target->Complete(nullptr, &error, [&] { feed.FinishAhead(); })) << error;
  if (!tree.empty()) {
    EXPECT_TRUE(WriteMsmsTreeText(tree, folder / kMsmsTreeFileName, &error)) << error;
    // The index made ahead is still the one of the stored spectra, which the files take.
    EXPECT_TRUE(feed.Holds(result.shown));
  }
  EXPECT_EQ(WriteSearchIndexFiles(folder, &error, &feed), kEngineOk) << error;
  EXPECT_TRUE(target->MarkFinished(&error)) << error;
  result.counts = build.counts();
  result.refusals = build.refusals();
  result.shortenings = build.shortenings();
  return result;
}

std::vector<std::string> NotesOf(const std::vector<BuildNote>& list) {
  std::vector<std::string> out;
  for (const auto& n : list) out.push_back(n.item + " | " + n.text);
  return out;
}

// Every file of folder `one` but the two with the store's random stamps is in `two` with the
// same bytes.
void ExpectSameDerivedFiles(const std::filesystem::path& one, const std::filesystem::path& two) {
  for (const auto& entry : std::filesystem::directory_iterator(one)) {
    const std::string name = entry.path().filename().string();
    if (name == "USER.DBU" || name == "USER.INU") continue;
    EXPECT_TRUE(platform::ReadWholeFile(two / name) == platform::ReadWholeFile(entry.path())) << name << " differs";
  }
}

// Each stored spectrum's bytes (what its checksum covers), by identifier.
std::vector<std::string> StoredBytes(const std::filesystem::path& folder) {
  std::unique_ptr<Library> library;
  std::string error;
  EXPECT_EQ(Library::Open(folder, &library, &error), kEngineOk) << error;
  std::vector<std::string> out;
  if (!library) return out;
  int32_t first = 0, last = 0;
  EXPECT_EQ(library->IdRange(&first, &last), kEngineOk);
  for (int32_t id = first; id <= last; ++id) {
    StoredSpectrum s;
    if (library->Read(id, &s) == kEngineOk) out.push_back(std::to_string(id) + ":" + CanonicalBytes(s));
  }
  return out;
}

TEST(ThreadedBuild, GivesTheLibraryAndTheRefusalsInFileOrderThatOneThreadGives) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  testing_support::TempDir dir;
  const auto file = dir.path() / "damaged.msp";
  testing_support::WriteTextFile(file, DamagedMspRecords(msp, 400));

  const BuildResult one = BuildWithThreads(dir.path() / "1", file, 1);
  EXPECT_EQ(one.counts.read, 400);
  EXPECT_EQ(one.counts.stored, 397);
  ASSERT_EQ(one.refusals.size(), 3u);
  EXPECT_THAT(one.refusals[0].item, HasSubstr("record 20 "));
  EXPECT_THAT(one.refusals[1].item, HasSubstr("record 100 "));
  EXPECT_THAT(one.refusals[2].item, HasSubstr("record 150 "));
  const auto stored = StoredBytes(dir.path() / "1");
  EXPECT_EQ(stored.size(), 397u);

  for (const int threads : {2, 3, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const auto folder = dir.path() / std::to_string(threads);
    const BuildResult more = BuildWithThreads(folder, file, threads);
    EXPECT_EQ(NotesOf(more.refusals), NotesOf(one.refusals));
    EXPECT_EQ(NotesOf(more.shortenings), NotesOf(one.shortenings));
    EXPECT_EQ(more.counts.read, one.counts.read);
    EXPECT_EQ(more.counts.stored, one.counts.stored);
    EXPECT_EQ(more.counts.shortened, one.counts.shortened);
    const auto storedByMore = StoredBytes(folder);
    ASSERT_EQ(storedByMore.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_TRUE(storedByMore[i] == stored[i]) << "spectrum " << i + 1 << " differs";
    ExpectSameDerivedFiles(dir.path() / "1", folder);
  }
}

TEST(ThreadedBuild, FollowsEveryStoredTandemSpectrumInOrderIntoTheTreeAndTheTandemIndex) {
  const auto gz = testing_support::MassbankFile("msms.msp.gz");
  if (!gz) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  testing_support::TempDir dir;
  const auto head = dir.path() / "head.msp";
  ASSERT_TRUE(testing_support::GunzipFile(*gz, head, 1 << 20));
  // More records than the batches in flight hold, three of them refused on the way.
  const auto file = dir.path() / "damaged.msp";
  testing_support::WriteTextFile(file, DamagedMspRecords(head, 400));

  const BuildResult one = BuildWithThreads(dir.path() / "1", file, 1);
  ASSERT_EQ(one.counts.stored, 397);
  ASSERT_EQ(one.refusals.size(), 3u);
  // Every stored spectrum, once, in the order of its number.
  std::vector<int32_t> numbers(397);
  for (int32_t i = 0; i < 397; ++i) numbers[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(one.shown, numbers);

  // Compressed text is never cut into pieces: with three threads it is read on one and
  // converted on another.
  const auto packed = dir.path() / "damaged.msp.gz";
  {
    const auto text = platform::ReadWholeFile(file);
    ASSERT_TRUE(text);
    gzFile out = gzopen(packed.c_str(), "wb");
    ASSERT_TRUE(out);
    ASSERT_EQ(gzwrite(out, text->data(), static_cast<unsigned>(text->size())), static_cast<int>(text->size()));
    ASSERT_EQ(gzclose(out), Z_OK);
  }
  for (const auto& [threads, input] : std::vector<std::pair<int, std::filesystem::path>>{
           {2, file}, {3, file}, {4, file}, {3, packed}}) {
    const std::string name = std::to_string(threads) + " threads, " + input.filename().string();
    SCOPED_TRACE(name);
    const auto folder = dir.path() / name;
    const BuildResult more = BuildWithThreads(folder, input, threads);
    auto refusals = NotesOf(more.refusals);
    if (input == packed)
      for (auto& note : refusals) note.replace(0, note.find(','), "damaged.msp");
    EXPECT_EQ(refusals, NotesOf(one.refusals));
    EXPECT_EQ(NotesOf(more.shortenings), NotesOf(one.shortenings));
    EXPECT_EQ(more.shown, numbers);

    // What was collected while storing is what the store gives afterwards.
    const auto treeFile = folder / kMsmsTreeFileName;
    const auto tandemFile = LibraryFilePath(folder, TandemIndexFileName(LibraryKind::kUser));
    const auto treeWhileStored = platform::ReadWholeFile(treeFile);
    const auto tandemWhileStored = platform::ReadWholeFile(tandemFile);
    ASSERT_TRUE(treeWhileStored && tandemWhileStored);
    std::string error;
    ASSERT_EQ(WriteLibraryMsmsTree(folder, &error), kEngineOk) << error;
    EXPECT_TRUE(platform::ReadWholeFile(treeFile) == treeWhileStored);
    std::filesystem::remove(tandemFile);
    ASSERT_EQ(WriteSearchIndexFiles(folder, &error), kEngineOk) << error;
    EXPECT_TRUE(platform::ReadWholeFile(tandemFile) == tandemWhileStored);

    ExpectSameDerivedFiles(dir.path() / "1", folder);
  }
}

}  // namespace
}  // namespace tolvan32
