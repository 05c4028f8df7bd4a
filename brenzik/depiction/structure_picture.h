#pragma once
// Brenzik's picture of a structure record: bonds as one, two or three lines, a circle in
// each aromatic six-ring that has a centre, atom labels turned towards their bond with
// lowered counts and raised charges on a box of the background colour, and the chosen
// fragment in colour. The picture is scaled into the caller's box; the caller's record is
// left as it is.

#include <functional>
#include <string_view>

#include "brenzik/depiction/fragment_highlight.h"
#include "common/canvas/canvas.h"
#include "common/structure_record.h"

namespace brenzik {

enum class DrawingMode { kScreen = 0, kPrinting = 1 };

// The fragment information box shown above the structure, drawn and measured by its owner.
class FragmentInfoBox {
 public:
  virtual ~FragmentInfoBox() = default;
  virtual void Draw(canvas::Canvas& c, int x, int y) = 0;
  virtual canvas::Size Extent(canvas::Canvas& c) = 0;
};

struct StructureDrawing {
  std::string_view title;
  const FragmentHighlight* highlight = nullptr;  // null: everything plain
  const canvas::FontSpec* font = nullptr;        // null: lines and circles only, no texts
  canvas::Rect box;  // the information box at its top, the structure below it, the title on its bottom line
  int bondTypeOffset = 0;  // added to every positive bond type first
  DrawingMode mode = DrawingMode::kScreen;
  bool printBlackAndWhite = false;  // black lines only when printing a highlighted fragment
  FragmentInfoBox* infoBox = nullptr;
};

// Draws the structure into the box; 1 when it was drawn or there was none ("No Structure"),
// 0 when it exceeds the record's limits ("Cannot draw").
int DrawHighlightedStructure(canvas::Canvas& c, const StructureRecord& record, const StructureDrawing& drawing);

// The size the picture wants for a font: a mean bond becomes one and a half font heights
// long, plus the room of the labels; 50 by 50 without bonds.
canvas::Size EstimateStructureExtent(const canvas::FontMetrics& metrics, const StructureRecord& record);

canvas::Color GetStructureBackColor();

// The pieces the region split shares with the picture.
namespace picture_detail {

// Scales the record into the box; 0 with the offset at which its coordinates are drawn,
// -2 when it holds more points, ring centres or labels than a record can.
int FitStructure(StructureRecord& record, const canvas::FontMetrics& metrics, const canvas::Rect& box,
                 canvas::Point& offset);

// The ring radius lives in the low half of the mode word; the high half chooses the
// label slot width and is kept.
int RingRadius(const StructureRecord& record);
void SetRingRadius(StructureRecord& record, int radius);

// The frame both drawings share: the bond-type offset and extra labels applied to the
// record (the caller's working copy), the font, the information box, the title and the two
// refusal texts.
// `fitAndDraw` fits the record into the box it is given and draws; a non-zero result
// refuses the record. Returns 1 or 0 as DrawHighlightedStructure does.
int RenderStructure(canvas::Canvas& c, StructureRecord& record, const StructureDrawing& drawing,
                    const std::function<int(const canvas::Rect& box, const canvas::FontMetrics& metrics)>& fitAndDraw);

}  // namespace picture_detail

}  // namespace brenzik
