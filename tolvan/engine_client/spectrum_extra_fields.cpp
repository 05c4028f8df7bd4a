/*
 * Reads and builds the tagged strings that carry a spectrum's extra fields. IsExtraField is the
 * gate: the number and value readers index or cut an item only after it has accepted the length
 * and the "$:" prefix.
 */
#include "tolvan/engine_client/spectrum_extra_fields.h"

#include <cstdio>

#include "platform/ascii.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

namespace {

// The position is the field number, so entries cannot be reordered; 18, 29 and 31 are empty and
// have no label.
constexpr std::string_view kExtraFieldLabels[kExtraFieldLabelCount] = {
    "Spectrum type:",      "Compound type:",     "Ion name:",          "Precursor type:",
    "Precursor m/z:",      "Collision energy:",  "Instrument type:",   "Instrument:",
    "Special fragmentation:", "Sample inlet:",   "Ionization:",        "Ion mode:",
    "Collision gas:",      "Pressure:",          "Mass range:",        "Maximum intensity:",
    "In-source voltage:",  "Notes:",             "",                   "Ion Formula:",
    "Ion MW:",             "Charge:",            "Salt:",              "Known impurity:",
    "Related CAS#:",       "Salt/Mix CAS#:",     "Peptide sequence:",  "Peptide mods:",
    "InChIKey:",           "",                   "MSn pathway:",       "",
};

}  // namespace

std::string_view ExtraFieldLabel(int number) {
  return number >= 0 && number < kExtraFieldLabelCount ? kExtraFieldLabels[number] : std::string_view();
}

bool IsExtraField(std::string_view item) { return item.size() > 4 && item.starts_with("$:"); }

int ExtraFieldNumber(std::string_view item) {
  if (!IsExtraField(item) || !platform::IsAsciiDigit(item[2]) || !platform::IsAsciiDigit(item[3])) return -1;
  // "$:28ABC" gives 2 * 10 + 8 = 28.
  return (item[2] - '0') * 10 + (item[3] - '0');
}

std::string_view ExtraFieldValue(std::string_view item) {
  // The view points into the item's own characters and must not outlive them.
  return IsExtraField(item) ? item.substr(4) : std::string_view();
}

std::string MakeExtraField(int number, std::string_view value) {
  char tag[16];
  // Field 4 becomes "$:04". The readers take exactly two digits, so `number` has to lie in 0..99.
  std::snprintf(tag, sizeof tag, "$:%02d", number);
  return std::string(tag) + std::string(value);
}

int FindRiTextField(const Spectrum& spectrum) {
  for (size_t i = 0; i < spectrum.ExtraFields.size(); ++i) {
    // Only the prefix is compared, so a bare "$:29" without a value matches too.
    if (spectrum.ExtraFields[i].starts_with("$:29")) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace tolvan
