#pragma once
// Tolvan's string table: the program's texts by numeric identifier, in UTF-8.
// 4000-4398 are the error catalogue that ShowMessage prefixes and ranks.

#include <optional>
#include <string_view>

namespace tolvan {

inline constexpr unsigned kStringUnknownError = 572;     // "Unknown error detected: %d"
inline constexpr unsigned kStringErrorPrefix = 4000;     // "Error: "
inline constexpr unsigned kStringWarningPrefix = 4200;   // "Warning: "
inline constexpr unsigned kStringFatalSuffix = 4300;     // "\nThis is the fatal error, now terminating."
inline constexpr unsigned kStringAppTitle = 57344;       // the message box caption

// The text of `id`, or nullopt when the table has none.
std::optional<std::string_view> FindAppString(unsigned id);

// As FindAppString, with an empty text for a missing identifier.
std::string_view AppString(unsigned id);

}  // namespace tolvan
