#include "tolvan/engine_client/ri_search_options.h"

#include "tolvan/base/profile_values.h"

namespace tolvan {

namespace {
int32_t Flag(const platform::Profile& p, std::string_view s, std::string_view key, bool def) {
  return ReadProfileFlag(p, s, key, def) ? 1 : 0;
}
}  // namespace

void LoadRiSearchOptions(std::string_view s, RiSearchOptions& o, const platform::Profile& p) {
  o.useRi = Flag(p, s, "Use RI in Search", false);
  o.columnType = p.GetInt(s, "Column Type", 0);
  o.overrideColumn = Flag(p, s, "Override Selected Column", false);
  o.useOtherNonPolar = Flag(p, s, "Use Other NonPolar", true);
  o.unspecifiedAsSelected = Flag(p, s, "Library Uncpecified", true);
  o.window = p.GetInt(s, "Window", 0);
  o.penaltyRate = ReadProfileIntChecked(p, s, "Slope", 0, 0, 5, 2);
}

bool SaveRiSearchOptions(const RiSearchOptions& o, std::string_view s, platform::Profile& p) {
  bool ok = true;
  ok &= p.WriteInt(s, "Use RI in Search", o.useRi);
  ok &= p.WriteInt(s, "Column Type", o.columnType);
  ok &= p.WriteInt(s, "Override Selected Column", o.overrideColumn);
  ok &= p.WriteInt(s, "Use Other NonPolar", o.useOtherNonPolar);
  ok &= p.WriteInt(s, "Library Uncpecified", o.unspecifiedAsSelected);
  ok &= p.WriteInt(s, "Window", o.window);
  ok &= p.WriteInt(s, "Slope", o.penaltyRate);
  return ok;
}

void WriteRiOptionsToStream(const RiSearchOptions& o, OutStream& out) {
  for (int32_t v : {o.useRi, o.overrideColumn, o.useOtherNonPolar, o.unspecifiedAsSelected, o.columnType, o.window, o.penaltyRate}) {
    out.WriteInt32(v);
  }
}

void ReadRiOptionsFromStream(RiSearchOptions& o, InStream& in) {
  if (!in.good()) return;
  for (int32_t* v : {&o.useRi, &o.overrideColumn, &o.useOtherNonPolar, &o.unspecifiedAsSelected, &o.columnType, &o.window, &o.penaltyRate}) {
    in.ReadInt32(*v);
  }
}

}  // namespace tolvan
