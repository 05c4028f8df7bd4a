// Spectra, files, the import scan and the analyses against the recording engine.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_analysis_commands.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/engine_import_scan.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/testing/recording_engine.h"
#include "tolvan/engine_client/tests/recording_ui_hooks.h"
#include "tolvan/base/message_sink.h"

namespace tolvan {

namespace {

// Checks the file, import and analysis commands by playing the engine: a test sets an answer for a
// command code, calls a wrapper, then compares the recorded request and the wrapper's result. The
// fixture shares one request block between the calls of a test, so values left by one call are
// there for the next unless the wrapper clears them. Messages land in the sink, and files live in
// a temporary folder. The answers check pointers and text while the call is still running; what
// was sent and what came back is checked afterwards.
class FileCommands : public ::testing::Test {
 protected:
  RecordingEngine engine;
  RecordingMessageSink sink;
  // Declared after the sink because members are built in order and destroyed in reverse: the sink
  // must exist before it is attached and outlive the attachment.
  ScopedMessageSink scoped{sink};
  EngineRequestPtr request = MakeEngineRequest();
  EngineRecordHolder record;
  testing_support::TempDir dir;
};

}  // namespace

TEST_F(FileCommands, ImportScanReadsWholeLinesAndSplitsAtTheLastBlank) {
  RecordingUiHooks hooks;
  const std::string longName(5000, 'n');  // longer than any fixed line buffer
  const std::filesystem::path temp = dir / "TOLVAN20.TMP";
  engine.On(ENGINE_SCAN_IMPORT_FILE, [&](EngineRequest& r) {
    EXPECT_STREQ(r.targetPath, temp.c_str());
    EXPECT_STREQ(r.sourcePath, "/data/spectra.msp");
    // The caller left 99 here, so a 0 shows that the field was cleared before the command went
    // out.
    EXPECT_EQ(Val(r.position.intValue), 0);
    // Binary mode writes the mixed "\r\n" and "\n" endings unchanged on any platform. The stream
    // closes when the answer returns, so the text is complete before the wrapper reads it.
    std::ofstream out(r.targetPath, std::ios::binary);
    out << "Benzene, methyl- 1\r\n"
        << "no-number-line\r\n"
        << longName << " 3\n"
        << "2-Butanone 4\r\n"
        << "beyond the count 5\r\n";
    // The count limits the lines read, including those without a number: the fifth line would
    // parse, but it lies beyond 4.
    r.itemCount = 4;
    return 0;
  });
  request->position.intValue = 99;  // the scan clears the answer fields first
  // One old item goes in, and three come out below, so the scan replaces the contents instead of
  // adding to them.
  std::vector<ImportFileItem> items{ImportFileItem{}};
  EXPECT_EQ(EngineScanImportFile(temp.string(), *request, "/data/spectra.msp", items), 3);
  ASSERT_EQ(items.size(), 3u);
  // This name has a blank of its own, so a split at the first blank would give "Benzene," instead.
  EXPECT_EQ(Val(items[0].name), "Benzene, methyl-");
  EXPECT_EQ(Val(items[0].number), 1);
  EXPECT_EQ(Val(items[1].name), longName);
  EXPECT_EQ(Val(items[1].number), 3);
  EXPECT_EQ(Val(items[1].position), 1);
  EXPECT_EQ(Val(items[2].name), "2-Butanone");
  EXPECT_EQ(Val(items[2].position), 2);
  EXPECT_FALSE(std::filesystem::exists(temp));  // the temporary file is removed
  EXPECT_NE(std::find(hooks.calls.begin(), hooks.calls.end(), "status:Retrieving names 50%"), hooks.calls.end());
  // The last status call carries an empty text, so no progress message stays on display after the
  // scan.
  EXPECT_EQ(hooks.calls.back(), "status:");
  EXPECT_TRUE(sink.messages.empty());
}

// A failed scan returns 0 and leaves one message: 4020 when the engine refuses or finds nothing,
// 4019 when its output file cannot be read.
TEST_F(FileCommands, ImportScanFailures) {
  std::vector<ImportFileItem> items;
  const std::string temp = (dir / "TOLVAN20.TMP").string();
  // The engine refuses the file, or finds nothing in it.
  engine.Fail(ENGINE_SCAN_IMPORT_FILE, -1);
  EXPECT_EQ(EngineScanImportFile(temp, *request, "/data/x.msp", items), 0);
  engine.On(ENGINE_SCAN_IMPORT_FILE, [](EngineRequest& r) {
    r.itemCount = 0;
    return 0;
  });
  EXPECT_EQ(EngineScanImportFile(temp, *request, "/data/x.msp", items), 0);
  // The temporary file is not there.
  engine.On(ENGINE_SCAN_IMPORT_FILE, [](EngineRequest& r) {
    // Claims two items but writes no file, so the failure comes from the wrapper's own reading
    // step.
    r.itemCount = 2;
    return 0;
  });
  EXPECT_EQ(EngineScanImportFile(temp, *request, "/data/x.msp", items), 0);
  ASSERT_EQ(sink.messages.size(), 3u);
  EXPECT_EQ(Val(sink.messages[0].id), 4020u);
  EXPECT_NE(sink.messages[0].text.find("/data/x.msp"), std::string::npos);
  EXPECT_EQ(Val(sink.messages[1].id), 4020u);
  EXPECT_EQ(Val(sink.messages[2].id), 4019u);
  // A source path longer than 259 characters is not cut to another file's name.
  const int sent = engine.Count(ENGINE_SCAN_IMPORT_FILE);
  // The slash and 259 letters make 260 characters, one too many. The unchanged command count below
  // shows that the path is refused before the engine is asked.
  EXPECT_EQ(EngineScanImportFile(temp, *request, "/" + std::string(259, 'p'), items), 0);
  EXPECT_EQ(engine.Count(ENGINE_SCAN_IMPORT_FILE), sent);
  EXPECT_EQ(Val(sink.messages.back().id), 4020u);
}

TEST_F(FileCommands, ImportItemOptionsAndRefusedPaths) {
  CImpExpSpect options;
  options.synonyms = true;
  options.ms1AccurateMass = 2;
  options.peakAccuracy = 3;
  options.precursorAccuracy = 4;
  options.insourcePeakAccuracy = 1;
  // The first coefficient is sent as its difference from 1, so 1.05 becomes 0.05; the second goes
  // unchanged.
  options.coeff = {1.05, -0.5};
  options.thresholdPercentActive = true;
  // Sent as a fraction: 2.5 percent becomes 0.025.
  options.thresholdPercent = 2.5;
  // An inactive threshold is sent as 0, whatever value is stored in the options.
  options.thresholdAbsolute = 100;  // not active
  options.riType = 1;
  ASSERT_TRUE(EngineReadImportItem(*request, record.record(), "/data/x.msp", 12, options));
  const EngineRequest& sent = engine.Sent(ENGINE_READ_IMPORT_ITEM);
  EXPECT_STREQ(sent.text, "12");
  // The low three bytes hold the accuracies plus one: 3, 4 and 1 become 4, 5 and 2. The top byte
  // combines the synonyms and ms1AccurateMass choices, here bits 24 and 26, so the word is
  // 0x05020504.
  EXPECT_EQ(Val(sent.option), 4 + 5 * 256 + 2 * 65536 + (1 << 24) + (1 << 26));
  EXPECT_DOUBLE_EQ(Val(sent.position.realValue), 1.05 - 1.0);
  EXPECT_DOUBLE_EQ(Val(sent.userValue.realValue), -0.5);
  EXPECT_DOUBLE_EQ(Val(sent.relThreshold), 0.025);
  EXPECT_DOUBLE_EQ(Val(sent.absThreshold), 0.0);
  EXPECT_EQ(Val(sent.riFlags), 0x01);
  EXPECT_EQ(Val(sent.record), &record.record());
  options.ms1AccurateMass = 1;
  options.synonyms = false;
  // With synonyms off and ms1AccurateMass at 1, bit 25 alone is left in the top byte, which reads
  // as 2 after the shift.
  EXPECT_EQ(ImportItemOptionWord(options) >> 24, 2);

  // The limit from both sides: 260 characters are refused, and 259 on the next line are accepted.
  EXPECT_FALSE(EngineReadImportItem(*request, record.record(), "/" + std::string(259, 'p'), 1, options));
  EXPECT_TRUE(EngineReadImportItem(*request, record.record(), "/" + std::string(258, 'p'), 1, options));
  EXPECT_FALSE(EngineExportRecord(*request, true, record.record(), "/" + std::string(300, 'q')));
  EXPECT_FALSE(EngineExportRecord(*request, true, record.record(), ""));
  // Neither the overlong nor the empty target path reached the engine.
  EXPECT_EQ(engine.Count(ENGINE_WRITE_MSP), 0);
  engine.On(ENGINE_WRITE_JCAMP, [](EngineRequest& r) {
    EXPECT_STREQ(r.targetPath, "/tmp/out.jdx");  // the path lives only during the call
    return -1;  // not looked at
  });
  EXPECT_TRUE(EngineExportRecord(*request, false, record.record(), "/tmp/out.jdx"));
  EXPECT_EQ(engine.Count(ENGINE_WRITE_JCAMP), 1);
  // The block outlives the path text, so the pointer has to be taken out again after the call.
  EXPECT_EQ(Val(request->targetPath), nullptr);
}

TEST_F(FileCommands, StoringASpectrumAndTheRiIndex) {
  // The flag bits indexed by RI type: 0 gives 0x02, 1 gives 0x01, 2 gives 0x04 and 3 sets none.
  // The order is not that of the bit values, so the type cannot be used as a shift count.
  const uint8_t bits[] = {0x02, 0x01, 0x04, 0x00};
  for (int type = 0; type < 4; ++type) {
    ASSERT_TRUE(EngineAddSpectrum(*request, 3, kSelectionKindUser, record.record(), type));
    // The second argument picks the recorded call by its order, which equals the type because the
    // loop sends one command per type.
    EXPECT_EQ(Val(engine.Sent(ENGINE_ADD_SPECTRUM, type).riFlags), bits[type]);
  }
  EXPECT_EQ(Val(engine.Sent(ENGINE_ADD_SPECTRUM).selection.positions[0]), 3);
  EXPECT_EQ(Val(engine.Sent(ENGINE_ADD_SPECTRUM).record), &record.record());
  EXPECT_EQ(EngineBuildRiIndex(*request, 55, 2), 0);
  const EngineRequest& sent = engine.Sent(ENGINE_BUILD_RI_INDEX);
  EXPECT_EQ(Val(sent.progressFrom), 0);
  EXPECT_EQ(Val(sent.progressTo), 0);
  EXPECT_EQ(Val(sent.userValue.handle), 55);
  EXPECT_EQ(Val(sent.riFlags), 0x04);
  engine.Fail(ENGINE_BUILD_RI_INDEX, -8);
  // The result is a plain failure flag: the engine's -8 comes back as 1, not as the code itself.
  EXPECT_EQ(EngineBuildRiIndex(*request, 55, 2), 1);
}

// Splitting takes two commands: the first reports how much room is needed, the second fills a
// buffer of that size. The size from the first answer has to bound the reading, because the count
// can change in the second.
TEST_F(FileCommands, SplitTextTrustsNoSizeOrCount) {
  engine.On(ENGINE_SPLIT_TEXT_SIZE, [](EngineRequest& r) {
    EXPECT_STREQ(r.record2->text, "a;b");
    EXPECT_EQ(Val(r.record2->locatorLibrary), 2);
    r.record2->splitTextCount = 2;
    // Four bytes hold "a" and "b" with a terminator each.
    r.record2->splitTextSize = 4;
    return 0;
  });
  engine.On(ENGINE_SPLIT_TEXT_FILL, [](EngineRequest& r) {
    // Copied by length, since a string copy would stop at the zero byte after "a".
    std::memcpy(r.record2->splitText, "a\0b\0", 4);
    r.record2->splitTextCount = 50;  // more strings than the buffer can hold
    return 0;
  });
  std::vector<std::string> strings;
  ASSERT_TRUE(EngineSplitText(*request, 2, "a;b", strings));
  // The count of 50 is cut to what four bytes really contain, so two strings come back.
  EXPECT_EQ(strings, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Val(request->record2), nullptr);
  // Sizes that cannot be believed are refused before anything is allocated.
  for (int32_t size : {-1, 0, 1 << 30}) {
    // The fill answer set above is still in place and would succeed, so a refusal here can come
    // only from the size.
    engine.On(ENGINE_SPLIT_TEXT_SIZE, [size](EngineRequest& r) {
      r.record2->splitTextCount = 2;
      r.record2->splitTextSize = size;
      return 0;
    });
    EXPECT_FALSE(EngineSplitText(*request, 2, "a;b", strings)) << size;
  }
}

// Names are UTF-8 on the caller's side and Windows-1252 in the engine's text field, so the wrapper
// converts them in both directions.
TEST_F(FileCommands, ConvertNameAndMassRanges) {
  engine.On(ENGINE_CONVERT_NAME, [](EngineRequest& r) {
    // The hyphen also ends the hex escape; a letter such as C directly after it would be read as
    // another hex digit.
    std::strcpy(r.text, "\xDF-Carotene");  // ß in Windows-1252
    return -1;                             // read back whatever the answer
  });
  std::string name = "beta-Carotene";
  EngineConvertName(*request, name);
  EXPECT_EQ(name, "\xC3\x9F-Carotene");
  // On a block of its own: the default status procedure and no progress range.
  engine.On(ENGINE_CONVERT_NAME, [](EngineRequest& r) {
    const EngineStatusProc proc = r.statusProc;  // packed field: read by value
    EXPECT_EQ(proc, &DefaultEngineCallback);
    EXPECT_EQ(r.progressFrom, kProgressNotSet);
    EXPECT_EQ(r.progressTo, kProgressNotSet);
    EXPECT_STREQ(r.text, "\xE1-Carotene");
    std::strcpy(r.text, "\xE1-Carotene (converted)");
    return 0;
  });
  // The two bytes C3 A1 go out as the single byte E1 and come back as C3 A1.
  EXPECT_EQ(ConvertNameWithEngine("\xC3\xA1-Carotene"), "\xC3\xA1-Carotene (converted)");
  engine.On(ENGINE_MASS_RANGE_OF_LOSS_TEXT, [](EngineRequest& r) {
    r.rangeLow = 10;
    r.rangeHigh = 20;
    return 0;
  });
  int32_t low = 0, high = 0;
  EXPECT_EQ(EngineMassRangeOfLossText(*request, "H2O", low, high), 0);
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 20);
  engine.Fail(ENGINE_MASS_RANGE_OF_TEXT, -3);
  EXPECT_EQ(EngineMassRangeOfText(*request, "bad", low, high), -3);
  // After a failure the caller's value from the earlier successful call is still there.
  EXPECT_EQ(low, 10);
}

