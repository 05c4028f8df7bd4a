/*
 * Table test of the sheet chosen after a given one: forward, round to the front, or none without
 * another visible sheet.
 */
#include "tolvan/shell/sheet_cycle.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tolvan {

namespace {

TEST(NextVisibleSheet, WrapsPastTheEndAndSkipsHiddenSheets) {
  struct Case {
    std::vector<bool> visible;
    // May lie past the end of visible: 5 with two sheets must give nullopt, not wrap to 0.
    std::size_t self;
    std::optional<std::size_t> next;
  };
  const Case cases[] = {
      {{true, true, true}, 1, 2},
      {{true, true, true}, 2, 0},
      {{true, false, true}, 0, 2},
      {{false, true, false}, 1, std::nullopt},  // the only visible one stays
      {{true}, 0, std::nullopt},
      {{true, true}, 5, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NextVisibleSheet(c.visible, c.self), c.next) << c.self;
}

}  // namespace

}  // namespace tolvan
