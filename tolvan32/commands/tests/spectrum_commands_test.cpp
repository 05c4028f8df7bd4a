// Reading, adding, replacing and deleting spectra through EngineCall.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "tolvan32/index/library_writer.h"
#include "platform/testing/test_support.h"
#include "tolvan32/store/packed_mass.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

// A real spectrum with every other field the record can carry set to something distinct.
StoredSpectrum RichSpectrum(StoredSpectrum s) {
  s.registryNumber = 123456;
  s.extraNumber = 77;
  s.otherDbFlags = 0x1A5;
  s.textIsContributor = true;
  // Appended after the strings the sample already holds, so the read must return a longer list in
  // the same order, not just the added entries.
  s.strings.push_back("$:0470.1");
  s.strings.push_back("a synonym");
  s.annotations = {"57\t999\tC4H9+", "41\t300", "29\t120\tC2H5+"};
  s.ionMode = 'N';
  s.spareByte1 = 3;
  // A negative value shows that the sign survives the trip through the record and the library.
  s.spareByte2 = -4;
  s.charge = 2;
  s.precursorMz = PackMass(248.0706);
  s.riCountByte = 0x2 << 4 | 0x5;  // two values; the low nibble is kept
  s.riColumns = {'N', 'P', 0};
  // Each word packs three numbers: one from bit 0, one from bit 14 and one from bit 22. The lowest
  // must stay under 16384 so as not to run into the next, which 1234 and 2100 do.
  s.riValues = {1234u | 5u << 14 | 12u << 22, 2100u | 1u << 14 | 3u << 22, 0};
  // The empty braces give the entries not set below a definite value. ExpectSameContents compares
  // the whole structure byte for byte, so unset entries count as well.
  StructureRecord st{};
  st.pointCount = 3;
  st.pointX[0] = 100;
  st.pointY[0] = 200;
  st.pointX[1] = 150;
  st.pointY[1] = 230;
  // The third point lies on the first, (100, 200). A reader that merged points with equal
  // coordinates would change the count of three and fail the comparison.
  st.pointX[2] = 100;
  st.pointY[2] = 200;
  st.bondEndCount = 2;
  st.bondType[0] = 1;
  st.labelCount = 1;
  st.labelX[0] = 150;
  st.labelY[0] = 230;
  // The label belongs to point 1 and repeats its coordinates, 150 and 230, so index and position
  // agree.
  st.labelPoint[0] = 1;
  std::strcpy(st.labelText, "O");
  st.mode = 17;
  s.structure = st;
  return s;
}

// Converts the record back with SpectrumFromRecord and compares stored fields rather than raw
// record bytes. The identifier, stamp and locator are not compared, since the library assigns
// them; callers check those themselves. A failed ASSERT here returns from this helper, while the
// calling test goes on.
void ExpectSameContents(const StoredSpectrum& want, const EngineSpectrumRecord& got) {
  StoredSpectrum back;
  ASSERT_TRUE(SpectrumFromRecord(got, &back, nullptr));
  EXPECT_EQ(back.name, want.name);
  EXPECT_EQ(back.formula, want.formula);
  EXPECT_EQ(back.text, want.text);
  EXPECT_EQ(back.textIsContributor, want.textIsContributor);
  EXPECT_EQ(back.casNumber, want.casNumber);
  EXPECT_EQ(back.registryNumber, want.registryNumber);
  EXPECT_EQ(back.nominalMW, want.nominalMW);
  EXPECT_EQ(back.extraNumber, want.extraNumber);
  EXPECT_EQ(back.otherDbFlags, want.otherDbFlags);
  // Must be an ASSERT: the loop below indexes both lists by the wanted size and would read past a
  // shorter one.
  ASSERT_EQ(back.peaks.size(), want.peaks.size());
  for (size_t i = 0; i < want.peaks.size(); ++i) {
    EXPECT_EQ(back.peaks[i].mz, want.peaks[i].mz);
    EXPECT_EQ(back.peaks[i].abundance, want.peaks[i].abundance);
  }
  EXPECT_EQ(back.strings, want.strings);
  EXPECT_EQ(back.annotations, want.annotations);
  EXPECT_EQ(back.ionMode, want.ionMode);
  EXPECT_EQ(back.spareByte1, want.spareByte1);
  EXPECT_EQ(back.spareByte2, want.spareByte2);
  EXPECT_EQ(back.charge, want.charge);
  EXPECT_EQ(back.precursorMz, want.precursorMz);
  EXPECT_EQ(back.exactMass, want.exactMass);
  EXPECT_EQ(back.riCountByte, want.riCountByte);
  EXPECT_EQ(back.riColumns, want.riColumns);
  EXPECT_EQ(back.riValues, want.riValues);
  // Stops here if one side has no structure, because the memcmp below dereferences both.
  ASSERT_EQ(back.structure.has_value(), want.structure.has_value());
  if (want.structure) {
    EXPECT_EQ(std::memcmp(&*back.structure, &*want.structure, sizeof(StructureRecord)), 0);
  }
}

