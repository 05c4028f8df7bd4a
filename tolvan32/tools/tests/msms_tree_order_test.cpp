// The leaves of the tandem tree text come in the order of its levels: initial, name (without
// regard to case, then as written), precursor type, precursor m/z, then ID.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan32/tools/msms_tree_text.h"

namespace tolvan32 {
namespace {

// The IDs of the leaves ("\t\t\t\t\tID[\tcaption]") in the order the text gives them.
std::vector<int32_t> LeafIds(const std::string& text) {
  std::vector<int32_t> ids;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (line.rfind("\t\t\t\t\t", 0) == 0) ids.push_back(std::stoi(line.substr(5)));
    at = end + 1;
  }
  return ids;
}

TEST(MsmsTreeOrder, LeavesRunByInitialNameTypeMzAndId) {
  // Names that sort apart only at their last byte, by case, by a byte above 0x7F (UTF-8
  // "É" and "é"), empty, after a digit, or only after their first sixteen bytes; types and
  // m/z that separate equal names. Each entry comes three times, out of order, with IDs that
  // differ.
  const std::vector<std::tuple<std::string, std::string, double>> kinds = {
      {"Caffeine", "[M+H]+", 195.0877},   {"Caffeine", "[M+Na]+", 217.0696}, {"Caffeine", "[M+H]+", 195.0870},
      {"caffeine", "[M+H]+", 195.0877},   {"Caffeinf", "", 0},               {"\xC3\x89thanol", "[M-H]-", 45.0346},
      {"\xC3\xA9thanol", "[M-H]-", 45.0346}, {"", "[M+H]+", 100.5},          {"2-Butanone", "[M+H]+", 73.0648},
      {"Ethanol", "[M+H]+", 47.0491},     {"Ethanol", "", 47.0491},          {"Caff", "[M+H]+", 195.0877},
      {"CYTOSINE", "[M+H]+", 112.0505},   {"Cadaverine", "[M+H]+", 103.1230},
      // Long names apart only far in: by case in the middle of a word of eight, at the
      // last byte, at a byte above 0x7F, or as the beginning of a longer name.
      {"1,2-Dimethoxybenzene #10", "[M+H]+", 139.0754}, {"1,2-DIMETHOXYBENZENE #10", "[M+H]+", 139.0754},
      {"1,2-Dimethoxybenzene #9", "[M+H]+", 139.0754},  {"1,2-Dimethoxybenzene #1", "[M+H]+", 139.0754},
      {"1,2-Dimethoxybenzene", "[M+H]+", 139.0754},     {"1,2-Dimethoxybenzene \xC3\xA9", "[M+H]+", 139.0754},
      {"1,2-dimethoxybenzenf", "[M+H]+", 139.0754},
      // By case at the ninth byte, then the other way round at the tenth.
      {"Vitamin B2 hydrochloride", "[M+H]+", 377.1456}, {"Vitamin b1 hydrochloride", "[M+H]+", 265.1118},
  };
  std::vector<MsmsTreeEntry> entries;
  for (int copy = 0; copy < 3; ++copy)
    for (size_t k = 0; k < kinds.size(); ++k) {
      const size_t pick = (k * 5 + static_cast<size_t>(copy) * 3) % kinds.size();  // 5 is prime to the count
      const auto& [name, type, mz] = kinds[pick];
      entries.push_back({static_cast<int32_t>(100 - entries.size() * 3 % 37), name, type, mz, "MS2"});
    }
  // The order the levels give, worked out on the texts themselves.
  auto initial = [](const std::string& name) {
    const unsigned char lead = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    return std::isalpha(lead) ? static_cast<char>(std::toupper(lead)) : '#';
  };
  auto folded = [](std::string name) {
    for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return name;
  };
  std::vector<MsmsTreeEntry> expected = entries;
  std::sort(expected.begin(), expected.end(), [&](const MsmsTreeEntry& a, const MsmsTreeEntry& b) {
    return std::make_tuple(initial(a.name), folded(a.name), a.name, a.precursorType, a.precursorMz, a.id) <
           std::make_tuple(initial(b.name), folded(b.name), b.name, b.precursorType, b.precursorMz, b.id);
  });
  std::vector<int32_t> expectedIds;
  for (const auto& e : expected) expectedIds.push_back(e.id);

  testing_support::TempDir dir;
  std::string error;
  MsmsTreeEntries packed;
  for (const auto& e : entries) packed.Add(e);
  ASSERT_TRUE(WriteMsmsTreeText(packed, dir / "tree.txt", &error)) << error;
  const auto text = platform::ReadWholeFile(dir / "tree.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(LeafIds(*text), expectedIds);
  // As a reader looks names up: "Cadaverine" before "CYTOSINE", "caffeine" before "Caffeinf".
  EXPECT_LT(text->find("\t\tCadaverine\n"), text->find("\t\tCYTOSINE\n"));
  EXPECT_LT(text->find("\t\tcaffeine\n"), text->find("\t\tCaffeinf\n"));
}

// The packed entries give every text back whole, a text larger than a block of their room
// between ones that share blocks.
TEST(MsmsTreeOrder, PackedEntriesKeepEveryTextWhole) {
  const std::string huge = "MS2; " + std::string((size_t{1} << 20) + 7, 'x');
  const std::vector<MsmsTreeEntry> entries = {
      {1, "Alanine", "[M+H]+", 90.0550, "MS2; CE 10"},
      {2, "Butyrate", "[M-H]-", 87.0452, huge},
      {3, "Citrate", "", 0, ""},
      {4, "Dopamine", "[M+H]+", 154.0863, "MS2; CE 20"},
  };
  MsmsTreeEntries packed;
  for (const auto& e : entries) packed.Add(e);
  ASSERT_EQ(packed.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    const MsmsTreeEntries::Entry e = packed[i];
    EXPECT_EQ(e.id, entries[i].id);
    EXPECT_EQ(e.name, entries[i].name);
    EXPECT_EQ(e.precursorType, entries[i].precursorType);
    EXPECT_EQ(e.precursorMz, entries[i].precursorMz);
    EXPECT_TRUE(e.caption == entries[i].caption);
  }
  testing_support::TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteMsmsTreeText(packed, dir / "tree.txt", &error)) << error;
  const auto text = platform::ReadWholeFile(dir / "tree.txt");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\t\t\t\t\t2\t" + huge + "\n"), std::string::npos);
  EXPECT_NE(text->find("\t\t\t\t\t4\tMS2; CE 20\n"), std::string::npos);
}

}  // namespace
}  // namespace tolvan32
