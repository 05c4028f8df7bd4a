/*
 * Checks the conversion between Spectrum and the fixed-size EngineSpectrumRecord that the search
 * engine works with. Most tests fill a record through ThroughRecord, look at its raw fields and
 * compare the spectrum read back; others damage the record in between. String lists and annotation
 * lines live in separate buffers whose sizes and capacities the record states, and both directions
 * must stay inside them. Writing cuts texts and lists to fit but refuses a spectrum with too many
 * peaks. Reading treats every count and pointer in the record as possibly wrong and limits it.
 */
#include "tolvan/engine_client/spectrum_record_conversion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/testing/spectrum_test_support.h"

namespace tolvan {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes s into the caller's record and reads a new spectrum from it. The record stays filled, so
// tests can inspect or damage it afterwards. A failed write is reported, but the read still runs.
// The default limit of -1 sets no maximum on the number of strings.
Spectrum ThroughRecord(const Spectrum& s, RecordWithBuffers& rec, int stringLimit = -1) {
  EXPECT_EQ(SpectrumToEngineRecord(s, rec.record(), stringLimit), kSpectrumRecordOk);
  Spectrum back;
  SpectrumFromEngineRecord(back, rec.record());
  return back;
}

TEST(SpectrumRecord, RichSpectrumRoundTrip) {
  RecordWithBuffers rec;
  const Spectrum original = RichSpectrum();
  Spectrum back = ThroughRecord(original, rec);
  EXPECT_EQ(rec->trailingByte, 0x20);
  EXPECT_EQ(rec->textIsContributor, 0);  // never written by the conversion
  // The record does not carry the structure: it comes back as the shared empty one.
  EXPECT_TRUE(back.Structure.IsEmptyNode());
  ExpectSameSpectrum(original, back, /*withStructure=*/false);

  SpectrumRef ref = NewSpectrumFromEngineRecord(rec.record());
  // The new spectrum is owned by the returned reference alone.
  EXPECT_EQ(ref.UseCount(), 1);
  EXPECT_EQ(ref->Name, original.Name);
}

// 70000 is 0x11170, so its low 16 bits are 0x1170, or 4464, and its high half is 1. When the top
// byte of the extension has bit 0x01, 0x04 or 0x10, the reader rebuilds 1 * 65536 + 4464 = 70000.
// The extension must already hold that high half; the test supplies it.
TEST(SpectrumRecord, WideIdNumbersFollowTheLibraryKindBits) {
  struct Case {
    uint32_t idExtension;
    int32_t idBack;
  };
  const Case cases[] = {
      {0x01000001, 70000},   // kind bit 0x01: the low half holds the high half of the ID
      {0x04000001, 70000},
      {0x10000001, 70000},
      {0x02000001, 4464},    // other kinds: only the low 16 bits travel
      {0x00000001, 4464},
      {0x81000001, 70000},   // the byte is read signed; bit 0x01 still counts
  };
  for (const Case& c : cases) {
    RecordWithBuffers rec;
    Spectrum s;
    s.IdNumber = 70000;
    // 0x81000001 does not fit a positive int32_t, hence the unsigned table column and the cast.
    s.IdExtension = static_cast<int32_t>(c.idExtension);
    const Spectrum back = ThroughRecord(s, rec);
    EXPECT_EQ(rec->idLow, 4464) << std::hex << c.idExtension;
    EXPECT_EQ(back.IdNumber, c.idBack) << std::hex << c.idExtension;
    EXPECT_EQ(back.IdExtension, s.IdExtension);
  }
}

// Comment and contributor share one text field in the record, and textIsContributor decides where
// a read puts it.
TEST(SpectrumRecord, ContributorOrComment) {
  RecordWithBuffers rec;
  std::strcpy(rec->text, "measured at 70 eV");
  rec->textIsContributor = 0;
  Spectrum s;
  SpectrumFromEngineRecord(s, rec.record());
  EXPECT_EQ(s.Comment, "measured at 70 eV");
  EXPECT_EQ(s.Contributor, "");

  // The same spectrum is read into again, so the comment left by the first read must be cleared,
  // not just the contributor set.
  rec->textIsContributor = 1;
  SpectrumFromEngineRecord(s, rec.record());
  EXPECT_EQ(s.Contributor, "measured at 70 eV");
  EXPECT_EQ(s.Comment, "");

  RecordWithBuffers commentOnly;
  Spectrum c;
  c.Comment = "comment";
  SpectrumToEngineRecord(c, commentOnly.record());
  EXPECT_STREQ(commentOnly->text, "comment");

  // There is room for only one of the two, and the contributor takes precedence when both are
  // present.
  RecordWithBuffers both;
  c.Contributor = "contributor";
  SpectrumToEngineRecord(c, both.record());
  EXPECT_STREQ(both->text, "contributor");
}

// Each limit is one less than the field size, leaving room for the terminating zero: 511 of 512
// for the name, 23 of 24 for the formula, 2047 of 2048 for the text.
TEST(SpectrumRecord, TextsAreCutToTheirFields) {
  RecordWithBuffers rec;
  Spectrum s;
  s.Name = std::string(600, 'n');
  s.Formula = std::string(30, 'C');
  s.Comment = std::string(3000, 'c');
  s.Synonyms = {std::string(1500, 's')};
  // Has to be empty, as a contributor would take the text field in place of the comment being
  // measured.
  s.Contributor = "";
  const Spectrum back = ThroughRecord(s, rec);
  EXPECT_EQ(back.Name, std::string(511, 'n'));
  EXPECT_EQ(back.Formula, std::string(23, 'C'));
  EXPECT_EQ(back.Comment, std::string(2047, 'c'));
  EXPECT_THAT(back.Synonyms, ElementsAre(std::string(1023, 's')));

  // Characters the engine's code page lacks become '?'; the others convert both ways.
  Spectrum greek;
  // The first letter is a full-width D, several bytes in UTF-8, yet it must turn into a single
  // '?'.
  greek.Name = "Ｄiphenyl ä";
  RecordWithBuffers rec2;
  EXPECT_EQ(ThroughRecord(greek, rec2).Name, "?iphenyl ä");
  // In the record ä is one byte at index 9, after '?', seven letters and a space. The cast matters
  // where char is signed, since 0xE4 would otherwise compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(rec2->name[9]), 0xE4);
}

TEST(SpectrumRecord, StringListHoldsExtraFieldsFirst) {
  RecordWithBuffers rec;
  Spectrum s;
  s.Synonyms = {"Ethyl alcohol"};
  s.ExtraFields = {"$:04212.1"};
  const Spectrum back = ThroughRecord(s, rec);
  EXPECT_EQ(rec->stringListCount, 2);
  // Both kinds share one run of zero-terminated strings: 9 + 1 bytes for the extra field and 13 +
  // 1 for the synonym make 24. On reading, the item with the "$:" prefix goes back to ExtraFields.
  // The explicit length keeps the embedded zeros in the comparison.
  EXPECT_EQ(std::string(rec.stringList().data(), 24), std::string("$:04212.1\0Ethyl alcohol\0", 24));
  EXPECT_THAT(back.ExtraFields, ElementsAre("$:04212.1"));
  EXPECT_THAT(back.Synonyms, ElementsAre("Ethyl alcohol"));
}

TEST(SpectrumRecord, StringListLimits) {
  Spectrum s;
  for (int i = 0; i < 200; ++i) {
    std::string synonym = "synonym " + std::to_string(i);
    // Equal lengths make the arithmetic simple: 30 characters and a terminator are 31 bytes each,
    // and 200 of them need 6200, more than the list may take.
    synonym.resize(30, '.');
    s.Synonyms.push_back(synonym);
  }
  struct Case {
    int stringLimit;
    size_t bufferSize;
    int32_t written;
  };
  // The string limit, the stated buffer size and the 4600-byte bound all apply, and whichever is
  // reached first ends the list. A limit of 500 changes nothing because only 148 strings fit.
  const Case cases[] = {
      {-1, 4600, 148},   // 148 x 31 = 4588 bytes; the 149th would reach 4619
      {-1, 9000, 148},   // a larger buffer still takes the list only below 4600 bytes
      {0, 4600, 0},
      {5, 4600, 5},
      {500, 4600, 148},
      {-1, 100, 3},      // a smaller buffer is never written past: 3 x 31 = 93
  };
  for (const Case& c : cases) {
    RecordWithBuffers rec(c.bufferSize + 16);
    // The record is told of 16 bytes fewer than really exist, so an overrun lands in the guard
    // bytes instead of foreign memory.
    rec->stringListSize = static_cast<int32_t>(c.bufferSize);
    std::memset(rec.stringList().data() + c.bufferSize, 'Z', 16);  // guard bytes after the buffer
    const Spectrum back = ThroughRecord(s, rec, c.stringLimit);
    EXPECT_EQ(rec->stringListCount, c.written) << c.stringLimit << "/" << c.bufferSize;
    ASSERT_EQ(back.Synonyms.size(), static_cast<size_t>(c.written));
    if (c.written > 0) {
      // The list is cut at its end: with 148 written, the last one back is number 147 of the
      // original.
      EXPECT_EQ(back.Synonyms.back(), s.Synonyms[static_cast<size_t>(c.written) - 1]);
    }
    EXPECT_EQ(std::string(rec.stringList().data() + c.bufferSize, 16), std::string(16, 'Z'));
  }
}

TEST(SpectrumRecord, NoBuffersNoLists) {
  auto record = std::make_unique<EngineSpectrumRecord>();
  // A zeroed record has null buffer pointers and zero sizes. The conversion must then succeed
  // without lists, while the peaks still travel because they are held in the record itself.
  std::memset(record.get(), 0, sizeof *record);
  const Spectrum original = RichSpectrum();
  ASSERT_EQ(SpectrumToEngineRecord(original, *record), kSpectrumRecordOk);
  EXPECT_EQ(record->stringListCount, 0);
  EXPECT_EQ(record->annotationLineCount, 0);
  Spectrum back;
  SpectrumFromEngineRecord(back, *record);
  EXPECT_THAT(back.Synonyms, IsEmpty());
  EXPECT_THAT(back.Annotations, IsEmpty());
  EXPECT_EQ(back.Peaks.size(), original.Peaks.size());
}

TEST(SpectrumRecord, AnnotationLines) {
  RecordWithBuffers rec;
  Spectrum s;
  // A line is m/z, TAB, abundance, then a TAB and the text only if there is text. The third item
  // has a TAB inside its text to show that just the first two separate fields.
  s.Annotations = {{"57", "999", "C4H9+"}, {"57", "999", ""}, {"41.0386", "12", "C3H5+ \tsecond"}};
  const Spectrum back = ThroughRecord(s, rec);
  ASSERT_EQ(rec->annotationLineCount, 3);
  EXPECT_STREQ(rec->annotationLines[0], "57\t999\tC4H9+");
  EXPECT_STREQ(rec->annotationLines[1], "57\t999");
  ASSERT_EQ(back.Annotations.size(), 3u);
  EXPECT_EQ(back.Annotations[0].text, "C4H9+");
  EXPECT_EQ(back.Annotations[1].abundance, "999");
  EXPECT_EQ(back.Annotations[1].text, "");
  EXPECT_EQ(back.Annotations[2].text, "C3H5+ \tsecond");  // everything after the second TAB
}

// Annotations are passed all together or not at all when there are too few slots or bytes, unlike
// strings, which are cut to as many as fit.
TEST(SpectrumRecord, AnnotationsThatDoNotFitAreNotPassed) {
  Spectrum s;
  s.Annotations.assign(11, PeakAnnotation{"100", "50", "label"});
  {
    RecordWithBuffers rec(kStringListBufferSize, kAnnotationBufferSize, 10);  // too few line slots
    ThroughRecord(s, rec);
    EXPECT_EQ(rec->annotationLineCount, 0);
  }
  {
    // "100", "50" and "label" with two TABs are 12 characters, 13 with the terminator, so the
    // eleven lines need 143 bytes.
    RecordWithBuffers rec(kStringListBufferSize, 100);  // 11 lines of 13 bytes do not fit 100
    const Spectrum back = ThroughRecord(s, rec);
    EXPECT_EQ(rec->annotationLineCount, 0);
    EXPECT_THAT(back.Annotations, IsEmpty());
  }
  {
    // A line cut to its limit keeps its own line: the next one is not swallowed.
    Spectrum longText;
    longText.Annotations = {{"1", "2", std::string(2000, 'x')}, {"3", "4", "y"}};
    RecordWithBuffers rec;
    const Spectrum back = ThroughRecord(longText, rec);
    ASSERT_EQ(back.Annotations.size(), 2u);
    // The limit covers the whole line, so after "1", TAB, "2", TAB there is room for 1018 of the
    // 2000 characters.
    EXPECT_EQ(std::strlen(rec->annotationLines[0]), 1022u);
    EXPECT_EQ(back.Annotations[1].text, "y");
  }
}

TEST(SpectrumRecord, AnnotationLineWithoutTabDropsThemAll) {
  RecordWithBuffers rec;
  Spectrum s;
  s.Annotations = {{"57", "999", "C4H9+"}, {"58", "10", ""}};
  ThroughRecord(s, rec);
  // The second annotation has no text, so its line held a single TAB, at index 2. Losing it
  // discards the intact first line too, whereas a bad line pointer keeps the lines before it, as
  // the damage table shows.
  rec->annotationLines[1][2] = ' ';  // "58 10": no TAB left
  Spectrum back;
  SpectrumFromEngineRecord(back, rec.record());
  EXPECT_THAT(back.Annotations, IsEmpty());
}

TEST(SpectrumRecord, RiValuesPackIntoThreeSlots) {
  RecordWithBuffers rec;
  Spectrum s;
  s.RiValues = {{'N', 1234, 5, 12}};
  const Spectrum back = ThroughRecord(s, rec);
  // The number of values sits in the upper four bits, so one value reads as 1 << 4 = 16.
  EXPECT_EQ(rec->riCountByte, 16);
  EXPECT_EQ(rec->riColumns[0], 78);
  // The index fills the low 14 bits, the deviation starts at bit 14 and the count at bit 22: 1234
  // + 81920 + 50331648 = 50414802. The column letter is kept apart, 'N' as 78.
  EXPECT_EQ(rec->riValues[0], 1234u + 5u * (1u << 14) + 12u * (1u << 22));
  ASSERT_EQ(back.RiValues.size(), 1u);
  EXPECT_EQ(back.RiValues[0].column, 'N');
  EXPECT_EQ(back.RiValues[0].index, 1234);
  EXPECT_EQ(back.RiValues[0].deviation, 5);
  EXPECT_EQ(back.RiValues[0].count, 12);

  // More than three values: three are packed, nothing is written past the area, and the low
  // four bits of the count byte are kept.
  RecordWithBuffers many;
  many->riCountByte = 0x0A;
  Spectrum five;
  // Seventeen would also overflow the four-bit count: 17 << 4 is 0x110, whose low byte claims one
  // value. The number must be limited to three before it is shifted.
  for (int i = 0; i < 17; ++i) five.RiValues.push_back({'M', 100 + i, i, i});
  ASSERT_EQ(SpectrumToEngineRecord(five, many.record()), kSpectrumRecordOk);
  // Three values give 0x30, joined with the 0x0A that was there before.
  EXPECT_EQ(many->riCountByte, 0x3A);
  EXPECT_EQ(many->trailingByte, 0x20);
  Spectrum backMany;
  SpectrumFromEngineRecord(backMany, many.record());
  ASSERT_EQ(backMany.RiValues.size(), 3u);
  EXPECT_EQ(backMany.RiValues[2].index, 102);

  // A damaged count nibble is read as at most three values.
  many->riCountByte = 0xF0;
  SpectrumFromEngineRecord(backMany, many.record());
  EXPECT_EQ(backMany.RiValues.size(), 3u);
  many->riCountByte = 0x00;
  SpectrumFromEngineRecord(backMany, many.record());
  EXPECT_THAT(backMany.RiValues, IsEmpty());
}

TEST(SpectrumRecord, MoreThan800PeaksIsRefusedAndNothingWritten) {
  Spectrum s;
  s.Name = "Heavy";
  for (int i = 0; i < 801; ++i) s.Peaks.push_back({i + 1, 10});
  RecordWithBuffers rec;
  // Keeps an image of the whole record, so even a single field written before the peak check would
  // be noticed.
  const std::string before(reinterpret_cast<const char*>(&rec.record()), sizeof(EngineSpectrumRecord));
  EXPECT_EQ(SpectrumToEngineRecord(s, rec.record()), kSpectrumRecordTooManyPeaks);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec.record()), sizeof(EngineSpectrumRecord)), before);
  EXPECT_EQ(SpectrumRecordErrorText(kSpectrumRecordTooManyPeaks, s),
            "The spectrum \"Heavy\" has 801 peaks; the search engine takes at most 800.");

  // Exactly 800 peaks are still accepted, so the limit is inclusive.
  s.Peaks.pop_back();
  EXPECT_EQ(ThroughRecord(s, rec).Peaks.size(), 800u);
}

