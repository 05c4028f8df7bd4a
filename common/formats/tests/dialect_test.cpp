// One table of the dialects the readers understand: each case a few lines of a file and
// what must come out of it.
#include <gtest/gtest.h>

#include <functional>

#include "common/formats/header_fields.h"
#include "common/formats/tests/read_helpers.h"

namespace formats {
namespace {

using testing_support::V;

// Feeds short pieces of MSP, JCAMP-DX and SD text to the readers and checks the imported items
// field by field. Cases() pairs each text with a file name, the number of items due and a lambda
// that inspects them. The table test reads the text, compares the count and then hands the items
// to the lambda, which can index them because the count is settled. Separate tests cover the
// matching of peak assignments, UTF-16 input, CAS numbers and the spelling of header keys; the
// last two call the lookup functions directly, with no file in between.
struct DialectCase {
  const char* title;
  const char* fileName;
  std::string text;
  size_t items;
  // Runs after the item count has been asserted, so v[0] to v[items - 1] exist. The sizes of the
  // vectors inside an item are not covered by that.
  std::function<void(const std::vector<ImportedSpectrum>&)> check;
};

// Keeps the peaks in their stored order, so a single EXPECT_EQ covers values, number and order.
// The comparison is exact, which suits m/z values and abundances read as whole numbers; values
// scaled by a factor are compared with EXPECT_DOUBLE_EQ instead.
std::vector<std::pair<double, double>> Pairs(const ImportedSpectrum& s) {
  std::vector<std::pair<double, double>> out;
  for (const auto& p : s.peaks) out.emplace_back(p.mz, p.abundance);
  return out;
}

using P = std::vector<std::pair<double, double>>;

// The table is a function-local static: built at the first call and kept until the program ends,
// so the returned reference stays valid. A new row needs no other code, as the test walks the
// whole table.
const std::vector<DialectCase>& Cases() {
  static const std::vector<DialectCase> cases = {
      {"Registry number: two fields on one line, extra fields as synonyms, pairs with semicolons", "a.msp",
       "Name: Methane\nSynon: $:00in-source\nSynon: Marsh gas\nFormula: CH4\nMW: 16\n"
       "CAS#: 74-82-8; KESP#: 61313\nNum Peaks: 3\n12 37; 13 107; 14 207;\n",
       1,
       [](const auto& v) {
         const auto& s = v[0];
         EXPECT_EQ(s.name, "Methane");
         // The number is stored without its hyphens, 74-82-8 as 74828. The last digit is the check
         // digit: 2*1 + 8*2 + 4*3 + 7*4 = 58, which ends in 8.
         EXPECT_EQ(s.casNumber, 74828);
         EXPECT_EQ(s.registryNumber, 61313);
         // The Synon line that starts with "$:00" must not show up here; its text is the spectrum
         // type checked below.
         EXPECT_EQ(s.synonyms, std::vector<std::string>{"Marsh gas"});
         // Asserted because the next line dereferences the result.
         ASSERT_TRUE(s.ExtraField(kFieldSpectrumType));
         EXPECT_EQ(*s.ExtraField(kFieldSpectrumType), "in-source");
         EXPECT_EQ(s.nominalMW, 16);
         // The parentheses around P{...} keep the preprocessor from taking the commas inside the
         // braces as separators of macro arguments.
         EXPECT_EQ(Pairs(s), (P{{12, 37}, {13, 107}, {14, 207}}));
       }},
      {"separators: tabs, commas, colons, several pairs a line", "b.msp",
       "NAME: X\nNum peaks: 6\n41\t999\n42,50\n43:10 44:5\n45 ; 6, 46\t7\n", 1,
       [](const auto& v) { EXPECT_EQ(Pairs(v[0]), (P{{41, 999}, {42, 50}, {43, 10}, {44, 5}, {45, 6}, {46, 7}})); }},
      {"annotations in double quotes", "c.msp", "Name: Butane\nNum Peaks: 2\n57 999 \"C4H9+\"\n58 40 \"M+ 1/1\"\n", 1,
       [](const auto& v) {
         ASSERT_EQ(v[0].peaks.size(), 2u);
         // The quotes are dropped, while blanks and slashes between them stay, as the second peak
         // shows.
         EXPECT_EQ(v[0].peaks[0].annotation, "C4H9+");
         EXPECT_EQ(v[0].peaks[1].annotation, "M+ 1/1");
       }},
      {"tandem fields: precursor, type, ion mode, energy", "d.msp",
       "Name: Mellein\nPrecursorMZ: 177.0557\nPrecursor_type: [M-H]-\nIon_mode: N\nCollision_energy: 20 eV\n"
       "Spectrum_type: MS2\nInstrument_type: LC-ESI-QTOF\nInChIKey: KWILGNNWGSNMPA-UHFFFAOYSA-N\nNum Peaks: 1\n"
       "133.0659 100\n",
       1,
       [](const auto& v) {
         const auto& s = v[0];
         EXPECT_DOUBLE_EQ(s.precursorMz, 177.0557);
         EXPECT_EQ(s.ionMode, 'N');
         // The text has no charge field, so the -1 has to be derived from the other tandem fields.
         EXPECT_EQ(s.charge, -1);
         // The precursor is held twice: as a number for calculations and as the text of the file,
         // whose digits a number would not preserve.
         EXPECT_EQ(*s.ExtraField(kFieldPrecursorMz), "177.0557");
         EXPECT_EQ(*s.ExtraField(kFieldPrecursorType), "[M-H]-");
         EXPECT_EQ(*s.ExtraField(5), "20 eV");
         EXPECT_EQ(*s.ExtraField(6), "LC-ESI-QTOF");
         EXPECT_EQ(*s.ExtraField(kFieldInchiKey), "KWILGNNWGSNMPA-UHFFFAOYSA-N");
         // The m/z text is kept beside the value, so the four decimals survive as written.
         EXPECT_EQ(s.peaks[0].mzText, "133.0659");
       }},
      {"comment items fill fields the header left out; the comment stays whole", "e.msp",
       "Name: Ethanol\nComments: \"SMILES=CCO\" \"InChIKey=LFQSCWFLJHTTHZ-UHFFFAOYSA-N\" \"Spectrum_type=MS1\"\n"
       "Num Peaks: 1\n31 999\n",
       1,
       [](const auto& v) {
         const auto& s = v[0];
         // The header has neither an InChIKey nor a Spectrum_type line, so both values can come
         // from the quoted comment items alone.
         EXPECT_EQ(*s.ExtraField(kFieldInchiKey), "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
         EXPECT_EQ(*s.ExtraField(kFieldSpectrumType), "MS1");
         EXPECT_EQ(s.comment, "\"SMILES=CCO\" \"InChIKey=LFQSCWFLJHTTHZ-UHFFFAOYSA-N\" \"Spectrum_type=MS1\"");
       }},
      {"retention indexes by column type, and a plain one", "f.msp",
       "Name: A\nRetention_index: SemiStdNP=1056/7/23 StdNP=1044/11/8 StdPolar=1532/19/14\nNum Peaks: 1\n41 1\n\n"
       "Name: B\nRI: 1234\nNum Peaks: 1\n41 1\n",
       2,
       [](const auto& v) {
         // The three numbers of an entry are index, deviation and count: 1056/7/23 gives 1056, 7
         // and 23. Values stay in file order, so StdPolar is the third, with column 'P'.
         ASSERT_EQ(v[0].riValues.size(), 3u);
         EXPECT_EQ(v[0].riValues[0].column, 'M');
         EXPECT_EQ(v[0].riValues[0].index, 1056);
         EXPECT_EQ(v[0].riValues[0].deviation, 7);
         EXPECT_EQ(v[0].riValues[0].count, 23);
         EXPECT_EQ(v[0].riValues[2].column, 'P');
         ASSERT_EQ(v[1].riValues.size(), 1u);
         // An index with no column type is filed under 'U', and its text is kept as an extra field
         // too.
         EXPECT_EQ(v[1].riValues[0].column, 'U');
         EXPECT_EQ(v[1].riValues[0].index, 1234);
         EXPECT_EQ(*v[1].ExtraField(kFieldRetentionIndex), "1234");
       }},
      {"records without blank lines between them, CR LF line ends, no Num Peaks line", "g.msp",
       "Name: One\r\nMW: 10\r\n10 999\r\n11 5\r\nName: Two\r\nNum Peaks: 1\r\n20 999\r\nName: Three\r\n30 1 31 2\r\n", 3,
       [](const auto& v) {
         EXPECT_EQ(v[0].name, "One");
         // This record declares no number of peaks: its peaks begin at the first line of number
         // pairs and end at the next Name line. The header line "MW: 10" must not be taken for a
         // peak.
         EXPECT_EQ(Pairs(v[0]), (P{{10, 999}, {11, 5}}));
         EXPECT_EQ(v[1].name, "Two");
         EXPECT_EQ(Pairs(v[2]), (P{{30, 1}, {31, 2}}));
         // Neither the absent Num Peaks line nor the absent blank line counts as a problem.
         for (const auto& s : v) EXPECT_EQ(s.problem, "");
       }},
      {"DB# as a number is the registry number, 0 none, as text a comment item; unknown keys kept", "h.msp",
       "Name: A\nDB#: 4711\nNum Peaks: 1\n41 1\n\nName: B\nDB#: MSBNK-X-1\nOrigin_lab: Main Street 1\nNum Peaks: 1\n41 1\n"
       "\nName: C\nComments: kept\nDB#: 0\nNum Peaks: 1\n41 1\n",
       3,
       [](const auto& v) {
         EXPECT_EQ(v[0].registryNumber, 4711);
         EXPECT_EQ(v[1].registryNumber, 0);
         // Unknown keys are appended to the comment as key=value. A value with blanks gets quotes,
         // so that it can be told from the item after it; MSBNK-X-1 has none and stays bare.
         EXPECT_EQ(v[1].comment, "DB#=MSBNK-X-1 Origin_lab=\"Main Street 1\"");
         EXPECT_EQ(v[2].registryNumber, 0);
         // The zero leaves no DB# item behind in the comment.
         EXPECT_EQ(v[2].comment, "kept");
       }},
      {"Windows-1252 text", "i.msp", "Name: Caf\xE9ine \xB5g\nNum Peaks: 1\n41 1\n", 1,
       [](const auto& v) { EXPECT_EQ(v[0].name, "Caf\xC3\xA9ine \xC2\xB5g"); }},
      {"JCAMP-DX peak table with names, formula with blanks, CAS and a peak assignment", "j.jdx",
       "##TITLE=Benzene\n##JCAMP-DX=4.24\n##DATA TYPE=MASS SPECTRUM\n##NAMES=Benzol\nCyclohexatriene\n"
       "##MOLFORM=C 6 H 6\n##CAS REGISTRY NO=71-43-2\n##MW=78\n##$PRECURSOR TYPE=[M]+\n##XUNITS=M/Z\n"
       "##NPOINTS=3\n##PEAK TABLE=(XY..XY)\n51,150 52,190 $$ two peaks\n$$ a comment line\n78,999\n##PEAK ASSIGNMENTS=(XYA)\n(78,999,<M+>)\n##END=\n",
       1,
       [](const auto& v) {
         const auto& s = v[0];
         EXPECT_EQ(s.problem, "");
         EXPECT_EQ(s.name, "Benzene");
         // A line without "##" continues the label above it, so the two lines of ##NAMES= become
         // two synonyms.
         EXPECT_EQ(s.synonyms, (std::vector<std::string>{"Benzol", "Cyclohexatriene"}));
         EXPECT_EQ(s.formula, "C6H6");
         EXPECT_EQ(s.casNumber, 71432);
         EXPECT_EQ(s.nominalMW, 78);
         EXPECT_EQ(*s.ExtraField(kFieldPrecursorType), "[M]+");
         // Text from "$$" to the line end is a comment. It is cut both after the pair 52,190 and
         // where it fills a line, so no number or word of it becomes a peak.
         EXPECT_EQ(Pairs(s), (P{{51, 150}, {52, 190}, {78, 999}}));
         // The assignment names m/z 78, the third peak; the angle brackets are not part of the
         // annotation.
         EXPECT_EQ(s.peaks[2].annotation, "M+");
       }},
      {"JCAMP-DX XYDATA with factors, in a linked file with a structure block", "k.jdx",
       "##TITLE=Link\n##JCAMP-DX=5.01\n##BLOCKS=2\n##TITLE=Structure\n##JCAMP-CS=3.7\n##END=\n"
       "##TITLE=Toluene\n##JCAMP-DX=5.01\n##DATA TYPE=MASS SPECTRUM\n##XFACTOR=0.1\n##YFACTOR=2\n"
       "##XYDATA=(XY..XY)\n910,499.5 920 300\n##END=\n##END=\n",
       1,
       [](const auto& v) {
         // The file nests two blocks in an outer one. The link and the structure block yield no
         // items of their own, so the single item is the spectrum block with its own title.
         EXPECT_EQ(v[0].name, "Toluene");
         ASSERT_EQ(v[0].peaks.size(), 2u);
         // Both factors apply: 910 * 0.1 = 91, 499.5 * 2 = 999 and 300 * 2 = 600. The products are
         // floating point, hence the comparison with a tolerance.
         EXPECT_DOUBLE_EQ(v[0].peaks[0].mz, 91);
         EXPECT_DOUBLE_EQ(v[0].peaks[0].abundance, 999);
         EXPECT_DOUBLE_EQ(v[0].peaks[1].abundance, 600);
       }},
      {"SD file: structure, data items, peaks item", "l.sdf",
       "methanol\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
       "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
       "    1.5000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
       "  1  2  1  0\nM  END\n>  <NAME>\nMethanol\n\n>  <SYNONYMS>\nCarbinol\nWood alcohol\n\n"
       ">  <CAS>\n67-56-1\n\n>  <NUM PEAKS>\n3\n\n>  <MASS SPECTRAL PEAKS>\n29 640\n31 999\n32 660\n\n$$$$\n",
       1,
       [](const auto& v) {
         const auto& s = v[0];
         EXPECT_EQ(s.problem, "");
         // The data item wins over the molfile's title line, which spells the name with a small m.
         EXPECT_EQ(s.name, "Methanol");
         EXPECT_EQ(s.synonyms, (std::vector<std::string>{"Carbinol", "Wood alcohol"}));
         EXPECT_EQ(s.casNumber, 67561);
         EXPECT_EQ(Pairs(s), (P{{29, 640}, {31, 999}, {32, 660}}));
         ASSERT_TRUE(s.structure);
         // One bond between two atoms gives two points. The carbon is drawn bare and the oxygen is
         // the single label; its one free valence is filled by a hydrogen, hence "OH".
         EXPECT_EQ(V(s.structure->pointCount), 2);
         EXPECT_EQ(V(s.structure->labelCount), 1);
         EXPECT_STREQ(s.structure->labelText, "OH");
       }},
  };
  return cases;
}

TEST(Dialects, EachCaseReadsAsExpected) {
  for (const auto& c : Cases()) {
    // Adds the title to failures reported inside the lambda too. An ASSERT that fails there leaves
    // just the lambda, and the loop goes on with the next case.
    SCOPED_TRACE(c.title);
    const auto items = ReadText(c.text, c.fileName);
    // Must come before the check, which indexes the items unguarded. A failure here ends the whole
    // test, so later cases do not run.
    ASSERT_EQ(items.size(), c.items);
    for (const auto& s : items) EXPECT_EQ(s.problem, "") << s.name;
    c.check(items);
  }
}

// Peak assignments find their peak by m/z: the first peak within 1e-6 (after ##XFACTOR=),
// the last assignment of a peak wins, and one that names no peak is dropped.
TEST(Dialects, JcampPeakAssignmentsGoToTheirPeaks) {
  const struct {
    const char* what;
    std::string header;       // labels before the peak table
    std::string peaks;        // the peak table's lines
    std::string assignments;  // the assignment lines
    std::vector<std::string> annotations;  // per peak, in file order
  } cases[] = {
      {"each assignment to its peak, in any order", "", "41,10 43,20 57,999", "(57,999,<C4H9+>)\n(41,10,<C3H5+>)",
       {"C3H5+", "", "C4H9+"}},
      {"within the tolerance only", "", "100.0000004,5 100.5,6 101,7", "(100,5,<near>)\n(100.500002,6,<far>)",
       {"near", "", ""}},
      {"the first of two peaks at one m/z", "", "91,5 91,7 92,1", "(91,7,<tropylium>)", {"tropylium", "", ""}},
      {"the last of two assignments of one peak", "", "77,5 78,9", "(78,9,<first>)\n(78,9,<second>)", {"", "second"}},
      {"an assignment that names no peak", "", "50,1 51,2", "(52,1,<none>)\n(50,1,<fifty>)", {"fifty", ""}},
      {"m/z in the units of the table, both scaled by the x factor", "##XFACTOR=0.1\n", "910,5 920,6",
       "(920,6,<C7H8+>)\n(92,6,<unscaled>)", {"", "C7H8+"}},
      {"peaks out of m/z order", "", "60,1 30,2 45,3 30.0000001,4", "(30,2,<a>)\n(45,3,<b>)\n(60,1,<c>)",
       {"c", "a", "b", ""}},
  };
  // Worked numbers for the tolerance: 100.0000004 is 4e-7 from 100 and gets its annotation, while
  // 100.500002 is 2e-6 from 100.5 and is dropped. With the x factor 0.1, an assignment at 920
  // means 92, as its peak does; one at 92 means 9.2 and finds nothing. In the last row 30 and
  // 30.0000001 both match, and the earlier peak in the file takes the annotation.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The extra header lines go in front of the peak table, so that ##XFACTOR= is known before the
    // pairs are read.
    const auto items = ReadText("##TITLE=T\n##JCAMP-DX=4.24\n##DATA TYPE=MASS SPECTRUM\n" + c.header +
                                    "##PEAK TABLE=(XY..XY)\n" + c.peaks + "\n##PEAK ASSIGNMENTS=(XYA)\n" +
                                    c.assignments + "\n##END=\n",
                                "a.jdx");
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].problem, "");
    // Collects the empty annotations as well, so an annotation on the wrong peak fails the
    // comparison just as a lost one does.
    std::vector<std::string> got;
    for (const auto& p : items[0].peaks) got.push_back(p.annotation);
    EXPECT_EQ(got, c.annotations);
  }
}

