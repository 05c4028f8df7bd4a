// Conversion of the search constraints into the engine's constraint block.

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/codepage.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/option_text.h"
#include "tolvan/base/number_text.h"
#include "tolvan/engine_client/search_constraints.h"

namespace tolvan {

namespace {

// With kIntMax, the range a count constraint gets when the user set none: every int32_t value lies
// within it.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// The text in Windows-1252, cut to the field; the byte after the field stays zero.
void CopyText(std::string_view utf8, char* field, size_t fieldSize) {
  const std::string narrow = platform::Utf8ToCp1252Lossy(utf8);
  // No terminator is written here. The zero after the text comes from the memset in
  // ConstraintsToEngineBlock, which therefore has to run first.
  std::memcpy(field, narrow.data(), std::min(narrow.size(), fieldSize));
}

// The first two characters of a symbol, each converted on its own, padded with blanks.
void CopySymbol(std::string_view utf8, char (&slot)[2]) {
  // Blanks go in first, so a one-letter symbol such as "C" ends up as 'C' and ' ', and an empty
  // one as two blanks.
  slot[0] = slot[1] = ' ';
  for (int i = 0; i < 2 && !utf8.empty(); ++i) {
    size_t length = 0;
    const char16_t unit = FirstUtf16Unit(utf8, length);
    slot[i] = length == 0 ? '?' : Utf16UnitToCp1252(unit);
    // When no unit could be read, one byte is dropped and '?' stored, so the next slot starts at
    // the following byte instead of meeting the same one again.
    utf8.remove_prefix(length == 0 ? 1 : length);
  }
}

// Lines go to the engine as Windows text lines.
std::string WindowsLines(std::string_view text) { return LineBreaksTo(text, "\r\n"); }

struct CountBounds {
  int32_t low;
  int32_t high;
};

// Gives a pair with low <= high whatever the order of the fields: outside mode 0, "7" and "2"
// become {2, 7}. Mode 0 uses the exact field for both ends, so "3" becomes {3, 3}.
CountBounds CountRange(const CountConstraint& c) {
  if (!c.active) return {kIntMin, kIntMax};
  if (c.mode == 0) {
    const int32_t exact = ParseLeadingInt(c.exact);
    return {exact, exact};
  }
  const int32_t a = ParseLeadingInt(c.low);
  const int32_t b = ParseLeadingInt(c.high);
  return {std::min(a, b), std::max(a, b)};
}

}  // namespace

void ConstraintsToEngineBlock(int32_t type, const SearchConstraints& c, EngineConstraintBlock& block,
                              const ExactMassRangeFn& exactMassRange) {
  // Constraints that are off are mostly just not written below, so their counts, modes, bits and
  // texts rely on this zeroing.
  std::memset(&block, 0, sizeof block);

  // A search by formula, nominal MW or exact mass ignores the MW limits even when they are
  // switched on; it gets 0 to kIntMax like an inactive constraint.
  const bool mwApplies = c.mwActive && type != kSearchFormula && type != kSearchNominalMw && type != kSearchExactMass;
  block.mwMin = mwApplies ? c.mwMin : 0;
  block.mwMax = mwApplies ? c.mwMax : kIntMax;

  if (c.nameActive) CopyText(c.nameFragment, block.nameFragment, sizeof block.nameFragment);

  // For a formula search both element constraints stay at a count of zero, even if they are
  // active.
  if (type != kSearchFormula) {
    if (c.elementsPresentActive) {
      // Only ten symbols fit, so the count never says more than the block holds.
      const size_t n = std::min<size_t>(c.elements.size(), kEngineConstraintItems);
      block.elementsMode = c.elementsMode;
      block.elementCount = static_cast<int32_t>(n);
      for (size_t i = 0; i < n; ++i) CopySymbol(c.elements[i], block.elements[i]);
    }
    if (c.elementCountsActive) {
      const size_t n = std::min<size_t>(c.elementCounts.size(), kEngineConstraintItems);
      block.atomConditionCount = static_cast<int32_t>(n);
      for (size_t i = 0; i < n; ++i) {
        CopySymbol(c.elementCounts[i].symbol, block.atomSymbols[i]);
        block.atomComparisons[i] = Utf16UnitToCp1252(c.elementCounts[i].comparison);
        block.atomCounts[i] = c.elementCounts[i].count;
      }
    }
  }

  if (c.peaksActive) {
    // Peaks past kEngineConstraintItems are dropped, and peakCount is cut with them so that it
    // matches the filled slots.
    const size_t n = std::min<size_t>(c.peaks.size(), kEngineConstraintItems);
    block.peaksMode = c.peaksMode;
    block.peakCount = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i) {
      block.peakLowIntensity[i] = c.peaks[i].lowIntensity;
      block.peakHighIntensity[i] = c.peaks[i].highIntensity;
      block.peakMz[i] = c.peaks[i].mz;
      block.peakKinds[i] = Utf16UnitToCp1252(c.peaks[i].kind);
    }
  }

  if (c.otherDbActive) block.otherDbBits = c.otherDbBits;
  if (c.instrumentActive) block.instrumentBits = c.instrumentBits;
  if (c.precursorTypeActive) block.precursorTypeBits = c.precursorTypeBits;

  // Line breaks are widened before the cut, because CR LF takes two bytes and the field size has
  // to be measured on the final text.
  if (c.tagsActive && !c.tags.empty()) CopyText(WindowsLines(c.tags), block.tags, sizeof block.tags);
  if (c.peptideActive && !c.peptide.empty()) CopyText(WindowsLines(c.peptide), block.peptide, sizeof block.peptide);

  // Packed fields are assigned, never bound to references (they may sit unaligned).
  const CountBounds proton = CountRange(c.proton);
  const CountBounds charge = CountRange(c.charge);
  const CountBounds residue = CountRange(c.residue);
  block.protonMin = proton.low;
  block.protonMax = proton.high;
  block.chargeMin = charge.low;
  block.chargeMax = charge.high;
  block.residueMin = residue.low;
  block.residueMax = residue.high;

  // The open window, 0 to 0xFFFFFFFF with no isotopes, stays in force unless the test below
  // succeeds as a whole.
  block.exactMassIsotopes = 0;
  block.exactMassLow = 0;
  block.exactMassHigh = 0xFFFFFFFFu;
  uint32_t low = 0, high = 0;
  // The callback may be empty, so it is tested before the call. Both ends must be real limits: a
  // result of 0 to 5000 is dropped entirely, and the block keeps the open window. The locals keep
  // a failed call from leaving half a window in the block.
  if (c.exactMassActive && exactMassRange && exactMassRange(c.exactMass, low, high) && low != 0 && high != 0xFFFFFFFFu) {
    block.exactMassLow = low;
    block.exactMassHigh = high;
    block.exactMassIsotopes = ExactMassIsotopeCount(c.exactMass);
  }
}

}  // namespace tolvan
