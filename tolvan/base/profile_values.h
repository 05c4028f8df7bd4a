#pragma once
// How settings records store their values in the program's INI profile, and the
// validation rule they share: a value outside a record's stated range is replaced by a
// fixed fallback (never clamped to the nearer bound) and nothing is reported.
//
//   integer       "%d"                 flag          0 or 1, read true when non-zero
//   real          "%g"                 pair of reals "%g %g"
//   integer list  the count, then each value after one blank ("3 3 7 9")

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile.h"

namespace tolvan {

// The order in which a report-style list shows its 28 columns when no saved order applies.
inline constexpr std::array<int32_t, 28> kDefaultColumnOrder = {
    1, 2, 4, 5, 7, 6, 14, 8, 12, 23, 22, 15, 17, 18, 24, 25, 16, 19, 9, 10, 3, 11, 13, 20, 21, 26, 27, 28};

// --- integers and flags

// The key's integer, or `fallback` when it lies outside lo..hi (a missing key gives `def`).
int32_t ReadProfileIntChecked(const platform::Profile& profile, std::string_view section, std::string_view key,
                              int32_t def, int32_t lo, int32_t hi, int32_t fallback);

bool ReadProfileFlag(const platform::Profile& profile, std::string_view section, std::string_view key, bool def);
bool WriteProfileFlag(platform::Profile& profile, std::string_view section, std::string_view key, bool value);

// --- reals

// A missing key gives `def`; a present text without a number gives 0.
double ReadProfileReal(const platform::Profile& profile, std::string_view section, std::string_view key, double def);
double ReadProfileRealChecked(const platform::Profile& profile, std::string_view section, std::string_view key,
                              double def, double lo, double hi, double fallback);
bool WriteProfileReal(platform::Profile& profile, std::string_view section, std::string_view key, double value);

// Two numbers read one after the other from the same text; a missing second number is 0.
std::pair<double, double> ReadProfileRealPair(const platform::Profile& profile, std::string_view section,
                                              std::string_view key, std::pair<double, double> def);
bool WriteProfileRealPair(platform::Profile& profile, std::string_view section, std::string_view key,
                          std::pair<double, double> value);

// --- integer lists and column orders

// Zeroes `values`, then reads the stored count (limited to values.size(); a negative or
// missing count reads as 0) and that many numbers into the first values. A position
// without a number reads as 0. Returns the count.
int ReadProfileIntList(const platform::Profile& profile, std::string_view section, std::string_view key,
                       std::span<int32_t> values);
std::string FormatProfileIntList(std::span<const int32_t> values);
bool WriteProfileIntList(platform::Profile& profile, std::string_view section, std::string_view key,
                         std::span<const int32_t> values);

// `order` becomes the stored column order when the key holds exactly 28 values forming a
// permutation of 1..28, else kDefaultColumnOrder. Returns order.size() (28).
int ReadColumnOrder(const platform::Profile& profile, std::string_view section, std::string_view key,
                    std::vector<int32_t>& order);
bool WriteColumnOrder(platform::Profile& profile, std::string_view section, std::string_view key,
                      const std::vector<int32_t>& order);

}  // namespace tolvan
