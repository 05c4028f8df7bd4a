// Kolbet's retention-index estimate on every structure of MassBank's ei.sdf: how many get an
// estimate, their classes, why the others fail, and the time per structure (MOL block read,
// aromaticity perceived, groups counted). With --aromatic it prints instead, per structure,
// the atoms (0-based, in file order) that perception leaves with an aromatic bond, for
// bench/kolbet_aromaticity_oracle.py.
//
//   build/bench/kolbet_estimate_bench ../shared/data/massbank/ei.sdf [--aromatic]

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/formats/structure_file.h"
#include "kolbet/aromaticity.h"
#include "kolbet/ctable.h"
#include "kolbet/estimation.h"
#include "kolbet/molecule_input.h"

namespace {

// The first step of the pipeline that refuses a molecule, for the failure table.
std::string FailureCause(const kolbet::InputMolecule& mol) {
  // The steps are run again here on a fresh table, since the estimate itself only reports success
  // or failure. All of them share t, so their order decides which cause is named when a molecule
  // has several.
  kolbet::ConnectionTable t;
  if (!kolbet::FillTable(mol, t)) return "more than 25 neighbours";
  if (!kolbet::IsConnected(t)) return "not in one piece";
  static const std::set<std::string> accepted = {"H", "C", "N", "O", "F", "Si", "P", "S", "Cl", "Br", "I"};
  // This test comes before the element check, so a molecule with one carbon and an element outside
  // the accepted set is listed here, not under its element.
  if (t.carbonCount < 2) return "fewer than 2 carbons (or an unknown symbol)";
  for (const auto& a : t.atoms)
    if (!accepted.count(a.symbol)) return "element outside H C N O F Si P S Cl Br I";
  if (!kolbet::PerceiveRings(t)) return "too many rings";
  if (!kolbet::TypeAtoms(t)) return "typing failed";
  std::array<uint8_t, kolbet::kGroupRows> counts{};
  int atom = -1;
  // On failure, atom serves as the index of the atom that has no group. The returned text is a key
  // of the failure table, so atoms alike in type, neighbour count, hydrogens and ring membership
  // share one row.
  if (!kolbet::CountGroups(t, counts, &atom)) {
    const auto& a = t.atoms[static_cast<size_t>(atom)];
    return "no group for \"" + a.type + "\" with " + std::to_string(a.neighbours.size()) + " neighbours, " +
           std::to_string(a.hydrogens) + " H" + (a.ringSize ? ", in a ring" : "");
  }
  // Reached only when every step above succeeds although the estimate was refused.
  return "sum not above 0";
}

// Each record gives exactly one line starting with its 0-based index, also when it is unread or
// refused, so lines can be matched to records.
int DumpAromatic(formats::StructureFile& file) {
  for (size_t i = 0; i < file.size(); ++i) {
    formats::ParsedMolecule mol;
    std::string error;
    if (!file.ReadMolecule(i, mol, error)) {
      std::printf("%zu\tunread\n", i);
      continue;
    }
    if (!kolbet::PerceiveAromaticity(mol)) {
      std::printf("%zu\trefused\n", i);
      continue;
    }
    // The set sorts the atoms and drops repeats, as a ring atom belongs to several bonds. Bond
    // type 4 is the molfile code for aromatic, and bond ends count from 1: aromatic bonds 1-2 and
    // 2-3 print as 0 1 2.
    std::set<int> aromatic;
    for (const auto& b : mol.bonds)
      if (b.type == 4) aromatic.insert({b.first - 1, b.second - 1});
    std::printf("%zu\tok\t", i);
    for (int a : aromatic) std::printf("%d ", a);
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kolbet_estimate_bench EI.sdf [--aromatic]\n");
    return 2;
  }
  std::unique_ptr<formats::StructureFile> file;
  std::string error;
  if (formats::StructureFile::Open(argv[1], &file, &error) != formats::StructureFileStatus::kOk) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (argc > 2 && std::strcmp(argv[2], "--aromatic") == 0) return DumpAromatic(*file);

  // Read every molfile first, so that the timing covers Kolbet's own work only.
  std::vector<formats::ParsedMolecule> molecules(file->size());
  size_t unread = 0;
  // An unread record keeps its place in the vector, so a position there is also the record's index
  // in the file, which the slowest-record lookup at the end relies on.
  for (size_t i = 0; i < file->size(); ++i)
    if (!file->ReadMolecule(i, molecules[i], error)) ++unread;

  std::map<std::string, int> classes, failures;
  size_t estimated = 0;
  double slowest = 0;
  size_t slowestIndex = 0;
  size_t index = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& parsed : molecules) {
    const auto t0 = std::chrono::steady_clock::now();
    kolbet::InputMolecule mol;
    kolbet::Estimate e;
    // The conversion result is kept apart from the estimate's, so that a refused input is tallied
    // under its own cause and FailureCause sees only converted molecules.
    const bool converted = kolbet::MoleculeFromMolfile(parsed, mol);
    const bool ok = converted && kolbet::EstimateRetentionIndex(mol, e);
    const double took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    if (took > slowest) {
      slowest = took;
      slowestIndex = index;
    }
    ++index;
    if (ok) {
      ++estimated;
      ++classes[e.className];
    } else {
      ++failures[converted ? FailureCause(mol) : "refused by the MOL input (pieces, bonds)"];
    }
  }
  const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("structures: %zu (unread %zu)\nestimated: %zu\n", molecules.size(), unread, estimated);
  // The total is in milliseconds, hence the factor 1000: 50 ms over 2000 structures gives 25.0 us
  // each. The record number printed counts from 1, unlike the index in the --aromatic output.
  std::printf("time: %.1f ms in all, %.1f us per structure, slowest %.0f us (record %zu, %s)\n", total,
              1000.0 * total / static_cast<double>(molecules.size()), slowest, slowestIndex + 1,
              molecules.empty() ? "" : file->item(slowestIndex).name.c_str());
  std::printf("\nclasses:\n");
  // The map yields rows in order of name, not of count.
  for (const auto& [name, n] : classes) std::printf("  %-28s %6d\n", name.c_str(), n);
  std::printf("\nnot estimated:\n");
  for (const auto& [why, n] : failures) std::printf("  %-45s %6d\n", why.c_str(), n);
  return 0;
}
