// Structure record -> drawing: bonds with their end points, labels placed on end points.

#include <cstring>
#include <new>

#include "common/structure_record.h"
#include "yarbel/molecule.h"

namespace yarbel {

// Turns a structure record into a newly allocated drawing: bonds first, then labels tied to bond
// end points, then ring centres. It returns null for an absent record, one without bonds, or when
// memory runs out. The caller owns the result and gives it back through ReleaseDrawing.
StructureDrawing* ConvertStructureRecord(const StructureRecord* record) {
  if (record == nullptr || record->bondEndCount <= 0) return nullptr;
  // Records come from files and other programs: every count is bounded by its array.
  const StructureRecordCounts counts = CheckedStructureCounts(*record);
  if (counts.bonds <= 0) return nullptr;
  auto* drawing = new (std::nothrow) StructureDrawing;
  if (drawing == nullptr) return nullptr;
  // Coordinates keep their low 16 bits, so 65537 becomes 1. Labels and end points go through the
  // same cut and therefore still match.
  const auto low = [](int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF); };
  try {
    drawing->bonds.resize(counts.bonds);
    for (int i = 0; i < counts.bonds; ++i) {
      DrawingBond& b = drawing->bonds[i];
      b.x1 = low(record->pointX[2 * i]);
      b.y1 = low(record->pointY[2 * i]);
      b.x2 = low(record->pointX[2 * i + 1]);
      b.y2 = low(record->pointY[2 * i + 1]);
      b.type = static_cast<uint8_t>(record->bondType[i] + 1);
    }
    const int endPoints = 2 * counts.bonds;
    drawing->labels.resize(counts.labels);
    for (int i = 0; i < counts.labels; ++i) {
      DrawingLabel& l = drawing->labels[i];
      const char* slot = record->labelText + static_cast<size_t>(i) * counts.labelSlotWidth;
      // A label that fills its slot has no terminator, so the slot width bounds the length.
      const size_t length = strnlen(slot, static_cast<size_t>(counts.labelSlotWidth));
      l.text.assign(slot, length);
      if (l.text == "D" || l.text == "T") l.text = "H";
      l.length = static_cast<uint8_t>(l.text.size());
      const int16_t x = low(record->labelX[i]), y = low(record->labelY[i]);
      for (int j = 0; j < endPoints; ++j) {
        if (low(record->pointX[j]) == x && low(record->pointY[j]) == y) {
          // End points count from 1, two per bond: 4 is the second end of the second bond. Where
          // bonds meet, the first match wins.
          l.point = static_cast<int16_t>(j + 1);
          break;
        }
      }
    }
    drawing->ringX.resize(counts.rings);
    drawing->ringY.resize(counts.rings);
    for (int i = 0; i < counts.rings; ++i) {
      drawing->ringX[i] = low(record->ringX[i]);
      drawing->ringY[i] = low(record->ringY[i]);
    }
  } catch (const std::bad_alloc&) {
    delete drawing;
    return nullptr;
  }
  return drawing;
}

void ReleaseDrawing(StructureDrawing* drawing) { delete drawing; }

}  // namespace yarbel
