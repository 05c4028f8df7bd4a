#include "tolvan/engine_client/spectrum_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/packed_mass.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/testing/spectrum_test_support.h"

namespace tolvan {

namespace {

// Builds expected stream bytes by hand, independent of the stream writer.
class Bytes {
 public:
  Bytes& I32(int64_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return *this;
  }
  Bytes& B(unsigned v) {
    bytes_.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& Str(const std::string& narrow) {
    I32(static_cast<int64_t>(narrow.size()));
    bytes_ += narrow;
    return *this;
  }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
};

Spectrum SmallSpectrum() {
  Spectrum s;
  s.IdNumber = 17;
  s.CasNumber = 64175;
  s.RegistryNumber = 3;
  s.NominalMW = 46;
  s.ExtraNumber = -1;
  s.IdExtension = 0x01000002;
  s.Name = "Éthanol";
  s.Formula = "C2H6O";
  s.Contributor = "KESP";
  s.Comment = "";
  s.Peaks = {{31, 999}, {45, 0}};
  s.OtherDbFlags = 0x8001;
  s.Locator = SpectrumLocator{0x01020304, 0xAB, -2};
  s.StructureLocator = StructureLocator{-7, 64, -101};
  s.RecordStamp = 0x7F000001;
  s.Synonyms = {"Alcohol"};
  s.ExtraFields = {"$:00ms1"};
  s.PrecursorMz = 0x44000000;
  s.ExactMass = 0xFFFFFFFF;
  s.Annotations = {{"31", "999", "CH3O+"}};
  s.RiValues = {{'N', 463, 3, 25}};
  s.IonMode = 'P';
  s.SpareByte1 = 1;
  s.SpareByte2 = -1;
  s.Charge = 2;
  return s;
}

TEST(SpectrumStream, ByteExactForm) {
  OutStream out;
  WriteSpectrumToStream(out, SmallSpectrum());

  Bytes expected;
  expected.I32(17).I32(64175).I32(3).I32(46).I32(-1).I32(0x01000002);
  expected.Str("\xC9thanol").Str("C2H6O").Str("KESP").Str("");
  expected.I32(2).I32(31).I32(999).I32(45).I32(0);
  expected.I32(0x8001);
  expected.B(0x04).B(0x03).B(0x02).B(0x01).B(0xAB).B(0xFE).B(0).B(0);  // locator + padding
  expected.I32(-7).B(64).B(0x9B).B(0).B(0);                           // structure locator
  expected.I32(0x7F000001);
  expected.I32(1).Str("Alcohol");
  expected.I32(1).Str("$:00ms1");
  expected.I32(0x44000000).I32(0xFFFFFFFF);
  expected.I32(1).Str("31").Str("999").Str("CH3O+");
  expected.I32(1).I32('N').I32(463).I32(3).I32(25);
  expected.B('P').B(1).B(0xFF).B(2);
  // The empty structure: mode, no points, no ring centres, no labels, three empty byte arrays.
  expected.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);

  EXPECT_EQ(out.bytes(), expected.str());
}

TEST(SpectrumStream, RoundTripRestoresEveryField) {
  const Spectrum original = RichSpectrum();
  OutStream out;
  WriteSpectrumToStream(out, original);
  InStream in(out.bytes());
  Spectrum back;
  ReadSpectrumFromStream(in, back);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(in.remaining(), 0u);
  ExpectSameSpectrum(original, back);
}

// Synonyms in the stream: a library spectrum's in the library form, as held. A spectrum in
// memory holds the user's letters; one with a letter the library form uses as a code is
// written marked, and an unmarked one, as every older file holds them, reads in the library
// form, decoded. A state file written before therefore reads as it did.
TEST(SpectrumStream, SynonymsKeepTheirLettersAndOlderFilesReadAsBefore) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    int8_t library;
    std::string synonym;  // as held
    std::string bytes;    // as written
  } cases[] = {
      {"in memory, code letters", kLocatorImported, "syn M\u00fcller \u00e7 \u00f1",
       mark + "syn M\u00fcller \u00e7 \u00f1"},
      {"in memory, Greek", kLocatorImported, "\u03b2-Pinene", mark + "\u03b2-Pinene"},
      {"in memory, Latin-1 without codes", kLocatorEdited, "Gl\u00f6ckner",
       "Gl\xF6"
       "ckner"},
      {"in memory, CJK", kLocatorImported, "\u4e2d\u6587", mark + "\u4e2d\u6587"},
      {"library", 1, "\u00e1-Pinene M\u00fcller", "\xE1-Pinene M\xFCller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spectrum s;
    s.Locator = SpectrumLocator{5, 0, c.library};
    s.Synonyms = {c.synonym};
    OutStream out;
    WriteSpectrumToStream(out, s);
    EXPECT_NE(out.bytes().find(Bytes().I32(1).Str(c.bytes).str()), std::string::npos);
    InStream in(out.bytes());
    Spectrum back;
    ReadSpectrumFromStream(in, back);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(back.Synonyms, std::vector<std::string>{c.synonym});
  }
  // An older file's spectrum in memory: its synonyms in the library form, unmarked.
  Spectrum older;
  older.Locator = SpectrumLocator{5, 0, kLocatorImported};
  older.Synonyms = {"\u00e1-Pinene", "M\u00fcller"};
  OutStream out;
  WriteSpectrumToStream(out, older);
  std::string bytes = out.bytes();
  const std::string marked = Bytes().I32(2).Str(mark + "\u00e1-Pinene").Str(mark + "M\u00fcller").str();
  const size_t at = bytes.find(marked);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, marked.size(), Bytes().I32(2).Str("\xE1-Pinene").Str("M\xFCller").str());
  InStream in(bytes);
  Spectrum back;
  ReadSpectrumFromStream(in, back);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(back.Synonyms, (std::vector<std::string>{"\u03b2-Pinene", "M\u03b7ller"}));
}

