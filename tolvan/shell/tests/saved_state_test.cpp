// The saved-state file: its bytes, a round trip on MassBank spectra, and every way a file can
// be wrong (another format, cut at any byte, damaged counts, bytes left over), each of which
// gives nothing rather than part of a list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan/compare/compare_document.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/spec_list_model.h"
#include "platform/files.h"
#include "tolvan/shell/saved_state.h"
#include "tolvan/shell/saved_structures.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/testing/spectrum_test_support.h"

namespace tolvan {
namespace {

// The file is parsed once, at the first call, and shared by all tests. Without the data file the
// list is empty, which SetUp turns into a skip or a failure before a test indexes into it.
const std::vector<Spectrum>& EiSpectra() {
  static const std::vector<Spectrum> spectra = [] {
    const auto file = testing_support::MassbankFile("ei.msp");
    return file ? ReadMspForTests(*file).spectra : std::vector<Spectrum>{};
  }();
  return spectra;
}

// Ids count from 1, so id 3 is the third record of the file; an id outside the list makes at()
// throw. The locator is set on a local copy, so the shared list keeps its own.
SpectrumRef EiSpectrum(int32_t id, int8_t library = 0) {
  Spectrum spectrum = EiSpectra().at(static_cast<size_t>(id) - 1);
  spectrum.Locator.id = id;
  spectrum.Locator.library = library;
  return NewSpectrumCopy(spectrum);
}

// Lowest byte first, whatever the host's byte order: 0x2221 gives 21 22 00 00. The unsigned cast
// makes the shift of a negative value well defined, so -1 gives four FF bytes.
std::string Int32Bytes(int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
  return bytes;
}

// Gives each test a Spec List of records 3 and 7 and a Compare document with record 5 as reference
// and 8 and 9 as its spectra. All five differ, so a mix-up between the lists shows in a
// comparison.
class SavedState : public ::testing::Test {
 protected:
  void SetUp() override {
    // Record 9 is the highest one used, so ten records are enough for every lookup below.
    if (EiSpectra().size() < 10) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    specList_ = {EiSpectrum(3), EiSpectrum(7, 1)};
    compare_.SetReference(EiSpectrum(5));
    // Stands in for the libraries: it looks only at the locator's id and always succeeds, so the
    // Compare document can be filled without an engine.
    const CompareSpectrumReader read = [](const SpectrumLocator& locator, SpectrumRef& out, bool) {
      out = EiSpectrum(locator.id);
      return true;
    };
    SpectrumLocator first;
    first.id = 8;
    SpectrumLocator second;
    second.id = 9;
    compare_.InsertSpectra({first, second}, 0, false, read);
  }

  // The bytes a spectrum takes in the file.
  static size_t StreamSize(const SpectrumRef& spectrum) { return WriteSavedState({&spectrum, 1}, nullptr).size() - 8; }

