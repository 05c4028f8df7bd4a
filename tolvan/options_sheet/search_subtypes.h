#pragma once
// The library search page's sub-types: which sub-types each search kind lists, and what
// choosing one does to the rest of the page (enables and captions), as plain values the
// page applies to its controls. Also the rules by which the precursor field is shown and
// stored.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tolvan/engine_client/search_options.h"
#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

struct SubtypeItem {
  std::string_view text;
  int32_t type;  // the "Type" value of SearchOptions
};

// The items of the sub-type list of "Identity" (true) or "Similarity" (false).
std::span<const SubtypeItem> SubtypesOfKind(bool identity);
// Identity search for sub-types 0, 1, 6 and 7.
bool IsIdentitySubtype(int32_t type);
// Sub-types 6, 7 and 8 take a parent m/z ("Parent Mass") instead of a nominal MW.
bool UsesParentMass(int32_t type);

// What the page shows once a sub-type is chosen.
struct SubtypeControls {
  bool penalizeEnabled = false;
  bool precursorEnabled = false;     // the precursor group and its check box
  bool precursorFieldWanted = false;  // the field is on while its check box is cleared
  std::string_view groupCaption;     // empty: left as it is
  std::string_view checkCaption;     // empty: left as it is
  bool presearchMwEnabled = true;    // the "MW" presearch radio
};

// `type` -1: nothing selected (counts as 0, with "Penalize" enabled).
SubtypeControls ControlsOfSubtype(int32_t type);

// The precursor field's text when it is switched on for `type`: the parent mass in "%g"
// for sub-types 6 to 8, else the precursor MW as a decimal integer.
std::string PrecursorFieldText(int32_t type, const SearchOptions& options);
// Switching the field off stores its text by the sub-type it was filled for; text that is
// no number gives 0.
void StorePrecursorFieldOnSwitchOff(int32_t filledForType, std::string_view text, SearchOptions& options);
// Storing the enabled field for the selected sub-type: sub-types 6 to 8 need an m/z above 3
// (4405), sub-types 3 to 5 an MW of 1 to 2000 (4400 when empty, 4401 outside); the others
// clamp the MW into 1 to 2000.
FieldCheck StorePrecursorField(int32_t type, std::string_view text, SearchOptions& options);

}  // namespace tolvan
