/*
 * Ties two option structs to their profile sections through one field table each. Loading and
 * saving walk the same table, so key, default and check are written once and cannot drift apart. A
 * key in a table is the stored name, so changing it cuts off values saved before.
 */
#include "tolvan/engine_client/other_search_options.h"

#include "corvash/corvash.h"
#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;

// Empty passes by itself, ahead of TextToCas, because it is the default and means no number was
// entered.
bool IsCasTextOrEmpty(std::string_view text) { return text.empty() || corvash::TextToCas(text) >= 0; }

constexpr auto kOtherFields = [] {
  using O = OtherSearchOptions;
  return Fields<O>(
      TextField(&O::casText, "CAS", "").Valid(IsCasTextOrEmpty),
      IntField(&O::mw, "MW", 1).Range(1, 2000, 1),
      TextField(&O::idText, "ID", ""),
      TextField(&O::registryText, "EPA", ""),
      TextField(&O::formulaText, "Formula", ""),
      IntField(&O::sequentialHitListSize, "Seq Hitlist size", 100).Range(1, 1000, 100));
}();
static_assert(IsWellFormed(kOtherFields));

constexpr auto kPeptideFields = [] {
  using P = PeptideSearchOptions;
  return Fields<P>(
      TextField(&P::commentFields, "Comment Fields", "").LineBreaksAs("\t"),
      FlagField(&P::showFieldsOnPlot, "Show Fields On Plot", true),
      FlagField(&P::showTfQuery, "TF qry", false),
      FlagField(&P::showMatchedPeakCount, "NumMP", false),
      FlagField(&P::showReverseImpure, "RevImp", false));
}();
static_assert(IsWellFormed(kPeptideFields));

}  // namespace

void InitOtherSearchOptions(OtherSearchOptions& options) {
  // The list size is carried across the reset, so clearing the inputs leaves it as loaded; the
  // other fields return to the struct's defaults, such as 1 for `mw`.
  const int32_t hitListSize = options.sequentialHitListSize;  // set by the load only
  options = OtherSearchOptions{};
  options.sequentialHitListSize = hitListSize;
}

void LoadOtherSearchOptions(OtherSearchOptions& o, const platform::Profile& p) {
  LoadFields(kOtherFields, o, p, kOtherSearchesSection);
}

bool SaveOtherSearchOptions(const OtherSearchOptions& o, platform::Profile& p) {
  return SaveFields(kOtherFields, o, p, kOtherSearchesSection);
}

void LoadPeptideSearchOptions(PeptideSearchOptions& o, const platform::Profile& p) {
  LoadFields(kPeptideFields, o, p, kPeptideSearchSection);
}

bool SavePeptideSearchOptions(const PeptideSearchOptions& o, platform::Profile& p) {
  return SaveFields(kPeptideFields, o, p, kPeptideSearchSection);
}

}  // namespace tolvan