TEST_F(FileCommands, ReadingAHitAndItsRiValue) {
  RiSearchOptions ri;
  ri.columnType = 1;
  engine.On(ENGINE_GET_RI_VALUE, [](EngineRequest& r) {
    r.option = 1234;
    return 0;
  });
  SpectrumLocator hit;
  hit.id = 77;
  hit.extra = 3;
  hit.library = 1;
  int32_t riValue = 0;
  ASSERT_TRUE(EngineReadHit(*request, hit, record.record(), &ri, true, &riValue));
  // Exactly two commands in this order: the value is asked for after the hit has been read.
  EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{99, 94}));
  const EngineRequest& read = engine.Sent(ENGINE_READ_HIT_FOR_QUERY);
  EXPECT_EQ(Val(read.spectrumId), 77);
  EXPECT_EQ(Val(read.spectrumExtra), 3);
  EXPECT_EQ(Val(read.spectrumLibrary), 1);
  EXPECT_EQ(Val(read.record2), &record.record());
  const EngineRequest& value = engine.Sent(ENGINE_GET_RI_VALUE);
  EXPECT_EQ(Val(value.searchType), 1);
  // The mask checks that bits 0x40 and 0x01 are both set and leaves the other flags open.
  EXPECT_EQ(value.riFlags & 0x41, 0x41);
  // The hit's id 77 from the read command must not leak into the RI request that reuses the same
  // block.
  EXPECT_EQ(Val(value.spectrumId), 0);  // a cleared block
  EXPECT_EQ(riValue, 1234);
  // Without RI options and the query flag, the plain read command is used and no RI value is asked
  // for.
  EXPECT_TRUE(EngineReadHit(*request, hit, record.record(), nullptr, false, nullptr));
  EXPECT_EQ(engine.Codes().back(), ENGINE_READ_HIT);

  engine.On(ENGINE_GET_RI_VALUE, [](EngineRequest& r) {
    uint32_t words[4];
    // The four words lie in 16 consecutive bytes starting at this field. A byte copy works
    // whatever the alignment of the record.
    std::memcpy(words, &r.record->riCountByte, sizeof words);
    EXPECT_EQ(words[0], 0x11111111u);
    EXPECT_EQ(words[3], 0x44444444u);
    r.option = 987;
    return 0;
  });
  EXPECT_EQ(EngineGetRiValue(*request, {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}, ri), 987);
  engine.Fail(ENGINE_GET_RI_VALUE, -1);
  // A failed query gives 0, so a caller cannot tell it from a value of 0.
  EXPECT_EQ(EngineGetRiValue(*request, {0, 0, 0, 0}, ri), 0);
}

