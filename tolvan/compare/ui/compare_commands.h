#pragma once
// The commands of the "Compare" window: its menu entries, the list's context menu and the
// compare displays' context menu (whose numbers are the displays' own, compare_display_menu.h).

#include "tolvan/library_search/ui/compare_display_menu.h"

namespace tolvan::compare {

inline constexpr unsigned kDefaultLayout = 32918;
inline constexpr unsigned kComparePane = 32962;
inline constexpr unsigned kNeutralLoss = compare_display::kNeutralLoss;
inline constexpr unsigned kProperties = compare_display::kProperties;
inline constexpr unsigned kMzRange = compare_display::kMzRange;
inline constexpr unsigned kSetAnchors = compare_display::kSetAnchors;
inline constexpr unsigned kZoomOut = compare_display::kZoomOut;
inline constexpr unsigned kDelete = 32798;
inline constexpr unsigned kClear = 57632;
inline constexpr unsigned kCopy = 57634;
inline constexpr unsigned kCut = 57635;
inline constexpr unsigned kPaste = 57637;
inline constexpr unsigned kPrint = compare_display::kPrint;
inline constexpr unsigned kPrintPreview = compare_display::kPrintPreview;
// Pictures of the current entry (or of the display the menu came from).
inline constexpr unsigned kCopyColor = compare_display::kCopyColor;
inline constexpr unsigned kCopyBlackAndWhite = compare_display::kCopyBlackAndWhite;
// The selected entries (or the subtraction spectrum) to other windows.
inline constexpr unsigned kLibrarySearch = compare_display::kLibrarySearch;
inline constexpr unsigned kStructureSearch = 32997;
inline constexpr unsigned kSpecList = compare_display::kSpecList;
inline constexpr unsigned kCompareList = compare_display::kCompareList;
inline constexpr unsigned kCopySubtraction = compare_display::kCopySubtraction;
// The current entry's spectrum and structure to Brenzik and the structure programs.
inline constexpr unsigned kInterpreter = compare_display::kInterpreter;
inline constexpr unsigned kCopyStructure = 32965;
inline constexpr unsigned kDrawingProgram = 32989;
inline constexpr unsigned kFirstSendTo = 32990;
inline constexpr unsigned kSendToCount = 3;

}  // namespace tolvan::compare
