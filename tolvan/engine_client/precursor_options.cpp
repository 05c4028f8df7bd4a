#include "tolvan/engine_client/precursor_options.h"

#include <cstdlib>

#include "common/mass_query.h"
#include "tolvan/base/profile_values.h"

namespace tolvan {

namespace {

// Keys of the two fields that older versions wrote over "Type" and "Polarity".
constexpr const char* kMatchPolarityKey = "Match Polarity";
constexpr const char* kIsotopeMatchingKey = "Isotope Matching";

}  // namespace

void InitPrecursorOptions(PrecursorOptions& options) { options = PrecursorOptions{}; }

void LoadPrecursorOptions(std::string_view s, PrecursorOptions& o, const platform::Profile& p) {
  const bool separateKeys = p.HasKey(s, kMatchPolarityKey) || p.HasKey(s, kIsotopeMatchingKey);
  if (separateKeys) {
    o.valueKind = ReadProfileIntChecked(p, s, "Type", 0, 0, 2, 0);
    o.polarity = ReadProfileIntChecked(p, s, "Polarity", 0, 0, 1, 0);
    o.matchPolarity = ReadProfileFlag(p, s, kMatchPolarityKey, true);
    o.isotopeMatching = ReadProfileIntChecked(p, s, kIsotopeMatchingKey, 0, 0, 1, 0);
  } else {
    // An older profile: "Type" and "Polarity" hold the fields written last to them; the
    // value kind and the polarity were not kept and take their defaults.
    o.valueKind = kValueMass;
    o.polarity = 0;
    o.matchPolarity = ReadProfileFlag(p, s, "Polarity", true);
    o.isotopeMatching = ReadProfileIntChecked(p, s, "Type", 0, 0, 1, 0);
  }
  o.value = p.GetString(s, "Value", "");
  o.units = ReadProfileIntChecked(p, s, "Units", 0, 0, 1, 0);
  o.tolerance = p.GetString(s, "Tolerance", "");
  o.charge = p.GetInt(s, "Charge", 1);
  o.protonation = ReadProfileFlag(p, s, "Protonation", false);
  o.isotopeIndex = p.GetInt(s, "Isotope", 0);
}

bool SavePrecursorOptions(const PrecursorOptions& o, std::string_view s, platform::Profile& p) {
  bool ok = true;
  ok &= p.WriteInt(s, "Type", o.valueKind);
  ok &= p.WriteString(s, "Value", o.value);
  ok &= p.WriteInt(s, "Units", o.units);
  ok &= p.WriteString(s, "Tolerance", o.tolerance);
  ok &= p.WriteInt(s, "Charge", o.charge);
  ok &= p.WriteInt(s, "Polarity", o.polarity);
  ok &= WriteProfileFlag(p, s, kMatchPolarityKey, o.matchPolarity);
  ok &= WriteProfileFlag(p, s, "Protonation", o.protonation);
  ok &= p.WriteInt(s, kIsotopeMatchingKey, o.isotopeMatching);
  ok &= p.WriteInt(s, "Isotope", o.isotopeIndex);
  return ok;
}

std::string FormatPrecursorQuery(const PrecursorOptions& o) {
  MassQueryWriter query;
  query.Add(o.valueKind == kValueFormula ? MassQueryKey::kFormula : MassQueryKey::kMass, o.value);
  if (!o.tolerance.empty()) {
    query.Add(o.units == kUnitsMmu ? MassQueryKey::kToleranceMmu : MassQueryKey::kTolerancePpm, o.tolerance);
  }
  switch (o.valueKind) {
    case kValueFormula: {
      if (o.charge == 0) break;
      if (o.protonation) {
        const int64_t protons = std::llabs(static_cast<int64_t>(o.charge));
        query.Add(o.charge > 0 ? MassQueryKey::kGain : MassQueryKey::kLoss, std::to_string(protons) + "H");
      }
      query.Add(MassQueryKey::kCharge, o.charge);
      if (!o.matchPolarity) query.Add(MassQueryKey::kPolarity, '0');
      const int32_t isotopes = o.isotopeMatching ? o.isotopeIndex + 1 : 0;
      if (isotopes != 0) query.Add(MassQueryKey::kIsotopes, isotopes);
      break;
    }
    case kValueMass:
      query.Add(MassQueryKey::kCharge, o.charge);
      if (!o.matchPolarity) query.Add(MassQueryKey::kPolarity, '0');
      break;
    case kValueMz:
      query.Add(MassQueryKey::kPolarity, !o.matchPolarity ? '0' : o.polarity == 1 ? '-' : '+');
      break;
    default:
      break;
  }
  return query.text();
}

}  // namespace tolvan
