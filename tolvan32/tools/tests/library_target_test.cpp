// Whole builds: files into a library folder through the library writer, then the library
// opened by the engine and its spectra read back as the client reads them.
#include <gtest/gtest.h>

#include <cstring>

#include "common/engine_interface.h"
#include "platform/testing/test_support.h"
#include "common/formats/spectrum_file_reader.h"
#include "tolvan32/testing/record_compare.h"
#include "tolvan32/tools/library_target.h"

namespace tolvan32 {
namespace {

using testing_support::V;

// Runs each test through one EngineRequest, which carries both the arguments and the results of
// every engine call. SetUp opens the engine and TearDown closes it. In between, a test builds a
// folder on disk with the library writer, registers it, and then counts or reads spectra through
// the engine. Register must come before Count and Read, which address the one registered library.
// Expected imports the same input files without a library, so its records are what the read-back
// ones are compared with.
class BuiltLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clear comes first because the request has no initialiser, and clearing it later would wipe
    // the text set for the open call.
    Clear();
    std::strcpy(request.text, "8192");
    ASSERT_EQ(Call(ENGINE_OPEN), 0);
  }
  void TearDown() override {
    Clear();
    Call(ENGINE_CLOSE);
  }
  void Clear() {
    std::memset(&request, 0, sizeof request);
    // Zero is not the unset value of these two fields, so they are set after the memset.
    request.progressFrom = request.progressTo = kProgressNotSet;
  }
  int32_t Call(int32_t code) {
    request.code = code;
    return EngineCall(&request, code);
  }

  // Builds `folder` from `files`; returns the build's counts.
  BuildCounts Build(const std::filesystem::path& folder, LibraryKind kind, const std::vector<std::filesystem::path>& files) {
    std::string error;
    auto target = LibraryTarget::Create(folder, kind, &error);
    EXPECT_TRUE(target) << error;
    // EXPECT_TRUE does not stop the function, so this return keeps a failed Create from being
    // dereferenced below.
    if (!target) return {};
    LibraryBuild build(*target);
    for (const auto& f : files) EXPECT_TRUE(build.AddFile(f, &error)) << error;
    EXPECT_TRUE(target->Finish(nullptr, &error)) << error;
    return build.counts();
  }

  void Register(const std::filesystem::path& folder, uint8_t kind) {
    Clear();
    paths = folder.string() + "\r";
    extra = dir.path().string();
    request.selection.paths = paths.data();
    request.selection.extra = extra.data();
    request.selection.positions[0] = 0;
    request.selection.kinds[0] = kind;
    request.selection.count = 1;
    ASSERT_EQ(Call(ENGINE_REGISTER_LIBRARIES), 0);
    // Goes out with the request as the registration left it; only the code changes.
    Call(ENGINE_END_REGISTRATION);
  }
  int32_t Count() {
    Clear();
    // Stays -1 if the engine writes no count, so that cannot pass for an empty library.
    int32_t n = -1;
    request.selection.count = 1;
    request.selection.kinds[0] = kSelectionKindMain;
    request.intOut = &n;
    EXPECT_EQ(Call(ENGINE_COUNT_SPECTRA), 0);
    return n;
  }
  int32_t Read(int32_t id, formats::OwnedEngineRecord& out) {
    Clear();
    // Callers reuse one record for several reads, so nothing of the previous spectrum may remain.
    out.Clear();
    request.spectrumId = id;
    request.spectrumLibrary = 0;
    request.record2 = &out.record;
    return Call(ENGINE_READ_SPECTRUM);
  }
  // The records a build makes of a file's items, in order.
  std::vector<std::unique_ptr<formats::OwnedEngineRecord>> Expected(const std::filesystem::path& file, size_t n) {
    std::vector<std::unique_ptr<formats::OwnedEngineRecord>> out;
    std::string error;
    auto reader = formats::SpectrumFileReader::Open(file, &error);
    formats::ImportedSpectrum s;
    formats::ImportOptions options;
    // Gives fewer than n records when the file ends early, and none when it cannot be opened.
    while (out.size() < n && reader && reader->Next(s)) {
      out.push_back(std::make_unique<formats::OwnedEngineRecord>());
      formats::ImportedToEngineRecord(s, options, out.back()->record);
    }
    return out;
  }
  // Fields that the library stores from an imported record.
  static void ForgetLocation(EngineSpectrumRecord& r) {
    // Applied to both sides before RecordDifference, so where a record came from cannot count as a
    // difference.
    r.idLow = r.idExtension = r.locatorId = r.recordStamp = 0;
    r.locatorExtra = 0;
    r.locatorLibrary = 0;
  }

  testing_support::TempDir dir;
  EngineRequest request;
  // Members, not locals, because the request keeps raw pointers into them after Register's first
  // call.
  std::string paths, extra;
};

TEST_F(BuiltLibrary, ElectronIonisationSpectraReadBackAsImported) {
  REQUIRE_MASSBANK_FILE(file, "ei.msp");
  const auto folder = dir / "mainref";
  const BuildCounts c = Build(folder, LibraryKind::kMain, {file});
  EXPECT_EQ(c.stored, 12318);
  EXPECT_EQ(c.refused, 0);
  Register(folder, kSelectionKindMain);
  EXPECT_EQ(Count(), 12318);
  const auto expected = Expected(file, 50);
  formats::OwnedEngineRecord back;
  for (size_t i = 0; i < expected.size(); ++i) {
    // Ids start at 1 in the order of storing: expected[0] is id 1, expected[49] id 50.
    ASSERT_EQ(Read(static_cast<int32_t>(i + 1), back), 0) << i;
    ForgetLocation(expected[i]->record);
    ForgetLocation(back.record);
    EXPECT_EQ(RecordDifference(expected[i]->record, back.record), "") << "spectrum " << i + 1;
  }
}

TEST_F(BuiltLibrary, TandemSpectraAndStructuresKeepAccurateMassesAndDrawings) {
  const auto msp = dir / "tandem.msp";
  testing_support::WriteTextFile(msp,
                                 "Name: Mellein\nSynon: Ochracin\nPrecursorMZ: 179.0697\nPrecursor_type: [M+H]+\n"
                                 "Ion_mode: P\nNum Peaks: 3\n133.0648 21905.3\n161.0597 96508.4\n179.0703 72563.9\n\n");
  const auto sdf = dir / "water.sdf";
  testing_support::WriteTextFile(sdf,
                                 "water\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                                 "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0\nM  END\n"
                                 ">  <MASS SPECTRAL PEAKS>\n17 200\n18 999\n\n$$$$\n");
  const auto folder = dir / "userlib";
  // The order of the files sets the ids: the tandem spectrum becomes 1, water 2.
  const BuildCounts c = Build(folder, LibraryKind::kUser, {msp, sdf});
  EXPECT_EQ(c.stored, 2);
  Register(folder, kSelectionKindUser);
  auto expected = Expected(msp, 1);
  auto water = Expected(sdf, 1);
  expected.push_back(std::move(water[0]));
  formats::OwnedEngineRecord back;
  for (int id = 1; id <= 2; ++id) {
    ASSERT_EQ(Read(id, back), 0);
    auto& want = expected[static_cast<size_t>(id - 1)]->record;
    ForgetLocation(want);
    ForgetLocation(back.record);
    EXPECT_EQ(RecordDifference(want, back.record), "") << "spectrum " << id;
  }
  // The record still holds water, the last one read, whose structure has a single atom. The fixed
  // number also catches a drawing lost on import, which would be missing from both compared
  // records.
  EXPECT_EQ(V(back.record.structure.pointCount), 1);
}

}  // namespace
}  // namespace tolvan32
