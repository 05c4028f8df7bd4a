/*
 * Wraps the profile's integer and string access for flags, reals and range-checked integers, so
 * that a flag travels as 0 or 1 and a real as text.
 */
#include "tolvan/engine_client/profile_fields.h"

#include "tolvan/engine_client/option_text.h"

int32_t ReadRangedInt(const platform::Profile& profile, std::string_view section, std::string_view key,
                      int32_t def, int32_t low, int32_t high, int32_t fallback) {
  const int32_t value = profile.GetInt(section, key, def);
  // The default of a missing key passes the same test. With range 0 to 2 and fallback 0, a stored
  // 5 gives 0, not 2.
  return value < low || value > high ? fallback : value;
}

bool ReadProfileFlag(const platform::Profile& profile, std::string_view section, std::string_view key, bool def) {
  return profile.GetInt(section, key, def ? 1 : 0) != 0;
}

double ReadProfileReal(const platform::Profile& profile, std::string_view section, std::string_view key,
                       std::string_view defText) {
  // The default is text too, so it is parsed just as a stored value is.
  return ParseLeadingReal(profile.GetString(section, key, defText));
}

bool WriteProfileFlag(platform::Profile& profile, std::string_view section, std::string_view key, bool value) {
  return profile.WriteInt(section, key, value ? 1 : 0);
}

bool WriteProfileReal(platform::Profile& profile, std::string_view section, std::string_view key, double value) {
  return profile.WriteString(section, key, FormatRealG(value));
}
