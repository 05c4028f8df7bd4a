#include "tolvan/engine_client/molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/binary_stream.h"
#include "tolvan/testing/sd_test_structures.h"

namespace tolvan {

namespace {

// An 8148-byte record written byte by byte at its documented offsets, independent of the
// struct declaration.
class RecordBytes {
 public:
  RecordBytes() : bytes_(sizeof(StructureRecord), 0) {}
  explicit RecordBytes(const StructureRecord& r) : bytes_(sizeof r) { std::memcpy(bytes_.data(), &r, sizeof r); }

  RecordBytes& Int32(size_t offset, int32_t v) {
    bytes_.at(offset + 3);  // bounds check
    std::memcpy(bytes_.data() + offset, &v, 4);
    return *this;
  }
  RecordBytes& Byte(size_t offset, uint8_t v) {
    bytes_.at(offset) = v;
    return *this;
  }
  RecordBytes& Text(size_t offset, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) bytes_.at(offset + i) = static_cast<uint8_t>(text[i]);
    return *this;
  }
  // Heap copy of exactly 8148 bytes, so that a read past the record is caught by ASan.
  std::unique_ptr<StructureRecord> Record() const {
    auto r = std::make_unique<StructureRecord>();
    std::memcpy(r.get(), bytes_.data(), bytes_.size());
    return r;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Offsets of the record's fields.
constexpr size_t kX = 0, kY = 1016, kBondEnds = 2032, kPoints = 2036, kType = 2040, kStereo = 2167, kRingX = 2294,
                 kRingY = 3310, kRings = 4326, kLabelX = 4330, kLabelY = 5346, kLabels = 6362, kMode = 6366,
                 kLabelPoint = 6370, kLabelText = 6624;

// Hydroxy-substituted two-bond drawing with an unbonded atom, one ring and two labels.
RecordBytes SampleRecordBytes() {
  RecordBytes b;
  const int xs[] = {10, 40, 40, 70, 100}, ys[] = {20, 20, 20, 50, -5};
  for (int i = 0; i < 5; ++i) b.Int32(kX + 4 * i, xs[i]).Int32(kY + 4 * i, ys[i]);
  b.Int32(kBondEnds, 4).Int32(kPoints, 5);
  b.Byte(kType + 0, 0).Byte(kStereo + 0, static_cast<uint8_t>(-1));  // single, wedge from the second end
  b.Byte(kType + 1, 1);                                              // double
  b.Int32(kRingX, 55).Int32(kRingY, 35).Int32(kRings, 1);
  b.Int32(kLabelX, 10).Int32(kLabelY, 20).Int32(kLabelX + 4, 100).Int32(kLabelY + 4, -5).Int32(kLabels, 2);
  b.Int32(kMode, 10);
  b.Byte(kLabelPoint, 0).Byte(kLabelPoint + 1, 4);
  b.Text(kLabelText, "OH").Text(kLabelText + 6, "GlcNAc");  // the second fills its slot, no terminator
  return b;
}

Molecule SampleMolecule() {
  Molecule m;
  m.points = {{10, 20}, {40, 20}, {40, 20}, {70, 50}, {100, -5}};
  m.ringCentres = {{55, 35}};
  m.bondCodes = {0x48, 0x01};
  m.labels = {{10, 20, "OH"}, {100, -5, "GlcNAc"}};
  m.labelPoints = {0, 4};
  m.mode = 10;
  return m;
}

TEST(StructureRecordConversion, ReadsEveryFieldFromItsOffset) {
  bool damaged = true;
  const Molecule m = MoleculeFromStructureRecord(*SampleRecordBytes().Record(), &damaged);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(m, SampleMolecule());
}

TEST(StructureRecordConversion, WritesEveryByteOfTheRecord) {
  StructureRecord r;
  std::memset(&r, 0xCC, sizeof r);  // every byte must be written
  EXPECT_TRUE(MoleculeToStructureRecord(SampleMolecule(), r));
  EXPECT_EQ(RecordBytes(r).bytes(), SampleRecordBytes().bytes());
}

TEST(StructureRecordConversion, EmptyRecordAndEmptyMolecule) {
  const Molecule fromZero = MoleculeFromStructureRecord(*RecordBytes().Record());
  EXPECT_EQ(fromZero, Molecule());
  EXPECT_TRUE(fromZero.empty());

  Molecule empty;
  empty.mode = 10;
  StructureRecord r;
  MoleculeToStructureRecord(empty, r);
  EXPECT_EQ(RecordBytes(r).bytes(), RecordBytes().Int32(kMode, 10).bytes());
}

TEST(StructureRecordConversion, BondStereoCodes) {
  struct Case {
    uint8_t type;
    int8_t stereo;
    uint8_t code;
    uint8_t typeBack;
    int8_t stereoBack;
  };
  const Case cases[] = {
      {0, 0, 0x00, 0, 0},   {0, 1, 0x08, 0, 1},   {0, -1, 0x48, 0, -1}, {0, 4, 0x20, 0, 4},
      {0, 6, 0x30, 0, 6},   {0, -6, 0x70, 0, -6}, {0, -4, 0x60, 0, -4},
      {1, 3, 0x01, 1, 0},   // stereo on a double bond does not survive
      {2, -1, 0x02, 2, 0},  {3, 0, 0x03, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " stereo " << int(c.stereo));
    RecordBytes b;
    b.Int32(kPoints, 2).Int32(kBondEnds, 2).Byte(kType, c.type).Byte(kStereo, static_cast<uint8_t>(c.stereo));
    const Molecule m = MoleculeFromStructureRecord(*b.Record());
    ASSERT_EQ(m.bondCodes.size(), 1u);
    EXPECT_EQ(m.bondCodes[0], c.code);
    EXPECT_TRUE(m.bondExtras.empty());
    StructureRecord back;
    MoleculeToStructureRecord(m, back);
    EXPECT_EQ(back.bondType[0], c.typeBack);
    EXPECT_EQ(back.bondStereo[0], c.stereoBack);
  }
  // The sign bit alone has no magnitude: no stereo mark.
  Molecule signOnly;
  signOnly.points = {{0, 0}, {1, 1}};
  signOnly.bondCodes = {0x40};
  StructureRecord r;
  MoleculeToStructureRecord(signOnly, r);
  EXPECT_EQ(r.bondType[0], 0);
  EXPECT_EQ(r.bondStereo[0], 0);
}

TEST(StructureRecordConversion, SymbolModeKeepsTypeAndStereoBytes) {
  const int32_t symbolMode = static_cast<int32_t>(0x8000000Au);  // negative, 6-byte slots
  RecordBytes b;
  b.Int32(kPoints, 4).Int32(kBondEnds, 4).Int32(kMode, symbolMode);
  b.Byte(kType, 1).Byte(kStereo, 0x14).Byte(kType + 1, 2).Byte(kStereo + 1, 0xF3);
  b.Int32(kLabels, 1).Text(kLabelText, "Gal");
  const Molecule m = MoleculeFromStructureRecord(*b.Record());
  EXPECT_TRUE(m.symbolMode());
  EXPECT_EQ(m.bondCodes, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(m.bondExtras, (std::vector<uint8_t>{0x14, 0xF3}));
  StructureRecord back;
  MoleculeToStructureRecord(m, back);
  EXPECT_EQ(RecordBytes(back).bytes(), b.bytes());
}

TEST(StructureRecordConversion, WiderLabelSlots) {
  const int32_t mode = (2 << 16) | 10;  // 12-byte slots
  RecordBytes b;
  b.Int32(kMode, mode).Int32(kLabels, 2);
  b.Text(kLabelText, "GlcNAc-alpha").Text(kLabelText + 12, "Fuc");  // label 1 lives at 6636
  const Molecule m = MoleculeFromStructureRecord(*b.Record());
  ASSERT_EQ(m.labels.size(), 2u);
  EXPECT_EQ(m.labels[0].text, "GlcNAc-alpha");  // a full slot has no terminator
  EXPECT_EQ(m.labels[1].text, "Fuc");
  StructureRecord back;
  MoleculeToStructureRecord(m, back);
  EXPECT_EQ(RecordBytes(back).bytes(), b.bytes());
}

TEST(StructureRecordConversion, LabelTextsInTheCodePage) {
  Molecule m;
  m.points = {{0, 0}};
  m.labels = {{0, 0, "\xC3\x9F-OH"}, {0, 0, "NHCH2CH3"}};  // ß is one byte on the record; the second is cut
  m.labelPoints = {0};                                      // the second label's point is missing: 0
  StructureRecord r;
  EXPECT_TRUE(MoleculeToStructureRecord(m, r));
  EXPECT_EQ(std::string(r.labelText, 12), std::string("\xDF-OH\0\0NHCH2C", 12));
  EXPECT_EQ(r.labelPoint[1], 0);
  const Molecule back = MoleculeFromStructureRecord(r);
  EXPECT_EQ(back.labels[0].text, "\xC3\x9F-OH");
  EXPECT_EQ(back.labels[1].text, "NHCH2C");
}

TEST(StructureRecordConversion, OddEndPointCountGivesHalfTheBonds) {
  RecordBytes b;
  b.Int32(kPoints, 5).Int32(kBondEnds, 5);
  bool damaged = true;
  const Molecule m = MoleculeFromStructureRecord(*b.Record(), &damaged);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(m.bondCodes.size(), 2u);
  StructureRecord back;
  MoleculeToStructureRecord(m, back);
  EXPECT_EQ(back.bondEndCount, 4);
}

// Counts in a record are not to be trusted: the conversion stays inside the 8148 bytes,
// keeps what fits and reports the damage.
TEST(StructureRecordConversion, DamagedCountsAreBoundedAndReported) {
  struct Case {
    const char* what;
    int32_t points, bondEnds, rings, labels, mode;
    size_t wantPoints, wantBonds, wantRings, wantLabels;
  };
  const int32_t wide2 = 2 << 16, wide255 = 255 << 16;
  const Case cases[] = {
      {"too many points", 100000, 0, 0, 0, 0, 254, 0, 0, 0},
      {"negative points", -3, 0, 0, 0, 0, 0, 0, 0, 0},
      {"too many bonds", 254, 400, 0, 0, 0, 254, 127, 0, 0},
      {"negative bonds", 10, -8, 0, 0, 0, 10, 0, 0, 0},
      {"bonds without their points", 3, 8, 0, 0, 0, 3, 1, 0, 0},
      {"too many rings", 0, 0, 255, 0, 0, 0, 0, 254, 0},
      {"negative rings", 0, 0, -1, 0, 0, 0, 0, 0, 0},
      {"too many labels", 0, 0, 0, 255, 0, 0, 0, 0, 254},
      {"labels past the wide slots", 0, 0, 0, 128, wide2, 0, 0, 0, 127},
      {"slot wider than the area", 0, 0, 0, 1, wide255, 0, 0, 0, 0},
      {"negative labels", 0, 0, 0, INT32_MIN, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordBytes b;
    b.Int32(kPoints, c.points).Int32(kBondEnds, c.bondEnds).Int32(kRings, c.rings).Int32(kLabels, c.labels).Int32(kMode, c.mode);
    for (size_t k = 0; k < 1524; ++k) b.Byte(kLabelText + k, 'A');  // no terminator anywhere
    bool damaged = false;
    const Molecule m = MoleculeFromStructureRecord(*b.Record(), &damaged);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(m.points.size(), c.wantPoints);
    EXPECT_EQ(m.bondCodes.size(), c.wantBonds);
    EXPECT_EQ(m.ringCentres.size(), c.wantRings);
    EXPECT_EQ(m.labels.size(), c.wantLabels);
    EXPECT_EQ(m.labelPoints.size(), c.wantLabels);
    // What was kept converts back to a sound record.
    StructureRecord back;
    EXPECT_TRUE(MoleculeToStructureRecord(m, back));
    bool damagedAgain = true;
    EXPECT_EQ(MoleculeFromStructureRecord(back, &damagedAgain), m);
    EXPECT_FALSE(damagedAgain);
  }
}

TEST(StructureRecordConversion, OversizedMoleculeIsCutToTheRecord) {
  Molecule m;
  for (int i = 0; i < 300; ++i) m.points.push_back({i, -i});
  m.bondCodes.assign(140, 0x08);
  m.ringCentres.assign(260, {1, 2});
  m.labels.assign(300, {5, 6, "Br"});
  m.labelPoints.assign(300, 7);
  StructureRecord r;
  EXPECT_FALSE(MoleculeToStructureRecord(m, r));
  // Packed fields are compared through copies: a reference to one would be misaligned.
  EXPECT_EQ(int32_t{r.pointCount}, 254);
  EXPECT_EQ(int32_t{r.bondEndCount}, 254);
  EXPECT_EQ(int32_t{r.ringCount}, 254);
  EXPECT_EQ(int32_t{r.labelCount}, 254);
  EXPECT_EQ(int32_t{r.pointX[253]}, 253);
  EXPECT_EQ(std::string(r.labelText + 253 * 6, 6), std::string("Br\0\0\0\0", 6));
  bool damaged = true;
  MoleculeFromStructureRecord(r, &damaged);
  EXPECT_FALSE(damaged);

  // With 12-byte slots only 127 labels fit the area.
  m.mode = 2 << 16;
  EXPECT_FALSE(MoleculeToStructureRecord(m, r));
  EXPECT_EQ(int32_t{r.labelCount}, 127);
}

TEST(MoleculeBounds, SmallestRectangleOfThePoints) {
  Molecule m;
  EXPECT_EQ(GetMoleculeBounds(m), (MoleculeRect{0, 0, 0, 0}));
  m.points = {{3, 4}};
  EXPECT_EQ(GetMoleculeBounds(m), (MoleculeRect{3, 4, 3, 4}));
  m.points = {{3, 4}, {-7, 9}, {12, -2}};
  m.ringCentres = {{500, 500}};
  m.labels = {{-100, -100, "N"}};
  EXPECT_EQ(GetMoleculeBounds(m), (MoleculeRect{-7, -2, 12, 9}));
}

TEST(MoleculeStream, ExactBytesAndRoundTrip) {
  Molecule m;
  m.mode = 10;
  m.points = {{1, -2}};
  m.labels = {{1, -2, "\xC3\xA9"}};  // é: one byte on the stream
  m.bondCodes = {0x48};
  m.labelPoints = {0};
  OutStream out;
  WriteMolecule(out, m);
  const std::string expected(
      "\x0A\0\0\0"                                 // mode
      "\x01\0\0\0\x01\0\0\0\xFE\xFF\xFF\xFF"       // one point
      "\0\0\0\0"                                   // no rings
      "\x01\0\0\0\x01\0\0\0\xFE\xFF\xFF\xFF\x01\0\0\0\xE9"  // one label
      "\x01\0\0\0\x48"                             // bond codes
      "\0\0\0\0"                                   // bond extras
      "\x01\0\0\0\0",                              // label points
      51);
  EXPECT_EQ(out.bytes(), expected);

  Molecule sample = SampleMolecule();
  OutStream out2;
  WriteMolecule(out2, sample);
  InStream in(out2.bytes());
  Molecule back;
  ReadMolecule(in, back);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(back, sample);
}

TEST(MoleculeStream, BadCountsFailTheStreamAndKeepWhatWasRead) {
  const auto molecule = [] {
    OutStream out;
    out.WriteInt32(10).WriteInt32(1).WriteInt32(3).WriteInt32(4);  // mode, one point
    return out;
  };
  {
    OutStream out = molecule();
    out.WriteInt32(-1);  // ring count
    InStream in(out.bytes());
    Molecule m;
    ReadMolecule(in, m);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(m.mode, 10);
    EXPECT_EQ(m.points, (std::vector<MoleculePoint>{{3, 4}}));
    EXPECT_TRUE(m.ringCentres.empty());
  }
  {
    OutStream out = molecule();
    out.WriteInt32(0).WriteInt32(0).WriteInt32(4097);  // no rings, no labels, bond codes too long
    InStream in(out.bytes());
    Molecule m;
    ReadMolecule(in, m);
    EXPECT_TRUE(in.failed());
    EXPECT_TRUE(m.bondCodes.empty());
  }
  {
    OutStream out = molecule();
    out.WriteInt32(2000000000);  // more rings than the stream has bytes: nothing allocated
    InStream in(out.bytes());
    Molecule m;
    ReadMolecule(in, m);
    EXPECT_TRUE(in.failed());
    EXPECT_TRUE(m.ringCentres.empty());
  }
  {
    InStream in(std::string_view("\x0A\0", 2));  // truncated mode word
    Molecule m;
    m.mode = 3;
    ReadMolecule(in, m);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(m.mode, 3);
    ReadMolecule(in, m);  // a failed stream is not read again
    EXPECT_EQ(m.mode, 3);
  }
}

// Outside check: the structures of the public EI spectra, drawn into records by the
// import's structure builder, keep their atoms, bonds and labels through both conversions
// and the stream.
TEST(StructureRecordConversion, RealStructuresSurviveTheConversions) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  int bad = 0;
  const std::vector<SdTestStructure> structures = ReadSdTestStructures(sdf, &bad);
  EXPECT_EQ(bad, 0);
  ASSERT_GT(structures.size(), 10000u);

  int checked = 0, stereoDropped = 0;
  for (const SdTestStructure& structure : structures) {
    if (!structure.record) continue;
    const formats::ParsedMolecule& mol = structure.molecule;
    StructureRecord record = *structure.record;
    // Atoms are the distinct points; structures whose drawing puts two atoms on one spot
    // cannot be counted that way.
    std::set<std::pair<int, int>> spots;
    for (int p = 0; p < record.pointCount; ++p) spots.insert({record.pointX[p], record.pointY[p]});
    if (spots.size() != mol.atoms.size()) continue;
    SCOPED_TRACE(mol.name);
    // The builder keeps stereo marks on single bonds only; records from elsewhere can carry
    // the molfile's "either" mark on a double bond too, which the drawing must drop.
    for (size_t i = 0; i < mol.bonds.size(); ++i) {
      if (record.bondType[i] != 0 && record.bondStereo[i] == 0 && mol.bonds[i].stereo != 0)
        record.bondStereo[i] = static_cast<int8_t>(mol.bonds[i].stereo);
    }

    bool damaged = true;
    const Molecule m = MoleculeFromStructureRecord(record, &damaged);
    ASSERT_FALSE(damaged);
    const std::set<std::pair<int, int>> atoms = [&] {
      std::set<std::pair<int, int>> s;
      for (const MoleculePoint& p : m.points) s.insert({p.x, p.y});
      return s;
    }();
    ASSERT_EQ(atoms.size(), mol.atoms.size());
    ASSERT_EQ(m.bondCodes.size(), mol.bonds.size());
    // Labelled: every atom but a plain carbon (uncharged, no radical, in a bond).
    std::vector<bool> bonded(mol.atoms.size(), false);
    for (const auto& b : mol.bonds) bonded[static_cast<size_t>(b.first - 1)] = bonded[static_cast<size_t>(b.second - 1)] = true;
    size_t labelled = 0;
    for (size_t a = 0; a < mol.atoms.size(); ++a) {
      const formats::MolAtom& atom = mol.atoms[a];
      labelled += (atom.symbol != "C" || atom.charge != 0 || atom.radical != 0 || !bonded[a]);
    }
    ASSERT_EQ(m.labels.size(), labelled);

    // Back to the record: the same bytes, except stereo marks on bonds other than single.
    StructureRecord expected = record;
    for (size_t i = 0; i < mol.bonds.size(); ++i) {
      if (expected.bondType[i] != 0 && expected.bondStereo[i] != 0) {
        expected.bondStereo[i] = 0;
        ++stereoDropped;
      }
    }
    StructureRecord back;
    ASSERT_TRUE(MoleculeToStructureRecord(m, back));
    ASSERT_EQ(std::memcmp(&back, &expected, sizeof back), 0);

    OutStream out;
    WriteMolecule(out, m);
    InStream in(out.bytes());
    Molecule read;
    ReadMolecule(in, read);
    ASSERT_TRUE(in.good());
    ASSERT_EQ(read, m);
    ++checked;
  }
  EXPECT_GT(checked, 11000);
  EXPECT_GT(stereoDropped, 0);  // the file has double bonds marked "either"
  RecordProperty("structures_checked", checked);
}

}  // namespace

}  // namespace tolvan
