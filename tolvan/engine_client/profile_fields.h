#pragma once
// Reading and writing the option records' profile values.
//
// Integers outside a record's range are replaced by a fixed fallback (never clamped);
// flags are true for any nonzero value; reals are written as "%g" text and read back as
// the longest leading decimal number, without regard to the locale.

#include <cstdint>
#include <string_view>

#include "platform/profile.h"

int32_t ReadRangedInt(const platform::Profile& profile, std::string_view section, std::string_view key,
                      int32_t def, int32_t low, int32_t high, int32_t fallback);
bool ReadProfileFlag(const platform::Profile& profile, std::string_view section, std::string_view key, bool def);
double ReadProfileReal(const platform::Profile& profile, std::string_view section, std::string_view key,
                       std::string_view defText);

bool WriteProfileFlag(platform::Profile& profile, std::string_view section, std::string_view key, bool value);
bool WriteProfileReal(platform::Profile& profile, std::string_view section, std::string_view key, double value);
