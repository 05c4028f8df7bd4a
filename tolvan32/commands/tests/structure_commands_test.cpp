// The structure commands through EngineCall: MassBank's structures from SD file to library
// and back out as MOL files, MOL/SD files as structure sources (listing, locating, damaged
// records), the temporary store, user libraries' structures, formulas and formula masses.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>

#include "platform/files.h"
#include "tolvan32/commands/tests/engine_fixture.h"
#include "common/formats/spectrum_file_reader.h"
#include "common/formats/structure_file.h"
#include "common/formats/molfile_structure.h"
#include "common/formats/structure_molfile.h"
#include "platform/testing/test_support.h"
#include "tolvan32/testing/aromatic_drawing.h"
#include "tolvan32/tools/library_target.h"

namespace tolvan32::testing {
namespace {

constexpr int8_t kTemp = -101;

using testing_support::V;

struct MolHandle {
  uint8_t bytes[96] = {};
};

// What a round trip must keep: every atom with its element, charge and hydrogens, every
// bond with its ends' elements and its type.
std::vector<std::string> AtomKeys(const formats::ParsedMolecule& mol) {
  const auto sums = formats::BondOrderSums(mol);
  std::vector<std::string> keys;
  for (size_t a = 0; a < mol.atoms.size(); ++a) {
    const formats::MolAtom& atom = mol.atoms[a];
    const bool heavyHydrogen = atom.symbol == "H" && (atom.isotope > 1 || atom.massDiff > 0);
    keys.push_back(atom.symbol + (heavyHydrogen ? "*" : "") + " " + std::to_string(atom.charge) + " " +
                   std::to_string(formats::AtomHydrogens(mol, a, sums)));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> BondKeys(const formats::ParsedMolecule& mol) {
  std::vector<std::string> keys;
  for (const auto& b : mol.bonds) {
    std::string x = mol.atoms[static_cast<size_t>(b.first - 1)].symbol;
    std::string y = mol.atoms[static_cast<size_t>(b.second - 1)].symbol;
    if (y < x) std::swap(x, y);
    keys.push_back(x + "-" + y + " " + std::to_string(b.type));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string Formula(const formats::ParsedMolecule& mol) { return formats::HillFormula(formats::MoleculeElementCounts(mol)); }

// The structure record of the first SD record of each case's name (cases have a `name`).
template <typename Cases>
std::map<std::string, StructureRecord> FirstStructuresNamed(const std::filesystem::path& sdf, const Cases& cases) {
  std::map<std::string, StructureRecord> found;
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(sdf, &error);
  EXPECT_TRUE(reader) << error;
  formats::ImportedSpectrum item;
  while (reader && found.size() < std::size(cases) && reader->Next(item)) {
    for (const auto& c : cases) {
      if (item.name == c.name && item.structure && !found.count(c.name)) found[c.name] = *item.structure;
    }
  }
  return found;
}

class StructureCommandsTest : public EngineTest {
 protected:
  int32_t OpenFile(const std::filesystem::path& file, MolHandle& handle) {
    Request open(ENGINE_OPEN_MOL_FILE);
    std::strncpy(open.r.text, file.c_str(), sizeof open.r.text - 1);
    open.r.aux = handle.bytes;
    return open.Call();
  }
  int32_t CloseFile(MolHandle& handle) {
    Request close(ENGINE_CLOSE_MOL_FILE);
    close.r.aux = handle.bytes;
    return close.Call();
  }
  // READ_STRUCTURE; for file items the answer at 1567 too.
  int32_t ReadStructure(StructureLocator l, StructureRecord& out, void* handle = nullptr, int32_t* answer = nullptr) {
    Request read(ENGINE_READ_STRUCTURE);
    read.r.structureId = l.id;
    read.r.structureSource = l.source;
    read.r.structureIndex = l.index;
    read.r.structure = &out;
    read.r.aux = handle;
    const int32_t e = read.Call();
    if (answer) *answer = PositionAnswer(read.r);
    return e;
  }
  // WRITE_STRUCTURE with `text` ("-1..." or "\"path\"..."); the locator comes back.
  int32_t WriteStructure(StructureLocator& l, const std::string& text, StructureRecord* record = nullptr,
                         void* handle = nullptr) {
    Request write(ENGINE_WRITE_STRUCTURE);
    std::strncpy(write.r.text, text.c_str(), sizeof write.r.text - 1);
    write.r.structureId = l.id;
    write.r.structureSource = l.source;
    write.r.structureIndex = l.index;
    write.r.structure = record;
    write.r.aux = handle;
    const int32_t e = write.Call();
    l = {write.r.structureId, write.r.structureSource, write.r.structureIndex};
    return e;
  }
  struct Listed {
    std::vector<std::string> slots;
    std::vector<StructureLocator> locators;
    std::vector<int32_t> values;
    int32_t position = 0;
  };
  // One LIST_STRUCTURES page of `n` from `position`; the request is set up by `select`.
  int32_t List(int32_t n, int32_t position, const std::string& text, const std::function<void(EngineRequest&)>& select,
               Listed& out) {
    Request list(ENGINE_LIST_STRUCTURES);
    std::vector<char> slots(static_cast<size_t>(n) * 162, 'x');
    out.locators.assign(static_cast<size_t>(n), StructureLocator{});
    out.values.assign(static_cast<size_t>(n), 0);
    std::strncpy(list.r.text, text.c_str(), sizeof list.r.text - 1);
    list.r.position.intValue = position;
    list.r.hitCapacity = n;
    list.r.structureHits = out.locators.data();
    list.r.values1 = out.values.data();
    list.r.slotSize = -162;
    list.r.bufferSize = n * 162;
    list.r.textBuffer = slots.data();
    select(list.r);
    const int32_t e = list.Call();
    out.position = list.r.position.intValue;
    out.slots.clear();
    const int32_t count = list.r.hitCount;  // copied: the packed field may be misaligned
    for (int i = 0; i < count; ++i) out.slots.emplace_back(slots.data() + 162 * i);
    out.locators.resize(static_cast<size_t>(std::max(0, count)));
    out.values.resize(out.locators.size());
    return e;
  }
  static std::function<void(EngineRequest&)> FileSource(MolHandle& h) {
    return [&h](EngineRequest& r) {
      r.selection.count = 0;
      r.selection.positions[0] = -1;
      r.selection.kinds[0] = kSelectionKindStructureFile;
      r.aux = h.bytes;
    };
  }
  static void TempSource(EngineRequest& r) {
    r.selection.count = 0;
    r.selection.kinds[0] = kSelectionKindTempStructures;
  }
  std::string Name(StructureLocator l) {
    Request name(ENGINE_GET_STRUCTURE_NAME);
    char buffer[81];
    std::memset(buffer, 'x', sizeof buffer);
    name.r.structureId = l.id;
    name.r.structureSource = l.source;
    name.r.structureIndex = l.index;
    name.r.slotSize = 81;
    name.r.textBuffer = buffer;
    return name.Call() == kEngineOk ? std::string(buffer) : std::string("<failed>");
  }
  std::string FormulaOf(StructureRecord& record) {
    Request process(ENGINE_PROCESS_STRUCTURE);
    char buffer[128] = {};
    process.r.structure = &record;
    process.r.option = 16;
    process.r.textBuffer = buffer;
    process.r.bufferSize = sizeof buffer;
    return process.Call() == kEngineOk ? std::string(buffer) : std::string("<failed>");
  }
};

// A small molfile: a chain of `atoms` carbons, the first atom's symbol and charge as given.
std::string ChainMolfile(const std::string& name, int atoms, const std::string& first = "C", int charge = 0) {
  std::string out = name + "\n  test\ncomment of " + name + "\n";
  char buf[128];
  std::snprintf(buf, sizeof buf, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms, atoms - 1);
  out += buf;
  for (int i = 0; i < atoms; ++i) {
    std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", 1.5 * i,
                  (i % 2) * 0.8, 0.0, i == 0 ? first.c_str() : "C");
    out += buf;
  }
  for (int i = 1; i < atoms; ++i) {
    std::snprintf(buf, sizeof buf, "%3d%3d  1  0\n", i, i + 1);
    out += buf;
  }
  if (charge != 0) {
    std::snprintf(buf, sizeof buf, "M  CHG  1   1 %3d\n", charge);
    out += buf;
  }
  return out + "M  END\n";
}

// Every MassBank EI structure: SD file -> library (the builder) -> READ_STRUCTURE ->
// WRITE_STRUCTURE (a MOL file for every tenth, the molfile writer for all) -> read again;
// the same atoms, bonds, charges, hydrogens and formula as the SD file's molfile.
TEST_F(StructureCommandsTest, MassbankStructuresSurviveLibraryAndMolFile) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const auto folder = dir_ / "ei";
  {
    std::string error;
    auto target = LibraryTarget::Create(folder, LibraryKind::kMain, &error);
    ASSERT_TRUE(target) << error;
    LibraryBuild build(*target);
    ASSERT_TRUE(build.AddFile(sdf, &error)) << error;
    ASSERT_EQ(build.counts().stored, build.counts().read);
    ASSERT_TRUE(target->Finish(nullptr, &error)) << error;
  }
  ASSERT_EQ(Register({folder}), kEngineOk);

  std::unique_ptr<formats::StructureFile> source;
  std::string error;
  ASSERT_EQ(formats::StructureFile::Open(sdf, &source, &error), formats::StructureFileStatus::kOk) << error;
  ASSERT_EQ(source->size(), 11710u);
  auto reader = formats::SpectrumFileReader::Open(sdf, &error);
  ASSERT_TRUE(reader);

  int32_t first = 0, last = 0;
  ASSERT_EQ(IdEnd(0, false, &first), kEngineOk);
  ASSERT_EQ(IdEnd(0, true, &last), kEngineOk);
  ASSERT_EQ(last - first + 1, 11710);

  int tooLarge = 0, mismatched = 0, written = 0, formulaDiffers = 0, isotopesOnly = 0, hydrogensOnly = 0,
      unparsedFormula = 0;
  std::vector<std::string> examples, formulaExamples;
  const auto molPath = dir_ / "round trip.mol";
  for (size_t i = 0; i < source->size(); ++i) {
    formats::ImportedSpectrum item;
    ASSERT_TRUE(reader->Next(item));
    formats::ParsedMolecule original;
    ASSERT_TRUE(source->ReadMolecule(i, original, error)) << error;
    StructureRecord record{};
    const int32_t id = first + static_cast<int32_t>(i);
    const int32_t e = ReadStructure({id, 28, 0}, record);
    if (e == kEngineNotFound && !item.structureNote.empty()) {  // refused by the record's limits
      ++tooLarge;
      continue;
    }
    ASSERT_EQ(e, kEngineOk) << "record " << i + 1;
    std::string molfile;
    if (i % 10 == 0) {
      StructureLocator l{id, 28, 0};
      ASSERT_EQ(WriteStructure(l, "\"" + molPath.string() + "\"\"" + item.name + "\""), kEngineOk);
      molfile = *platform::ReadWholeFile(molPath);
      ++written;
    } else {
      formats::ParsedMolecule fromRecord;
      ASSERT_TRUE(formats::StructureToMolecule(record, fromRecord, error)) << error;
      molfile = formats::WriteMolfile(fromRecord, item.name, "");
    }
    std::unique_ptr<formats::StructureFile> back;
    ASSERT_EQ(formats::StructureFile::FromMemory(molfile, &back, &error), formats::StructureFileStatus::kOk);
    formats::ParsedMolecule again;
    ASSERT_TRUE(back->ReadMolecule(0, again, error)) << error;
    const bool same = AtomKeys(again) == AtomKeys(original) && BondKeys(again) == BondKeys(original) &&
                      Formula(again) == Formula(original);
    if (!same) {
      ++mismatched;
      if (examples.size() < 5) examples.push_back(item.name + ": " + Formula(original) + " -> " + Formula(again));
    }
    // The formula the SD file states against the one the structure gives.
    std::map<std::string, int> stated;
    if (!formats::ParseFormulaCounts(item.formula, stated)) {
      ++unparsedFormula;
      continue;
    }
    auto drawn = formats::MoleculeElementCounts(again);
    if (drawn != stated) {
      ++formulaDiffers;
      auto withoutH = [](std::map<std::string, int> c) {
        c.erase("H");
        return c;
      };
      auto isotopesAsHydrogen = [](std::map<std::string, int> c) {
        for (const char* heavy : {"D", "T"}) {
          if (c.count(heavy)) c["H"] += c[heavy];
          c.erase(heavy);
        }
        return c;
      };
      if (isotopesAsHydrogen(drawn) == stated) {
        ++isotopesOnly;
        continue;
      }
      if (withoutH(drawn) == withoutH(stated)) ++hydrogensOnly;
      if (formulaExamples.size() < 12) formulaExamples.push_back(item.name + ": SD " + item.formula + ", drawn " + formats::HillFormula(drawn));
    }
  }
  std::printf("structures: %zu, refused by the record: %d, written as MOL files: %d, round-trip mismatches: %d\n",
              source->size(), tooLarge, written, mismatched);
  std::printf(
      "formulas differing from the SD file: %d (deuterium or tritium that the file counts as hydrogen: %d, other "
      "hydrogen counts: %d), unreadable SD formulas: %d\n",
      formulaDiffers, isotopesOnly, hydrogensOnly, unparsedFormula);
  for (const auto& x : examples) std::printf("  mismatch: %s\n", x.c_str());
  for (const auto& x : formulaExamples) std::printf("  formula: %s\n", x.c_str());
  EXPECT_EQ(mismatched, 0);
  EXPECT_LT(tooLarge, 20);
  EXPECT_GT(written, 1100);
}

TEST_F(StructureCommandsTest, SdFilePagesLocatesAndKeepsGoodRecordsAroundDamagedOnes) {
  // Record 2 is cut off inside its atom block, record 4 has a bond to an atom that is not
  // there, record 5 is too large for the record; 1, 3 and 6 read.
  std::string sd = ChainMolfile("Ethane", 2) + "$$$$\n";
  std::string cut = ChainMolfile("Cut short", 4);
  sd += cut.substr(0, cut.find('\n', cut.find("V2000") + 40) + 1) + "$$$$\n";
  sd += ChainMolfile("Methylamine", 2, "N", 0) + "> <NOTE>\nkept\n\n$$$$\n";
  std::string badBond = ChainMolfile("Bad bond", 3);
  badBond.replace(badBond.find("  2  3  1  0"), 12, "  2  9  1  0");
  sd += badBond + "$$$$\n";
  sd += ChainMolfile("Too long", 130) + "$$$$\n";
  sd += ChainMolfile("Acetate", 3, "O", -1) + "$$$$\n";
  const auto file = dir_ / "mixed.sdf";
  ::testing_support::WriteTextFile(file, sd);

  MolHandle h;
  ASSERT_EQ(OpenFile(file, h), kEngineOk);
  Listed page;
  ASSERT_EQ(List(4, 1, "", FileSource(h), page), kEngineOk);
  EXPECT_EQ(page.slots, (std::vector<std::string>{"Ethane\rcomment of Ethane", "Cut short\rcomment of Cut short",
                                                  "Methylamine\rcomment of Methylamine", "Bad bond\rcomment of Bad bond"}));
  EXPECT_EQ(page.values, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(page.position, 5);
  ASSERT_EQ(List(4, page.position, "", FileSource(h), page), kEngineOk);
  EXPECT_EQ(page.slots.size(), 2u);  // a short page ends the file
  EXPECT_EQ(V(page.locators[1].id), 6);
  EXPECT_EQ(page.locators[1].source, 64);
  ASSERT_EQ(List(10, 1, "PROPYL", FileSource(h), page), kEngineOk);  // no match: an empty page
  EXPECT_TRUE(page.slots.empty());
  ASSERT_EQ(List(10, 1, "meth", FileSource(h), page), kEngineOk);
  ASSERT_EQ(page.values, (std::vector<int32_t>{3}));

  struct Case {
    int32_t item;
    int32_t result;
    int32_t answer;
    const char* formula;
  };
  const Case cases[] = {{1, kEngineOk, 1, "C2H6"},           {2, kEngineBadFormat, 0, ""},
                        {3, kEngineOk, 1, "CH5N"},           {4, kEngineBadFormat, 0, ""},
                        {5, kEngineStructureTooLarge, 0, ""}, {6, kEngineOk, 1, "C2H5O"},
                        {7, kEngineNotFound, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    StructureRecord record{};
    int32_t answer = -1;
    EXPECT_EQ(ReadStructure({c.item, 64, -1}, record, h.bytes, &answer), c.result);
    EXPECT_EQ(answer, c.answer);
    if (c.result == kEngineOk) {
      EXPECT_EQ(FormulaOf(record), c.formula);  // an ion's formula carries no charge
    }
  }

  // Locating by name, from the start and after a found entry.
  Request locate(ENGINE_LOCATE_STRUCTURE);
  std::strcpy(locate.r.text, "acetate");
  locate.r.selection.kinds[0] = kSelectionKindStructureFile;
  ASSERT_EQ(locate.Call(), kEngineOk);
  EXPECT_EQ(V(locate.r.structureId), 6);
  EXPECT_EQ(V(locate.r.position.intValue), 6);
  EXPECT_EQ(PositionAnswer(locate.r), 1);
  locate.r.position.intValue = 7;
  EXPECT_EQ(locate.Call(), kEngineNotFound);

  EXPECT_EQ(CloseFile(h), kEngineOk);
  EXPECT_EQ(CloseFile(h), kEngineNotFound);  // the handle no longer names a file
  StructureRecord record{};
  EXPECT_EQ(ReadStructure({1, 64, -1}, record, h.bytes), kEngineNotFound);
}

TEST_F(StructureCommandsTest, FilesThatAreNoStructureSourcesAreRefused) {
  ::testing_support::WriteTextFile(dir_ / "blank.mol", "\n\n   \n");
  MolHandle h;
  EXPECT_EQ(OpenFile(dir_ / "missing.mol", h), kEngineNotFound);
  EXPECT_EQ(OpenFile(dir_ / "blank.mol", h), kEngineBadFormat);
  Request open(ENGINE_OPEN_MOL_FILE);
  std::strcpy(open.r.text, (dir_ / "blank.mol").c_str());
  EXPECT_EQ(open.Call(), kEngineBadArgument);  // no handle
}

TEST_F(StructureCommandsTest, V3000MolfilesReadLikeV2000Ones) {
  const std::string v3000 =
      "Acetic acid\n  test\n\n  0  0  0     0  0            999 V3000\n"
      "M  V30 BEGIN CTAB\nM  V30 COUNTS 4 3 0 0 0\nM  V30 BEGIN ATOM\n"
      "M  V30 1 C 0 0 0 0\nM  V30 2 C 1.5 0 0 0\nM  V30 3 O 2.25 1.3 0 0\n"
      "M  V30 4 O 2.25 -1.3 0 0 -\nM  V30 CHG=-1\n"
      "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 2 2 2 3\nM  V30 3 1 2 4 CFG=1\n"
      "M  V30 END BOND\nM  V30 END CTAB\nM  END\n";
  ::testing_support::WriteTextFile(dir_ / "acetate.mol", v3000);
  MolHandle h;
  ASSERT_EQ(OpenFile(dir_ / "acetate.mol", h), kEngineOk);
  StructureRecord record{};
  ASSERT_EQ(ReadStructure({1, 64, 0}, record, h.bytes), kEngineOk);
  EXPECT_EQ(FormulaOf(record), "C2H3O2");
  formats::ParsedMolecule mol;
  std::string error;
  ASSERT_TRUE(formats::StructureToMolecule(record, mol, error)) << error;
  EXPECT_EQ(AtomKeys(mol), (std::vector<std::string>{"C 0 0", "C 0 3", "O -1 0", "O 0 0"}));

  // A V3000 file whose blocks disagree with its counts line is damaged.
  std::string bad = v3000;
  bad.replace(bad.find("COUNTS 4 3"), 10, "COUNTS 5 3");
  ::testing_support::WriteTextFile(dir_ / "bad.mol", bad);
  MolHandle h2;
  ASSERT_EQ(OpenFile(dir_ / "bad.mol", h2), kEngineOk);
  EXPECT_EQ(ReadStructure({1, 64, 0}, record, h2.bytes), kEngineBadFormat);
}

// Coordinates no molfile column can hold: a damaged record's extreme points (INT32_MIN, as
// fuzzing found) and a lone atom 150,000 bond lengths from the rest. The record is read in
// 64 bits, and the molfile written is shrunk to fit its columns, so it reads back with the
// same atoms and bonds, the drawing's order of atoms kept.
TEST(StructureMolfile, CoordinatesBeyondTheColumnsAreWrittenSoTheFileReadsBack) {
  formats::ParsedMolecule ethanol;
  for (const auto& [symbol, x, y] : {std::tuple{"C", 0.0, 0.0}, std::tuple{"C", 1.5, 0.0}, std::tuple{"O", 2.25, 1.3}}) {
    formats::MolAtom a;
    a.symbol = symbol;
    a.x = x;
    a.y = y;
    ethanol.atoms.push_back(a);
  }
  ethanol.bonds = {formats::MolBond{1, 2}, formats::MolBond{2, 3}};
  StructureRecord record{};
  std::string error;
  ASSERT_TRUE(formats::MoleculeToStructure(ethanol, record, error)) << error;
  record.pointY[0] = INT32_MIN;  // and every other end of that point
  record.pointX[1] = INT32_MAX;

  formats::ParsedMolecule lone = ethanol;
  lone.atoms[2].x = 150000.0;

  formats::ParsedMolecule fromRecord;
  ASSERT_TRUE(formats::StructureToMolecule(record, fromRecord, error)) << error;
  for (const formats::ParsedMolecule* mol : {&fromRecord, &lone}) {
    const std::string molfile = formats::WriteMolfile(*mol, "far", "");
    std::unique_ptr<formats::StructureFile> back;
    ASSERT_EQ(formats::StructureFile::FromMemory(molfile, &back, &error), formats::StructureFileStatus::kOk) << molfile;
    formats::ParsedMolecule again;
    ASSERT_TRUE(back->ReadMolecule(0, again, error)) << error << "\n" << molfile;
    ASSERT_EQ(again.atoms.size(), mol->atoms.size()) << molfile;
    EXPECT_EQ(again.bonds.size(), mol->bonds.size()) << molfile;
    for (size_t i = 0; i < again.atoms.size(); ++i) EXPECT_EQ(again.atoms[i].symbol, mol->atoms[i].symbol);
  }
  // The lone atom's drawing keeps its shape: shrunk alike, the far atom still far right.
  const std::string molfile = formats::WriteMolfile(lone, "far", "");
  std::unique_ptr<formats::StructureFile> back;
  ASSERT_EQ(formats::StructureFile::FromMemory(molfile, &back, &error), formats::StructureFileStatus::kOk);
  formats::ParsedMolecule again;
  ASSERT_TRUE(back->ReadMolecule(0, again, error)) << error;
  const double scale = (again.atoms[2].x - again.atoms[0].x) / 150000.0;
  EXPECT_GT(scale, 0.05);
  EXPECT_NEAR(again.atoms[1].x - again.atoms[0].x, 1.5 * scale, 1e-3);
  EXPECT_NEAR(again.atoms[2].y - again.atoms[0].y, 1.3 * scale, 1e-3);
}

// A record's bond type is one byte, and a damaged record (from a store, another program or
// the clipboard) may hold any value there; fuzzing found types such as 33, 140 and 256,
// which the molfile writer put into the type column of a file no reader takes. Such a record
// is refused before anything is written; the eight types a record knows are written as they
// are and read back. On MassBank's first EI structure (1-nitropyrene).
// The record of the first structure of MassBank's EI file (1-nitropyrene).
void ReadFirstEiStructure(const std::filesystem::path& sdf, StructureRecord& record) {
  const std::optional<std::string> bytes = platform::ReadWholeFile(sdf);
  ASSERT_TRUE(bytes.has_value());
  const size_t end = bytes->find("$$$$");
  ASSERT_NE(end, std::string::npos);
  std::unique_ptr<formats::StructureFile> file;
  std::string error;
  ASSERT_EQ(formats::StructureFile::FromMemory(bytes->substr(0, end + 4) + "\n", &file, &error),
            formats::StructureFileStatus::kOk)
      << error;
  formats::ParsedMolecule pyrene;
  ASSERT_TRUE(file->ReadMolecule(0, pyrene, error)) << error;
  ASSERT_TRUE(formats::MoleculeToStructure(pyrene, record, error)) << error;
}

TEST(StructureMolfile, UnknownBondTypesAreRefusedKnownOnesReadBack) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  StructureRecord good{};
  ASSERT_NO_FATAL_FAILURE(ReadFirstEiStructure(sdf, good));
  ASSERT_GE(V(good.bondEndCount) / 2, 22);
  std::string error;

  constexpr int kBond = 2;  // the third bond, as in the kept inputs
  for (const int stored : {0, 1, 2, 3, 4, 5, 6, 7, 8, 32, 49, 59, 86, 104, 139, 169, 255}) {
    SCOPED_TRACE("stored bond type " + std::to_string(stored));
    StructureRecord record = good;
    record.bondType[kBond] = static_cast<uint8_t>(stored);
    formats::ParsedMolecule mol;
    const bool converted = formats::StructureToMolecule(record, mol, error);
    if (stored >= 8) {
      EXPECT_FALSE(converted);
      EXPECT_NE(error.find("bond 3 has the unknown type " + std::to_string(stored + 1)), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(converted) << error;
    const std::string molfile = formats::WriteMolfile(mol, "1-NITROPYRENE", "");
    std::unique_ptr<formats::StructureFile> back;
    ASSERT_EQ(formats::StructureFile::FromMemory(molfile, &back, &error), formats::StructureFileStatus::kOk) << molfile;
    formats::ParsedMolecule again;
    ASSERT_TRUE(back->ReadMolecule(0, again, error)) << error << "\n" << molfile;
    ASSERT_EQ(again.bonds.size(), mol.bonds.size());
    EXPECT_EQ(again.bonds[kBond].type, stored + 1);
  }
}

// A damaged record's label may hold what no atom symbol does (control characters, blanks):
// the molfile shows it as an alias of an atom of any kind, and reads back atom for atom.
TEST(StructureMolfile, LabelsThatAreNoSymbolAreWrittenAsAliases) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  StructureRecord good{};
  ASSERT_NO_FATAL_FAILURE(ReadFirstEiStructure(sdf, good));
  const StructureRecordCounts counts = CheckedStructureCounts(good);
  ASSERT_GE(counts.labels, 1) << "the nitro group is labelled";
  const auto width = static_cast<size_t>(counts.labelSlotWidth);
  struct Case {
    const char* label;
    const char* alias;  // the alias line
  } cases[] = {{"\v", "?"}, {"\r", "?"}, {"\t", "?"}, {"  ", "  "}, {"N O", "N O"}, {"\x7f\x01", "??"}, {"OMe", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.label)));
    StructureRecord record = good;
    std::memset(record.labelText, 0, width);
    std::memcpy(record.labelText, c.label, std::strlen(c.label));
    formats::ParsedMolecule mol;
    std::string error;
    ASSERT_TRUE(formats::StructureToMolecule(record, mol, error)) << error;
    const std::string molfile = formats::WriteMolfile(mol, "1-NITROPYRENE", "");
    std::unique_ptr<formats::StructureFile> back;
    ASSERT_EQ(formats::StructureFile::FromMemory(molfile, &back, &error), formats::StructureFileStatus::kOk) << molfile;
    formats::ParsedMolecule again;
    ASSERT_TRUE(back->ReadMolecule(0, again, error)) << error << "\n" << molfile;
    ASSERT_EQ(again.atoms.size(), mol.atoms.size());
    EXPECT_EQ(again.bonds.size(), mol.bonds.size());
    const auto labelled = std::find_if(mol.atoms.begin(), mol.atoms.end(),
                                       [&c](const formats::MolAtom& a) { return a.symbol == c.label; });
    ASSERT_NE(labelled, mol.atoms.end());
    const std::string number = std::to_string(labelled - mol.atoms.begin() + 1);
    const std::string aliasLines = "A  " + std::string(3 - number.size(), ' ') + number + "\r\n" +
                                   (c.alias != nullptr ? c.alias : "") + "\r\n";
    EXPECT_EQ(molfile.find(aliasLines) != std::string::npos, c.alias != nullptr) << molfile;
  }
}

TEST_F(StructureCommandsTest, TemporaryStoreHoldsStructuresUntilReset) {
  ::testing_support::WriteTextFile(dir_ / "two.sdf", ChainMolfile("Propane", 3) + "$$$$\n" +
                                                         ChainMolfile("Ethanol", 3, "O") + "$$$$\n");
  MolHandle h;
  ASSERT_EQ(OpenFile(dir_ / "two.sdf", h), kEngineOk);
  StructureRecord record{};
  EXPECT_EQ(ReadStructure({1, 63, kTemp}, record), kEngineNotFound);  // the probe: empty store

  // Item 2 stored under a title, item 1 under its own name (54 takes the name given).
  StructureLocator l{2, 64, -1};
  ASSERT_EQ(WriteStructure(l, "-1\"Alcohol\rfrom the file\"", nullptr, h.bytes), kEngineOk);
  EXPECT_EQ(V(l.id), 1);
  EXPECT_EQ(l.source, 63);
  EXPECT_EQ(l.index, kTemp);
  Request fromPath(ENGINE_STRUCTURE_FROM_MOL_PATH);
  fromPath.r.structureId = 1;
  fromPath.r.aux = h.bytes;
  ASSERT_EQ(fromPath.Call(), kEngineOk);
  EXPECT_EQ(V(fromPath.r.structureId), 2);
  EXPECT_EQ(PositionAnswer(fromPath.r), 2);
  // A record sent in the request ('A') goes in too.
  ASSERT_EQ(ReadStructure({1, 64, -1}, record, h.bytes), kEngineOk);
  StructureLocator a{0, 65, 0};
  ASSERT_EQ(WriteStructure(a, "-1", &record), kEngineOk);
  EXPECT_EQ(V(a.id), 3);
  ASSERT_EQ(CloseFile(h), kEngineOk);

  EXPECT_EQ(Name({1, 63, kTemp}), "Alcohol");
  EXPECT_EQ(Name({2, 63, kTemp}), "Propane");
  Listed page;
  ASSERT_EQ(List(10, 1, "", TempSource, page), kEngineOk);
  EXPECT_EQ(page.slots, (std::vector<std::string>{"Alcohol\rfrom the file", "Propane\rcomment of Propane", ""}));
  ASSERT_EQ(ReadStructure({1, 63, kTemp}, record), kEngineOk);  // still there after the file closed
  EXPECT_EQ(FormulaOf(record), "C2H6O");

  // Writing out of the store into a MOL file, then reading that back.
  StructureLocator stored{1, 63, kTemp};
  const auto out = dir_ / "out dir";
  std::filesystem::create_directories(out);
  ASSERT_EQ(WriteStructure(stored, "\"" + (out / "ethanol.mol").string() + "\""), kEngineOk);
  ASSERT_EQ(OpenFile(out / "ethanol.mol", h), kEngineOk);
  ASSERT_EQ(List(10, 1, "", FileSource(h), page), kEngineOk);
  EXPECT_EQ(page.slots, (std::vector<std::string>{"Alcohol\rfrom the file"}));
  // An SD file grows by one record per write.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(WriteStructure(stored, "\"" + (out / "all.sdf").string() + "\"\"N" + std::to_string(i) + "\""), kEngineOk);
  MolHandle sd;
  ASSERT_EQ(OpenFile(out / "all.sdf", sd), kEngineOk);
  ASSERT_EQ(List(10, 1, "", FileSource(sd), page), kEngineOk);
  EXPECT_EQ(page.slots, (std::vector<std::string>{"N0", "N1", "N2"}));
  // A file in a folder that does not exist is not written, and nothing is left behind.
  EXPECT_EQ(WriteStructure(stored, "\"" + (dir_ / "no such" / "x.mol").string() + "\""), kEngineIoError);
  EXPECT_EQ(WriteStructure(stored, "\"\""), kEngineBadArgument);
  EXPECT_EQ(WriteStructure(stored, "\"" + (out / "x.mol").string()), kEngineBadArgument);  // no closing quote

  // Reset empties the store; the library source reset leaves it.
  Request reset(ENGINE_RESET_STRUCTURE_SOURCE);
  reset.r.structureId = -1;
  reset.r.structureSource = 27;
  reset.r.structureIndex = -1;
  ASSERT_EQ(reset.Call(), kEngineOk);
  EXPECT_EQ(ReadStructure({1, 63, kTemp}, record), kEngineOk);
  reset.r.structureSource = 63;
  ASSERT_EQ(reset.Call(), kEngineOk);
  EXPECT_EQ(ReadStructure({1, 63, kTemp}, record), kEngineNotFound);
  ASSERT_EQ(List(10, 1, "", TempSource, page), kEngineOk);
  EXPECT_TRUE(page.slots.empty());
}

TEST_F(StructureCommandsTest, UserLibraryKeepsStructuresOfItsSpectra) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const auto lib = CreateUserLibrary("mine");
  const auto other = CreateUserLibrary("empty");
  ASSERT_EQ(Register({lib, other}), kEngineOk);
  ::testing_support::WriteTextFile(dir_ / "b.mol", ChainMolfile("Butane", 4));
  MolHandle h;
  ASSERT_EQ(OpenFile(dir_ / "b.mol", h), kEngineOk);
  auto spectra = Sample(3);
  ASSERT_EQ(spectra.size(), 3u);
  for (size_t i = 0; i < spectra.size(); ++i) {
    Record rec;
    FillRecord(spectra[i], rec);
    if (i != 1) {
      ASSERT_EQ(ReadStructure({1, 64, -1}, rec->structure, h.bytes), kEngineOk);
    }
    ASSERT_EQ(Add(0, *rec), kEngineOk);
  }
  // Spectra 1 and 3 have structures; the list holds them under their spectra's names.
  Listed page;
  ASSERT_EQ(List(10, 1, "", [](EngineRequest& r) {
              r.selection.count = 1;
              r.selection.positions[0] = 0;
              r.selection.kinds[0] = kSelectionKindUser;
            }, page),
            kEngineOk);
  ASSERT_EQ(page.locators.size(), 2u);
  EXPECT_EQ(V(page.locators[1].id), 3);
  EXPECT_EQ(page.locators[1].source, 28);
  EXPECT_EQ(page.slots[0], spectra[0].name);
  StructureRecord record{};
  ASSERT_EQ(ReadStructure({3, 28, 0}, record), kEngineOk);
  EXPECT_EQ(FormulaOf(record), "C4H10");
  EXPECT_EQ(ReadStructure({2, 28, 0}, record), kEngineNotFound);
  EXPECT_EQ(Name({3, 28, 0}), spectra[2].name);
  // The probe {1, 28, i}: every user library keeps structures, even one without any yet.
  EXPECT_EQ(ReadStructure({1, 28, 1}, record), kEngineOk);
  EXPECT_EQ(ReadStructure({1, 28, 5}, record), kEngineBadLibrary);

  Request locate(ENGINE_LOCATE_STRUCTURE);
  std::strncpy(locate.r.text, spectra[2].name.c_str(), sizeof locate.r.text - 1);
  locate.r.selection.count = 1;
  locate.r.selection.kinds[0] = kSelectionKindUser;
  ASSERT_EQ(locate.Call(), kEngineOk);
  EXPECT_EQ(V(locate.r.structureId), 3);
  EXPECT_EQ(V(locate.r.position.intValue), 2);

  Request update(ENGINE_UPDATE_STRUCTURE_INDEXES);
  update.r.selection.count = 2;
  update.r.selection.positions[1] = 1;
  update.r.selection.kinds[0] = update.r.selection.kinds[1] = kSelectionKindUser;
  EXPECT_EQ(update.Call(), kEngineOk);
}

TEST_F(StructureCommandsTest, MainLibraryStructuresByCasAndByNumber) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  auto spectra = Sample(2);
  ASSERT_EQ(spectra.size(), 2u);
  ::testing_support::WriteTextFile(dir_ / "p.mol", ChainMolfile("Propene", 3));
  std::unique_ptr<formats::StructureFile> file;
  std::string error;
  ASSERT_EQ(formats::StructureFile::Open(dir_ / "p.mol", &file, &error), formats::StructureFileStatus::kOk);
  formats::ParsedMolecule mol;
  ASSERT_TRUE(file->ReadMolecule(0, mol, error));
  StructureRecord propane{};
  ASSERT_TRUE(formats::MoleculeToStructure(mol, propane, error));
  spectra[0].casNumber = 115071;
  spectra[1].casNumber = 115071;
  spectra[1].structure = propane;  // only the second spectrum of that CAS number has one
  const auto main = BuildLibrary("main", LibraryKind::kMain, spectra);
  ASSERT_EQ(Register({main}), kEngineOk);
  int32_t second = 0;
  ASSERT_EQ(IdEnd(0, true, &second), kEngineOk);

  Request find(ENGINE_FIND_STRUCTURE_BY_CAS);
  find.At(0, kSelectionKindMain);
  std::strcpy(find.r.text, "115071");
  ASSERT_EQ(find.Call(), kEngineOk);
  EXPECT_EQ(V(find.r.structureId), second);
  std::strcpy(find.r.text, "64175");
  EXPECT_EQ(find.Call(), kEngineNotFound);
  std::strcpy(find.r.text, "12x");
  EXPECT_EQ(find.Call(), kEngineBadArgument);

  Request resolve(ENGINE_RESOLVE_STRUCTURE);
  resolve.r.structureId = static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(second));
  resolve.r.structureSource = 6;
  resolve.r.structureIndex = 0;
  ASSERT_EQ(resolve.Call(), kEngineOk);
  EXPECT_EQ(V(resolve.r.structureId), second);
  EXPECT_EQ(resolve.r.structureSource, 28);
  StructureRecord record{};
  ASSERT_EQ(ReadStructure({second, 27, -1}, record), kEngineOk);  // 27: the main library
  EXPECT_EQ(std::memcmp(&record, &propane, sizeof record), 0);

