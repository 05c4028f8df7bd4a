// The record services: a comment split into its fields through the two-step size and fill
// commands, the ion mode of a record, and the reworking of an edited record (its peaks put in
// order, its peak texts made into peaks, what its precursor settles, its caption).

#include <cstring>
#include <string>
#include <vector>

#include "common/packed_mass.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

std::vector<std::string> Split(const char* comment) {
  Record rec(0, 0, 0);
  std::strcpy(rec->text, comment);
  Request size(ENGINE_SPLIT_TEXT_SIZE);
  size.r.record2 = rec.rec.get();
  EXPECT_EQ(size.Call(), kEngineOk);
  if (rec->splitTextCount == 0) {  // the client fills nothing then
    EXPECT_EQ(Val(rec->splitTextSize), 0);
    return {};
  }
  std::vector<char> buffer(static_cast<size_t>(rec->splitTextSize), 'x');
  rec->splitText = buffer.data();
  Request fill(ENGINE_SPLIT_TEXT_FILL);
  fill.r.record2 = rec.rec.get();
  EXPECT_EQ(fill.Call(), kEngineOk);
  std::vector<std::string> out;
  const char* p = buffer.data();
  for (int i = 0; i < rec->splitTextCount; ++i) {
    out.emplace_back(p);
    p += out.back().size() + 1;
  }
  EXPECT_EQ(p, buffer.data() + buffer.size());
  return out;
}

TEST_F(EngineTest, CommentsSplitIntoTheirFields) {
  using V = std::vector<std::string>;
  const struct {
    const char* comment;
    V fields;
  } cases[] = {
      // As MassBank's EI file writes them.
      {"SMILES=Oc(c1)c(Cl)ccc(Cl)1 License=\"CC BY-NC-SA\"", V{"SMILES=Oc(c1)c(Cl)ccc(Cl)1", "License=CC BY-NC-SA"}},
      {"Free text with = signs here", V{"Free text with = signs here"}},
      {"note=\"a b=c d\" DB#=EQ3081\nsecond line", V{"note=a b=c d", "DB#=EQ3081", "second line"}},
      {"   ", V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.comment), c.fields) << c.comment;

  // A fill buffer smaller than the size asked for is refused and left alone.
  Record rec(0, 0, 0);
  std::strcpy(rec->text, "a=1 b=2");
  char small[3] = {'x', 'x', 'x'};
  rec->splitText = small;
  rec->splitTextSize = sizeof small;
  Request fill(ENGINE_SPLIT_TEXT_FILL);
  fill.r.record2 = rec.rec.get();
  EXPECT_EQ(fill.Call(), kEngineBadArgument);
  EXPECT_EQ(small[0], 'x');
  Request none(ENGINE_SPLIT_TEXT_SIZE);
  EXPECT_EQ(none.Call(), kEngineBadArgument);
}

TEST_F(EngineTest, IonModeFromTheRecordOrItsCharge) {
  const struct {
    int8_t mode, charge;
    int32_t result;
    int8_t after;
  } cases[] = {
      {'P', 1, kEngineOk, 'P'},  {'N', -1, kEngineOk, 'N'},        {0, 2, kEngineOk, 'P'},
      {0, -1, kEngineOk, 'N'},   {0, 0, kEngineNotFound, 0},        {'P', -1, kEngineBadArgument, 'P'},
  };
  for (const auto& c : cases) {
    Record rec(0, 0, 0);
    rec->ionMode = c.mode;
    rec->charge = c.charge;
    Request r(ENGINE_GET_ION_MODE);
    r.r.record = rec.rec.get();
    EXPECT_EQ(r.Call(), c.result) << int(c.mode) << " " << int(c.charge);
    EXPECT_EQ(rec->ionMode, c.after);
  }
  Request none(ENGINE_GET_ION_MODE);
  EXPECT_EQ(none.Call(), kEngineBadArgument);
}

