#pragma once
// Test helper: reads the V2000 molfiles of an SD file and draws each as a StructureRecord
// the way a structure builder does (bonds as point pairs, unbonded atoms after them,
// labels for the atoms other than carbon, the ring radius in the mode word).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/structure_record.h"

struct TestMolfile {
  struct Atom {
    double x = 0, y = 0;
    std::string symbol;
    int charge = 0;
  };
  struct Bond {
    int a = 0, b = 0;  // 0-based atom indexes
    int type = 1;      // connection-table type
    int stereo = 0;
  };
  std::string name;
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
};

// Every molfile of an SD file's text; blocks that do not parse are counted in *bad.
std::vector<TestMolfile> ReadTestSdFile(std::string_view text, int* bad = nullptr);

// The label a builder writes for an atom: symbol, attached hydrogens, charge.
std::string TestAtomLabel(const TestMolfile& mol, size_t atom);

// nullopt when the structure does not fit a record (more than 127 bonds or 254 points).
std::optional<StructureRecord> BuildTestStructureRecord(const TestMolfile& mol);
