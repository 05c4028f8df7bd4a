/*
 * Checks the list of element symbols through the exported functions and the C++ helper: which
 * texts count as symbols, and in what order they are listed. The same list is read by callback, by
 * index and by lookup, and the three must agree.
 */
#include "corvash/corvash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A match needs the whole text in exact case, so "CL" and "Cl " with a trailing blank both fail.
TEST(ElementSymbols, FindElement) {
  EXPECT_EQ(FindElement(u"Cl"), 1);
  EXPECT_EQ(FindElement(u"CL"), 0);
  EXPECT_EQ(FindElement(u""), 0);
  EXPECT_EQ(FindElement(nullptr), 0);
  EXPECT_EQ(FindElement(u"D"), 1);   // deuterium is in the list
  EXPECT_EQ(FindElement(u"T"), 0);   // tritium is not
  EXPECT_EQ(FindElement(u"Cl "), 0);
  EXPECT_TRUE(corvash::IsElementSymbol("Zr"));
  EXPECT_FALSE(corvash::IsElementSymbol("Xx"));
}

TEST(ElementSymbols, ListOrderAndFiller) {
  std::vector<std::u16string> listed;
  // The filler takes a plain function pointer, so the lambda captures nothing and reaches the
  // vector through the context argument.
  EXPECT_EQ(SetElementStrings([](void* ctx, const char16_t* s) { static_cast<std::vector<std::u16string>*>(ctx)->push_back(s); },
                              &listed),
            0);
  // Stops the test here if the count is wrong, because the lines below index into the list.
  ASSERT_EQ(listed.size(), 104u);
  ASSERT_EQ(GetElementSymbolCount(), 104);
  const std::vector<std::u16string> common = {u"C", u"H", u"D", u"N", u"O", u"F", u"Na", u"Si", u"P", u"S", u"Cl", u"K", u"Br", u"I"};
  // The 14 common elements come first; the other 90 start with "Ac" at index 14.
  EXPECT_EQ(std::vector<std::u16string>(listed.begin(), listed.begin() + 14), common);
  EXPECT_EQ(listed[14], u"Ac");
  EXPECT_EQ(listed.back(), u"Zr");
  // "Lu" comes before "Lr", as the list has always had them.
  const auto lu = std::find(listed.begin(), listed.end(), u"Lu");
  ASSERT_NE(lu, listed.end());
  EXPECT_EQ(*(lu + 1), u"Lr");
  for (int i = 0; i < 104; ++i) {
    EXPECT_EQ(listed[static_cast<size_t>(i)], GetElementSymbol(i));
    EXPECT_EQ(FindElement(GetElementSymbol(i)), 1);
  }
  EXPECT_EQ(GetElementSymbol(104), nullptr);
  EXPECT_EQ(GetElementSymbol(-1), nullptr);
}

}  // namespace