TEST_F(EngineTest, RiTextOfARecordHoldsAtMostItsThreeValues) {
  Record rec(0, 0, 0);
  rec->riCountByte = 0xF3;  // fifteen claimed, three held; the low bits are not the count
  const uint8_t columns[3] = {'M', 'S', 'P'};
  const uint32_t words[3] = {1234u | (8u << 14) | (5u << 22), 1500u, 2011u | (12u << 14) | (2u << 22)};
  for (int i = 0; i < 3; ++i) {
    rec->riColumns[i] = columns[i];
    rec->riValues[i] = words[i];
  }
  Request r(ENGINE_GET_RECORD_TEXT);
  r.r.record = rec.rec.get();
  r.r.option = 1;
  ASSERT_EQ(r.Call(), kEngineOk);
  EXPECT_STREQ(r.r.text,
               "Semi-standard non-polar:\t1234 +/- 8 (5 values)\nDefinition:        \t1500\n"
               "Polar:                  \t2011 +/- 12 (2 values)");
  rec->riCountByte = 0x03;  // no values
  EXPECT_EQ(r.Call(), kEngineNotFound);
  EXPECT_STREQ(r.r.text, "");
  r.r.option = 0;
  EXPECT_EQ(r.Call(), kEngineBadArgument);
  Request none(ENGINE_GET_RECORD_TEXT);
  none.r.option = 1;
  EXPECT_EQ(none.Call(), kEngineBadArgument);
}

// A record with the given integer peaks, peak texts and string-list items.
struct EditedRecord {
  Record rec{};
  EditedRecord(std::vector<std::pair<int32_t, int32_t>> peaks, std::vector<std::string> lines,
               std::vector<std::string> strings = {}) {
    rec->peakCount = static_cast<int32_t>(peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
      rec->peakMz[i] = peaks[i].first;
      rec->peakAbundance[i] = peaks[i].second;
    }
    size_t used = 0;
    for (const auto& l : lines) {
      std::memcpy(rec.annotationText.data() + used, l.c_str(), l.size() + 1);
      rec->annotationLines[rec->annotationLineCount++] = rec.annotationText.data() + used;
      used += l.size() + 1;
    }
    used = 0;
    for (const auto& item : strings) {
      std::memcpy(rec.strings.data() + used, item.c_str(), item.size() + 1);
      used += item.size() + 1;
      ++rec->stringListCount;
    }
  }
  std::vector<std::pair<int32_t, int32_t>> Peaks() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int i = 0; i < rec->peakCount; ++i) out.emplace_back(rec->peakMz[i], rec->peakAbundance[i]);
    return out;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int i = 0; i < rec->annotationLineCount; ++i) out.emplace_back(rec->annotationLines[i]);
    return out;
  }
  int32_t Run(int32_t code, int32_t option = 0) {
    Request r(code);
    r.r.record = rec.rec.get();
    r.r.option = option;
    return r.Call();
  }
};

using PeakList = std::vector<std::pair<int32_t, int32_t>>;
using Lines = std::vector<std::string>;

TEST_F(EngineTest, NormalizingPutsPeaksAndPeakTextsInOrderScaledTo999) {
  const struct {
    PeakList peaks;
    Lines lines;
    int32_t result;
    PeakList peaksAfter;
    Lines linesAfter;
  } cases[] = {
      // Out of order, a repeated m/z (the larger stays), a trace peak kept at 0.
      {{{57, 50}, {43, 100}, {41, 20}, {57, 80}, {39, 0}}, {}, kEngineOk,
       {{39, 0}, {41, 200}, {43, 999}, {57, 799}}, {}},
      // Peak texts in their own order, merged on the same m/z text, annotations joined.
      {{{91, 10}}, {"91.0542\t5\tC7H7+", "65.0386\t2", "91.0542\t4\tring"}, kEngineOk, {{91, 999}},
       {"65.0386\t400", "91.0542\t999\tC7H7+; ring"}},
      // Already in order: unchanged.
      {{{41, 999}, {43, 500}}, {}, kEngineOk, {{41, 999}, {43, 500}}, {}},
      // An empty record has nothing to put in order.
      {{}, {}, kEngineNotFound, {}, {}},
      // Bad peaks or peak texts are refused and leave the record as it was.
      {{{0, 5}, {41, 9}}, {}, kEngineBadArgument, {{0, 5}, {41, 9}}, {}},
      {{{41, -1}}, {}, kEngineBadArgument, {{41, -1}}, {}},
      {{{41, 9}}, {"41.02 no tab"}, kEngineBadArgument, {{41, 9}}, {"41.02 no tab"}},
      {{{41, 9}}, {"abc\t12"}, kEngineBadArgument, {{41, 9}}, {"abc\t12"}},
  };
  for (const auto& c : cases) {
    EditedRecord e(c.peaks, c.lines);
    EXPECT_EQ(e.Run(ENGINE_NORMALIZE_RECORD), c.result) << ::testing::PrintToString(c.peaks);
    EXPECT_EQ(e.Peaks(), c.peaksAfter);
    EXPECT_EQ(e.Lines(), c.linesAfter);
  }
}

