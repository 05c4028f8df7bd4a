/*
 * Converts settings between their typed values and the texts or integers held in an INI profile.
 * Readers fall back quietly to a default or a fixed replacement, and writers produce the form that
 * the matching reader parses. Integer lists carry their own count in front, and column orders are
 * such lists with a permutation check on top.
 */
#include "tolvan/base/profile_values.h"

#include "tolvan/base/number_text.h"

#include <algorithm>

namespace tolvan {

namespace {

// One integer of a list at `pos`; a position without a number reads as 0 and stays put.
int32_t NextListInt(std::string_view text, size_t& pos) {
  // A token that is not a number blocks the rest of the list, since the position never passes it:
  // "3 4 x 9" reads as 4, 0, 0.
  size_t used = 0;
  const int32_t value = ParseLeadingInt(text.substr(pos), &used);
  pos += used;
  return value;
}

bool IsPermutationOfColumns(std::span<const int32_t> values) {
  std::array<bool, kDefaultColumnOrder.size()> seen{};
  for (int32_t v : values) {
    // The range test must come before the lookup, as v - 1 is the index. With repeats refused here
    // and the size compared below, each column occurs exactly once.
    if (v < 1 || v > static_cast<int32_t>(seen.size()) || seen[static_cast<size_t>(v - 1)]) return false;
    seen[static_cast<size_t>(v - 1)] = true;
  }
  return values.size() == seen.size();
}

}  // namespace

int32_t ReadProfileIntChecked(const platform::Profile& profile, std::string_view section, std::string_view key,
                              int32_t def, int32_t lo, int32_t hi, int32_t fallback) {
  const int32_t value = profile.GetInt(section, key, def);
  // The default is checked as well, so a missing key gives `fallback` when `def` lies outside the
  // range. With 1..10 and fallback 5, a stored 12 reads as 5, not 10.
  return value < lo || value > hi ? fallback : value;
}

bool ReadProfileFlag(const platform::Profile& profile, std::string_view section, std::string_view key, bool def) {
  return profile.GetInt(section, key, def ? 1 : 0) != 0;
}

bool WriteProfileFlag(platform::Profile& profile, std::string_view section, std::string_view key, bool value) {
  return profile.WriteInt(section, key, value ? 1 : 0);
}

double ReadProfileReal(const platform::Profile& profile, std::string_view section, std::string_view key, double def) {
  // Without this test a missing key would parse as an empty text and give 0 instead of `def`.
  if (!profile.HasKey(section, key)) return def;
  return ParseLeadingReal(profile.GetString(section, key, ""));
}

double ReadProfileRealChecked(const platform::Profile& profile, std::string_view section, std::string_view key,
                              double def, double lo, double hi, double fallback) {
  const double value = ReadProfileReal(profile, section, key, def);
  // Written as an inside test so that a NaN, for which both comparisons are false, gives
  // `fallback`.
  return value >= lo && value <= hi ? value : fallback;
}

// "%g" keeps six significant digits, so 1234567 is stored as 1.23457e+06 and does not read back
// exactly.
bool WriteProfileReal(platform::Profile& profile, std::string_view section, std::string_view key, double value) {
  return profile.WriteString(section, key, FormatReal(value));
}

std::pair<double, double> ReadProfileRealPair(const platform::Profile& profile, std::string_view section,
                                              std::string_view key, std::pair<double, double> def) {
  if (!profile.HasKey(section, key)) return def;
  const std::string text = profile.GetString(section, key, "");
  size_t used = 0;
  const double first = ParseLeadingReal(text, &used);
  // Continues where the first number stopped: in "1.5 2" three characters are used and " 2" is
  // left.
  const double second = ParseLeadingReal(std::string_view(text).substr(used));
  return {first, second};
}

bool WriteProfileRealPair(platform::Profile& profile, std::string_view section, std::string_view key,
                          std::pair<double, double> value) {
  return profile.WriteString(section, key, FormatReal(value.first) + " " + FormatReal(value.second));
}

int ReadProfileIntList(const platform::Profile& profile, std::string_view section, std::string_view key,
                       std::span<int32_t> values) {
  std::fill(values.begin(), values.end(), 0);
  const std::string text = profile.GetString(section, key, "");
  size_t pos = 0;
  const int32_t stored = NextListInt(text, pos);
  // The count is limited to the room in `values`: a stored 5 with three slots reads three numbers
  // and ignores the others.
  const int count = stored < 0 ? 0 : static_cast<int>(std::min<size_t>(static_cast<size_t>(stored), values.size()));
  for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = NextListInt(text, pos);
  return count;
}

// An empty list gives "0", which reads back as no values.
std::string FormatProfileIntList(std::span<const int32_t> values) {
  std::string text = std::to_string(values.size());
  for (int32_t v : values) text += " " + std::to_string(v);
  return text;
}

bool WriteProfileIntList(platform::Profile& profile, std::string_view section, std::string_view key,
                         std::span<const int32_t> values) {
  return profile.WriteString(section, key, FormatProfileIntList(values));
}

int ReadColumnOrder(const platform::Profile& profile, std::string_view section, std::string_view key,
                    std::vector<int32_t>& order) {
  // The default goes in first and is replaced only by a valid stored order. A missing number reads
  // as 0, which the permutation check refuses.
  order.assign(kDefaultColumnOrder.begin(), kDefaultColumnOrder.end());
  std::array<int32_t, kDefaultColumnOrder.size()> stored{};
  const int count = ReadProfileIntList(profile, section, key, stored);
  if (count == static_cast<int>(stored.size()) && IsPermutationOfColumns(stored)) {
    order.assign(stored.begin(), stored.end());
  }
  return static_cast<int>(order.size());
}

// Nothing is checked here; an order with fewer than 28 values reads back as the default.
bool WriteColumnOrder(platform::Profile& profile, std::string_view section, std::string_view key,
                      const std::vector<int32_t>& order) {
  return WriteProfileIntList(profile, section, key, order);
}

}  // namespace tolvan
