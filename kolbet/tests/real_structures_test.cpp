// Every structure of MassBank's ei.sdf goes through the MOL input and the estimation: each is
// read, only molecules in several pieces (salts, mixtures) are refused by the aromaticity
// perception, and every estimate made is a number with one of the classes.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>

#include "common/formats/structure_file.h"
#include "kolbet/estimation.h"
#include "kolbet/molecule_input.h"
#include "platform/testing/test_support.h"

namespace {

bool InOnePiece(const formats::ParsedMolecule& mol) {
  std::vector<size_t> parent(mol.atoms.size());
  std::iota(parent.begin(), parent.end(), 0);
  const auto root = [&parent](size_t a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  };
  for (const auto& b : mol.bonds) parent[root(static_cast<size_t>(b.first - 1))] = root(static_cast<size_t>(b.second - 1));
  std::set<size_t> roots;
  for (size_t a = 0; a < mol.atoms.size(); ++a) roots.insert(root(a));
  return roots.size() <= 1;
}

TEST(RealStructures, EveryStructureOfEiSdfIsReadAndEstimatesAreSound) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  std::unique_ptr<formats::StructureFile> file;
  std::string error;
  ASSERT_EQ(formats::StructureFile::Open(sdf, &file, &error), formats::StructureFileStatus::kOk) << error;
  ASSERT_GT(file->size(), 11000u);
  const std::set<std::string> classes = {"Hydrocarbons", "Aromatic Hydrocarbons", "Alcohols", "Phenols", "Aldehydes",
                                         "Ketones", "Esters", "Ethers", "Carboxylic acids", "Nitrogen-containing",
                                         "Sulfur-containing", "Florine-containing", "Chlorine-containing",
                                         "Bromine-containing", "Iodine-containing", "Diverse functional groups",
                                         "Low reliability"};
  size_t pieces = 0, estimated = 0;
  for (size_t i = 0; i < file->size(); ++i) {
    formats::ParsedMolecule parsed;
    ASSERT_TRUE(file->ReadMolecule(i, parsed, error)) << error;
    kolbet::InputMolecule mol;
    const bool converted = kolbet::MoleculeFromMolfile(parsed, mol);
    if (!InOnePiece(parsed)) {
      EXPECT_FALSE(converted) << "record " << i + 1;
      ++pieces;
      continue;
    }
    ASSERT_TRUE(converted) << "record " << i + 1 << " (" << file->item(i).name << ")";
    kolbet::Estimate e;
    if (!kolbet::EstimateRetentionIndex(mol, e)) continue;
    ++estimated;
    ASSERT_TRUE(std::isfinite(e.estimate)) << "record " << i + 1;
    ASSERT_TRUE(classes.count(e.className)) << e.className;
    if (std::string(e.className) != "Low reliability") {
      ASSERT_GT(e.estimate, 0) << "record " << i + 1;
    }
  }
  // Most compounds of an EI library are small organic molecules the groups describe.
  EXPECT_GT(estimated, file->size() / 2);
  EXPECT_LT(pieces, file->size() / 20);
}

}  // namespace
