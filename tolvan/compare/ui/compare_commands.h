#pragma once
// The commands of the "Compare" window: its menu entries, the list's context menu and the
// compare displays' context menu.

namespace tolvan::compare {

inline constexpr unsigned kDefaultLayout = 32918;
inline constexpr unsigned kComparePane = 32962;
inline constexpr unsigned kNeutralLoss = 32977;
inline constexpr unsigned kProperties = 32796;
inline constexpr unsigned kMzRange = 32969;
inline constexpr unsigned kSetAnchors = 32980;
inline constexpr unsigned kZoomOut = 32817;
inline constexpr unsigned kDelete = 32798;
inline constexpr unsigned kClear = 57632;
inline constexpr unsigned kCopy = 57634;
inline constexpr unsigned kCut = 57635;
inline constexpr unsigned kPaste = 57637;
inline constexpr unsigned kPrint = 57607;
inline constexpr unsigned kPrintPreview = 57609;
// Pictures of the current entry (or of the display the menu came from).
inline constexpr unsigned kCopyColor = 32929;
inline constexpr unsigned kCopyBlackAndWhite = 32930;
// The selected entries (or the subtraction spectrum) to other windows.
inline constexpr unsigned kLibrarySearch = 32988;
inline constexpr unsigned kStructureSearch = 32997;
inline constexpr unsigned kSpecList = 32934;
inline constexpr unsigned kCompareList = 32966;
inline constexpr unsigned kCopySubtraction = 32869;
// The current entry's spectrum and structure to Brenzik and the structure programs.
inline constexpr unsigned kInterpreter = 32939;
inline constexpr unsigned kCopyStructure = 32965;
inline constexpr unsigned kDrawingProgram = 32989;
inline constexpr unsigned kFirstSendTo = 32990;
inline constexpr unsigned kSendToCount = 3;

}  // namespace tolvan::compare
