/*
 * Drives both stored forms of the retention-index options, the profile entries and the binary
 * stream, from one field table, so that loading, saving, writing and reading cover the same
 * fields.
 */
#include "tolvan/engine_client/ri_search_options.h"

#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;

// The switches are read as flags and written as they are held.
constexpr auto kRiSearchFields = [] {
  using O = RiSearchOptions;
  // The number in Stream is kept apart from the order of this list: columnType stands second but
  // has number 4, behind the four switches with 0 to 3. Renumbering would change the layout of
  // streams already stored.
  return Fields<O>(
      IntFlagField(&O::useRi, "Use RI in Search", false).Stream(kInt32, 0),
      IntField(&O::columnType, "Column Type", 0).Stream(kInt32, 4),
      IntFlagField(&O::overrideColumn, "Override Selected Column", false).Stream(kInt32, 1),
      IntFlagField(&O::useOtherNonPolar, "Use Other NonPolar", true).Stream(kInt32, 2),
      IntFlagField(&O::unspecifiedAsSelected, "Library Uncpecified", true).Stream(kInt32, 3),
      IntField(&O::window, "Window", 0).Stream(kInt32, 5),
      IntField(&O::penaltyRate, "Slope", 0).Range(0, 5, 2).Stream(kInt32, 6));
}();
static_assert(IsWellFormed(kRiSearchFields));

}  // namespace

void LoadRiSearchOptions(std::string_view s, RiSearchOptions& o, const platform::Profile& p) {
  LoadFields(kRiSearchFields, o, p, s);
}

bool SaveRiSearchOptions(const RiSearchOptions& o, std::string_view s, platform::Profile& p) {
  return SaveFields(kRiSearchFields, o, p, s);
}

void WriteRiOptionsToStream(const RiSearchOptions& o, OutStream& out) { WriteFields(kRiSearchFields, o, out); }

void ReadRiOptionsFromStream(RiSearchOptions& o, InStream& in) { ReadFields(kRiSearchFields, o, in); }

}  // namespace tolvan