TEST(Dialects, Utf16WithoutByteOrderMarkReadsLikeEightBitText) {
  // What the clipboard import writes: the text as 16-bit units, little-endian, no mark.
  const std::u16string text = u"Name: \u00C4thanol \u03B1\r\nNum Peaks: 2\r\n31 999\r\n45 120\r\n";
  // The bytes are written low half first by hand, so the layout does not depend on the machine:
  // U+03B1 becomes B1 03.
  std::string bytes;
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  const auto items = ReadText(bytes, "Clipboard.msp");
  ASSERT_EQ(items.size(), 1u);
  // The name comes out in UTF-8: U+00C4 as C3 84, U+03B1 as CE B1.
  EXPECT_EQ(items[0].name, "\xC3\x84thanol \xCE\xB1");
  EXPECT_EQ(items[0].peaks.size(), 2u);
  // With a byte-order mark as well.
  const auto marked = ReadText("\xFF\xFE" + bytes, "Clipboard.msp");
  // The mark must be consumed; left in the text it would stand before the first key.
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0].name, items[0].name);
}

TEST(Dialects, CasNumbersAreCheckedByTheirCheckDigit) {
  EXPECT_EQ(ParseCasNumber("50-00-0"), 50000);
  EXPECT_EQ(ParseCasNumber("7732-18-5"), 7732185);
  EXPECT_EQ(ParseCasNumber("7732185"), 7732185);
  EXPECT_EQ(ParseCasNumber("211-560-2"), 0);   // an EC number
  EXPECT_EQ(ParseCasNumber("0122-09-08"), 0);  // a date
  // The check digit is right here (the sum is 163, ending in 3). The refusal comes from the size:
  // 2305587453 is above 2147483647, the largest signed 32-bit value.
  EXPECT_EQ(ParseCasNumber("2305587-45-3"), 0);  // does not fit 32 bits
  EXPECT_EQ(FormatCasNumber(7732185), "7732-18-5");
}

