/*
 * Picks four tagged fields out of a spectrum's list and joins them into one line. The parts are
 * collected separately, so their order in the line is fixed; a repeated field replaces the earlier
 * one.
 */
#include "common/msms_summary.h"

#include <string_view>

namespace {

constexpr int kSpectrumTypeField = 0;
constexpr int kPrecursorMzField = 4;
constexpr int kCollisionEnergyField = 5;
constexpr int kInSourceVoltageField = 16;

// The field number of "$:NN..." with a value, -1 for anything else.
int FieldNumber(std::string_view item) {
  // Needs at least one character after the tag: "$:0535" gives 5, while a bare "$:05" gives -1.
  if (item.size() <= 4 || !item.starts_with("$:")) return -1;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(item[2]) || !digit(item[3])) return -1;
  return (item[2] - '0') * 10 + (item[3] - '0');
}

// Cuts at the first digit or point, so a minus sign goes too; a text without either is kept whole.
std::string_view EnergyValue(std::string_view value) {
  const size_t at = value.find_first_of(".0123456789");
  return at == std::string_view::npos ? value : value.substr(at);
}

}  // namespace

std::string MsmsSummaryOfFields(const std::vector<std::string>& fields) {
  std::string type, precursor, energy;
  bool firstStage = false;
  for (const std::string& item : fields) {
    const std::string_view value = std::string_view(item).substr(item.size() > 4 ? 4 : item.size());
    switch (FieldNumber(item)) {
      case kSpectrumTypeField:
        // The type has to come before the energy fields, since they are taken or skipped by the
        // stage known so far.
        firstStage = value == "ms1";
        type = value;
        break;
      case kPrecursorMzField:
        precursor = "; P " + std::string(value);
        break;
      case kCollisionEnergyField:
        if (!firstStage) energy = "; CE " + std::string(EnergyValue(value));
        break;
      case kInSourceVoltageField:
        if (firstStage) energy = "; CV " + std::string(EnergyValue(value));
        break;
      default:
        break;
    }
  }
  return type + precursor + energy;
}
