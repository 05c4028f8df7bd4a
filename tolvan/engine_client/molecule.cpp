/*
 * Converts structure drawings between the fixed-size record, the growable Molecule and the binary
 * stream. Both record conversions bound their counts first and then loop only over the bounded
 * numbers. The sign of the mode word decides how bonds are held: symbol mode keeps the record's
 * type and stereo bytes apart, while normal mode folds them into one code. The stream functions
 * depend on writing and reading the parts in the same order.
 */
#include "tolvan/engine_client/molecule.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/codepage.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

namespace {

// Normal-mode bond code from the record's type and stereo bytes. Only a single bond keeps
// its stereo mark.
uint8_t BondCodeFromRecord(uint8_t type, int8_t stereo) {
  if (type != 0 || stereo == 0) return type;
  // A stereo of -1 gives magnitude 1 and sign 8, so the code is 9 << 3 = 0x48. Only the low three
  // bits of the magnitude are kept.
  const int magnitude = std::abs(static_cast<int>(stereo)) & 7;
  const int sign = stereo < 0 ? 8 : 0;
  return static_cast<uint8_t>((sign | magnitude) << kBondStereoShift);
}

// Undoes BondCodeFromRecord: 0x48 has type 0 and s = 9, which is magnitude 1 with the sign bit,
// hence stereo -1.
void BondCodeToRecord(uint8_t code, uint8_t& type, int8_t& stereo) {
  type = code & kBondTypeMask;
  const int s = code >> kBondStereoShift;
  stereo = 0;
  if (s != 0) {
    const int magnitude = s & 7;
    stereo = static_cast<int8_t>((s & 8) ? -magnitude : magnitude);
  }
}

std::string LabelTextFromSlot(const char* slot, int width) {
  // A text that fills its slot has no terminator, so the search stops at the slot's width and the
  // whole slot is then the text.
  const void* end = std::memchr(slot, 0, static_cast<size_t>(width));
  const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - slot) : static_cast<size_t>(width);
  return platform::Cp1252ToUtf8(std::string_view(slot, n));
}

void WritePointPairs(OutStream& out, const std::vector<MoleculePoint>& points) {
  WriteRecordVector(out, points, [](OutStream& o, const MoleculePoint& p) { o.WriteInt32(p.x).WriteInt32(p.y); });
}

InStream& ReadPointPairs(InStream& in, std::vector<MoleculePoint>& points) {
  return ReadRecordVector(
      in, points,
      [](InStream& i, MoleculePoint& p) {
        int32_t x = 0, y = 0;
        i.ReadInt32(x);
        i.ReadInt32(y);
        p = {x, y};
      },
      8);
}

// x, y, then text: ReadMoleculeLabels takes them in this order, so the two change together.
void WriteMoleculeLabels(OutStream& out, const std::vector<MoleculeLabel>& labels) {
  WriteRecordVector(out, labels, [](OutStream& o, const MoleculeLabel& label) {
    o.WriteInt32(label.x).WriteInt32(label.y);
    WriteStreamString(o, label.text);
  });
}

InStream& ReadMoleculeLabels(InStream& in, std::vector<MoleculeLabel>& labels) {
  return ReadRecordVector(
      in, labels,
      [](InStream& i, MoleculeLabel& label) {
        int32_t x = 0, y = 0;
        i.ReadInt32(x);
        i.ReadInt32(y);
        label.x = x;
        label.y = y;
        ReadStreamString(i, label.text);
      },
      12);
}

}  // namespace

Molecule MoleculeFromStructureRecord(const StructureRecord& record, bool* damaged) {
  // Every loop below runs on these checked counts, never on the record's own.
  const StructureRecordCounts counts = CheckedStructureCounts(record);
  if (damaged) *damaged = counts.damaged;

  Molecule m;
  m.mode = record.mode;
  m.points.reserve(static_cast<size_t>(counts.points));
  for (int i = 0; i < counts.points; ++i) m.points.push_back({record.pointX[i], record.pointY[i]});

  m.bondCodes.resize(static_cast<size_t>(counts.bonds));
  // Stays empty in normal mode, where the stereo is part of the bond code.
  if (m.symbolMode()) m.bondExtras.resize(static_cast<size_t>(counts.bonds));
  for (int i = 0; i < counts.bonds; ++i) {
    if (m.symbolMode()) {
      m.bondCodes[i] = record.bondType[i];
      m.bondExtras[i] = static_cast<uint8_t>(record.bondStereo[i]);
    } else {
      m.bondCodes[i] = BondCodeFromRecord(record.bondType[i], record.bondStereo[i]);
    }
  }

  m.ringCentres.reserve(static_cast<size_t>(counts.rings));
  for (int i = 0; i < counts.rings; ++i) m.ringCentres.push_back({record.ringX[i], record.ringY[i]});

  const int w = counts.labelSlotWidth;
  m.labels.reserve(static_cast<size_t>(counts.labels));
  m.labelPoints.reserve(static_cast<size_t>(counts.labels));
  for (int k = 0; k < counts.labels; ++k) {
    // The slots lie end to end without separators: with a width of w, label k starts at byte k *
    // w.
    m.labels.push_back({record.labelX[k], record.labelY[k], LabelTextFromSlot(record.labelText + k * w, w)});
    m.labelPoints.push_back(record.labelPoint[k]);
  }
  return m;
}

