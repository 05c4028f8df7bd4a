// The table checks that the records' own tests cannot see: a faulty table must be refused
// when it is compiled, whichever record it belongs to. Each case is checked at compile time
// and reported again at run time.

#include "tolvan/base/record_fields.h"

#include <gtest/gtest.h>

namespace tolvan {

namespace {

using namespace record_fields;

struct Count {
  bool active = false;
  std::string low;
};

struct Toy {
  int32_t number = 0;
  int32_t other = 0;
  bool flag = false;
  double real = 0;
  std::string text;
  std::vector<std::string> items;
  Count first;
  Count second;
};

void LoadCount(Count&, const platform::Profile&) {}
bool SaveCount(const Count&, platform::Profile&) { return true; }

constexpr auto kCountFields = Fields<Count>(
    FlagField(&Count::active, "Active {}").Stream(kFlagByte, 0),
    TextField(&Count::low, "{} Low").Stream(kString, 1));

// A sound table: the same key in two sections, sub-records told apart by their names.
constexpr auto kSound = Fields<Toy>(
    IntField(&Toy::number, "Number", 1).Range(0, 9, 1).Stream(kInt32, 1),
    IntField(&Toy::other, "Number").In("Elsewhere"),
    FlagField(&Toy::flag, "Flag").Stream(kFlagInt32, 0),
    ListField(&Toy::items, "Items", "Item", 4).Stream(kStringArray, 2),
    SubRecord(&Toy::first, kCountFields, "First").Stream(kRecord, 3),
    SubRecord(&Toy::second, kCountFields, "Second").Stream(kRecord, 4));

// Profile keys are compared without case.
constexpr auto kSameKeyOtherCase = Fields<Toy>(
    IntField(&Toy::number, "Number"),
    IntField(&Toy::other, "NUMBER"));
// A sub-record stored twice under one name writes its keys twice.
constexpr auto kSubRecordsSameName = Fields<Toy>(
    SubRecord(&Toy::first, kCountFields, "Proton"),
    SubRecord(&Toy::second, kCountFields, "Proton"));
// A sub-record's expanded key meets a plain key of the record.
constexpr auto kExpandedKeyMeetsPlainKey = Fields<Toy>(
    SubRecord(&Toy::first, kCountFields, "First"),
    TextField(&Toy::text, "first low"));
// "Item2" is also the third item of the list.
constexpr auto kPlainKeyMeetsListItem = Fields<Toy>(
    ListField(&Toy::items, "Items", "Item", 4),
    TextField(&Toy::text, "Item2"));
// An int32 member written as one byte, a flag as a double, a real as an int32.
constexpr auto kIntAsByte = Fields<Toy>(IntField(&Toy::number, "Number").Stream(kFlagByte, 0));
constexpr auto kFlagAsReal = Fields<Toy>(FlagField(&Toy::flag, "Flag").Stream(kReal64, 0));
constexpr auto kRealAsInt = Fields<Toy>(RealField(&Toy::real, "Real").Stream(kInt32, 0));
constexpr auto kTextListAsRecords = Fields<Toy>(ListField(&Toy::items, "Items", "Item", 4).Stream(kRecordVector, 0));
// A record list needs the items' own table to be on the stream.
struct Toys {
  std::vector<Toy> toys;
};
constexpr auto kRecordListWithoutItemTable = Fields<Toys>(ListField(&Toys::toys, "Toys", "Toy", 4).Stream(kRecordVector, 0));
// A record list in the profile needs its items' texts.
bool ParseToy(std::string_view, Toy&) { return true; }
std::string FormatToy(const Toy&) { return {}; }
constexpr auto kRecordListWithoutTexts = Fields<Toys>(ListField(&Toys::toys, "Toys", "Toy", 4));
constexpr auto kRecordListWithTexts = Fields<Toys>(ListField(&Toys::toys, "Toys", "Toy", 4).Texts(ParseToy, FormatToy));
// A part with no stream functions cannot be on the stream.
constexpr auto kPartWithoutStream = Fields<Toy>(PartRecord<LoadCount, SaveCount>(&Toy::first).Stream(kRecord, 0));
// Stream positions: a gap, a position twice, a start at 1.
constexpr auto kPositionGap = Fields<Toy>(
    IntField(&Toy::number, "Number").Stream(kInt32, 0),
    IntField(&Toy::other, "Other").Stream(kInt32, 2));
constexpr auto kPositionTwice = Fields<Toy>(
    IntField(&Toy::number, "Number").Stream(kInt32, 0),
    IntField(&Toy::other, "Other").Stream(kInt32, 0));
constexpr auto kPositionsFromOne = Fields<Toy>(IntField(&Toy::number, "Number").Stream(kInt32, 1));

static_assert(FirstFault(kSound) == TableFault::kNone);
static_assert(FirstFault(kSameKeyOtherCase) == TableFault::kDuplicateKey);
static_assert(FirstFault(kSubRecordsSameName) == TableFault::kDuplicateKey);
static_assert(FirstFault(kExpandedKeyMeetsPlainKey) == TableFault::kDuplicateKey);
static_assert(FirstFault(kPlainKeyMeetsListItem) == TableFault::kDuplicateKey);
static_assert(FirstFault(kIntAsByte) == TableFault::kStreamKindMismatch);
static_assert(FirstFault(kFlagAsReal) == TableFault::kStreamKindMismatch);
static_assert(FirstFault(kRealAsInt) == TableFault::kStreamKindMismatch);
static_assert(FirstFault(kTextListAsRecords) == TableFault::kStreamKindMismatch);
static_assert(FirstFault(kRecordListWithoutItemTable) == TableFault::kStreamKindMismatch);
static_assert(FirstFault(kRecordListWithoutTexts) == TableFault::kIncompleteRow);
static_assert(FirstFault(kRecordListWithTexts) == TableFault::kNone);
static_assert(FirstFault(kPartWithoutStream) == TableFault::kStreamKindMismatch);
static_assert(FirstFault(kPositionGap) == TableFault::kStreamPosition);
static_assert(FirstFault(kPositionTwice) == TableFault::kStreamPosition);
static_assert(FirstFault(kPositionsFromOne) == TableFault::kStreamPosition);

TEST(RecordFields, FaultyTablesAreRefused) {
  const struct {
    const char* what;
    TableFault found;
    TableFault expected;
  } cases[] = {
      {"sound table", FirstFault(kSound), TableFault::kNone},
      {"same key, other case", FirstFault(kSameKeyOtherCase), TableFault::kDuplicateKey},
      {"sub-records with one name", FirstFault(kSubRecordsSameName), TableFault::kDuplicateKey},
      {"expanded key meets plain key", FirstFault(kExpandedKeyMeetsPlainKey), TableFault::kDuplicateKey},
      {"plain key meets list item", FirstFault(kPlainKeyMeetsListItem), TableFault::kDuplicateKey},
      {"int32 as byte", FirstFault(kIntAsByte), TableFault::kStreamKindMismatch},
      {"flag as real", FirstFault(kFlagAsReal), TableFault::kStreamKindMismatch},
      {"real as int32", FirstFault(kRealAsInt), TableFault::kStreamKindMismatch},
      {"text list as records", FirstFault(kTextListAsRecords), TableFault::kStreamKindMismatch},
      {"record list without item table", FirstFault(kRecordListWithoutItemTable), TableFault::kStreamKindMismatch},
      {"record list without item texts", FirstFault(kRecordListWithoutTexts), TableFault::kIncompleteRow},
      {"record list with item texts", FirstFault(kRecordListWithTexts), TableFault::kNone},
      {"part without stream functions", FirstFault(kPartWithoutStream), TableFault::kStreamKindMismatch},
      {"position gap", FirstFault(kPositionGap), TableFault::kStreamPosition},
      {"position twice", FirstFault(kPositionTwice), TableFault::kStreamPosition},
      {"positions from one", FirstFault(kPositionsFromOne), TableFault::kStreamPosition},
  };
  for (const auto& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
}

}  // namespace

}  // namespace tolvan