  std::vector<SpectrumRef> specList_;
  CompareDocument compare_;
};

// The length 8 is needed because the literal holds zero bytes; without it the string would end
// after the first two. The magic 0x2222 takes four bytes and the zero count four more.
TEST_F(SavedState, AnEmptySpecListIsTheMagicAndACountOfZeroFollowedByTheCompareSection) {
  const std::string expected("\x22\x22\x00\x00\x00\x00\x00\x00", 8);
  EXPECT_EQ(WriteSavedState({}, nullptr), expected);

  // The section follows the list as the Compare document writes it, with no marker or length of
  // its own in between.
  OutStream section;
  compare_.SaveSessionState(section);
  EXPECT_EQ(WriteSavedState({}, &compare_), expected + section.bytes());
}

TEST_F(SavedState, SpectraAndTheCompareListReadBackAsTheyWereWritten) {
  const std::string bytes = WriteSavedState(specList_, &compare_);
  const SavedStateContents read = ReadSavedState(bytes);
  ASSERT_EQ(read.check, SavedStateCheck::kGood);
  ASSERT_EQ(read.specList.size(), 2u);
  for (size_t i = 0; i < 2; ++i) ExpectSameSpectrum(*specList_[i], *read.specList[i]);
  EXPECT_EQ(read.specList[1]->Locator.library, 1) << "the locator is kept for the binding to the libraries";
  // The section is given as an offset into the whole file: the 8 bytes of magic and count, then
  // both spectra.
  ASSERT_EQ(read.compareSection, 8 + StreamSize(specList_[0]) + StreamSize(specList_[1]));

  CompareDocument restored;
  // Loading starts at that offset. The view points into the saved bytes, which must therefore
  // outlive it.
  InStream in(std::string_view(bytes).substr(read.compareSection));
  ASSERT_EQ(restored.LoadSessionState(in, {}), CompareStateRead::kComplete);
  ExpectSameSpectrum(*compare_.Reference(), *restored.Reference());
  // The reference is kept apart from the entries, so only records 8 and 9 count here.
  ASSERT_EQ(restored.Count(), 2);
  ExpectSameSpectrum(*compare_.Entries()[1], *restored.Entries()[1]);
}

// The offset npos tells a file without the section from one whose section follows the list.
TEST_F(SavedState, AFileWithoutACompareSectionIsWhole) {
  const SavedStateContents read = ReadSavedState(WriteSavedState(specList_, nullptr));
  EXPECT_EQ(read.check, SavedStateCheck::kGood);
  EXPECT_EQ(read.specList.size(), 2u);
  EXPECT_EQ(read.compareSection, std::string::npos);
}

TEST_F(SavedState, AFileCutAtAnyByteGivesNothing) {
  const std::string bytes = WriteSavedState(specList_, &compare_);
  // Cut right after the Spec List, the file is one written without a Compare window.
  const size_t specListEnd = 8 + StreamSize(specList_[0]) + StreamSize(specList_[1]);
  // Tries each length from 0 up to one byte short of the whole file.
  for (size_t length = 0; length < bytes.size(); ++length) {
    const SavedStateContents read = ReadSavedState(std::string_view(bytes).substr(0, length));
    if (length == specListEnd) {
      EXPECT_EQ(read.check, SavedStateCheck::kGood);
      EXPECT_EQ(read.specList.size(), 2u);
      EXPECT_EQ(read.compareSection, std::string::npos);
      continue;
    }
    // Below four bytes the magic itself is incomplete, so the format is unknown. From four on the
    // magic is right and the rest is short: a cut at byte 6, inside the count, is already damage.
    const SavedStateCheck expected = length < 4 ? SavedStateCheck::kWrongFormat : SavedStateCheck::kDamaged;
    ASSERT_EQ(read.check, expected) << "cut at byte " << length << " of " << bytes.size();
    ASSERT_TRUE(read.specList.empty()) << "cut at byte " << length;
    ASSERT_EQ(read.compareSection, std::string::npos) << "cut at byte " << length;
  }
}

TEST_F(SavedState, OtherFormatsAndDamagedCountsAreRefused) {
  const std::string good = WriteSavedState(specList_, &compare_);
  // Everything after magic and count, so that a case can put another header before sound spectra.
  const std::string body = good.substr(8);
  struct Case {
    const char* what;
    std::string bytes;
    SavedStateCheck check;
  };
  // The first three cases fail at the magic, the others after it. The large count claims
  // 2147483647 spectra where two are stored, and must be refused without giving those two.
  const std::vector<Case> cases = {
      {"empty file", "", SavedStateCheck::kWrongFormat},
      {"another magic", Int32Bytes(0x2221) + good.substr(4), SavedStateCheck::kWrongFormat},
      {"a text file", "Name: Benzene\r\nNum Peaks: 0\r\n", SavedStateCheck::kWrongFormat},
      {"negative count", Int32Bytes(kSavedStateMagic) + Int32Bytes(-1) + body, SavedStateCheck::kDamaged},
      {"count beyond the spectra", Int32Bytes(kSavedStateMagic) + Int32Bytes(0x7FFFFFFF) + body,
       SavedStateCheck::kDamaged},
      {"bytes after the Compare section", good + "x", SavedStateCheck::kDamaged},
      {"a Compare section of one byte", WriteSavedState(specList_, nullptr) + "x", SavedStateCheck::kDamaged},
  };
  for (const Case& c : cases) {
    const SavedStateContents read = ReadSavedState(c.bytes);
    EXPECT_EQ(read.check, c.check) << c.what;
    EXPECT_TRUE(read.specList.empty()) << c.what;
  }
}

// The structure side file is replaced whole: while the new structures are written, the old
// file (which the saved state written just before may name) is still there.
TEST(SavedStructures, TheOldFileStaysUntilTheNewOneIsWhole) {
  // An engine that holds the structures numbered up to its limit and notes at every locator
  // request whether the watched file still exists.
  class TwoStructures final : public StructureFileEngine {
   public:
    explicit TwoStructures(std::filesystem::path watched) : watched_(std::move(watched)) {}
    bool WriteStructureByLocator(const std::filesystem::path& path, const std::string&, const std::string&,
                                 StructureLocator& locator) override {
      // Once false it stays false, so a single request made without the old file is enough to fail
      // the test.
      oldFileThere = oldFileThere && std::filesystem::exists(watched_);
      // Refusing the ids above the limit is how the engine says that it has no such structure.
      if (locator.id > stored) return false;
      testing_support::WriteTextFile(path, "structure " + std::to_string(locator.id) + "\nM  END\n");
      return true;
    }
    bool WriteStructureRecord(const std::filesystem::path&, const StructureRecord&, const std::string&,
                              const std::string&) override {
      return false;
    }
    int stored = 2;
    bool oldFileThere = true;

   private:
    std::filesystem::path watched_;
  };
  testing_support::TempDir dir;
  const std::filesystem::path file = dir / "$tolvan$.sdf";
  // The old file must exist before the first request, or the engine would report it gone from the
  // start.
  testing_support::WriteTextFile(file, "the structures of the last save\n$$$$\n");
  TwoStructures engine(file);
  ASSERT_TRUE(ReplaceSavedStructures(file, CollectSavedStructures(file, engine)));
  EXPECT_TRUE(engine.oldFileThere) << "the old file was removed before the new one was written";
  // Also proves that the engine was asked at all, since its flag starts out true. Each structure
  // ends with CR LF and a "$$$$" line, while the line break inside it stays a bare LF.
  EXPECT_EQ(platform::ReadWholeFile(file).value_or(""), "structure 1\nM  END\r\n$$$$\r\nstructure 2\nM  END\r\n$$$$\r\n");
  // Now even structure 1 is refused, so nothing is collected: the replacement returns false and
  // the file of the previous step goes.
  engine.stored = 0;
  EXPECT_FALSE(ReplaceSavedStructures(file, CollectSavedStructures(file, engine)));
  EXPECT_FALSE(std::filesystem::exists(file)) << "no structures, no file";
}

// A state file that cannot be replaced keeps the old one, and with it the side file whose
// items it names.
TEST(SavedStructures, AStateFileThatCannotBeWrittenKeepsTheSideFileItNames) {
  testing_support::TempDir dir;
  // A folder that is not empty stands where the state file belongs, so no file can be put in its
  // place.
  std::filesystem::create_directories(dir / kSavedStateFile / "in the way");
  const std::string structures = "the structures of the last save\n$$$$\n";
  testing_support::WriteTextFile(dir / kSavedStructureFile, structures);
  SearchContext context;
  SpecListModel specList;
  EXPECT_FALSE(SaveSessionState(dir.path(), context, specList, nullptr, false));
  // The Spec List to save is empty, so a save that went on to the structures after the failure
  // would be seen here as a changed or removed side file.
  EXPECT_EQ(platform::ReadWholeFile(dir / kSavedStructureFile), structures);
}

}  // namespace
}  // namespace tolvan