TEST(SpectrumStream, ReadingIntoASharedStructureLeavesTheOtherHolderAlone) {
  const Spectrum original = RichSpectrum();
  OutStream out;
  WriteSpectrumToStream(out, original);

  SpectrumRef first = NewSpectrumCopy(Spectrum());
  SpectrumRef second = first;
  Molecule kept;
  kept.points = {{9, 9}};
  SetSpectrumStructure(first, StructureLocator{}, MakeTestStructure(kept));
  second = first;
  InStream in(out.bytes());
  ReadSpectrumFromStream(in, second.Mutable());
  ASSERT_TRUE(in.good());
  EXPECT_TRUE(first->Structure.molecule() == kept);
  EXPECT_TRUE(second->Structure.molecule() == original.Structure.molecule());
}

TEST(SpectrumStream, CutAnywhereFailsAndNeverOverreads) {
  OutStream out;
  WriteSpectrumToStream(out, RichSpectrum());
  const std::string& full = out.bytes();
  for (size_t length = 0; length < full.size(); ++length) {
    const std::string cut = full.substr(0, length);  // exact-size buffer: ASan sees overreads
    InStream in(cut);
    Spectrum s;
    ReadSpectrumFromStream(in, s);
    ASSERT_TRUE(in.failed()) << "cut at " << length;
  }
}

// Offset of the peak count in the stream of SmallSpectrum.
size_t PeakCountOffset() { return 24 + (4 + 7) + (4 + 5) + (4 + 4) + 4; }

TEST(SpectrumStream, DamagedCountsFailTheStream) {
  OutStream out;
  WriteSpectrumToStream(out, SmallSpectrum());
  const std::string good = out.bytes();
  ASSERT_EQ(good.substr(PeakCountOffset(), 4), std::string("\x02\0\0\0", 4));

  struct Case {
    const char* what;
    size_t offset;
    int32_t count;
  };
  // Offsets within SmallSpectrum's stream of the peak, annotation and RI counts.
  const size_t annotationsAt = good.size() - 28 - 4 - (4 + 16) - (4 + 4 + 2 + 4 + 3 + 4 + 5);
  const size_t riAt = good.size() - 28 - 4 - (4 + 16);
  const Case cases[] = {
      {"peaks -1", PeakCountOffset(), -1},
      {"peaks huge", PeakCountOffset(), 0x7FFFFFFF},
      {"peaks beyond the bytes left", PeakCountOffset(), 40},
      {"annotations -1", annotationsAt, -1},
      {"annotations huge", annotationsAt, 0x10000000},
      {"RI values -1", riAt, -1},
      {"RI values huge", riAt, 0x40000000},
  };
  for (const Case& c : cases) {
    std::string damaged = good;
    std::memcpy(damaged.data() + c.offset, &c.count, 4);
    InStream in(damaged);
    Spectrum s;
    s.Peaks = {{1, 2}};
    s.Annotations = {{"a", "b", "c"}};
    s.RiValues = {{'U', 1, 2, 3}};
    s.OtherDbFlags = 0xDEAD;
    s.IonMode = 'X';
    ReadSpectrumFromStream(in, s);
    EXPECT_TRUE(in.failed()) << c.what;
    EXPECT_EQ(s.Name, "Éthanol") << c.what;  // read before the damage
    EXPECT_EQ(s.IonMode, 'X') << c.what;      // after it: old value kept
    if (c.offset == PeakCountOffset()) {
      ASSERT_EQ(s.Peaks.size(), 1u) << c.what;  // the peaks stay as they were
      EXPECT_EQ(s.Peaks[0].mz, 1) << c.what;
      EXPECT_EQ(s.OtherDbFlags, 0xDEADu) << c.what;  // the rest is not read
    }
  }
  // The annotation and RI offsets above really point at their counts.
  EXPECT_EQ(good.substr(annotationsAt, 8), std::string("\x01\0\0\0\x02\0\0\0", 8));
  EXPECT_EQ(good.substr(riAt, 8), std::string("\x01\0\0\0N\0\0\0", 8));
}

TEST(SpectrumStream, NothingIsReadFromAFailedStream) {
  OutStream out;
  WriteSpectrumToStream(out, RichSpectrum());
  InStream in(out.bytes());
  in.SetFailed();
  Spectrum s;
  s.Name = "kept";
  ReadSpectrumFromStream(in, s);
  EXPECT_EQ(s.Name, "kept");
  EXPECT_EQ(in.position(), 0u);
}

}  // namespace

}  // namespace tolvan
