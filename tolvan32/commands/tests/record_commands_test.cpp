// The record services: a comment split into its fields through the two-step size and fill
// commands, and the ion mode of a record.

#include <cstring>
#include <string>
#include <vector>

#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

std::vector<std::string> Split(const char* comment) {
  Record rec(0, 0, 0);
  std::strcpy(rec->text, comment);
  Request size(ENGINE_SPLIT_TEXT_SIZE);
  size.r.record2 = rec.rec.get();
  EXPECT_EQ(size.Call(), kEngineOk);
  if (rec->splitTextCount == 0) {  // the client fills nothing then
    EXPECT_EQ(Val(rec->splitTextSize), 0);
    return {};
  }
  std::vector<char> buffer(static_cast<size_t>(rec->splitTextSize), 'x');
  rec->splitText = buffer.data();
  Request fill(ENGINE_SPLIT_TEXT_FILL);
  fill.r.record2 = rec.rec.get();
  EXPECT_EQ(fill.Call(), kEngineOk);
  std::vector<std::string> out;
  const char* p = buffer.data();
  for (int i = 0; i < rec->splitTextCount; ++i) {
    out.emplace_back(p);
    p += out.back().size() + 1;
  }
  EXPECT_EQ(p, buffer.data() + buffer.size());
  return out;
}

TEST_F(EngineTest, CommentsSplitIntoTheirFields) {
  using V = std::vector<std::string>;
  const struct {
    const char* comment;
    V fields;
  } cases[] = {
      // As MassBank's EI file writes them.
      {"SMILES=Oc(c1)c(Cl)ccc(Cl)1 License=\"CC BY-NC-SA\"", V{"SMILES=Oc(c1)c(Cl)ccc(Cl)1", "License=CC BY-NC-SA"}},
      {"Free text with = signs here", V{"Free text with = signs here"}},
      {"note=\"a b=c d\" DB#=EQ3081\nsecond line", V{"note=a b=c d", "DB#=EQ3081", "second line"}},
      {"   ", V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.comment), c.fields) << c.comment;

  // A fill buffer smaller than the size asked for is refused and left alone.
  Record rec(0, 0, 0);
  std::strcpy(rec->text, "a=1 b=2");
  char small[3] = {'x', 'x', 'x'};
  rec->splitText = small;
  rec->splitTextSize = sizeof small;
  Request fill(ENGINE_SPLIT_TEXT_FILL);
  fill.r.record2 = rec.rec.get();
  EXPECT_EQ(fill.Call(), kEngineBadArgument);
  EXPECT_EQ(small[0], 'x');
  Request none(ENGINE_SPLIT_TEXT_SIZE);
  EXPECT_EQ(none.Call(), kEngineBadArgument);
}

TEST_F(EngineTest, IonModeFromTheRecordOrItsCharge) {
  const struct {
    int8_t mode, charge;
    int32_t result;
    int8_t after;
  } cases[] = {
      {'P', 1, kEngineOk, 'P'},  {'N', -1, kEngineOk, 'N'},        {0, 2, kEngineOk, 'P'},
      {0, -1, kEngineOk, 'N'},   {0, 0, kEngineNotFound, 0},        {'P', -1, kEngineBadArgument, 'P'},
  };
  for (const auto& c : cases) {
    Record rec(0, 0, 0);
    rec->ionMode = c.mode;
    rec->charge = c.charge;
    Request r(ENGINE_GET_ION_MODE);
    r.r.record = rec.rec.get();
    EXPECT_EQ(r.Call(), c.result) << int(c.mode) << " " << int(c.charge);
    EXPECT_EQ(rec->ionMode, c.after);
  }
  Request none(ENGINE_GET_ION_MODE);
  EXPECT_EQ(none.Call(), kEngineBadArgument);
}

TEST_F(EngineTest, RiTextOfARecordHoldsAtMostItsThreeValues) {
  Record rec(0, 0, 0);
  rec->riCountByte = 0xF3;  // fifteen claimed, three held; the low bits are not the count
  const uint8_t columns[3] = {'M', 'S', 'P'};
  const uint32_t words[3] = {1234u | (8u << 14) | (5u << 22), 1500u, 2011u | (12u << 14) | (2u << 22)};
  for (int i = 0; i < 3; ++i) {
    rec->riColumns[i] = columns[i];
    rec->riValues[i] = words[i];
  }
  Request r(ENGINE_GET_RECORD_TEXT);
  r.r.record = rec.rec.get();
  r.r.option = 1;
  ASSERT_EQ(r.Call(), kEngineOk);
  EXPECT_STREQ(r.r.text,
               "Semi-standard non-polar:\t1234 +/- 8 (5 values)\nDefinition:        \t1500\n"
               "Polar:                  \t2011 +/- 12 (2 values)");
  rec->riCountByte = 0x03;  // no values
  EXPECT_EQ(r.Call(), kEngineNotFound);
  EXPECT_STREQ(r.r.text, "");
  r.r.option = 0;
  EXPECT_EQ(r.Call(), kEngineBadArgument);
  Request none(ENGINE_GET_RECORD_TEXT);
  none.r.option = 1;
  EXPECT_EQ(none.Call(), kEngineBadArgument);
}

}  // namespace
}  // namespace tolvan32::testing