bool MoleculeToStructureRecord(const Molecule& m, StructureRecord& record) {
  // Besides clearing unused entries, this supplies the zero that ends a label shorter than its
  // slot.
  std::memset(&record, 0, sizeof record);
  bool fits = true;
  // Returns the size or the limit, whichever is smaller, and remembers any cut in `fits`. Filling
  // goes on afterwards, so the record is consistent even when the result is false.
  const auto bound = [&fits](size_t size, int limit) {
    if (size > static_cast<size_t>(limit)) {
      fits = false;
      return limit;
    }
    return static_cast<int>(size);
  };
  const int points = bound(m.points.size(), kStructureMaxPoints);
  // Needs the bounded point count, since each bond uses two points: with 5 points at most 2 bonds
  // are kept, and a third makes the result false.
  const int bonds = bound(m.bondCodes.size(), std::min(kStructureMaxBonds, points / 2));
  const int rings = bound(m.ringCentres.size(), kStructureMaxRings);
  const int w = StructureLabelSlotWidth(m.mode);
  const int labels = bound(m.labels.size(), StructureLabelCapacity(w));

  // The record counts bond ends, not bonds: 3 bonds are stored as 6.
  record.bondEndCount = 2 * bonds;
  record.pointCount = points;
  record.ringCount = rings;
  record.labelCount = labels;

  for (int i = 0; i < points; ++i) {
    record.pointX[i] = m.points[i].x;
    record.pointY[i] = m.points[i].y;
  }
  for (int i = 0; i < rings; ++i) {
    record.ringX[i] = m.ringCentres[i].x;
    record.ringY[i] = m.ringCentres[i].y;
  }
  for (int i = 0; i < bonds; ++i) {
    if (m.symbolMode()) {
      record.bondType[i] = m.bondCodes[i];
      record.bondStereo[i] = static_cast<int8_t>(i < static_cast<int>(m.bondExtras.size()) ? m.bondExtras[i] : 0);
    } else {
      BondCodeToRecord(m.bondCodes[i], record.bondType[i], record.bondStereo[i]);
    }
  }
  for (int k = 0; k < labels; ++k) {
    record.labelX[k] = m.labels[k].x;
    record.labelY[k] = m.labels[k].y;
    // Converted before measuring, because the slot width counts code page bytes: "é" takes two
    // bytes in UTF-8 but one here.
    const std::string narrow = platform::Utf8ToCp1252Lossy(m.labels[k].text);
    // A text as wide as the slot fills it without a terminator; a longer one is cut.
    std::memcpy(record.labelText + k * w, narrow.data(), std::min(narrow.size(), static_cast<size_t>(w)));
    // ReadMolecule fills the two lists independently, so labelPoints may be shorter than labels; a
    // missing entry becomes 0.
    record.labelPoint[k] = k < static_cast<int>(m.labelPoints.size()) ? m.labelPoints[k] : 0;
  }
  record.mode = m.mode;
  return fits;
}

MoleculeRect GetMoleculeBounds(const Molecule& m) {
  if (m.points.empty()) return {};
  // Starts from the first point, not from 0, so a drawing away from the origin is not stretched to
  // it. Ring centres and labels do not count. Points (10, 20) and (30, 5) give left 10, top 5,
  // right 30, bottom 20.
  MoleculeRect r{m.points[0].x, m.points[0].y, m.points[0].x, m.points[0].y};
  for (const MoleculePoint& p : m.points) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

OutStream& WriteMolecule(OutStream& out, const Molecule& m) {
  out.WriteInt32(m.mode);
  WritePointPairs(out, m.points);
  WritePointPairs(out, m.ringCentres);
  WriteMoleculeLabels(out, m.labels);
  WriteStreamByteArray(out, m.bondCodes);
  WriteStreamByteArray(out, m.bondExtras);
  return WriteStreamByteArray(out, m.labelPoints);
}

InStream& ReadMolecule(InStream& in, Molecule& m) {
  if (!in.good()) return in;
  // Read into a local, so a failure up to this point leaves `m` as it was. Later failures may
  // leave it partly replaced, and callers learn of them from the returned stream.
  int32_t mode = 0;
  if (!in.ReadInt32(mode)) return in;
  m.mode = mode;
  ReadPointPairs(in, m.points);
  ReadPointPairs(in, m.ringCentres);
  ReadMoleculeLabels(in, m.labels);
  ReadStreamByteArray(in, m.bondCodes);
  ReadStreamByteArray(in, m.bondExtras);
  return ReadStreamByteArray(in, m.labelPoints);
}

}  // namespace tolvan
