#include "common/name_codec.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/test_support.h"

namespace {

// Library character and meaning, as UTF-8.
const std::pair<const char*, const char*> kCodes[] = {
    {"\xC3\xA0", "\xCE\xB1"}, {"\xC3\xA1", "\xCE\xB2"}, {"\xC3\xA7", "\xCE\xB3"}, {"\xC3\xAB", "\xCE\xB4"},
    {"\xC3\xAE", "\xCE\xB5"}, {"\xC3\xA3", "\xCF\x80"}, {"\xC3\xA5", "\xCF\x83"}, {"\xC3\xA6", "\xCE\xBC"},
    {"\xC3\xB1", "\xC2\xB1"}, {"\xC3\xBC", "\xCE\xB7"}, {"\xC3\xAA", "\xCF\x89"}, {"\x7F", "\xCE\x94"},
};

TEST(NameCodec, EveryCodeDecodesAndEncodesBack) {
  for (const auto& [library, meaning] : kCodes) {
    const std::string name = std::string("1-") + library + "-x";
    const std::string decoded = DecodeNameCodes(name);
    EXPECT_EQ(decoded, std::string("1-") + meaning + "-x") << library;
    std::string encoded = decoded;
    EncodeNameCodes(encoded);
    EXPECT_EQ(encoded, name) << meaning;
    EXPECT_TRUE(IsRepresentableInAppCodePage(encoded)) << meaning;
  }
}

TEST(NameCodec, NamesFromTheLibraryAndFromTheUser) {
  struct Case {
    const char* input;
    const char* decoded;  // DecodeNameCodes(input)
    const char* encoded;  // EncodeNameCodes(input)
  } cases[] = {
      // á-carotene is β-carotene; the Greek form encodes back to the library form.
      {"\xC3\xA1-carotene", "\xCE\xB2-carotene", "\xC3\xA1-carotene"},
      {"\xCE\xB2-carotene", "\xCE\xB2-carotene", "\xC3\xA1-carotene"},
      // A real à cannot be told from α in the library form.
      {"cr\xC3\xA8me \xC3\xA0 la", "cr\xC3\xA8me \xCE\xB1 la", "cr\xC3\xA8me \xC3\xA0 la"},
      // Zero-width spaces go when encoding; ö and other letters stay.
      {"Gl\xC3\xB6\xE2\x80\x8B" "ckner", "Gl\xC3\xB6\xE2\x80\x8B" "ckner", "Gl\xC3\xB6" "ckner"},
      {"\xE2\x80\x8B\xE2\x80\x8B", "\xE2\x80\x8B\xE2\x80\x8B", ""},
      {"5\xCE\x94-ene, 3\xC2\xB1" "0.1", "5\xCE\x94-ene, 3\xC2\xB1" "0.1", "5\x7F-ene, 3\xC3\xB1" "0.1"},
      {"", "", ""},
      {"bad \xC3 byte", "bad \xC3 byte", "bad \xC3 byte"},  // invalid UTF-8 passes unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeNameCodes(c.input), c.decoded) << c.input;
    std::string encoded = c.input;
    EncodeNameCodes(encoded);
    EXPECT_EQ(encoded, c.encoded) << c.input;
  }
  // NUL characters inside a name are kept, not taken for the end of the name.
  std::string withNul("a\0\xCE\xB1", 4);
  EncodeNameCodes(withNul);
  EXPECT_EQ(withNul, std::string("a\0\xC3\xA0", 4));
}

TEST(NameCodec, RepresentableInTheConfiguredCodePage) {
  struct Case {
    const char* name;
    bool representable;
  } cases[] = {
      {"\xC3\xA1-carotene", true},
      {"caf\xC3\xA9 \xE2\x82\xAC", true},        // é and the euro sign are in Windows-1252
      {"\xD0\x96-acid", false},                  // Cyrillic
      {"\xCE\xB2-carotene", false},              // not encoded first
      {"\xE2\x80\x8B", false},                   // zero-width space
      {"bad \xC3 byte", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRepresentableInAppCodePage(c.name), c.representable) << c.name;
}

// A name on its way into a library and back: the letters that come back as others, each
// once, and the name as it then reads.
TEST(NameCodec, LettersTheLibraryFormChanges) {
  struct Case {
    const char* name;
    std::vector<NameLetterChange> changes;
    const char* readBack;
  } cases[] = {
      // Greek letters and the other meanings of the table go in as codes and come back.
      {"UNKNOWN GAMMA \u03b1-\u03b2", {}, "UNKNOWN GAMMA \u03b1-\u03b2"},
      {"5\u0394-ene 3\u00b1\u03bc", {}, "5\u0394-ene 3\u00b1\u03bc"},
      // Letters of the code page outside the table stay.
      {"S\u00e4ure \u00e9th\u00e9r \u00f6l", {}, "S\u00e4ure \u00e9th\u00e9r \u00f6l"},
      // A real ü, ç or ñ is stored as itself and read as the letter it is the code of.
      {"UNKNOWN GAMMA \u03b1-\u03b2 \u00fcmlaut", {{"\u00fc", "\u03b7"}}, "UNKNOWN GAMMA \u03b1-\u03b2 \u03b7mlaut"},
      {"Cura\u00e7ao", {{"\u00e7", "\u03b3"}}, "Cura\u03b3ao"},
      {"Pi\u00f1on", {{"\u00f1", "\u00b1"}}, "Pi\u00b1on"},
      // Each letter once, in the order it first appears; one the code page lacks reads "?".
      {"\u00fc \u0416 \u00fc \u00e0",
       {{"\u00fc", "\u03b7"}, {"\u0416", "?"}, {"\u00e0", "\u03b1"}},
       "\u03b7 ? \u03b7 \u03b1"},
      // A zero-width space goes unseen, and a byte that is not UTF-8 is no letter.
      {"Gl\u00f6\u200bckner", {}, "Gl\u00f6ckner"},
      {"bad \xC3 byte", {}, "bad ? byte"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LettersChangedInLibraryForm(c.name), c.changes) << c.name;
    EXPECT_EQ(NameReadBackFromLibrary(c.name), c.readBack) << c.name;
  }
  // Every library character of the table, typed as such, reads as its meaning.
  for (const auto& [library, meaning] : kCodes) {
    EXPECT_EQ(LettersChangedInLibraryForm(std::string("x") + library),
              (std::vector<NameLetterChange>{{library, meaning}}))
        << library;
  }
}

// A comment goes into a library in the code page alone: the letters of the name codes are
// letters there, and a Greek letter, which only the name codes would keep, reads "?".
TEST(NameCodec, LettersTheCodePageChangesInAComment) {
  struct Case {
    const char* text;
    std::vector<NameLetterChange> changes;
    const char* readBack;
  } cases[] = {
      {"\u00fcber fa\u00e7ade se\u00f1or", {}, "\u00fcber fa\u00e7ade se\u00f1or"},
      {"\u03b1-\u03b2 \u00fc", {{"\u03b1", "?"}, {"\u03b2", "?"}}, "?-? \u00fc"},
      {"\u03a9mega \u4e2d\u6587", {{"\u03a9", "?"}, {"\u4e2d", "?"}, {"\u6587", "?"}}, "?mega ??"},
      {"a\u200bb", {{"\u200b", "?"}}, "a?b"},  // no encoding drops it here
      {"plain", {}, "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LettersChangedInLibraryForm(c.text, LibraryTextForm::kCodePage), c.changes) << c.text;
    EXPECT_EQ(TextReadBackFromLibrary(c.text, LibraryTextForm::kCodePage), c.readBack) << c.text;
  }
  // The name codes' form for the same texts, as names and synonyms go in.
  EXPECT_TRUE(LettersChangedInLibraryForm("\u03b1-\u03b2", LibraryTextForm::kNameCodes).empty());
  EXPECT_EQ(LettersChangedInLibraryForm("\u03a9mega \u00f1", LibraryTextForm::kNameCodes),
            (std::vector<NameLetterChange>{{"\u03a9", "?"}, {"\u00f1", "\u00b1"}}));
  EXPECT_EQ(LettersChangedInLibraryForm("x\x7F"), (std::vector<NameLetterChange>{{"\x7F", "\u0394"}}));
}

// The public spectra's names: all but one are plain ASCII and pass through both ways
// unchanged; one holds a full-width letter that the library form cannot store.
TEST(NameCodec, PublicSpectraNames) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  std::ifstream in(msp);
  std::string line;
  int names = 0;
  std::vector<std::string> refused;
  while (std::getline(in, line)) {
    if (line.rfind("Name: ", 0) != 0) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string name = line.substr(6);
    ++names;
    std::string encoded = name;
    EncodeNameCodes(encoded);
    if (!IsRepresentableInAppCodePage(encoded)) {
      refused.push_back(name);
      EXPECT_EQ(LettersChangedInLibraryForm(name), (std::vector<NameLetterChange>{{"\xEF\xBC\xA4", "?"}}));
      continue;
    }
    EXPECT_EQ(DecodeNameCodes(encoded), name);
    EXPECT_TRUE(LettersChangedInLibraryForm(name).empty()) << name;
  }
  EXPECT_GT(names, 10000);
  EXPECT_EQ(refused, std::vector<std::string>{"(4-(((\xEF\xBC\xA4iphenylsilyl)methyl)thio)butyl)trimethylsilane"});
}

}  // namespace
