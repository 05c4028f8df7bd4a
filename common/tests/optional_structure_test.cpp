#include "common/optional_structure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

StructureRecord Drawn(int32_t points, const char* label) {
  StructureRecord r;
  std::memset(&r, 0, sizeof r);
  r.pointCount = points;
  r.pointX[points - 1] = 1234;
  r.labelCount = 1;
  std::strcpy(r.labelText, label);
  return r;
}

bool SameBytes(const StructureRecord& a, const StructureRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every way a spectrum's structure is copied or assigned: the record travels whole when there
// is one, and a spectrum without one never shows the room left by an earlier structure.
TEST(OptionalStructure, CopiesCarryTheRecordOrItsAbsence) {
  const StructureRecord benzene = Drawn(6, "OH");
  const StructureRecord other = Drawn(9, "NH2");

  OptionalStructure none;
  EXPECT_FALSE(none.has_value());
  EXPECT_FALSE(static_cast<bool>(none));

  OptionalStructure held = benzene;
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(SameBytes(*held, benzene));

  const OptionalStructure copied(held);
  ASSERT_TRUE(copied.has_value());
  EXPECT_TRUE(SameBytes(*copied, benzene));
  EXPECT_EQ(copied->pointCount, 6);

  OptionalStructure target = other;
  target = held;  // engaged onto engaged: the new record replaces the old one whole
  ASSERT_TRUE(target.has_value());
  EXPECT_TRUE(SameBytes(*target, benzene));

  target = none;  // empty onto engaged
  EXPECT_FALSE(target.has_value());

  OptionalStructure moved = std::move(held);
  ASSERT_TRUE(moved.has_value());
  EXPECT_TRUE(SameBytes(*moved, benzene));

  OptionalStructure& alias = moved;
  moved = alias;  // assigned to itself: kept
  ASSERT_TRUE(moved.has_value());
  EXPECT_TRUE(SameBytes(*moved, benzene));

  moved = other;  // from a record
  EXPECT_STREQ(moved->labelText, "NH2");
  moved.reset();
  EXPECT_FALSE(moved.has_value());
  moved.emplace(benzene).pointCount = 7;  // emplace hands back the held record
  EXPECT_EQ(moved->pointCount, 7);
}

}  // namespace