  Request pair(ENGINE_READ_STRUCTURE_PAIR);
  StructureRecord two[2];
  char text[256];
  pair.r.structureId = second;
  pair.r.structureSource = 28;
  pair.r.structure = two;
  pair.r.textBuffer2 = text;
  pair.r.bufferSize = sizeof text;
  pair.r.option = 7;
  ASSERT_EQ(pair.Call(), kEngineOk);
  EXPECT_EQ(V(pair.r.option), 0);  // one structure
  EXPECT_EQ(std::string(text), spectra[1].name);
  EXPECT_EQ(V(two[1].pointCount), 0);
}

// SELECT_RECORD makes a record of the first selected library current; a READ_STRUCTURE
// whose locator is all zero then reads that record's structure, as the database builder
// walks a library identifier by identifier.
TEST_F(StructureCommandsTest, SelectedRecordIsReadThroughAnEmptyLocator) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  auto spectra = Sample(3);
  ASSERT_EQ(spectra.size(), 3u);
  ::testing_support::WriteTextFile(dir_ / "p.mol", ChainMolfile("Propane", 3));
  std::unique_ptr<formats::StructureFile> file;
  std::string error;
  ASSERT_EQ(formats::StructureFile::Open(dir_ / "p.mol", &file, &error), formats::StructureFileStatus::kOk);
  formats::ParsedMolecule mol;
  ASSERT_TRUE(file->ReadMolecule(0, mol, error));
  StructureRecord propane{};
  ASSERT_TRUE(formats::MoleculeToStructure(mol, propane, error));
  spectra[0].structure.reset();
  spectra[1].structure = propane;
  spectra[2].structure.reset();
  const auto main = BuildLibrary("main", LibraryKind::kMain, spectra);
  const auto user = CreateUserLibrary("other");