TEST_F(EngineTest, ProcessingMakesThePeakTextsThePeaks) {
  const Lines typed = {"91.0542\t40\tC7H7+", "65.0386\t10", "91.1\t20", "92.0621\t5"};
  const struct {
    int32_t option;
    PeakList peaks;
    Lines lines;
  } cases[] = {
      // Accurate: one integer peak per nominal m/z (the largest there), the texts kept in order.
      {1, {{65, 250}, {91, 999}, {92, 125}}, {"65.0386\t250", "91.0542\t999\tC7H7+", "91.1\t500", "92.0621\t125"}},
      // Nominal: only the annotated texts stay, at their nominal m/z.
      {0, {{65, 250}, {91, 999}, {92, 125}}, {"91\t999\tC7H7+"}},
  };
  for (const auto& c : cases) {
    EditedRecord e({{200, 999}}, typed);
    ASSERT_EQ(e.Run(ENGINE_PROCESS_RECORD_A, c.option), kEngineOk) << c.option;
    EXPECT_EQ(e.Peaks(), c.peaks) << c.option;
    EXPECT_EQ(e.Lines(), c.lines) << c.option;
  }

  // Without peak texts the integer peaks are put in order.
  EditedRecord plain({{43, 10}, {41, 5}}, {});
  ASSERT_EQ(plain.Run(ENGINE_PROCESS_RECORD_A, 0), kEngineOk);
  EXPECT_EQ(plain.Peaks(), (PeakList{{41, 500}, {43, 999}}));

  // The precursor of an accurate spectrum comes from its precursor field when unset.
  EditedRecord tandem({}, {"445.12\t100"}, {"$:00MS2", "$:04445.1200"});
  ASSERT_EQ(tandem.Run(ENGINE_PROCESS_RECORD_A, 1), kEngineOk);
  EXPECT_NEAR(UnpackMass(tandem.rec->precursorMz), 445.12, 1e-4);
  EditedRecord nominal({}, {"445.12\t100"}, {"$:04445.12"});
  ASSERT_EQ(nominal.Run(ENGINE_PROCESS_RECORD_A, 0), kEngineOk);
  EXPECT_EQ(Val(nominal.rec->precursorMz), 0u);
}

TEST_F(EngineTest, ProcessingRefusesRecordsItCannotRead) {
  std::vector<std::string> many;
  for (int mz = 1; mz <= kEngineMaxPeaks + 1; ++mz) many.push_back(std::to_string(mz) + ".5\t10");
  {  // More nominal peaks than a record holds.
    EditedRecord e({{41, 1}}, many);
    EXPECT_EQ(e.Run(ENGINE_PROCESS_RECORD_A, 1), kEngineBadArgument);
    EXPECT_EQ(e.Peaks(), (PeakList{{41, 1}}));
  }
  {  // Counts beyond their buffers.
    EditedRecord lines({{41, 1}}, {"41.1\t5"});
    lines.rec->annotationLineCount = lines.rec->annotationLineCapacity + 1;
    EXPECT_EQ(lines.Run(ENGINE_PROCESS_RECORD_A, 1), kEngineBadArgument);
    EXPECT_EQ(lines.Run(ENGINE_NORMALIZE_RECORD), kEngineBadArgument);
    EditedRecord peaks({{41, 1}}, {});
    peaks.rec->peakCount = kEngineMaxPeaks + 1;
    EXPECT_EQ(peaks.Run(ENGINE_PROCESS_RECORD_A, 0), kEngineBadArgument);
    EditedRecord strings({{41, 1}}, {}, {"$:04445.12"});
    strings.rec->stringListCount = 5000;
    EXPECT_EQ(strings.Run(ENGINE_PROCESS_RECORD_A, 1), kEngineBadArgument);
    EXPECT_EQ(Val(strings.rec->precursorMz), 0u);
  }
  {  // A line pointing outside the buffer.
    EditedRecord e({{41, 1}}, {"41.1\t5"});
    char outside[] = "50.5\t3";
    e.rec->annotationLines[0] = outside;
    EXPECT_EQ(e.Run(ENGINE_PROCESS_RECORD_A, 1), kEngineBadArgument);
  }
  {  // New texts larger than the buffer the caller gave.
    Record small(kStringListBufferSize, 16, 4);
    std::memcpy(small.annotationText.data(), "41.1\t1\0" "43.25\t3", 15);
    small->annotationLines[0] = small.annotationText.data();
    small->annotationLines[1] = small.annotationText.data() + 7;
    small->annotationLineCount = 2;
    Request r(ENGINE_NORMALIZE_RECORD);
    r.r.record = small.rec.get();
    EXPECT_EQ(r.Call(), kEngineBadArgument);  // "41.1\t333" and "43.25\t999" need 19 bytes
    EXPECT_STREQ(small->annotationLines[0], "41.1\t1");
  }
  for (int32_t code : {ENGINE_NORMALIZE_RECORD, ENGINE_PROCESS_RECORD_A, ENGINE_PROCESS_RECORD_B}) {
    Request none(code);
    EXPECT_EQ(none.Call(), kEngineBadArgument) << code;
  }
  EditedRecord e({{41, 1}}, {});
  EXPECT_EQ(e.Run(ENGINE_PROCESS_RECORD_A, 2), kEngineBadArgument);
  EXPECT_EQ(e.Run(ENGINE_PROCESS_RECORD_B, 7), kEngineBadArgument);
}