TEST_F(FileCommands, AnalysesOfASpectrum) {
  engine.On(ENGINE_ESTIMATE_MW_FROM_HITS, [](EngineRequest& r) {
    // The inputs have 3, 2 and 3 entries. Stopping at 2 keeps value, score and hit of one index
    // together.
    EXPECT_EQ(Val(r.hitCount), 2);  // the shortest of the three inputs
    EXPECT_EQ(Val(r.values1[1]), 700);
    EXPECT_EQ(static_cast<int32_t*>(r.aux)[1], 710);
    EXPECT_EQ(Val(r.hits[1].id), 9);
    // The empty third slot does not end the list, as 106 after it is kept. The 120 is dropped
    // because its score is 0.
    const int32_t mws[5] = {78, 92, 0, 106, 120}, scores[5] = {80, 40, 0, 10, 0};
    std::memcpy(r.analysis->mwCandidates, mws, sizeof mws);
    std::memcpy(r.analysis->mwScores, scores, sizeof scores);
    return 0;
  });
  SpectrumLocator a, b;
  a.id = 8;
  b.id = 9;
  std::vector<int32_t> mws, scores;
  EXPECT_EQ(EngineEstimateMWFromHits(*request, record.record(), {800, 700, 600}, {810, 710}, {a, b, a}, &mws, &scores),
            78);
  EXPECT_EQ(mws, (std::vector<int32_t>{78, 92, 106}));
  EXPECT_EQ(scores, (std::vector<int32_t>{80, 40, 10}));
  EXPECT_EQ(Val(request->analysis), nullptr);

  engine.On(ENGINE_ESTIMATE_CL_BR, [](EngineRequest& r) {
    r.analysis->chlorineCount = 2;
    r.analysis->probability = 90;
    // A negative probability leaves out its line, while the 30 in the second answer below produces
    // one.
    r.analysis->chlorineProbability = -1;
    r.analysis->bromineProbability = -1;
    r.analysis->lineCount = 50;  // more than the block holds
    std::strcpy(r.analysis->lines[0], "m/z 35");
    return 0;
  });
  const std::string text = EngineEstimateClBr(*request, record.record());
  // The first line and no more than eight explanation lines.
  EXPECT_EQ(text, "Cl=2, Br=0 Probability=90%\nm/z 35\n" + std::string(7, '\n'));
  engine.On(ENGINE_ESTIMATE_CL_BR, [](EngineRequest& r) {
    r.analysis->chlorineProbability = 30;
    r.analysis->bromineProbability = -1;
    return 0;
  });
  // The zeros show that the counts 2 and 90 from the previous answer are not carried into this
  // call.
  EXPECT_EQ(EngineEstimateClBr(*request, record.record()),
            "Cl=0, Br=0 Probability=0%\nProbability of presence of Cl=30%\n");

  engine.On(ENGINE_SUBSTRUCTURE_SCORES, [](EngineRequest& r) {
    r.analysis->substructureValues[540] = 5;
    return 0;
  });
  std::array<int32_t, kSubstructureValueCount> values{};
  EXPECT_TRUE(EngineSubstructureScores(*request, record.record(), {1}, {1}, {a}, values));
  EXPECT_EQ(values[540], 5);
}

}  // namespace tolvan

