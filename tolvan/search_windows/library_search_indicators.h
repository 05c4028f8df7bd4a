#pragma once
// The status-bar indicators of the "Lib. Search" window: how the hit list shown was searched.

#include <string>

namespace tolvan {

class CHitsCB;
struct SearchOptions;

// The text of indicator `pane` (32936 the current search type, 32931 the hit list's search
// type, 32932 "Rev  ", 32933 the MW searched with, 32935 "Penalize"); empty when the pane
// shows nothing.
std::string LibrarySearchIndicatorText(unsigned pane, const CHitsCB& hits, const SearchOptions& current);

}  // namespace tolvan