  auto select = [](const std::string& text) {
    Request r(ENGINE_SELECT_RECORD);
    std::strncpy(r.r.text, text.c_str(), sizeof r.r.text - 1);
    return r.Call();
  };
  auto readCurrent = [](StructureRecord& out) {
    std::memset(&out, 0, sizeof out);
    Request r(ENGINE_READ_STRUCTURE);
    r.r.structure = &out;
    return r.Call();
  };
  EXPECT_EQ(select("1"), kEngineBadLibrary);  // nothing registered

  ASSERT_EQ(Register({main, user}), kEngineOk);
  int32_t first = 0, last = 0;
  ASSERT_EQ(IdEnd(0, false, &first), kEngineOk);
  ASSERT_EQ(IdEnd(0, true, &last), kEngineOk);
  ASSERT_EQ(last - first, 2);
  const std::string withStructure = std::to_string(first + 1);
  // With an empty selection the count and the range refer to the first registered library.
  int32_t count = 0;
  Request countRequest(ENGINE_COUNT_SPECTRA);
  countRequest.r.intOut = &count;
  ASSERT_EQ(countRequest.Call(), kEngineOk);
  EXPECT_EQ(count, 3);

  StructureRecord record{};
  EXPECT_EQ(readCurrent(record), kEngineNotFound);  // no record selected yet
  ASSERT_EQ(select(withStructure), kEngineOk);
  ASSERT_EQ(readCurrent(record), kEngineOk);
  EXPECT_EQ(std::memcmp(&record, &propane, sizeof record), 0);
  ASSERT_EQ(select(std::to_string(first)), kEngineOk);
  EXPECT_EQ(readCurrent(record), kEngineNotFound);  // a spectrum without a structure

