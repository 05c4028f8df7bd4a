#pragma once
// The pictures of the suite's toolbar buttons. A button of a standard action (cut, copy,
// paste, print, about, open, save, new) takes the desktop icon theme's picture of that
// action, so that it looks like every other program of the desktop; the suite's own
// commands, and the standard ones where the theme has none, take the suite's drawings,
// kept as SVG in the program (sharp at any screen scale).

#include <string_view>

#include <QIcon>

namespace suite_icons {

// The drawing `name` (a file of common/icons/svg without ".svg"); the theme's icon
// `themeName` instead when it is given and the desktop theme has it. An unknown drawing
// gives the null icon.
QIcon Icon(std::string_view name, std::string_view themeName = {});

// Whether the suite has a drawing of that name.
bool HasDrawing(std::string_view name);

}  // namespace suite_icons
