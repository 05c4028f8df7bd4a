#pragma once
// TEMPORARY stand-in for the shared structure holder (MoleculeRef) and its Molecule, until
// the structure module is merged; only what a spectrum needs of it: a shared, never-null
// holder whose empty instance is shared program-wide, and the Molecule stream form.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tolvan/plot/binary_stream.h"

struct PlaceholderMolecule {
  struct Point {
    int32_t x = 0;
    int32_t y = 0;
  };
  struct Label {
    int32_t x = 0;
    int32_t y = 0;
    std::string text;
  };
  int32_t mode = 0;
  std::vector<Point> points;
  std::vector<Point> ringCentres;
  std::vector<Label> labels;
  std::vector<uint8_t> bondCodes;
  std::vector<uint8_t> bondExtras;
  std::vector<uint8_t> labelPoints;

  friend bool operator==(const PlaceholderMolecule&, const PlaceholderMolecule&);
};

class PlaceholderMoleculeRef {
 public:
  PlaceholderMoleculeRef();  // the shared empty holder
  explicit PlaceholderMoleculeRef(PlaceholderMolecule molecule);

  const PlaceholderMolecule& molecule() const { return *holder_; }
  long use_count() const { return holder_.use_count(); }
  bool SharesWith(const PlaceholderMoleculeRef& other) const { return holder_ == other.holder_; }

  // Reads the Molecule stream form; a shared holder is left to its other owners.
  friend InStream& ReadStructure(PlaceholderMoleculeRef& ref, InStream& in);

 private:
  std::shared_ptr<PlaceholderMolecule> holder_;
};

OutStream& WriteMolecule(OutStream& out, const PlaceholderMolecule& molecule);
