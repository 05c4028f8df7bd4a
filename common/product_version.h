#pragma once
// The version of the suite's main program as every window of the suite names it: the
// title of Tolvan's message boxes and windows, its splash picture and its About box. A
// macro, so that string tables can join it into their literals; the project's version in
// CMakeLists.txt is the same (a test holds the two together).

#include <string_view>

#define TOLVAN_VERSION_TEXT "2.3"
#define TOLVAN_TITLE_TEXT "Tolvan " TOLVAN_VERSION_TEXT

inline constexpr std::string_view kTolvanTitle = TOLVAN_TITLE_TEXT;
