/*
 * One field table drives loading, saving and streaming of the exact-mass options, so a field added
 * there reaches the profile and the stream alike. The same record also becomes two texts, the
 * engine's query and a readable line. In both, the value kind decides which other fields count: a
 * formula takes no gain or loss, and only an m/z takes the charge and the electron correction.
 */
#include "tolvan/engine_client/exact_mass_options.h"

#include "common/mass_query.h"
#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;

constexpr int32_t kGain = 0;

// The stream holds the numbers first, then the texts.
constexpr auto kExactMassFields = [] {
  using O = ExactMassOptions;
  // The number that ends each Stream call is the field's place in the stream: 0 to 6 for the
  // integers and the flag, 7 to 9 for the texts, whatever the order of the rows. Changing one
  // changes the stream's layout.
  return Fields<O>(
      IntField(&O::valueKind, "ExMass Type", 0).Range(0, 2, 0).Stream(kInt32, 0),
      TextField(&O::value, "ExMass Value", "").Stream(kString, 7),
      IntField(&O::units, "ExMass Units", 0).Range(0, 1, 0).Stream(kInt32, 1),
      TextField(&O::tolerance, "ExMass Tolerance", "").Stream(kString, 8),
      IntField(&O::gainKind, "ExMass Gain Type", 0).Range(0, 1, 0).Stream(kInt32, 2),
      TextField(&O::gainFormula, "ExMass Gain Value", "").Stream(kString, 9),
      IntField(&O::charge, "ExMass Charge", 1).Stream(kInt32, 3),
      FlagField(&O::noElectronMass, "ExMass Correction", false).Stream(kFlagInt32, 4),  // the initial value is true
      IntField(&O::isotopeMatching, "ExMass Precursor Type", 0).Range(0, 1, 0).Stream(kInt32, 5),
      IntField(&O::isotopeIndex, "ExMass Peaks", 1).Stream(kInt32, 6));
}();
static_assert(IsWellFormed(kExactMassFields));

}  // namespace

void InitExactMassOptions(ExactMassOptions& options) { options = ExactMassOptions{}; }

void LoadExactMassOptions(std::string_view s, ExactMassOptions& o, const platform::Profile& p) {
  LoadFields(kExactMassFields, o, p, s);
}

bool SaveExactMassOptions(const ExactMassOptions& o, std::string_view s, platform::Profile& p) {
  return SaveFields(kExactMassFields, o, p, s);
}

std::string FormatExactMassQuery(const ExactMassOptions& o) {
  MassQueryWriter query;
  // A mass and an m/z go out under the same key; the charge added below is what marks the m/z.
  query.Add(o.valueKind == kValueFormula ? MassQueryKey::kFormula : MassQueryKey::kMass, o.value);
  if (!o.tolerance.empty()) {
    query.Add(o.units == kUnitsMmu ? MassQueryKey::kToleranceMmu : MassQueryKey::kTolerancePpm, o.tolerance);
  }
  if (o.valueKind != kValueFormula && !o.gainFormula.empty()) {
    query.Add(o.gainKind == kGain ? MassQueryKey::kGain : MassQueryKey::kLoss, o.gainFormula);
  }
  if (o.valueKind == kValueMz) {
    // The flag is stored in the negative and sent in the positive: noElectronMass true gives 0,
    // false gives 1.
    query.Add(MassQueryKey::kCharge, o.charge).Add(MassQueryKey::kElectronCorrection, int32_t{o.noElectronMass ? 0 : 1});
  }
  return query.text();
}

// The index counts from zero, so 0 asks for 1 isotope and 15 for 16; the unset -1 comes out as 0.
int32_t ExactMassIsotopeCount(const ExactMassOptions& o) { return o.isotopeMatching ? o.isotopeIndex + 1 : 0; }

std::string DescribeExactMassOptions(const ExactMassOptions& o) {
  std::string text;
  if (o.valueKind == kValueFormula) {
    text = o.value;
  } else if (o.valueKind == kValueMz) {
    // Only the plus needs adding, since to_string writes the minus itself: 2 gives "(+2)", -1
    // gives "(-1)".
    text = "m/z = " + o.value + "(" + (o.charge >= 0 ? "+" : "") + std::to_string(o.charge) + ")";
  } else {
    text = "m = " + o.value;
  }
  if (o.valueKind != kValueFormula && !o.gainFormula.empty()) {
    // The signs run against the words: a gain is shown taken off the value, as in "m = 300 - H",
    // and a loss added to it.
    text += (o.gainKind == kGain ? " - " : " + ") + o.gainFormula;
  }
  text += FormatToleranceSuffix(o.tolerance, o.units, o.valueKind == kValueMass);
  if (o.isotopeMatching && o.isotopeIndex != -1) {
    text += o.isotopeIndex == 0 ? ", 1 isotope" : ", " + std::to_string(o.isotopeIndex + 1) + " isotopes";
  }
  if (o.valueKind == kValueMz && o.noElectronMass) text += ", m(e) = 0";
  return text;
}

void WriteExactMassOptionsToStream(const ExactMassOptions& o, OutStream& out) { WriteFields(kExactMassFields, o, out); }

void ReadExactMassOptionsFromStream(ExactMassOptions& o, InStream& in) { ReadFields(kExactMassFields, o, in); }

}  // namespace tolvan
