// What the transfer object makes of the values a client hands over.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brenzik/automation/transfer_decoders.h"
#include "common/automation/automation_ids.h"

namespace brenzik {
namespace {

using automation::Array;
using automation::kFail;
using automation::kInvalidArg;
using automation::kOk;
using automation::Value;

// Builds a two-dimensional array whose numbers run fastest along the first dimension. With 2 rows
// and 5 columns, the list 10, 1, 20, 2 puts 10 and 1 in the first column, so the m/z values form
// row 0 and the abundances row 1.
Value Array2(uint16_t type, int32_t rows, int32_t cols, std::vector<double> numbers) {
  Array a;
  a.elementType = type;
  a.dims = {{0, rows}, {1, cols}};
  a.numbers = std::move(numbers);
  return Value::FromArray(std::move(a));
}

// Reduces a peak set to m/z and abundance. The vectors are then compared element by element, so a
// test that uses this also checks the order of the peaks and that no extra peak is left. The m/z
// text, kind and decimals drop out here and need checks of their own.
std::vector<std::pair<double, double>> PeaksOf(const DocPeakSet& set) {
  std::vector<std::pair<double, double>> out;
  for (const DocPeak& p : set.peaks) out.emplace_back(p.mz, p.abundance);
  return out;
}

using Peaks = std::vector<std::pair<double, double>>;

// Two-dimensional input is told apart by its shape: 2 x N and N x 2 both work. A 2 x 2 array fits
// both readings and is taken as N x 2, so 10, 20, 1, 2 gives the peaks (10, 1) and (20, 2), not
// (10, 20) and (1, 2).
TEST(TransferPeaks, ShapesTypesAndTheRangeOfKeptPeaks) {
  const struct {
    const char* what;
    Value value;
    int32_t hr;
    Peaks second;
    // True for the accepted one-dimensional arrays, which fill both peak sets alike; an accepted
    // two-dimensional array fills the second set only and the first stays empty.
    bool firstToo;
  } cases[] = {
      {"pairs in a row", Value::Numbers(automation::kVtI4, {41, 20, 43, 999, 57, 300}), kOk,
       {{41, 20}, {43, 999}, {57, 300}}, true},
      {"16-bit values read unsigned", Value::Numbers(automation::kVtI2, {-25536, 100, 50, -1}), kOk,
       {{50, 65535}}, true},  // 40000 is beyond the m/z range, 65535 a real abundance
      {"reals rounded, half to even", Value::Numbers(automation::kVtR8, {40.5, 10.4, 41.5, 3.6}), kOk,
       {{40, 10}, {42, 4}}, true},
      {"m/z 2 x 5 (m/z row, abundance row)", Array2(automation::kVtR8, 2, 5, {10, 1, 20, 2, 30, 3, 40, 4, 50, 5}), kOk,
       {{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}}, false},
      {"m/z 5 x 2 gives the same", Array2(automation::kVtR8, 5, 2, {10, 20, 30, 40, 50, 1, 2, 3, 4, 5}), kOk,
       {{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}}, false},
      {"2 x 2 runs along the first dimension", Array2(automation::kVtI4, 2, 2, {10, 20, 1, 2}), kOk,
       {{10, 1}, {20, 2}}, false},
      // Sound form: out of range dropped, order restored, the last of equal m/z kept.
      {"unsorted, duplicate and out of range", Value::Numbers(automation::kVtI4, {90, 5, 4000, 7, 0, 9, 70000, 1, 45, 2, 90, 8, -3, 4}),
       kOk, {{45, 2}, {90, 8}}, true},
      {"zero abundances skipped", Value::Numbers(automation::kVtI4, {41, 0, 42, -5, 43, 1}), kOk, {{43, 1}}, true},
      {"odd count", Value::Numbers(automation::kVtI4, {41, 20, 43}), kInvalidArg, {}, false},
      {"3 x 3", Array2(automation::kVtR8, 3, 3, std::vector<double>(9, 1)), kInvalidArg, {}, false},
      {"texts", Value::Texts({"41", "20"}), kInvalidArg, {}, false},
      {"a scalar", Value::Int(41), kInvalidArg, {}, false},
      {"a real beyond 32 bits", Value::Numbers(automation::kVtR8, {41, 1e12}), kInvalidArg, {}, false},
  };
  for (const auto& c : cases) {
    DocSpectrum s;
    // A peak from before the call, which must not survive: were the new peaks appended instead of
    // replacing the set, the comparison below would show an extra (1, 1).
    s.secondPeaks.peaks = {{"1", 1, 1, 0}};
    EXPECT_EQ(DecodeTransferPeaks(c.value, s, 0), c.hr) << c.what;
    // For a refused value only the result code is checked here; what the spectrum then holds is
    // the subject of the next test.
    if (c.hr != kOk) continue;
    // In the unsorted case, the pairs with m/z 4000, 0, 70000 and -3 fall out. Of (90, 5), (45, 2)
    // and (90, 8), the later 90 wins, which leaves (45, 2) and (90, 8).
    EXPECT_EQ(PeaksOf(s.secondPeaks), c.second) << c.what;
    EXPECT_EQ(PeaksOf(s.firstPeaks), c.firstToo ? c.second : Peaks{}) << c.what;
    EXPECT_EQ(s.secondPoints.size(), c.second.size()) << c.what;
  }
}

// A refusal is not free of effects: the old peaks and the old total are cleared even though the
// new values are not taken. A caller that needs the earlier spectrum after a failure has to keep a
// copy.
TEST(TransferPeaks, AnOddArrayLeavesTheSpectrumEmptyAndTotalsCountEveryPair) {
  DocSpectrum s;
  s.secondPeaks.peaks = {{"1", 1, 1, 0}};
  s.totalAbundance = 99;
  EXPECT_EQ(DecodeTransferPeaks(Value::Numbers(automation::kVtI4, {1, 2, 3}), s, 0), kInvalidArg);
  EXPECT_TRUE(s.secondPeaks.peaks.empty());
  EXPECT_EQ(s.totalAbundance, 0);

  // The pair (0, 5) is dropped for its m/z, yet its abundance still counts: 20 + 5 + 75 = 100. The
  // total can therefore exceed the sum of the kept peaks.
  EXPECT_EQ(DecodeTransferPeaks(Value::Numbers(automation::kVtI4, {41, 20, 0, 5, 43, 75}), s, 46), kOk);
  EXPECT_EQ(s.totalAbundance, 100) << "also the pair that is not kept";
  EXPECT_EQ(s.maxAbundance, 75);
  // The m/z text is written along with the number, as a plain integer without decimals.
  EXPECT_EQ(s.secondPeaks.peaks[0].mzText, "41");
}

// The flat list opens with five header values, followed by the sections one after another. Points
// are stored as x, y pairs, so the three points are (0, 0), (10, 5) and (20, 0). Next come one
// type for each pair of bond ends, here 1, and then the label's x, y and point index: 20, 0, 2.
// That makes 5 + 6 + 1 + 3 = 15 values.
TEST(TransferStructure, ReadsTheSectionsInOrderAndRefusesInconsistentDrawings) {
  // Ethanol-like: 3 points, one bond (2 ends), no ring, 1 label on point 2, radius 20.
  const std::vector<double> ethanol = {3, 2, 0, 1, 20, 0, 0, 10, 5, 20, 0, 1, 20, 0, 2};
  StructureRecord r{};
  ASSERT_EQ(DecodeTransferStructure(Value::Numbers(automation::kVtI2, ethanol), r), kOk);
  // The unary plus makes a promoted copy of the field, so the test macro binds its reference to a
  // temporary rather than to the record's own member, and a small integer type prints as a number.
  EXPECT_EQ(+r.pointCount, 3);
  EXPECT_EQ(+r.bondEndCount, 2);
  EXPECT_EQ(+r.pointX[1], 10);
  EXPECT_EQ(+r.pointY[1], 5);
  EXPECT_EQ(+r.bondType[0], 1);
  EXPECT_EQ(+r.labelX[0], 20);
  EXPECT_EQ(+r.labelPoint[0], 2);
  EXPECT_EQ(+r.mode, 20);

  // Counts that promise more values than the array holds leave the rest 0.
  StructureRecord cut{};
  // Four points need eight coordinates but only 7, 8 and 9 follow the header: point 0 is (7, 8),
  // point 1 gets x = 9, and its y stays 0. A short array is accepted, unlike counts that
  // contradict each other.
  ASSERT_EQ(DecodeTransferStructure(Value::Numbers(automation::kVtI4, {4, 0, 0, 0, 0, 7, 8, 9}), cut), kOk);
  EXPECT_EQ(+cut.pointCount, 4);
  EXPECT_EQ(+cut.pointY[1], 0);
  EXPECT_EQ(+cut.pointX[1], 9);

  const struct {
    const char* what;
    std::vector<double> values;
  } refused[] = {
      {"negative point count", {-1, 0, 0, 0, 0}},
      {"odd bond end count", {2, 1, 0, 0, 0, 0, 0, 1, 1, 1}},
      {"more bond ends than points", {2, 4, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
      {"label of a missing point", {1, 0, 0, 1, 0, 0, 0, 5, 5, 3}},
      {"negative radius", {1, 0, 0, 0, -4, 0, 0}},
  };
  // Each drawing breaks one rule. The label case, for example, declares one point and one label,
  // and its last value ties the label to point 3, while the only valid index is 0.
  for (const auto& c : refused) {
    StructureRecord s{};
    EXPECT_EQ(DecodeTransferStructure(Value::Numbers(automation::kVtI4, c.values), s), kInvalidArg) << c.what;
  }
  StructureRecord s{};
  // The numbers themselves would pass: one point whose coordinates are absent, like the short
  // array above. It is the second dimension that gets them refused.
  EXPECT_EQ(DecodeTransferStructure(Array2(automation::kVtI4, 5, 1, {1, 0, 0, 0, 0}), s), kInvalidArg) << "2-D";
}

// Label texts lie in slots of six bytes, five characters and the terminating zero, so label n
// starts at offset 6 * n. The structure's label count must be set before this call, since it
// decides how many pieces are wanted.
TEST(TransferLabels, PiecesBeforeEachReturnForTheLabelsTheStructureHas) {
  StructureRecord r{};
  r.pointCount = 3;
  r.labelCount = 3;
  ASSERT_EQ(DecodeTransferLabels(Value::Text("C\rOHxyzuvw\rN"), r), kOk);
  EXPECT_STREQ(r.labelText, "C");
  EXPECT_STREQ(r.labelText + 6, "OHxyz") << "first five characters";
  EXPECT_STREQ(r.labelText + 12, "") << "N has no return after it";

  EXPECT_EQ(DecodeTransferLabels(Value::Text(""), r), kInvalidArg) << "labels without texts";
  StructureRecord none{};
  // With no labels in the structure there is nothing to fill, so a null text is accepted.
  EXPECT_EQ(DecodeTransferLabels(Value::NullText(), none), kOk);
  EXPECT_EQ(DecodeTransferLabels(Value::Texts({"C\r"}), r), kInvalidArg) << "an array is no label text";
}

// Values come as m/z and abundance texts in turn. The pair 67.1 and 0 is dropped for its zero
// abundance, leaving one peak. The former plotted set is not lost but moves to the first set.
TEST(TransferAccuratePeaks, DecimalsFromTheTextsAndTheSetBecomesThePlottedOne) {
  DocSpectrum s;
  s.secondPeaks.peaks = {{"45", 45, 10, 0}};
  ASSERT_EQ(DecodeTransferAccuratePeaks(Value::Texts({"123.45", "50", "67.1", "0"}), s, 4), kOk);
  // Swapped: the accurate peaks are now the second (plotted) set.
  ASSERT_EQ(s.secondPeaks.peaks.size(), 1u);
  EXPECT_EQ(s.secondPeaks.peaks[0].mzText, "123.45");
  EXPECT_EQ(s.secondPeaks.peaks[0].kind, 2);
  // Taken from the two digits after the point in 123.45, as the limit of 4 passed to the call is
  // not reached.
  EXPECT_EQ(s.secondPeaks.decimals, 2);
  EXPECT_EQ(PeaksOf(s.firstPeaks), (Peaks{{45, 10}}));

  DocSpectrum range;
  ASSERT_EQ(DecodeTransferAccuratePeaks(Value::Texts({"4000", "5", "0.5", "5", " 3999.99995x", "7", "abc", "9",
                                                      "101.12345", "1", "55.5", "2", "55.50001", "3", "unpaired"}),
                                        range, 3),
            kOk);
  // Parsing takes the leading number of a text: the blank before 3999.99995 and the x after it do
  // no harm, while abc is no number and loses its pair. The last text has no partner and is
  // dropped without failing the call. In the merge the later abundance, 3, replaces 2 and is not
  // added to it.
  EXPECT_EQ(PeaksOf(range.secondPeaks), (Peaks{{55.50001, 3}, {101.12345, 1}, {3999.99995, 7}}))
      << "4000 and below 1 dropped, sorted, 55.5 merged into 55.50001";
  EXPECT_EQ(range.secondPeaks.decimals, 3) << "at most the display decimals";
}

// The array is read by position: precursor type, precursor m/z, parent mass, charge, alternative
// precursor m/z. A text that cannot be used does not fail the call; its field is cleared or gets a
// fallback, so the result code alone does not show that each field was understood.
TEST(TransferPrecursor, TypesNumbersAndTextsThatAreNoNumbers) {
  {
    DocSpectrum s;
    CompoundHeader h;
    h.molecularWeight = 180;
    ASSERT_EQ(DecodeTransferPrecursor(Value::Texts({"[M+H]+", "", "abc"}), s, h), kOk);
    EXPECT_EQ(h.precursorType, "[M+H]+");
    EXPECT_EQ(h.precursorMz, 0);
    EXPECT_EQ(h.parentMass, 180) << "a failing parent mass gives the molecular weight";
    EXPECT_EQ(s.parentMass, 180);
  }
  {
    DocSpectrum s;
    s.precursorTypeText = "old";
    CompoundHeader h;
    h.precursorType = "old";
    ASSERT_EQ(DecodeTransferPrecursor(Value::Texts({"M+H", "20000", "", "70000", "181.07"}), s, h), kOk);
    // M+H lacks the brackets of the accepted types, so the old type is cleared in both the header
    // and the spectrum rather than kept.
    EXPECT_EQ(h.precursorType, "");
    EXPECT_EQ(s.precursorTypeText, "");
    // Only the low 16 bits are stored: 70000 - 65536 = 4464.
    EXPECT_EQ(h.precursorValue, static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_DOUBLE_EQ(h.altPrecursorMz, 181.07);
    // As 20000 is rejected, the alternative m/z at position 4 steps in, and the spectrum receives
    // the same value.
    EXPECT_DOUBLE_EQ(h.precursorMz, 181.07) << "20000 is no valid precursor m/z";
    EXPECT_DOUBLE_EQ(s.precursorMz, 181.07);
  }
  {
    DocSpectrum s;
    CompoundHeader h;
    ASSERT_EQ(DecodeTransferPrecursor(Value::Texts({"[M-H]-", " 179.0561", "180.06", "1", "1e999"}), s, h), kOk);
    EXPECT_DOUBLE_EQ(h.precursorMz, 179.0561) << "a valid precursor m/z stays";
    EXPECT_EQ(h.altPrecursorMz, 0) << "a number too large fails";
    EXPECT_EQ(h.precursorValue, 1);
  }
  // The charge's sign is the polarity of a precursor; without a precursor it tells none.
  const struct {
    const char* precursor;
    const char* charge;
    char ionMode;
  } polarities[] = {{"195.0878", "1", 'P'}, {"205.1235", "-1", 'N'}, {"195.0878", nullptr, 0}, {nullptr, "1", 0}};
  for (const auto& c : polarities) {
    DocSpectrum s;
    CompoundHeader h;
    // Turns a null pointer into an absent entry, since a std::string must not be built from a null
    // pointer.
    const auto text = [](const char* t) { return t ? std::optional<std::string>(t) : std::nullopt; };
    ASSERT_EQ(DecodeTransferPrecursor(Value::Texts({std::nullopt, text(c.precursor), std::nullopt, text(c.charge)}), s, h), kOk);
    EXPECT_EQ(h.ionMode, c.ionMode) << (c.precursor ? c.precursor : "no precursor") << ", charge " << (c.charge ? c.charge : "none");
  }
  DocSpectrum s;
  CompoundHeader h;
  EXPECT_EQ(DecodeTransferPrecursor(Value::Text("[M+H]+"), s, h), kInvalidArg);
}

TEST(TransferNumbersAndTexts, FieldsByIndex) {
  CompoundHeader h;
  // Positions 0, 2, 3, 4 and 5 are checked below. 46.4 is rounded to 46, and 65537 is 0x10001,
  // whose low 16 bits are 1.
  ASSERT_EQ(DecodeTransferNumbers(Value::Numbers(automation::kVtR8, {64175, 12, 3, 46.4, 65537, 9, 99}), h), kOk);
  EXPECT_EQ(h.casNumber, 64175);
  EXPECT_EQ(h.dbNumber, 3);
  EXPECT_EQ(h.molecularWeight, 46u);
  EXPECT_EQ(h.handoverCode, 1) << "low 16 bits";
  EXPECT_EQ(h.handoverId, 9);
  EXPECT_EQ(DecodeTransferNumbers(Value::Numbers(automation::kVtI2, {1}), h), kInvalidArg);
  // NaN has to be refused before any conversion, because converting it to an integer type is
  // undefined in C++.
  EXPECT_EQ(DecodeTransferNumbers(Value::Numbers(automation::kVtR8, {1, std::nan("")}), h), kInvalidArg);

  h.comment = "old";
  const std::string longName(600, 'x');
  // The name is cut to 511 characters without an error. In the formula the last character takes
  // three bytes in UTF-8 but is replaced by a single question mark.
  ASSERT_EQ(DecodeTransferTexts(Value::Texts({longName, "C2H6O\xE2\x82\xAC\xE4\xB8\xAD"}), h), kOk);
  EXPECT_EQ(h.name.size(), 511u);
  EXPECT_EQ(h.formula, "C2H6O\xE2\x82\xAC?") << "the euro sign is in code page 1252, the other is not";
  EXPECT_EQ(h.comment, "") << "a missing index empties its field";
}

// Packs the parts of a compound by position: 0 numbers, 1 texts, 2 peaks, 3 structure, 4 label
// texts. A null or empty value leaves its part out, and the list may end early.
Value Compound(std::vector<Value> items) { return Value::Variants(std::move(items)); }

TEST(CompoundTransfer, PositionsDecodeIntoTheDraftAndAFailureIsReported) {
  CompoundDraft d;
  // A leftover count that the structure at position 3 must overwrite with 3.
  d.structure.pointCount = 7;
  const Value full = Compound({Value::Numbers(automation::kVtI4, {64175, 0, 1, 46, 0}),
                               Value::Texts({"Ethanol", "C2H6O", "MassBank"}),
                               Value::Numbers(automation::kVtI4, {31, 999, 45, 500, 46, 200}),
                               Value::Numbers(automation::kVtI2, {3, 2, 0, 1, 20, 0, 0, 10, 5, 20, 0, 1, 20, 0, 2}),
                               Value::Text("OH\r"), Value::Null(), Value::Empty(), Value::Text("position 7 ignored")});
  ASSERT_EQ(DecodeCompoundTransfer(full, 4, d), kOk);
  EXPECT_EQ(d.header.name, "Ethanol");
  EXPECT_EQ(d.header.molecularWeight, 46u);
  EXPECT_EQ(d.spectrum.secondPeaks.peaks.size(), 3u);
  EXPECT_EQ(+d.structure.pointCount, 3);
  // The label text at position 4 relies on the label count that comes with the structure at
  // position 3, so the structure has to be decoded first.
  EXPECT_STREQ(d.structure.labelText, "OH");
  EXPECT_TRUE(d.processLater);

  CompoundDraft structureOnly;
  ASSERT_EQ(DecodeCompoundTransfer(Compound({Value::Empty(), Value::Empty(), Value::Empty(),
                                             Value::Numbers(automation::kVtI4, {1, 0, 0, 0, 0, 4, 4})}),
                                   4, structureOnly),
            kOk);
  EXPECT_FALSE(structureOnly.processLater) << "no header or peaks: nothing to process later";
  EXPECT_EQ(+structureOnly.structure.pointX[0], 4);

  CompoundDraft peaksOnly;
  peaksOnly.structure.pointCount = 5;
  ASSERT_EQ(DecodeCompoundTransfer(Compound({Value::Empty(), Value::Empty(), Value::Numbers(automation::kVtI4, {41, 1})}), 4,
                                   peaksOnly),
            kOk);
  // Without this, new peaks would stay paired with the structure of an earlier compound.
  EXPECT_EQ(+peaksOnly.structure.pointCount, 0) << "peaks without a structure clear it";

  const struct {
    const char* what;
    Value value;
  } refused[] = {
      {"not an array of values", Value::Texts({"a"})},
      {"a scalar", Value::Int(1)},
      {"two dimensions", [] {
         // A 1 x 1 array of the right element type, so that the number of dimensions is what sets
         // it apart from a usable compound.
         Array a;
         a.elementType = automation::kVtVariant;
         a.dims = {{0, 1}, {0, 1}};
         a.variants = {Value::Empty()};
         return Value::FromArray(a);
       }()},
      {"bad peaks after good texts", Compound({Value::Empty(), Value::Texts({"X"}), Value::Numbers(automation::kVtI4, {1})})},
      {"label texts of a wrong type", Compound({Value::Empty(), Value::Empty(), Value::Empty(), Value::Empty(),
                                                             Value::Numbers(automation::kVtI4, {1})})},
  };
  for (const auto& c : refused) {
    CompoundDraft draft;
    EXPECT_EQ(DecodeCompoundTransfer(c.value, 4, draft), kInvalidArg) << c.what;
  }
}

// Values arrive one by one: a start mark, then m/z and abundance in turn, then an end mark. A
// refused value leaves the state as it was, so after the m/z 50 the abundance 0 and the end mark
// both fail, and 12 still completes the peak (50, 12).
TEST(ObjValProtocol, MarksPairsAndRefusals) {
  const int32_t kStart = -1, kEnd = -2;
  const struct {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> steps;  // value, expected result
    Peaks peaks;
    double total;
  } cases[] = {
      {"a repeated m/z replaces the last peak", {{kStart, kOk}, {100, kOk}, {50, kOk}, {100, kOk}, {70, kOk}, {kEnd, kOk}},
       {{100, 70}}, 70},
      {"an abundance of 0 waits; the end mark too",
       {{kStart, kOk}, {50, kOk}, {0, kFail}, {kEnd, kFail}, {12, kOk}, {kEnd, kOk}}, {{50, 12}}, 12},
      {"any first value starts", {{kEnd, kOk}, {kEnd, kOk}}, {}, 0},
      {"after the end only a start", {{kStart, kOk}, {kEnd, kOk}, {41, kFail}, {kStart, kOk}, {41, kOk}, {3, kOk}, {kEnd, kOk}},
       {{41, 3}}, 3},
      {"m/z 4000 and negative values refused", {{kStart, kOk}, {4000, kFail}, {-5, kFail}, {kStart, kFail}, {3999, kOk}, {1, kOk}},
       {{3999, 1}}, 1},
      {"given out of order, ended sorted", {{kStart, kOk}, {60, kOk}, {1, kOk}, {40, kOk}, {2, kOk}, {kEnd, kOk}},
       {{40, 2}, {60, 1}}, 3},
  };
  // In the first case (100, 70) replaces (100, 50), and the total follows to 70, not 120. The case
  // with m/z 4000 sends no end mark, yet its peak and total are there: each pair is stored as soon
  // as it is complete, and the end mark puts the set in order.
  for (const auto& c : cases) {
    // The object carries its state from one value to the next, so each case needs a fresh one.
    ObjValProtocol p;
    DocSpectrum s;
    bool finished = false;
    for (const auto& [value, hr] : c.steps) {
      EXPECT_EQ(p.Put(value, s, 4, &finished), hr) << c.what << ", value " << value;
      // The last value is remembered even when it was refused.
      EXPECT_EQ(p.lastValue(), value);
    }
    EXPECT_EQ(PeaksOf(s.secondPeaks), c.peaks) << c.what;
    EXPECT_EQ(s.totalAbundance, c.total) << c.what;
  }
}

}  // namespace
}  // namespace brenzik