  // A selection that fails leaves no record current, whatever was selected before.
  const struct {
    const char* text;
    int32_t result;
  } kRefused[] = {
      {"", kEngineBadArgument},         {"12x", kEngineBadArgument}, {" 2", kEngineBadArgument},
      {"99999999999", kEngineBadArgument}, {"0", kEngineNotFound},    {"-1", kEngineNotFound},
      {"999999", kEngineNotFound},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(select(withStructure), kEngineOk);
    EXPECT_EQ(select(c.text), c.result);
    EXPECT_EQ(readCurrent(record), kEngineNotFound);
  }

  // A new registration forgets the current record; the selection refers to the new first library.
  ASSERT_EQ(select(withStructure), kEngineOk);
  ASSERT_EQ(Register({user, main}), kEngineOk);
  EXPECT_EQ(readCurrent(record), kEngineNotFound);
  EXPECT_EQ(select(withStructure), kEngineNotFound);  // the empty user library is first now
}

// Preparing for the structure descriptors (option 6) turns a nitro group or an N-oxide drawn
// with separated charges into the neutral drawing, whose labels the descriptor library
// reads; the formula stays, other structures and the interpreter's preparation stay as drawn.
TEST_F(StructureCommandsTest, DescriptorPreparationNeutralisesSeparatedNitroCharges) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  struct Case {
    const char* name;
    bool changed;
  };
  const Case cases[] = {{"NITROBENZENE", true}, {"4-NITROPHENOL", true}, {"BENZENE", false}, {"PHENOL", false}};
  std::map<std::string, StructureRecord> drawn = FirstStructuresNamed(sdf, cases);
  ASSERT_EQ(drawn.size(), std::size(cases));

  const auto labels = [](const StructureRecord& record) {
    formats::ParsedMolecule mol;
    std::string why;
    std::string text;
    if (!formats::StructureToMolecule(record, mol, why)) return std::string("<unreadable>");
    for (const formats::MolAtom& atom : mol.atoms) text += atom.symbol + (atom.charge > 0 ? "+" : atom.charge < 0 ? "-" : "") + " ";
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StructureRecord& original = drawn[c.name];
    StructureRecord forInterpreter = original;
    StructureRecord forDescriptors = original;
    for (auto [record, option] : {std::pair{&forInterpreter, 0}, std::pair{&forDescriptors, 6}}) {
      Request process(ENGINE_PROCESS_STRUCTURE);
      process.r.structure = record;
      process.r.option = option;
      ASSERT_EQ(process.Call(), kEngineOk);
    }
    EXPECT_EQ(std::memcmp(&forInterpreter, &original, sizeof original), 0);
    EXPECT_EQ(FormulaOf(forDescriptors), FormulaOf(drawn[c.name]));
    const std::string before = labels(original), after = labels(forDescriptors);
    if (c.changed) {
      EXPECT_NE(before.find("N+"), std::string::npos) << before;
      EXPECT_EQ(after.find_first_of("+-"), std::string::npos) << after;
      EXPECT_EQ(forDescriptors.bondEndCount, original.bondEndCount);
    } else {
      EXPECT_EQ(std::memcmp(&forDescriptors, &original, sizeof original), 0) << after;
    }
  }
}