TEST_F(EngineTest, APrecursorSettlesPolarityAndCharge) {
  const uint32_t precursor = PackMass(445.12);
  const struct {
    uint32_t precursor;
    int8_t mode, charge;
    std::vector<std::string> strings;
    int32_t option, result;
    int8_t modeAfter, chargeAfter;
  } cases[] = {
      {precursor, 0, 0, {"$:03[M+H]+"}, 1, kEngineOk, 'P', 1},
      {precursor, 0, 0, {"$:03[M-2H]2-"}, 1, kEngineOk, 'N', -2},
      {precursor, 0, 0, {"$:11NEGATIVE"}, 1, kEngineOk, 'N', -1},
      {precursor, 'P', 0, {}, 1, kEngineOk, 'P', 1},
      {precursor, 'N', 2, {}, 1, kEngineBadArgument, 'N', 2},  // polarity and charge contradict
      {precursor, 0, 0, {}, 1, kEngineNotFound, 0, 0},         // nothing tells the polarity
      {0, 'P', 1, {}, 1, kEngineBadArgument, 'P', 1},          // said to have a precursor, has none
      {0, 0, 0, {}, 0, kEngineOk, 0, 0},
  };
  for (const auto& c : cases) {
    EditedRecord e({{41, 1}}, {}, c.strings);
    e.rec->precursorMz = c.precursor;
    e.rec->ionMode = c.mode;
    e.rec->charge = c.charge;
    EXPECT_EQ(e.Run(ENGINE_PROCESS_RECORD_B, c.option), c.result) << ::testing::PrintToString(c.strings);
    EXPECT_EQ(e.rec->ionMode, c.modeAfter);
    EXPECT_EQ(e.rec->charge, c.chargeAfter);
  }
  // Without a precursor, the older unset forms of the field become 0.
  EditedRecord unset({{41, 1}}, {});
  unset.rec->precursorMz = 80;  // 0.80 in hundredths
  EXPECT_EQ(unset.Run(ENGINE_PROCESS_RECORD_B, 0), kEngineOk);
  EXPECT_EQ(Val(unset.rec->precursorMz), 0u);
}

TEST_F(EngineTest, CaptionOfAStringList) {
  const struct {
    std::vector<std::string> strings;
    int32_t result;
    const char* caption;
  } cases[] = {
      {{"caffeine", "$:00MS2", "$:03[M+H]+", "$:04195.0877", "$:0535 eV", "$:06LC-ESI-QTOF"}, kEngineOk,
       "MS2; [M+H]+; P 195.0877; CE 35 eV; LC-ESI-QTOF"},
      {{"$:06EI-B", "$:00MS1"}, kEngineOk, "MS1; EI-B"},
      {{"only a synonym", "$:28RYYVLZVUVIJVGH-UHFFFAOYSA-N"}, kEngineNotFound, ""},
      {{}, kEngineNotFound, ""},
  };
  for (const auto& c : cases) {
    EditedRecord e({}, {}, c.strings);
    Request r(ENGINE_GET_RECORD_TEXT2);
    std::strcpy(r.r.text, "old");
    r.r.record2 = e.rec.rec.get();
    EXPECT_EQ(r.Call(), c.result) << c.caption;
    EXPECT_STREQ(r.r.text, c.caption);
  }
  EditedRecord broken({}, {}, {"$:00MS2"});
  broken.rec->stringListCount = 3;  // more items than the buffer holds
  broken.rec->stringListSize = 8;
  Request r(ENGINE_GET_RECORD_TEXT2);
  r.r.record2 = broken.rec.rec.get();
  EXPECT_EQ(r.Call(), kEngineBadArgument);
  Request none(ENGINE_GET_RECORD_TEXT2);
  EXPECT_EQ(none.Call(), kEngineBadArgument);
}

}  // namespace
}  // namespace tolvan32::testing
