/*
 * Checks the way from a file or a list of lines to Brenzik's records, and the helpers that fill
 * and tidy those records. A file's extension and the outputs the caller wants decide which record
 * kinds are tried, and the kinds are then tried in order from the same starting point. The file
 * tests write small MSP and SD files to a temporary directory and read them back, while the later
 * tests call the sequence reader, the text copies and the peak normaliser directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "brenzik/input/spectrum_input.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

// Peaks lie at consecutive m/z from firstMz, and their abundances cycle through 1 to 97. Abundance
// therefore does not follow m/z, and a cut by one differs from a cut by the other. The empty line
// at the end closes the record.
std::string MspRecord(const std::string& name, int peaks, int firstMz = 1) {
  std::string text = "Name: " + name + "\nFormula: C6H6\nMW: 78.05\nCAS#: 71-43-2\nNum Peaks: " +
                     std::to_string(peaks) + "\n";
  for (int i = 0; i < peaks; ++i) text += std::to_string(firstMz + i) + " " + std::to_string(1 + i % 97) + "\n";
  return text + "\n";
}

struct Read {
  int status = -99;
  std::unique_ptr<SpectrumTextRecord> text = std::make_unique<SpectrumTextRecord>();
  std::unique_ptr<StructureRecord> structure = std::make_unique<StructureRecord>();
};

// A null pointer tells the reader that this output is not wanted, which also rules out the kinds
// that would only fill it.
Read ReadFile(const std::filesystem::path& path, bool wantText = true, bool wantStructure = true) {
  Read r;
  std::memset(r.text.get(), 0x5A, sizeof *r.text);  // must be overwritten
  r.status = ReadSpectrumOrStructureFile(wantText ? r.text.get() : nullptr, wantStructure ? r.structure.get() : nullptr, path);
  return r;
}

const char kBenzeneMol[] =
    "benzene\n  test\n\n  6  6  0  0  0  0  0  0  0  0999 V2000\n"
    "    1.2000    0.7000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2000   -0.7000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000   -1.4000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -1.2000   -0.7000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "   -1.2000    0.7000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000    1.4000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  2  0\n  2  3  1  0\n  3  4  2  0\n  4  5  1  0\n  5  6  2  0\n  6  1  1  0\nM  END\n";

TEST(Dispatch, MspFileGivesItsFirstRecordCutTo800LowestPeaks) {
  TempDir dir;
  WriteTextFile(dir / "two.msp", MspRecord("benzene", 1200, 10) + MspRecord("second", 5));
  const Read r = ReadFile(dir / "two.msp");
  ASSERT_EQ(r.status, 0);
  EXPECT_STREQ(r.text->name, "benzene");
  EXPECT_STREQ(r.text->formula, "C6H6");
  // The dashes of 71-43-2 are dropped and the digits read as one number, while the weight 78.05 is
  // kept as the whole number 78.
  EXPECT_EQ(r.text->casNumber, 71432);
  EXPECT_EQ(r.text->molecularWeight, 78);
  ASSERT_EQ(r.text->peakCount, 800);
  EXPECT_EQ(r.text->mz[0], 10);
  // The peaks start at m/z 10, so the 800th is 10 + 799 = 809.
  EXPECT_EQ(r.text->mz[799], 809);
  EXPECT_STREQ(r.text->contributor, "");
  EXPECT_EQ(r.text->databaseId, 0);
  EXPECT_EQ(r.structure->pointCount, 0);
}

TEST(Dispatch, ExtensionChoosesTheKinds) {
  TempDir dir;
  // The peaks are given in falling order, 78 before 77, so finding 77 first below shows that they
  // were sorted.
  std::string sd = std::string(kBenzeneMol) + "> <NAME>\nbenzene\n\n> <MASS SPECTRAL PEAKS>\n78 999\n77 200\n\n$$$$\n";
  WriteTextFile(dir / "BENZENE.MOL", sd);
  WriteTextFile(dir / "benzene.sdf.txt", sd);
  WriteTextFile(dir / "noext", MspRecord("plain", 3));
  // A structure file in any case of its extension: spectrum and structure.
  const Read both = ReadFile(dir / "BENZENE.MOL");
  ASSERT_EQ(both.status, 0);
  EXPECT_STREQ(both.text->name, "benzene");
  ASSERT_EQ(both.text->peakCount, 2);
  EXPECT_EQ(both.text->mz[0], 77);
  // Each of the six bonds has two ends, hence 12.
  EXPECT_EQ(both.structure->bondEndCount, 12);
  // Only the structure wanted.
  const Read molOnly = ReadFile(dir / "BENZENE.MOL", false, true);
  ASSERT_EQ(molOnly.status, 0);
  EXPECT_EQ(molOnly.structure->bondEndCount, 12);
  // .sdf.txt is read as spectrum text, which an SD record is not.
  const Read text = ReadFile(dir / "benzene.sdf.txt");
  EXPECT_NE(text.status, 0);
  // ReadFile fills the text record with 0x5A bytes, so an empty name and no peaks mean that the
  // failed read cleared it.
  EXPECT_EQ(text.text->peakCount, 0);
  EXPECT_STREQ(text.text->name, "");
  // A spectrum file when only a structure is wanted: no kind applies.
  EXPECT_EQ(ReadFile(dir / "noext", false, true).status, 1);
  EXPECT_EQ(ReadFile(dir / "noext").status, 0);
  EXPECT_EQ(ReadFile(dir / "missing.msp").status, 1);
}

TEST(Dispatch, SequenceRestartsEachKindAndReportsTheSource) {
  // Spectrum text stands last on purpose: it can succeed only if each failed kind puts the source
  // back to where it began.
  int kinds[3] = {kRecordSdWithStructure, kRecordMolOnly, kRecordSpectrumText};
  auto record = std::make_unique<SpectrumReadRecord>();
  auto structure = std::make_unique<StructureRecord>();
  LineSource none;
  // A source with neither a file nor lines is refused with -1 before any kind can give a status.
  EXPECT_EQ(ReadRecordSequence(record.get(), structure.get(), kinds, &none), -1);
  // Pasted MSP text: the SD kinds fail, spectrum text succeeds from the same start.
  const std::vector<std::string> lines = {"Name: pasted", "Num Peaks: 2", "41 100", "43 50"};
  LineSource list;
  list.lines = &lines;
  ASSERT_EQ(ReadRecordSequence(record.get(), structure.get(), kinds, &list), 0);
  EXPECT_STREQ(record->nameList, "pasted");
  EXPECT_EQ(record->peakCount, 2u);
  // A MOL block pasted without "$$$$" reads as an SD record with its structure.
  std::vector<std::string> mol;
  // Each line of the block ends with a newline, the last one too, so strchr finds one on every
  // pass and the loop ends exactly at the NUL.
  for (const char* p = kBenzeneMol; *p;) {
    const char* e = std::strchr(p, '\n');
    mol.emplace_back(p, e);
    p = e + 1;
  }
  LineSource molSource;
  molSource.lines = &mol;
  ASSERT_EQ(ReadRecordSequence(record.get(), structure.get(), kinds, &molSource), 0);
  EXPECT_EQ(structure->bondEndCount, 12);
}

TEST(TextRecords, NameListAndBoundedTexts) {
  auto in = std::make_unique<SpectrumReadRecord>();
  ResetReadRecord(in.get());
  // "$$" separates the names in the list, and the text record takes the first without the space
  // before the separator.
  std::strcpy(in->nameList, "benzene $$ cyclohexatriene");
  std::memset(in->comment, 'c', sizeof in->comment - 1);
  auto out = std::make_unique<SpectrumTextRecord>();
  ToSpectrumTextRecord(out.get(), in.get());
  EXPECT_STREQ(out->name, "benzene");
  EXPECT_EQ(std::strlen(out->comment), 255u);

  char six[6];
  // "Hexane" needs seven bytes with its NUL, so the six-byte buffer gets five letters and the NUL.
  // A shortened copy still counts as done.
  EXPECT_EQ(CopyBoundedText(six, "Hexane", sizeof six), 1);
  EXPECT_STREQ(six, "Hexan");
  EXPECT_EQ(CopyBoundedText(nullptr, "x", 4), 0);
  EXPECT_EQ(CopyBoundedText(six, "x", 0), 0);
  char five[5] = "ab";
  // Appending is all or nothing: "abcde" needs six bytes, so five leave the text as it was and
  // give 0. On success the result is the new length.
  EXPECT_EQ(AppendBoundedText(five, "cde", sizeof five, 0), 0u);
  EXPECT_STREQ(five, "ab");
  char sixBuffer[6] = "ab";
  EXPECT_EQ(AppendBoundedText(sixBuffer, "cde", sizeof sixBuffer, 0), 5u);
  EXPECT_STREQ(sixBuffer, "abcde");
  char limited[8] = "ab";
  // The last argument limits how many characters are taken from the source, here "cd" of "cdef"; 0
  // sets no limit.
  EXPECT_EQ(AppendBoundedText(limited, "cdef", sizeof limited, 2), 4u);
  EXPECT_STREQ(limited, "abcd");
  char noNul[3] = {'a', 'b', 'c'};
  // The end of the existing text must lie within the given size; without a NUL there the append is
  // refused.
  EXPECT_EQ(AppendBoundedText(noNul, "d", sizeof noNul, 0), 0u);

  char cas[] = "50-00-0";
  EXPECT_EQ(DigitsToNumber(cas), 50000);
}

TEST(TextRecords, NormalizePeakListScalesSortsMergesAndKeeps2000) {
  // The last three entries drop out for an m/z or abundance that is not positive. The two at 41
  // merge to the larger 100, which sets the scale, so 39 gets 20 * 999 / 100 = 199.8.
  double peaks[][2] = {{41, 100}, {41, 50}, {39, 20}, {0, 50}, {45, 0}, {44, -3}};
  ASSERT_EQ(NormalizePeakList(peaks, 6), 2);
  EXPECT_EQ(peaks[0][0], 39);
  EXPECT_DOUBLE_EQ(peaks[0][1], 199.8);
  EXPECT_EQ(peaks[1][0], 41);
  EXPECT_DOUBLE_EQ(peaks[1][1], 999);

  double none[][2] = {{10, 0}, {11, -1}};
  EXPECT_EQ(NormalizePeakList(none, 2), 0);

  std::vector<double[2]> many(2500);
  for (int i = 0; i < 2500; ++i) {
    many[i][0] = 2500 - i;          // descending m/z
    // 7 shares no factor with 2500, so i * 7 takes each remainder once and no two abundances are
    // equal.
    many[i][1] = 1 + (i * 7) % 2500;  // a permutation of 1..2500
  }
  ASSERT_EQ(NormalizePeakList(many.data(), 2500), 2000);
  double smallest = 1e9;
  for (int i = 0; i < 2000; ++i) {
    if (i > 0) {
      ASSERT_LT(many[i - 1][0], many[i][0]);
    }
    smallest = std::min(smallest, many[i][1]);
  }
  // The 500 least abundant (1..500 of 2500) are the ones dropped.
  EXPECT_NEAR(smallest, 501 * 999.0 / 2500, 1e-9);
}

}  // namespace
}  // namespace brenzik
