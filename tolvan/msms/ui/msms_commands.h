#pragma once
// The commands of the "MSMS Library" window.

namespace tolvan::msms {

inline constexpr unsigned kChangeLayout = 32878;
inline constexpr unsigned kDefaultLayout = 32918;
// The view properties of the plot and the text.
inline constexpr unsigned kProperties = 32796;
// "Font Size 8", 9, 10, 12 and 14 of the tree's context menu.
inline constexpr unsigned kFontSize8 = 33012;
inline constexpr unsigned kFontSize14 = 33016;

}  // namespace tolvan::msms
