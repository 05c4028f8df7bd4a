#pragma once
// What the Names window's lists need of the names list: the current page (at most one page
// of consecutive entries of the library's sorted names, each with its place in the whole
// list) and the fetches that replace it. The lists move through the whole list with these
// only; ContextNamesPageSource is the engine connection's page, tests use a fake index.

#include <cstdint>

namespace tolvan {

struct SearchContext;

class NamesPageSource {
 public:
  virtual ~NamesPageSource() = default;
  virtual int Count() const = 0;
  // The place in the whole list of page entry `entry` (0 <= entry < Count()).
  virtual int32_t IndexPosition(int entry) const = 0;
  // The place of the list's last name; -1 when nothing is known.
  virtual int32_t LastPosition() const = 0;
  // The page `offset` names on from the current page's first name (back when negative).
  virtual bool FetchPage(int32_t offset) = 0;
  // The page at place `position`, filled from before when it would hold fewer than `minimum`.
  virtual bool FetchAtPosition(int32_t position, int32_t minimum) = 0;
  // The page that moves back by page capacity + 1 - `count` names; the new index of the
  // entry that was first before, minus one, or -1.
  virtual int ScrollBack(int32_t count) = 0;

  bool AtEnd() const { return Count() > 0 && IndexPosition(Count() - 1) == LastPosition(); }
  bool AtStart() const { return Count() > 0 && IndexPosition(0) == 0; }
  // The last names of the list, at least `minimum` of them when the list has them.
  bool FetchAtEnd(int32_t minimum) { return FetchAtPosition(LastPosition(), minimum); }
  // The page `offset` names on, moved back so that it holds `minimum` names when it can.
  bool FetchForward(int32_t minimum, int32_t offset);
  // Moves back (ScrollBack(count)); the place in the new page `count` rows above the entry
  // just before the old first one (never below 0), or -1.
  int FetchBack(int32_t count);
};

// The engine connection's names page.
class ContextNamesPageSource : public NamesPageSource {
 public:
  explicit ContextNamesPageSource(SearchContext& context) : context_(context) {}
  int Count() const override;
  int32_t IndexPosition(int entry) const override;
  int32_t LastPosition() const override;
  bool FetchPage(int32_t offset) override;
  bool FetchAtPosition(int32_t position, int32_t minimum) override;
  int ScrollBack(int32_t count) override;

 private:
  SearchContext& context_;
};

}  // namespace tolvan