// A structure drawn with aromatic bonds (as drawing programs and the interpreter write it) is
// shown with its ring circles and prepared for the descriptors in Kekulé form, like the
// reference libraries' drawings of the same compounds: the same atoms, hydrogens, formula and
// number of double bonds at every atom; the interpreter's preparation leaves it as drawn.
TEST_F(StructureCommandsTest, DescriptorPreparationGivesAromaticDrawingsTheirKekuleForm) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  struct Case {
    const char* name;
    bool aromatic;  // has a six-ring of alternating bonds to draw aromatic
  };
  const Case cases[] = {{"BENZENE", true},   {"TOLUENE", true}, {"PYRIDINE", true}, {"NAPHTHALENE", true},
                        {"QUINOLINE", true}, {"INDOLE", true},  {"CAFFEINE", false}};
  std::map<std::string, StructureRecord> kekule = FirstStructuresNamed(sdf, cases);
  ASSERT_EQ(kekule.size(), std::size(cases));
  std::string error;

  const auto doublesPerAtom = [](const formats::ParsedMolecule& mol) {
    std::vector<int> doubles(mol.atoms.size(), 0);
    for (const formats::MolBond& b : mol.bonds) {
      EXPECT_NE(b.type, 4) << "an aromatic bond is left";
      if (b.type != 2) continue;
      ++doubles[static_cast<size_t>(b.first - 1)];
      ++doubles[static_cast<size_t>(b.second - 1)];
    }
    return doubles;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    formats::ParsedMolecule original;
    ASSERT_TRUE(formats::StructureToMolecule(kekule[c.name], original, error)) << error;
    formats::ParsedMolecule aromatic = original;
    const int rings = DrawSixRingsAromatic(aromatic);
    EXPECT_EQ(rings > 0, c.aromatic);
    StructureRecord drawn{};
    ASSERT_TRUE(formats::MoleculeToStructure(aromatic, drawn, error)) << error;
    EXPECT_EQ(V(drawn.ringCount), rings) << "a circle in each aromatic ring";

    StructureRecord forInterpreter = drawn;
    StructureRecord forDescriptors = drawn;
    for (auto [record, option] : {std::pair{&forInterpreter, 0}, std::pair{&forDescriptors, 6}}) {
      Request process(ENGINE_PROCESS_STRUCTURE);
      process.r.structure = record;
      process.r.option = option;
      ASSERT_EQ(process.Call(), kEngineOk);
    }
    EXPECT_EQ(std::memcmp(&forInterpreter, &drawn, sizeof drawn), 0);
    formats::ParsedMolecule prepared;
    ASSERT_TRUE(formats::StructureToMolecule(forDescriptors, prepared, error)) << error;
    EXPECT_EQ(V(forDescriptors.ringCount), 0);
    EXPECT_EQ(FormulaOf(forDescriptors), FormulaOf(kekule[c.name]));
    EXPECT_EQ(AtomKeys(prepared), AtomKeys(original));
    EXPECT_EQ(doublesPerAtom(prepared), doublesPerAtom(original));
  }
}

