/*
 * Builds the compound fetches from the basic ones and forwards the basic ones to the engine's name
 * list in the search context.
 */
#include "tolvan/names_window/names_page_source.h"

#include <algorithm>

#include "tolvan/engine_client/name_list_browsing.h"
#include "tolvan/engine_client/search_context.h"

namespace tolvan {

bool NamesPageSource::FetchForward(int32_t minimum, int32_t offset) {
  if (!FetchPage(offset)) return false;
  // The offset counts from the page just fetched, not the earlier one: 4 names with a minimum of
  // 10 give -6, moving back six names.
  if (Count() < minimum) return FetchPage(Count() - minimum);
  return true;
}

int NamesPageSource::FetchBack(int32_t count) {
  const int before = ScrollBack(count);
  // A failed scroll stays -1 rather than being clamped to 0. With count 10, before 20 gives 10 and
  // before 3 gives 0.
  return before < 0 ? -1 : std::max(0, before - count);
}

int ContextNamesPageSource::Count() const { return GetNameListCount(context_); }

int32_t ContextNamesPageSource::IndexPosition(int entry) const {
  return context_.nameList.page[static_cast<size_t>(entry)].listIndex;
}

int32_t ContextNamesPageSource::LastPosition() const { return GetNameListLastPosition(context_); }

bool ContextNamesPageSource::FetchPage(int32_t offset) { return FetchNamesPage(context_, offset); }

bool ContextNamesPageSource::FetchAtPosition(int32_t position, int32_t minimum) {
  return FetchNamesAtPosition(context_, position, minimum);
}

int ContextNamesPageSource::ScrollBack(int32_t count) { return ScrollNameList(count, context_); }

}  // namespace tolvan
