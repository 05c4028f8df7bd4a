#pragma once
// Small text helpers of the interpreter's panes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenzik {

// A decimal number text rounded to `decimals` (half up, carrying into the integer part:
// "9.996" to 2 gives "10.00"; a trailing point goes with 0 decimals). Texts with no more
// decimals, or without a point, come back as they are. Strict: nullopt for negative
// decimals or any character but digits and one point.
std::optional<std::string> RoundNumberText(std::string_view text, int decimals, bool strict);

// "12.500" -> "12.5", "12.000" -> "12" (blanks count as zeros); texts without a point unchanged.
std::string TrimTrailingZeros(std::string text);
// The number before the first blank after the point trimmed so: "m=12.500 to X" -> "m=12.5 to X";
// a text without a point, or without a blank after it, unchanged.
std::string TrimNumberBeforeBlank(const std::string& text);

// The registry number as chemists write it, "71-43-2" for 71432; "N/A" for 0 and below.
std::string FormatCasNumber(long cas);

// True for a text without letters and digits.
bool IsBlankText(std::string_view text);
std::string TrimText(std::string_view text);

// Puts `text` first, removing earlier copies of it and of `alternate` (when given); keeps at
// most 20 entries. Returns the count.
size_t PushHistoryItem(std::vector<std::string>& list, const std::string& text, const std::string* alternate = nullptr);

}  // namespace brenzik