// The library sits at position 1 behind an empty one, so a command that ignored the position would
// store to or read from the wrong library and fail.
TEST_F(EngineTest, AddedSpectrumReadsBackWithEveryField) {
  auto sample = Sample(1);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const StoredSpectrum want = RichSpectrum(sample[0]);
  const auto lib = CreateUserLibrary("user");
  ASSERT_EQ(Register({CreateUserLibrary("first"), lib}), kEngineOk);

  Record in;
  FillRecord(want, in);
  Request add(ENGINE_ADD_SPECTRUM);
  add.At(1);
  add.r.record = in.rec.get();
  add.r.riFlags = 0x01;
  ASSERT_EQ(add.Call(), kEngineOk);
  // The identifier, stamp and locator come back in the caller's record.
  EXPECT_EQ(in->idLow, 1);
  // The top byte is 0x02 for a user library, and the low bits hold the identifier's part above 16
  // bits, which is zero for identifier 1.
  EXPECT_EQ(static_cast<uint32_t>(in->idExtension), 0x02000000u);
  EXPECT_EQ(in->locatorId, 1);
  EXPECT_EQ(in->locatorLibrary, 1);
  EXPECT_NE(in->recordStamp, 0);

  // The three read commands must fill the record alike, so the same checks run for each. A fresh
  // record per pass keeps one read from passing on the results of another.
  for (int32_t code : {ENGINE_READ_SPECTRUM, ENGINE_READ_HIT, ENGINE_READ_HIT_FOR_QUERY}) {
    Record out;
    ASSERT_EQ(Read(1, 1, *out, code), kEngineOk) << code;
    ExpectSameContents(want, *out);
    EXPECT_EQ(RecordIdentifier(*out), 1);
    EXPECT_EQ(out->locatorId, 1);
    EXPECT_EQ(out->locatorLibrary, 1);
    EXPECT_EQ(out->recordStamp, in->recordStamp);
    EXPECT_EQ(int32_t{out->structureId}, 1);
    EXPECT_EQ(int{out->structureSource}, 28);
    EXPECT_EQ(int{out->structureIndex}, 1);
    EXPECT_EQ(out->stringListCount, static_cast<int32_t>(want.strings.size()));
    EXPECT_EQ(out->annotationLineCount, 3);
    EXPECT_STREQ(out->annotationLines[0], "57\t999\tC4H9+");
    EXPECT_EQ(out->relatedCount, 0);
  }
}

