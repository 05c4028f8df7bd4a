// Every structure of MassBank's ei.sdf on the whole road through the engine: the SD file
// built into a main library (the library builder), each structure read with
// ENGINE_READ_STRUCTURE, written to a MOL file with ENGINE_WRITE_STRUCTURE, that file opened
// with ENGINE_OPEN_MOL_FILE and read again with ENGINE_READ_STRUCTURE; the molecule read
// last is compared with the SD file's own molfile (atoms with their elements, charges and
// hydrogens, bonds with their types, formula) and with its FORMULA item. Prints the counts
// and the time of each part (bench/README.md).
//
//   structure_round_trip [work folder]     (default: a new folder under the system's temp)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/engine_interface.h"
#include "common/formats/spectrum_file_reader.h"
#include "common/formats/structure_file.h"
#include "common/formats/structure_molfile.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/tools/library_target.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

EngineRequest Fresh(int32_t code) {
  EngineRequest r;
  std::memset(&r, 0, sizeof r);
  r.code = code;
  r.progressFrom = r.progressTo = kProgressNotSet;
  return r;
}

// One text per atom: symbol, charge, hydrogens, so an uncharged carbon with three hydrogens gives
// "C 0 3". Sorting makes the comparison independent of the atoms' order in the two molecules.
std::vector<std::string> AtomKeys(const formats::ParsedMolecule& mol) {
  const auto sums = formats::BondOrderSums(mol);
  std::vector<std::string> keys;
  for (size_t a = 0; a < mol.atoms.size(); ++a) {
    const auto& atom = mol.atoms[a];
    // Marks deuterium and tritium as "H*", so that losing the isotope on the way shows as a
    // change. Isotopes of other elements do not enter the key.
    const bool heavy = atom.symbol == "H" && (atom.isotope > 1 || atom.massDiff > 0);
    keys.push_back(atom.symbol + (heavy ? "*" : "") + " " + std::to_string(atom.charge) + " " +
                   std::to_string(formats::AtomHydrogens(mol, a, sums)));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// One text per bond: the two symbols in alphabetical order and the type, so C=O and O=C both give
// "C-O 2". The sorted list compares how many bonds of each kind there are, not which atoms they
// join.
std::vector<std::string> BondKeys(const formats::ParsedMolecule& mol) {
  std::vector<std::string> keys;
  for (const auto& b : mol.bonds) {
    // Bond ends count atoms from 1, the vector from 0.
    std::string x = mol.atoms[static_cast<size_t>(b.first - 1)].symbol;
    std::string y = mol.atoms[static_cast<size_t>(b.second - 1)].symbol;
    if (y < x) std::swap(x, y);
    keys.push_back(x + "-" + y + " " + std::to_string(b.type));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path sdf = bench::EiMsp().parent_path() / "ei.sdf";
  std::filesystem::path work;
  if (argc > 1) {
    work = argv[1];
  } else {
    std::string tmpl = (std::filesystem::temp_directory_path() / "structure-round-trip-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string itself, so tmpl holds the new folder's name
    // afterwards.
    if (::mkdtemp(tmpl.data()) == nullptr) return 2;
    work = tmpl;
  }
  std::error_code ec;
  // A work folder given by the caller may still hold the library of an earlier run.
  std::filesystem::remove_all(work / "ei", ec);
  std::string error;

  auto start = Clock::now();
  {
    // The block ends the lifetime of the target and the build before the engine registers the
    // folder.
    auto target = tolvan32::LibraryTarget::Create(work / "ei", tolvan32::LibraryKind::kMain, &error);
    if (!target) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    tolvan32::LibraryBuild build(*target);
    if (!build.AddFile(sdf, &error) || !target->Finish(nullptr, &error))
      return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  }
  const double buildTime = Seconds(start);

  EngineRequest open = Fresh(ENGINE_OPEN);
  std::strcpy(open.text, "8192");
  EngineCall(&open, ENGINE_OPEN);
  EngineRequest reg = Fresh(ENGINE_REGISTER_LIBRARIES);
  // The request takes a pointer into this string, which therefore has to outlive the call. The
  // path ends with a carriage return.
  std::string paths = (work / "ei").string() + "\r";
  reg.selection.paths = paths.data();
  reg.selection.count = 1;
  reg.selection.kinds[0] = kSelectionKindMain;
  if (EngineCall(&reg, ENGINE_REGISTER_LIBRARIES) != kEngineOk) return std::fprintf(stderr, "registration failed\n"), 1;

  std::unique_ptr<formats::StructureFile> source;
  if (formats::StructureFile::Open(sdf, &source, &error) != formats::StructureFileStatus::kOk)
    return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  auto reader = formats::SpectrumFileReader::Open(sdf, &error);
  if (!reader) return std::fprintf(stderr, "%s\n", error.c_str()), 1;

  int refused = 0, mismatched = 0, formulaDiffers = 0, isotopesOnly = 0, failed = 0;
  const std::string mol = (work / "round trip.mol").string();
  start = Clock::now();
  for (size_t i = 0; i < source->size(); ++i) {
    formats::ImportedSpectrum item;
    // The reader supplies the item's formula and structure note, the source its molfile. Both must
    // stand at the same item, so the reader advances before any continue can skip the rest of the
    // pass.
    reader->Next(item);
    formats::ParsedMolecule original;
    if (!source->ReadMolecule(i, original, error)) {
      ++failed;
      continue;
    }
    StructureRecord record{};
    EngineRequest read = Fresh(ENGINE_READ_STRUCTURE);
    // Item i of the file is read as library structure i + 1, so the comparison relies on the
    // library keeping the file's order.
    read.structureId = static_cast<int32_t>(i + 1);
    read.structureSource = 28;
    read.structure = &record;
    if (EngineCall(&read, ENGINE_READ_STRUCTURE) != kEngineOk) {
      // A structure that cannot be read counts as refused when the import left a note on it, and
      // as failed when there is no such note. Only failed affects the exit code.
      ++(item.structureNote.empty() ? failed : refused);
      continue;
    }
    EngineRequest write = Fresh(ENGINE_WRITE_STRUCTURE);
    // The path is quoted here and bare in the open request below. Each pass uses the same file and
    // then reads its structure 1, so the write has to replace the structure of the pass before.
    std::snprintf(write.text, sizeof write.text, "\"%s\"", mol.c_str());
    write.structureId = static_cast<int32_t>(i + 1);
    write.structureSource = 28;
    uint8_t handle[96];
    EngineRequest openMol = Fresh(ENGINE_OPEN_MOL_FILE);
    std::snprintf(openMol.text, sizeof openMol.text, "%s", mol.c_str());
    openMol.aux = handle;
    StructureRecord again{};
    EngineRequest readAgain = Fresh(ENGINE_READ_STRUCTURE);
    readAgain.structureId = 1;
    readAgain.structureSource = 64;
    readAgain.structure = &again;
    readAgain.aux = handle;
    // The order matters: || runs the write, the open and the read from left to right and stops at
    // the first that fails.
    if (EngineCall(&write, ENGINE_WRITE_STRUCTURE) != kEngineOk || EngineCall(&openMol, ENGINE_OPEN_MOL_FILE) != kEngineOk ||
        EngineCall(&readAgain, ENGINE_READ_STRUCTURE) != kEngineOk) {
      ++failed;
      continue;
    }
    EngineRequest close = Fresh(ENGINE_CLOSE_MOL_FILE);
    close.aux = handle;
    EngineCall(&close, ENGINE_CLOSE_MOL_FILE);
    formats::ParsedMolecule back;
    if (!formats::StructureToMolecule(again, back, error)) {
      ++failed;
      continue;
    }
    const auto counts = formats::MoleculeElementCounts(back);
    if (AtomKeys(back) != AtomKeys(original) || BondKeys(back) != BondKeys(original) ||
        counts != formats::MoleculeElementCounts(original))
      ++mismatched;
    std::map<std::string, int> stated;
    // Items whose formula cannot be parsed are left out of this count.
    if (formats::ParseFormulaCounts(item.formula, stated) && stated != counts) {
      ++formulaDiffers;
      auto merged = counts;
      for (const char* heavy : {"D", "T"}) {
        // Folds D and T into H to see whether isotopes are the whole difference: counts of C 6, D
        // 6 against a stated C6H6 become C 6, H 6 and match.
        if (merged.count(heavy)) merged["H"] += merged[heavy];
        merged.erase(heavy);
      }
      if (merged == stated) ++isotopesOnly;
    }
  }
  const double roundTime = Seconds(start);
  EngineRequest close = Fresh(ENGINE_CLOSE);
  EngineCall(&close, ENGINE_CLOSE);
  std::printf("structures in ei.sdf: %zu\n", source->size());
  std::printf("library build: %.2f s\n", buildTime);
  std::printf("read, write as MOL file, open, read again: %.2f s (%.0f us a structure)\n", roundTime,
              roundTime * 1e6 / static_cast<double>(source->size()));
  std::printf("refused by the record's limits: %d, failed: %d, changed by the round trip: %d\n", refused, failed,
              mismatched);
  std::printf("formulas differing from the FORMULA item: %d, of which deuterium or tritium counted there as hydrogen: %d\n",
              formulaDiffers, isotopesOnly);
  // Only the temporary folder made above is removed; a folder named by the caller keeps the
  // library and the last MOL file.
  if (argc <= 1) std::filesystem::remove_all(work, ec);
  // Refused structures and differing formulas are only reported; failures and round-trip changes
  // make the run fail.
  return failed == 0 && mismatched == 0 ? 0 : 1;
}