TEST(SpectrumRecord, DamagedCountsAreClamped) {
  RecordWithBuffers rec;
  Spectrum s = RichSpectrum();
  ThroughRecord(s, rec);

  struct Case {
    const char* what;
    void (*damage)(EngineSpectrumRecord&);
    size_t peaks;
    size_t annotations;
    size_t strings;
  };
  // Each row lists the peaks, annotations and strings expected after one kind of damage to a
  // record with 5, 2 and 5 of them. Reading lines stops at the first bad pointer, so a bad second
  // line leaves one and a null first line leaves none. A negative count reads as zero.
  const Case cases[] = {
      {"peak count above 800", [](EngineSpectrumRecord& r) { r.peakCount = 5000; }, 800, 2, 5},
      {"negative peak count", [](EngineSpectrumRecord& r) { r.peakCount = -3; }, 0, 2, 5},
      {"no peaks", [](EngineSpectrumRecord& r) { r.peakCount = 0; }, 0, 2, 5},
      {"line count above the line array", [](EngineSpectrumRecord& r) { r.annotationLineCount = 1 << 30; }, 5, 2, 5},
      {"line count above capacity 1", [](EngineSpectrumRecord& r) {
         r.annotationLineCount = 2;
         r.annotationLineCapacity = 1;
       }, 5, 1, 5},
      {"line pointer outside the buffer", [](EngineSpectrumRecord& r) { r.annotationLines[1] = r.annotationBuffer - 1; }, 5, 1, 5},
      {"null line pointer", [](EngineSpectrumRecord& r) { r.annotationLines[0] = nullptr; }, 5, 0, 5},
      // The five strings take 81 bytes; every zero byte after them reads as one empty string,
      // up to the end of the buffer and no further.
      {"string count above the buffer", [](EngineSpectrumRecord& r) { r.stringListCount = 1 << 30; }, 5, 2, 5 + 4600 - 81},
      {"negative string count", [](EngineSpectrumRecord& r) { r.stringListCount = -1; }, 5, 2, 0},
  };
  for (const Case& c : cases) {
    // A new record for each row keeps one row's damage out of the next.
    RecordWithBuffers damaged;
    ThroughRecord(s, damaged);
    c.damage(damaged.record());
    Spectrum back;
    SpectrumFromEngineRecord(back, damaged.record());
    EXPECT_EQ(back.Peaks.size(), c.peaks) << c.what;
    EXPECT_EQ(back.Annotations.size(), c.annotations) << c.what;
    EXPECT_EQ(back.Synonyms.size() + back.ExtraFields.size(), c.strings) << c.what;
  }

  // Texts filled to the last byte without a terminator are read no further than their field.
  RecordWithBuffers full;
  // The writer always leaves room for a terminator, but the reader must not depend on it: here it
  // returns all 512 bytes of the name, one more than a write can store.
  std::memset(full->name, 'A', sizeof full->name);
  std::memset(full->formula, 'B', sizeof full->formula);
  std::memset(full->text, 'C', sizeof full->text);
  std::memset(full.stringList().data(), 'D', full.stringList().size());
  // Two strings are claimed, but with no zero byte the first one runs to the end of the buffer and
  // there is no second.
  full->stringListCount = 2;
  Spectrum back;
  SpectrumFromEngineRecord(back, full.record());
  EXPECT_EQ(back.Name.size(), 512u);
  EXPECT_EQ(back.Formula.size(), 24u);
  EXPECT_EQ(back.Comment.size(), 2048u);
  EXPECT_THAT(back.Synonyms, ElementsAre(std::string(4600, 'D')));
}

TEST(SpectrumRecord, RelatedSpectraAreBoundedByTheArray) {
  RecordWithBuffers rec;
  for (int i = 0; i < kEngineMaxRelated; ++i) rec->related[i] = EngineRelatedSpectrum{100 + i, 7, static_cast<int8_t>(i)};
  // The claimed 99 exceeds the array, so the read stops after its ten entries.
  rec->relatedCount = 99;
  std::vector<SpectrumLocator> related = RelatedSpectraOfRecord(rec.record());
  ASSERT_EQ(related.size(), 10u);
  EXPECT_EQ(related[9].id, 109);
  EXPECT_EQ(related[9].extra, 7);
  EXPECT_EQ(related[9].library, 9);
  rec->relatedCount = -1;
  EXPECT_THAT(RelatedSpectraOfRecord(rec.record()), IsEmpty());
  rec->relatedCount = 2;
  EXPECT_EQ(RelatedSpectraOfRecord(rec.record()).size(), 2u);
}

}  // namespace

}  // namespace tolvan
