/*
 * Moves the precursor search options between a profile section and a record, and turns a record
 * into query text. One field table drives both loading and saving, so a key, its default and its
 * accepted range are stated once. Loading adds a second pass for sections in the older layout,
 * where two of the keys carry other meanings. Which parts the query gets depends on the value
 * kind.
 */
#include "tolvan/engine_client/precursor_options.h"

#include <cstdlib>

#include "common/mass_query.h"
#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;

// Keys of the two fields that older versions wrote over "Type" and "Polarity".
constexpr const char* kMatchPolarityKey = "Match Polarity";
constexpr const char* kIsotopeMatchingKey = "Isotope Matching";

constexpr auto kPrecursorFields = [] {
  using O = PrecursorOptions;
  return Fields<O>(
      IntField(&O::valueKind, "Type", 0).Range(0, 2, 0),
      TextField(&O::value, "Value", ""),
      IntField(&O::units, "Units", 0).Range(0, 1, 0),
      TextField(&O::tolerance, "Tolerance", ""),
      IntField(&O::charge, "Charge", 1),
      IntField(&O::polarity, "Polarity", 0).Range(0, 1, 0),
      FlagField(&O::matchPolarity, kMatchPolarityKey, true),
      FlagField(&O::protonation, "Protonation", false),
      IntField(&O::isotopeMatching, kIsotopeMatchingKey, 0).Range(0, 1, 0),
      IntField(&O::isotopeIndex, "Isotope", 0));
}();
static_assert(IsWellFormed(kPrecursorFields));

// An older profile has neither of the two newer keys: "Type" and "Polarity" hold the fields
// written last to them, and the value kind and the polarity were not kept.
void ReadOlderKeys(std::string_view s, PrecursorOptions& o, const platform::Profile& p) {
  // Either newer key marks the section as current. An older section with Type=1 and Polarity=0
  // ends as a mass search with isotope matching on and polarity matching off.
  if (p.HasKey(s, kMatchPolarityKey) || p.HasKey(s, kIsotopeMatchingKey)) return;
  o.valueKind = kValueMass;
  o.polarity = 0;
  o.matchPolarity = ReadProfileFlag(p, s, "Polarity", true);
  o.isotopeMatching = ReadProfileIntChecked(p, s, "Type", 0, 0, 1, 0);
}

}  // namespace

void LoadPrecursorOptions(std::string_view s, PrecursorOptions& o, const platform::Profile& p) {
  LoadFields(kPrecursorFields, o, p, s);
  // Must follow the table load, which has by then read "Type" and "Polarity" with their current
  // meanings; this pass overwrites those results.
  ReadOlderKeys(s, o, p);
}

bool SavePrecursorOptions(const PrecursorOptions& o, std::string_view s, platform::Profile& p) {
  return SaveFields(kPrecursorFields, o, p, s);
}

std::string FormatPrecursorQuery(const PrecursorOptions& o) {
  MassQueryWriter query;
  query.Add(o.valueKind == kValueFormula ? MassQueryKey::kFormula : MassQueryKey::kMass, o.value);
  if (!o.tolerance.empty()) {
    query.Add(o.units == kUnitsMmu ? MassQueryKey::kToleranceMmu : MassQueryKey::kTolerancePpm, o.tolerance);
  }
  switch (o.valueKind) {
    case kValueFormula: {
      // A formula with charge 0 gets no charge, polarity or isotope part.
      if (o.charge == 0) break;
      if (o.protonation) {
        // Widened first because the lowest 32-bit value has no positive counterpart. Charge -2
        // gives a loss of "2H", charge 2 a gain of "2H".
        const int64_t protons = std::llabs(static_cast<int64_t>(o.charge));
        query.Add(o.charge > 0 ? MassQueryKey::kGain : MassQueryKey::kLoss, std::to_string(protons) + "H");
      }
      query.Add(MassQueryKey::kCharge, o.charge);
      if (!o.matchPolarity) query.Add(MassQueryKey::kPolarity, '0');
      // Written one higher than the index, so that 0 can mean monoisotopic and be left out:
      // isotope index 0 is sent as 1, index 2 as 3.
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
