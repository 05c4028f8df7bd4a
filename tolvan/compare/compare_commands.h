#pragma once
// The commands of the "Compare" window: its menu entries and the list's context menu.

namespace tolvan::compare {

inline constexpr unsigned kDefaultLayout = 32918;
inline constexpr unsigned kComparePane = 32962;
inline constexpr unsigned kNeutralLoss = 32977;
inline constexpr unsigned kZoomOut = 32817;
inline constexpr unsigned kDelete = 32798;
inline constexpr unsigned kClear = 57632;
inline constexpr unsigned kCopy = 57634;
inline constexpr unsigned kCut = 57635;
inline constexpr unsigned kPaste = 57637;

}  // namespace tolvan::compare