namespace tolvan {
namespace {

// This call takes no request from the test: it starts from a spectrum and pairs each value with
// its index, so the values can be reordered without losing their meaning.
TEST_F(FileCommands, SubstructureValuesOfAQueryComeWithTheirIndexes) {
  Spectrum s;
  s.Name = "query";
  s.Peaks = {{77, 999}, {105, 500}};
  const SpectrumRef query = NewSpectrumCopy(s);
  SpectrumLocator hit;
  hit.id = 3;
  engine.On(ENGINE_SUBSTRUCTURE_SCORES, [](EngineRequest& r) {
    // Both peaks of the spectrum must have been copied into the engine's record before the command
    // is sent.
    EXPECT_EQ(Val(r.record->peakCount), 2);
    EXPECT_EQ(Val(r.hitCount), 1);
    r.analysis->substructureValues[0] = 870;
    r.analysis->substructureValues[540] = 12;
    return 0;
  });
  std::vector<SubstructureValue> values;
  ASSERT_TRUE(GetSubstructureValues(values, query, {hit}, {900}, {910}));
  // Asserted before the indexing below, since 540 is the last valid index of 541 values.
  ASSERT_EQ(values.size(), 541u);
  EXPECT_EQ(values[0], (SubstructureValue{870, 0}));
  EXPECT_EQ(values[540], (SubstructureValue{12, 540}));
  // A value the engine did not set stays in the list as 0 with its own index.
  EXPECT_EQ(values[7], (SubstructureValue{0, 7}));

  // An engine that gives nothing leaves the vector as it was.
  engine.On(ENGINE_SUBSTRUCTURE_SCORES, [](EngineRequest&) { return -6; });
  std::vector<SubstructureValue> untouched{{1, 1}};
  EXPECT_FALSE(GetSubstructureValues(untouched, query, {hit}, {900}, {910}));
  EXPECT_EQ(untouched.size(), 1u);
}

}  // namespace
}  // namespace tolvan
