#pragma once
// Which pages the search options sheet shows for a search type, under which title, with
// which page in front and which text on its OK button; each page's tab caption and help
// context; and which use-constraints flag of the constraints record a type's pages edit.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tolvan/engine_client/search_constraints.h"

namespace tolvan {

enum class OptionPageId {
  Search,
  Libraries,
  Automation,
  Limits,
  Constraints,
  Peak,
  Formula,
  Mw,
  Sequential,
  Msms,
  ExactMass,
  Precursor,
  Ri,
};

struct SheetPageSet {
  std::string_view title;           // empty for a type without a sheet
  std::vector<OptionPageId> pages;  // in tab order; empty for a type without a sheet
  OptionPageId first = OptionPageId::Search;
  std::string_view okText;          // "Search" where OK starts the search
};

SheetPageSet PageSetOfSearchType(int32_t searchType);

std::string_view PageCaption(OptionPageId page);
int32_t PageHelpContext(OptionPageId page);

// The flag of `constraints` that says whether constraints apply to a search of the type;
// null for the types without one (3, 6, 10).
bool* UseConstraintsFlag(SearchConstraints& constraints, int32_t searchType);

}  // namespace tolvan