// The reads of a hit list share one read transaction: while it is held another process
// cannot commit to the library (so the reads really skip the lock), and the end of the
// hold, or any other command (a write through the engine among them), lets it commit again.
TEST_F(EngineTest, HeldReadsShareOneTransactionUntilTheyEndOrAnotherCommandComes) {
  auto sample = Sample(3);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto folder = BuildLibrary("held", LibraryKind::kUser, sample);
  ASSERT_EQ(Register({folder}), kEngineOk);
  // A second connection of its own plays the other process, since SQLite's locks also work between
  // connections.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder / StoreFileName(LibraryKind::kUser)).c_str(), &other), SQLITE_OK);
  // The update changes no value but still has to take the write lock and commit. If COMMIT is
  // refused because a reader holds the file, sqlite3_exec stops and leaves the transaction open.
  // The rollback then frees the lock; without it the next attempt would fail at BEGIN and the
  // engine's own write would be blocked.
  const auto otherCommits = [&] {
    const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE meta SET value = value; COMMIT;", nullptr, nullptr, nullptr);
    if (sqlite3_get_autocommit(other) == 0) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK;
  };
  const auto readAll = [&] {
    for (int32_t id = 1; id <= 3; ++id) {
      Record out;
      ASSERT_EQ(Read(0, id, *out, ENGINE_READ_HIT), kEngineOk);
      StoredSpectrum back;
      ASSERT_TRUE(SpectrumFromRecord(*out, &back, nullptr));
      EXPECT_EQ(back.name, sample[static_cast<size_t>(id - 1)].name);
    }
  };
  // A commit must work before anything is held; otherwise the failure expected below would prove
  // nothing about the hold.
  ASSERT_TRUE(otherCommits());

  ASSERT_EQ(Request(ENGINE_BEGIN_READS).Call(), kEngineOk);
  readAll();
  EXPECT_FALSE(otherCommits()) << "the reads hold the library's read transaction";
  ASSERT_EQ(Request(ENGINE_END_READS).Call(), kEngineOk);
  EXPECT_TRUE(otherCommits());
  readAll();  // not held: each read its own
  EXPECT_TRUE(otherCommits());

  ASSERT_EQ(Request(ENGINE_BEGIN_READS).Call(), kEngineOk);
  readAll();
  // This record comes from the sample, not from a read, so it is added as a fourth spectrum
  // instead of replacing the first. The count of 4 below relies on that.
  Record in;
  FillRecord(sample[0], in);
  EXPECT_EQ(Add(0, *in), kEngineOk) << "a write ends the hold first";
  EXPECT_TRUE(otherCommits());
  int32_t count = 0;
  ASSERT_EQ(Count(0, &count), kEngineOk);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Request(ENGINE_END_READS).Call(), kEngineOk) << "nothing held is no error";
  sqlite3_close(other);
}

TEST_F(EngineTest, ReadHonoursEveryBufferCapacity) {
  StoredSpectrum s;
  s.name = "capacities";
  s.peaks = {{43, 999}};
  for (int i = 0; i < 5; ++i) s.strings.push_back("synonym number " + std::to_string(i));  // 17 bytes + NUL
  for (int i = 0; i < 5; ++i) s.annotations.push_back(std::to_string(40 + i) + "\t100\tion");
  ASSERT_EQ(Register({CreateUserLibrary("user")}), kEngineOk);
  Record in;
  FillRecord(s, in);
  ASSERT_EQ(Add(0, *in), kEngineOk);

  // Buffers with guard bytes behind the sizes the record gives.
  std::vector<char> strings(64, '#');
  std::vector<char> text(200, '#');
  std::vector<char*> lines(4, nullptr);
  Record out(0, 0, 0);
  out->stringList = strings.data();
  // One string takes 17 bytes with its terminator, so two use 34 of the 40 and a third would need
  // 51. It must be left out whole, not cut short.
  out->stringListSize = 40;  // room for two strings
  out->annotationBuffer = text.data();
  // The five lines need 11 bytes each with the terminator, 55 together, and would fit. The limit
  // that applies here is the line capacity of 2 set below, while the list itself has four places
  // to show an overrun.
  out->annotationBufferSize = 100;
  out->annotationLines = lines.data();
  out->annotationLineCapacity = 2;
  ASSERT_EQ(Read(0, 1, *out), kEngineOk);
  EXPECT_EQ(out->stringListCount, 2);
  EXPECT_STREQ(strings.data(), "synonym number 0");
  for (size_t i = 40; i < strings.size(); ++i) EXPECT_EQ(strings[i], '#') << i;
  EXPECT_EQ(out->annotationLineCount, 2);
  EXPECT_EQ(lines[2], nullptr);
  for (size_t i = 100; i < text.size(); ++i) EXPECT_EQ(text[i], '#') << i;

  // A record without buffers gets the rest and no texts.
  Record bare(0, 0, 0);
  ASSERT_EQ(Read(0, 1, *bare), kEngineOk);
  EXPECT_STREQ(bare->name, "capacities");
  EXPECT_EQ(bare->stringListCount, 0);
  EXPECT_EQ(bare->annotationLineCount, 0);
}