TEST_F(StructureCommandsTest, FormulaNominalMass) {
  struct Case {
    const char* formula;
    int32_t result;
    int32_t mw;
  };
  const Case cases[] = {{"C6H6", kEngineOk, 78},        {"C2H5OH", kEngineOk, 46},   {"CH3(CH2)2Cl", kEngineOk, 78},
                        {"[C29H35N2]+", kEngineOk, 411}, {"C6D6", kEngineOk, 84},     {"HgCl2", kEngineOk, 272},
                        {"C6H6X", kEngineBadArgument, 0}, {"C6(H6", kEngineBadArgument, 0}, {"", kEngineBadArgument, 0},
                        {"c6h6", kEngineBadArgument, 0}, {"C999999", kEngineBadArgument, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Request mw(ENGINE_FORMULA_NOMINAL_MW);
    std::strcpy(mw.r.text, c.formula);
    EXPECT_EQ(mw.Call(), c.result);
    if (c.result == kEngineOk) {
      EXPECT_EQ(V(mw.r.result), c.mw);
    }
  }
  // A damaged record is refused, not read past its arrays.
  StructureRecord damaged{};
  damaged.pointCount = 100000;
  Request process(ENGINE_PROCESS_STRUCTURE);
  char buffer[128];
  process.r.structure = &damaged;
  process.r.option = 16;
  process.r.textBuffer = buffer;
  process.r.bufferSize = sizeof buffer;
  EXPECT_EQ(process.Call(), kEngineBadArgument);
  Request check(ENGINE_CHECK_STRUCTURES);
  EXPECT_EQ(check.Call(), kEngineOk);
}

}  // namespace
}  // namespace tolvan32::testing

