#pragma once
// What the structure pane shows of the chosen fragment: per bond, ring centre and label a
// mark, dashed bonds (a bond the fragment cuts), up to four replaced label texts, one bond
// drawn with a dotted first line and one bond drawn as a double bond. A zeroed record marks
// nothing.

#include <cstdint>

#include "common/structure_record.h"

namespace brenzik {

inline constexpr int kHighlightReplacements = 4;
inline constexpr int kHighlightReplacementText = 6;

struct FragmentHighlight {
  // Mark bytes: low four bits 2 = highlighted, bit 0x40 = second mark.
  int8_t bondMark[kStructureMaxPoints];
  int8_t ringMark[kStructureMaxRings];  // 2 = highlighted
  int8_t labelMark[kStructureMaxLabels];
  int32_t highlightedBondCount;
  int32_t secondCount;
  int32_t highlightedLabelCount;
  int32_t fourthCount;
  int32_t extraLabelCount;  // labels the fragment added to the record, drawn with it
  int8_t dashed[kStructureMaxPoints];
  char replacementText[kHighlightReplacements][kHighlightReplacementText];
  uint8_t replacedLabel[kHighlightReplacements];
  int32_t replacementCount;
  int32_t dottedBond;  // -1: none
  int32_t doubleBond;  // -1: none

  // The marks count only when one of the first four counts is non-zero.
  bool Active() const {
    return static_cast<int64_t>(highlightedBondCount) + secondCount + highlightedLabelCount + fourthCount != 0;
  }
};

inline constexpr int kMarkHighlighted = 2;
inline constexpr int kMarkSecond = 0x40;

}  // namespace brenzik