// The first 14 letters after "$:28" form the skeleton. The first three keys share it although
// their later parts differ, and the fourth does not. Spectrum 1 therefore has two relatives, 2 and
// 3, and is not counted as its own.
TEST_F(EngineTest, RelatedSpectraShareTheInchiKeySkeletonUpToTheCapacity) {
  const char* keys[] = {"$:28ALRLPDGCPYIVHP-UHFFFAOYSA-N", "$:28ALRLPDGCPYIVHP-UHFFFAOYSA-O",
                        "$:28ALRLPDGCPYIVHP-XXXXXXXXSA-N", "$:28ZZZZZZZZZZZZZZ-UHFFFAOYSA-N"};
  ASSERT_EQ(Register({CreateUserLibrary("user")}), kEngineOk);
  for (const char* key : keys) {
    StoredSpectrum s;
    s.name = key;
    s.strings = {key};
    s.peaks = {{50, 999}};
    Record in;
    FillRecord(s, in);
    ASSERT_EQ(Add(0, *in), kEngineOk);
  }
  const struct {
    int capacity;
    int found;
  } cases[] = {{10, 2}, {1, 1}, {0, 0}, {50, 2}};
  for (const auto& c : cases) {
    Record out;
    // This field works both ways: the caller puts in the room it has, and the read replaces it
    // with the number found. With room for 1 it returns 1, although two match.
    out->relatedCount = c.capacity;
    ASSERT_EQ(Read(0, 1, *out), kEngineOk);
    EXPECT_EQ(out->relatedCount, c.found) << c.capacity;
    if (c.found > 0) {
      EXPECT_EQ(int32_t{out->related[0].id}, 2);
      EXPECT_EQ(int{out->related[0].library}, 0);
    }
  }
  // Spectrum 4 shares its skeleton with no other, so the count must drop from the 10 put in to 0.
  Record other;
  other->relatedCount = 10;
  ASSERT_EQ(Read(0, 4, *other), kEngineOk);
  EXPECT_EQ(other->relatedCount, 0);
}

TEST_F(EngineTest, ARecordWithItsIdentifierReplacesTheSpectrumAndGetsANewStamp) {
  auto sample = Sample(2);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  ASSERT_EQ(Register({CreateUserLibrary("a"), CreateUserLibrary("b")}), kEngineOk);
  Record in;
  FillRecord(sample[0], in);
  ASSERT_EQ(Add(0, *in), kEngineOk);

  // Reading first gives the record its identifier and locator. Those make the following Add a
  // replacement of spectrum 1 instead of a new spectrum.
  Record edited;
  ASSERT_EQ(Read(0, 1, *edited), kEngineOk);
  const int32_t oldStamp = edited->recordStamp;
  std::strcpy(edited->name, "edited name");
  // Lowering the count is enough to drop the later peaks; their entries stay in the record but are
  // no longer part of the spectrum.
  edited->peakCount = 2;
  ASSERT_EQ(Add(0, *edited), kEngineOk);
  EXPECT_EQ(RecordIdentifier(*edited), 1);
  EXPECT_NE(edited->recordStamp, oldStamp);
  int32_t n = 0;
  ASSERT_EQ(Count(0, &n), kEngineOk);
  EXPECT_EQ(n, 1);
  Record back;
  ASSERT_EQ(Read(0, 1, *back), kEngineOk);
  EXPECT_STREQ(back->name, "edited name");
  EXPECT_EQ(back->peakCount, 2);
  EXPECT_EQ(back->recordStamp, edited->recordStamp);

  // Every replace changes the stamp, even within the same second.
  ASSERT_EQ(Add(0, *back), kEngineOk);
  EXPECT_NE(back->recordStamp, edited->recordStamp);

  // The same record sent to another library is a copy: a new spectrum there, nothing replaced.
  Record second;
  FillRecord(sample[1], second);
  ASSERT_EQ(Add(1, *second), kEngineOk);  // b holds spectrum 1 of its own
  ASSERT_EQ(Add(1, *back), kEngineOk);
  // The copy gets 2, the next free identifier in b. Had it kept its 1 from library a, it would
  // have overwritten the spectrum just stored there, which the read below rules out.
  EXPECT_EQ(RecordIdentifier(*back), 2);
  Record check;
  ASSERT_EQ(Read(1, 1, *check), kEngineOk);
  EXPECT_STREQ(check->name, sample[1].name.c_str());
  ASSERT_EQ(Count(0, &n), kEngineOk);
  EXPECT_EQ(n, 1);
}

