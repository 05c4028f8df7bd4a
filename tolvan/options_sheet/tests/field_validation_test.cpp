// The checks dialogs share: whole numbers, CAS numbers, recent entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

TEST(FieldValidation, WholeNumbers) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"7", true},           {" 7", true},           {"-3", true},          {"+12", true},
      {"0", true},           {"2147483647", true},   {"-2147483648", true}, {"", false},
      {"   ", false},        {"-", false},           {"12a", false},        {"1.5", false},
      {"7 ", false},         {"1e3", false},         {"0x10", false},       {"2147483648", false},
      {"99999999999999999999", false},                {"\xd9\xa3", false},  // ARABIC-INDIC DIGIT THREE
      {"\xef\xbc\x97", false},                        // FULLWIDTH DIGIT SEVEN
  };
  for (const Case& c : cases) {
    const FieldCheck check = ValidateIntegerField(c.text);
    EXPECT_EQ(!check, c.accepted) << '"' << c.text << '"';
    if (check) {
      EXPECT_EQ(check->id, 4056u);
    }
  }
}

TEST(FieldValidation, Formulas) {
  struct Case {
    const char* text;
    const char* stored;  // nullptr: refused with error 4015 naming the text as typed
  };
  const Case cases[] = {
      {"", ""},
      {"C6H6", "C6H6"},
      {"H2O", "H2O"},
      {"OH2", "H2O"},
      {"CH3(CH2)2OH", "C3H8O"},
      {"HCl", "HCl"},
      {"c6h6", "C6H6"},       // lower-case letters are tried in upper case
      {"C6Xx", nullptr},
      {"C6(H6", nullptr},
      {"6CH4", nullptr},
      {"C6 H6", "C6H6"},      // blanks between the symbols are passed over
      {"C\tH4 ", "CH4"},
      {"C\xc3\xa9H4", nullptr},  // "CéH4": a character that is no part of a formula is not dropped
      {"\xef\xbc\xa3H4", nullptr},  // a full-width C
      {"C7H7+", nullptr},
      {"C2H5-OH", nullptr},
      {"CH4\x01", nullptr},
      {"C99999999999999", nullptr},  // a count that overflows
      {"CHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCHCH", nullptr},  // 64 characters
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    const FieldCheck check = ValidateFormulaField(text);
    if (c.stored != nullptr) {
      EXPECT_FALSE(check) << c.text;
      EXPECT_EQ(text, c.stored) << c.text;
    } else {
      ASSERT_TRUE(check) << c.text;
      EXPECT_EQ(check->id, 4015u);
      EXPECT_EQ(std::get<std::string>(check->args.at(0).value()), c.text);
      EXPECT_EQ(text, c.text) << "a refused text stays as typed";
    }
  }
}

TEST(FieldValidation, CasNumbers) {
  struct Case {
    const char* text;
    unsigned refusal;  // 0: read
    bool hasNumber;
    int32_t number;
    bool ask;  // the check digit is wrong
  };
  const Case cases[] = {
      {"7732-18-5", 0, true, 7732185, false},  // water
      {"108952", 0, true, 108952, false},      // phenol without hyphens
      {" 50-00-0 ", 0, true, 50000, false},    // formaldehyde, blanks around
      {"7732-18-4", 0, true, 7732184, true},   // wrong check digit: the user is asked
      {"", 0, true, 0, false},                 // empty: 0
      {"F=list.txt", 0, false, 0, false},      // a file of numbers
      {"f=cas.txt", 0, false, 0, false},
      {"-7732185", 4014, false, 0, false},
      {"77a2-18-5", 4014, false, 0, false},
      {"99999999999", 4014, false, 0, false},  // does not fit
      {"\xc3\xa9" "50-00-0", 4014, false, 0, false},
  };
  for (const Case& c : cases) {
    const CasField field = ReadCasField(c.text);
    EXPECT_EQ(field.refusal ? field.refusal->id : 0u, c.refusal) << c.text;
    EXPECT_EQ(field.hasNumber, c.hasNumber) << c.text;
    if (c.hasNumber) {
      EXPECT_EQ(field.number, c.number) << c.text;
    }
    EXPECT_EQ(field.askToContinue, c.ask) << c.text;
  }
}

TEST(FieldValidation, RecentEntriesNewestFirstWithoutTheSelectedOne) {
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back("e" + std::to_string(i));
  std::vector<std::string> expected{"new"};
  expected.insert(expected.end(), ten.begin(), ten.begin() + 9);
  EXPECT_EQ(UpdateRecentEntries(ten, -1, "new"), expected);
  // The entry that was chosen again moves to the top instead of showing twice.
  EXPECT_EQ(UpdateRecentEntries({"a", "b", "c"}, 1, "b"), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(UpdateRecentEntries({}, -1, "only"), std::vector<std::string>{"only"});
}

}  // namespace tolvan
