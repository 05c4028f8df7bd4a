#pragma once
// The status-bar indicators of the "Lib. Search" window: how the hit list shown was searched.

#include <string>

namespace tolvan {

class CHitsCB;
class HitListServices;
struct SearchOptions;

// The text of indicator `pane` (32936 the current search type, 32931 the hit list's search
// type, 32932 "Rev  ", 32933 the MW searched with, 32935 "Penalize"); empty when the pane
// shows nothing. With `services` a neutral-loss list's MW is the one its search used
// (GetSearchMW: the engine's estimate for a query without an MW).
std::string LibrarySearchIndicatorText(unsigned pane, const CHitsCB& hits, const SearchOptions& current,
                                       HitListServices* services = nullptr);

}  // namespace tolvan