TEST_F(EngineTest, DeleteCountAndIdentifierRange) {
  auto sample = Sample(5);
  if (sample.size() < 5) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  ASSERT_EQ(Register({CreateUserLibrary("user")}), kEngineOk);
  for (const auto& s : sample) {
    Record in;
    FillRecord(s, in);
    ASSERT_EQ(Add(0, *in), kEngineOk);
  }
  // A delete needs no more of the record than the identifier: the low part in idLow and the user
  // library's 0x02 in the top byte of idExtension.
  auto del = [&](int32_t id) {
    Record rec;
    rec->idLow = id;
    rec->idExtension = 0x02000000;
    Request r(ENGINE_DELETE_SPECTRUM);
    r.At(0);
    r.r.record = rec.rec.get();
    return r.Call();
  };
  int32_t n = 0, first = 0, last = 0;
  ASSERT_EQ(del(1), kEngineOk);
  ASSERT_EQ(del(5), kEngineOk);
  // A second delete of the same identifier reports that it is not found, and so does identifier 0,
  // as numbering starts at 1.
  EXPECT_EQ(del(5), kEngineNotFound);
  EXPECT_EQ(del(0), kEngineNotFound);
  ASSERT_EQ(Count(0, &n), kEngineOk);
  // The flag picks the end: false gives the lowest identifier, true the highest. With 1 and 5 gone
  // from 1 to 5, they are 2 and 4.
  ASSERT_EQ(IdEnd(0, false, &first), kEngineOk);
  ASSERT_EQ(IdEnd(0, true, &last), kEngineOk);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 4);
  Record gone;
  EXPECT_EQ(Read(0, 5, *gone), kEngineNotFound);
  // Identifiers are not given twice: the next spectrum gets 6, not 5.
  Record in;
  FillRecord(sample[0], in);
  ASSERT_EQ(Add(0, *in), kEngineOk);
  EXPECT_EQ(RecordIdentifier(*in), 6);
}