// Header keys are known however they are spelled (case, spaces, punctuation); every key the
// MSP writer writes reads back as its own field.
TEST(Dialects, HeaderKeysAreKnownInAnySpellingAndTheWritersKeysReadBack) {
  // `field` is the number of the extra field a key belongs to, or -1 for a key that has none.
  struct KeyCase {
    const char* key;
    FieldKey expected;
    int field;
  };
  const KeyCase cases[] = {
      {"Name", FieldKey::kName, -1},
      {"SYNONYM", FieldKey::kSynonym, -1},
      {"Synon", FieldKey::kSynonym, -1},
      {"Num Peaks", FieldKey::kNumPeaks, -1},
      {"num_peaks", FieldKey::kNumPeaks, -1},
      {"Mol. Weight", FieldKey::kNominalMW, -1},
      {"CAS#", FieldKey::kCasNumber, -1},
      {"cas registry no", FieldKey::kCasNumber, -1},
      {"Precursor_m/z", FieldKey::kPrecursorMz, kFieldPrecursorMz},
      {"PrecursorMZ", FieldKey::kPrecursorMz, kFieldPrecursorMz},
      {"Retention index", FieldKey::kRetentionIndex, kFieldRetentionIndex},
      {"FIELD07", FieldKey::kExtraField, 7},
      {"Field 12", FieldKey::kExtraField, 12},
      {"FIELD7", FieldKey::kUnknown, -1},
      {"Colour", FieldKey::kUnknown, -1},
      {"NAMESAKE", FieldKey::kUnknown, -1},
      {"NAM", FieldKey::kUnknown, -1},
      {"", FieldKey::kUnknown, -1},
      {"#:;", FieldKey::kUnknown, -1},
      {"SPECIALFRAGMENTATIONSPECIALFRAGMENTATIONSPECIALFRAGMENTATION", FieldKey::kUnknown, -1},
  };
  // Unknown keys matter as much as known ones: "NAM" and "NAMESAKE" show that a key has to match
  // whole, and "FIELD7" that a numbered field needs two digits.
  for (const auto& c : cases) {
    const FieldKeyInfo info = LookUpFieldKey(c.key);
    EXPECT_EQ(info.key, c.expected) << c.key;
    EXPECT_EQ(info.field, c.field) << c.key;
  }
  // Counts the keys that were really tried, so the loop cannot pass by skipping everything.
  int written = 0;
  for (int field = 0; field < 32; ++field) {
    const char* key = MspKeyOfField(field);
    // A null key means that the writer has no key for this number; that holds for two of the 32.
    if (key == nullptr) continue;
    ++written;
    const FieldKeyInfo info = LookUpFieldKey(key);
    EXPECT_NE(info.key, FieldKey::kUnknown) << key;
    EXPECT_EQ(info.field, field) << key;
  }
  EXPECT_EQ(written, 30);
}

}  // namespace
}  // namespace formats
