/*
 * Holds a spectrum's structure behind a shared pointer and turns it into stream bytes and back.
 * Default references point at one empty molecule, and copies of a reference share its holder until
 * ReadStructure gives a shared one a holder of its own. WriteMolecule and ReadStructure must
 * handle the fields in the same order, since the reader takes them purely by position.
 */
#include "tolvan/engine_client/spectrum_structure_holder.h"

namespace {

// The static keeps a reference of its own, so a holder taken from here has a use count of at least
// 2, and ReadStructure replaces it instead of writing into the empty molecule.
const std::shared_ptr<PlaceholderMolecule>& EmptyHolder() {
  static const std::shared_ptr<PlaceholderMolecule> empty = std::make_shared<PlaceholderMolecule>();
  return empty;
}

void WritePoints(OutStream& out, const std::vector<PlaceholderMolecule::Point>& points) {
  WriteRecordVector(out, points, [](OutStream& o, const PlaceholderMolecule::Point& p) {
    o.WriteInt32(p.x);
    o.WriteInt32(p.y);
  });
}

// The 8 is the size of one point in the stream, two 4-byte integers; it must change if a point
// gains a field.
void ReadPoints(InStream& in, std::vector<PlaceholderMolecule::Point>& points) {
  ReadRecordVector(in, points, [](InStream& i, PlaceholderMolecule::Point& p) {
    i.ReadInt32(p.x);
    i.ReadInt32(p.y);
  }, 8);
}

}  // namespace

bool operator==(const PlaceholderMolecule& a, const PlaceholderMolecule& b) {
  auto samePoints = [](const auto& p, const auto& q) {
    if (p.size() != q.size()) return false;
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i].x != q[i].x || p[i].y != q[i].y) return false;
    }
    return true;
  };
  if (a.labels.size() != b.labels.size()) return false;
  for (size_t i = 0; i < a.labels.size(); ++i) {
    if (a.labels[i].x != b.labels[i].x || a.labels[i].y != b.labels[i].y || a.labels[i].text != b.labels[i].text) return false;
  }
  return a.mode == b.mode && samePoints(a.points, b.points) && samePoints(a.ringCentres, b.ringCentres) &&
         a.bondCodes == b.bondCodes && a.bondExtras == b.bondExtras && a.labelPoints == b.labelPoints;
}

PlaceholderMoleculeRef::PlaceholderMoleculeRef() : holder_(EmptyHolder()) {}

PlaceholderMoleculeRef::PlaceholderMoleculeRef(PlaceholderMolecule molecule)
    : holder_(std::make_shared<PlaceholderMolecule>(std::move(molecule))) {}

OutStream& WriteMolecule(OutStream& out, const PlaceholderMolecule& m) {
  out.WriteInt32(m.mode);
  WritePoints(out, m.points);
  WritePoints(out, m.ringCentres);
  WriteRecordVector(out, m.labels, [](OutStream& o, const PlaceholderMolecule::Label& l) {
    o.WriteInt32(l.x);
    o.WriteInt32(l.y);
    WriteStreamString(o, l.text);
  });
  WriteStreamByteArray(out, m.bondCodes);
  WriteStreamByteArray(out, m.bondExtras);
  return WriteStreamByteArray(out, m.labelPoints);
}

InStream& ReadStructure(PlaceholderMoleculeRef& ref, InStream& in) {
  if (!in.good()) return in;
  // This must come before `m` is bound, or `m` would still refer to the molecule the other owners
  // see.
  if (ref.holder_.use_count() > 1) ref.holder_ = std::make_shared<PlaceholderMolecule>();
  PlaceholderMolecule& m = *ref.holder_;
  in.ReadInt32(m.mode);
  ReadPoints(in, m.points);
  ReadPoints(in, m.ringCentres);
  ReadRecordVector(in, m.labels, [](InStream& i, PlaceholderMolecule::Label& l) {
    i.ReadInt32(l.x);
    i.ReadInt32(l.y);
    ReadStreamString(i, l.text);
  }, 12);
  ReadStreamByteArray(in, m.bondCodes);
  ReadStreamByteArray(in, m.bondExtras);
  ReadStreamByteArray(in, m.labelPoints);
  return in;
}