TEST_F(EngineTest, ReferenceLibrariesAreReadOnlyAndCarryWideIdentifiers) {
  auto sample = Sample(2);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto main = dir_ / "BASEREF";
  {
    std::unique_ptr<LibraryWriter> w;
    ASSERT_EQ(LibraryWriter::Create(main, LibraryKind::kMain, &w), kEngineOk);
    sample[0].id = 123456;
    ASSERT_EQ(w->Add(sample[0], true), kEngineOk);
    ASSERT_EQ(w->Finish(), kEngineOk);
  }
  ASSERT_EQ(Register({main}), kEngineOk);
  Record out;
  ASSERT_EQ(Read(0, 123456, *out), kEngineOk);
  // 123456 is 1 * 65536 + 57920, so idLow holds 57920 and the extension holds 1 below the 0x01 of
  // a main library.
  EXPECT_EQ(out->idLow, 123456 & 0xFFFF);
  EXPECT_EQ(static_cast<uint32_t>(out->idExtension), 0x01000000u | (123456u >> 16));
  EXPECT_EQ(RecordIdentifier(*out), 123456);

  EXPECT_EQ(Add(0, *out), kEngineReadOnlyLibrary);
  Request del(ENGINE_DELETE_SPECTRUM);
  del.At(0, kSelectionKindMain);
  del.r.record = out.rec.get();
  EXPECT_EQ(del.Call(), kEngineReadOnlyLibrary);
  // The count proves that neither refused command changed the library.
  int32_t n = 0;
  ASSERT_EQ(Count(0, &n), kEngineOk);
  EXPECT_EQ(n, 1);
}

TEST_F(EngineTest, UserIdentifiersAbove16BitsCarryTheWideBit) {
  const auto user = dir_ / "big";
  {
    std::unique_ptr<LibraryWriter> w;
    ASSERT_EQ(LibraryWriter::Create(user, LibraryKind::kUser, &w), kEngineOk);
    StoredSpectrum s;
    s.name = "wide";
    s.peaks = {{77, 999}};
    s.id = 70000;
    ASSERT_EQ(w->Add(s, true), kEngineOk);
    // With true the writer takes the identifier from the spectrum, so a second 70000 clashes and
    // is refused. The library stays usable, and Finish still succeeds.
    s.id = 70000;
    EXPECT_EQ(w->Add(s, true), kEngineLibraryExists);
    ASSERT_EQ(w->Finish(), kEngineOk);
  }
  ASSERT_EQ(Register({user}), kEngineOk);
  Record out;
  ASSERT_EQ(Read(0, 70000, *out), kEngineOk);
  // 70000 is 65536 + 4464: the low part goes here and the 1 into the extension, whose top byte
  // then also carries kWideUserIdBit.
  EXPECT_EQ(out->idLow, 4464);
  EXPECT_EQ(static_cast<uint32_t>(out->idExtension), (0x02u | kWideUserIdBit) << 24 | 1u);
  EXPECT_EQ(RecordIdentifier(*out), 70000);
  // The next spectrum added through the engine follows it.
  Record in;
  StoredSpectrum next;
  next.name = "next";
  FillRecord(next, in);
  ASSERT_EQ(Add(0, *in), kEngineOk);
  EXPECT_EQ(RecordIdentifier(*in), 70001);
}

TEST_F(EngineTest, BadRecordsAreRefusedAndNothingIsStored) {
  ASSERT_EQ(Register({CreateUserLibrary("user")}), kEngineOk);
  Record rec;
  std::strcpy(rec->name, "too many peaks");
  // One above the limit, the smallest count that must be refused. The negative count below tests
  // the other end.
  rec->peakCount = kEngineMaxPeaks + 1;
  EXPECT_EQ(Add(0, *rec), kEngineBadArgument);
  rec->peakCount = -1;
  EXPECT_EQ(Add(0, *rec), kEngineBadArgument);
  Request noRecord(ENGINE_ADD_SPECTRUM);
  noRecord.At(0);
  EXPECT_EQ(noRecord.Call(), kEngineBadArgument);
  Request readNoRecord(ENGINE_READ_SPECTRUM);
  readNoRecord.r.spectrumId = 1;
  EXPECT_EQ(readNoRecord.Call(), kEngineBadArgument);
  // Starts at -1 so that a count command that wrote nothing could not pass for an empty library.
  int32_t n = -1;
  ASSERT_EQ(Count(0, &n), kEngineOk);
  EXPECT_EQ(n, 0);
  Record out;
  EXPECT_EQ(Read(0, 1, *out), kEngineNotFound);
  // A negative identifier is answered like a missing one, not as a bad argument.
  EXPECT_EQ(Read(0, -5, *out), kEngineNotFound);
}

}  // namespace
}  // namespace tolvan32::testing