namespace tolvan32::testing {
namespace {

TEST_F(StructureCommandsTest, KcfEntriesAreStructuresToo) {
  // Ethanol and acetic acid as KCF entries; the third entry is cut off.
  const std::string kcf =
      "ENTRY       C00469                      Compound\n"
      "ATOM        3\n"
      "            1   C1b C    22.0000  -16.0000\n"
      "            2   C1a C    23.2000  -15.3000\n"
      "            3   O1a O    24.4000  -16.0000\n"
      "BOND        2\n"
      "            1     1   2 1\n"
      "            2     2   3 1\n"
      "///\n"
      "ENTRY       C00033                      Compound\n"
      "ATOM        4\n"
      "            1   C1a C    10.0000  -10.0000\n"
      "            2   C5a C    11.2000   -9.3000\n"
      "            3   O5a O    11.2000   -7.9000\n"
      "            4   O6a O    12.4000  -10.0000\n"
      "BOND        3\n"
      "            1     1   2 1\n"
      "            2     2   3 2\n"
      "            3     2   4 1\n"
      "///\n"
      "ENTRY       C99999                      Compound\n"
      "ATOM        2\n"
      "            1   C1a C    10.0000  -10.0000\n";
  ::testing_support::WriteTextFile(dir_ / "two.kcf", kcf);
  MolHandle h;
  ASSERT_EQ(OpenFile(dir_ / "two.kcf", h), kEngineOk);
  Listed page;
  ASSERT_EQ(List(10, 1, "", FileSource(h), page), kEngineOk);
  EXPECT_EQ(page.slots, (std::vector<std::string>{"C00469", "C00033", "C99999"}));
  StructureRecord record{};
  ASSERT_EQ(ReadStructure({1, 64, -1}, record, h.bytes), kEngineOk);
  EXPECT_EQ(FormulaOf(record), "C2H6O");
  ASSERT_EQ(ReadStructure({2, 64, -1}, record, h.bytes), kEngineOk);
  EXPECT_EQ(FormulaOf(record), "C2H4O2");
  EXPECT_EQ(ReadStructure({3, 64, -1}, record, h.bytes), kEngineBadFormat);
}

}  // namespace
}  // namespace tolvan32::testing
