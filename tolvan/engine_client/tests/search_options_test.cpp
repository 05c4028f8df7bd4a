/*
 * Checks how a SearchOptions object travels: in from a profile's [Search Options] section and back
 * out, into a one-line description, and through a binary stream both ways. The loading tests write
 * a small profile text, load it and compare single fields, so the key spellings and fallbacks are
 * fixed here. The round trips share one heavily changed object from Customised(), whose values the
 * stream test also looks up at fixed byte offsets. Moving, resizing or reordering a stream field
 * therefore breaks the offsets as well as the read-back.
 */
#include "tolvan/engine_client/search_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tolvan/engine_client/tests/test_profile.h"

namespace tolvan {

namespace {

TEST(SearchOptions, EmptySectionLoadsTheDefaultsWhichTheConstructorAlsoGives) {
  TestProfile tp;
  SearchOptions loaded;
  // These values differ from the defaults, so a load that skipped an absent key would leave them
  // standing and fail the comparison.
  loaded.searchType = 5;
  loaded.matchClusters = loaded.matchRings = loaded.showHomologues = false;
  loaded.weighting = loaded.productToleranceUnits = 7;
  loaded.matchIonMode = true;
  LoadSearchOptions(loaded, tp.profile());
  EXPECT_EQ(loaded, SearchOptions{});
  // Comparing with a new object only shows that loader and constructor agree. Spelling the values
  // out also catches both changing together.
  EXPECT_EQ(loaded.searchType, 1);
  EXPECT_EQ(GetSearchTypeName(loaded), "Ident");
  EXPECT_EQ(loaded.precursorMw, 1);
  EXPECT_EQ(loaded.presearch, 0);
  EXPECT_EQ(loaded.presearchMw, 1);
  // An absent minimum gives 1 and an absent maximum 2000, but a stored value out of range gives 0
  // for either, as the next two tests show. The default and the fallback are separate values here.
  EXPECT_EQ(loaded.minMz, 1);
  EXPECT_EQ(loaded.maxMz, 2000);
  EXPECT_EQ(loaded.minAbundance, 1);
  EXPECT_EQ(loaded.hitsToPrint, 2);
  EXPECT_EQ(loaded.maxLength, 2000);
  EXPECT_DOUBLE_EQ(loaded.precursorTolerance, 1.6);
  EXPECT_DOUBLE_EQ(loaded.productTolerance, 0.8);
  EXPECT_DOUBLE_EQ(loaded.ignoreTolerance, 1.6);
  EXPECT_DOUBLE_EQ(loaded.parentMass, 0);
  EXPECT_TRUE(loaded.matchClusters && loaded.matchRings && loaded.showHomologues && loaded.peptideScoring);
  EXPECT_TRUE(loaded.printSpectra && loaded.printStructure && loaded.precursorMwFromSpectrum);
  EXPECT_EQ(loaded.weighting, 0);
  EXPECT_EQ(loaded.productToleranceUnits, 0);
  EXPECT_FALSE(loaded.matchIonMode);
}

// Rows on both sides of a limit fix where it lies: Type keeps 8 but turns 9 and -1 into 1, and Min
// Mass keeps -2000 but turns -2001 into 0. Rejected values are replaced, not clamped to the
// nearest limit.
TEST(SearchOptions, StoredValuesOutsideTheirRangeTakeTheFallback) {
  using Get = std::function<double(const SearchOptions&)>;
  // Each getter returns double, so one table can hold integer, flag and floating-point fields; a
  // flag compares as 0 or 1.
  const struct {
    const char* key;
    const char* stored;
    Get field;
    double expected;
  } cases[] = {
      {"Type", "9", [](auto& o) { return o.searchType; }, 1},
      {"Type", "-1", [](auto& o) { return o.searchType; }, 1},
      {"Type", "8", [](auto& o) { return o.searchType; }, 8},
      {"Preasearch", "5", [](auto& o) { return o.presearch; }, 0},
      {"Preasearch", "4", [](auto& o) { return o.presearch; }, 4},
      {"MW", "2001", [](auto& o) { return o.precursorMw; }, 1},
      {"Search with MW", "0", [](auto& o) { return o.presearchMw; }, 1},
      {"Min Mass Type", "3", [](auto& o) { return o.minMzMode; }, 0},
      {"Min Mass", "-2001", [](auto& o) { return o.minMz; }, 0},
      {"Min Mass", "-2000", [](auto& o) { return o.minMz; }, -2000},
      {"Max Mass ON", "2", [](auto& o) { return o.maxMzOn; }, 0},
      {"Min Abund ON", "-1", [](auto& o) { return o.minAbundanceOn; }, 0},
      {"Min Abund", "1000", [](auto& o) { return o.minAbundance; }, 1},
      {"Hits to Print", "-1", [](auto& o) { return o.hitsToPrint; }, 2},
      {"Hits to Print", "1000", [](auto& o) { return o.hitsToPrint; }, 1000},
      {"MaxLength", "2001", [](auto& o) { return o.maxLength; }, 2000},
      {"MaxLength", "0", [](auto& o) { return o.maxLength; }, 0},
      {"Sort Mode", "2", [](auto& o) { return o.structureSortMode; }, 0},
      {"Weighting", "7", [](auto& o) { return o.weighting; }, 7},                  // stored as read
      {"Ions Tolerance Units", "-3", [](auto& o) { return o.productToleranceUnits; }, -3},
      {"Reverse", "5", [](auto& o) { return o.reverse; }, 1},                      // any nonzero flag is on
      {"Print Spectra", "0", [](auto& o) { return o.printSpectra; }, 0},
      {"Parent Mass", "abc", [](auto& o) { return o.parentMass; }, 0},             // not a number
      {"Parent Mass", "412.25 Da", [](auto& o) { return o.parentMass; }, 412.25},  // leading number
      {"Precursor Tolerance", " 2e-1", [](auto& o) { return o.precursorTolerance; }, 0.2},
      {"Ions Tolerance", "", [](auto& o) { return o.productTolerance; }, 0},        // a stored empty text
  };
  for (const auto& c : cases) {
    // A new profile for each row holds just the one key, so no other stored value can influence
    // the field under test.
    TestProfile tp;
    tp.SetText(std::string("[Search Options]\r\n") + c.key + "=" + c.stored + "\r\n");
    SearchOptions o;
    LoadSearchOptions(o, tp.profile());
    EXPECT_DOUBLE_EQ(c.field(o), c.expected) << c.key << "=" << c.stored;
  }
}

// The lower bound is the absolute value of the minimum. With a minimum of -50, a maximum of 40 is
// rejected to 0 because 40 < 50, while 50 is accepted; both ends of the range are inclusive, as
// 100 with 2000 shows.
TEST(SearchOptions, MaximumMzMustLieBetweenTheMinimumsMagnitudeAnd2000) {
  const struct {
    const char* minMass;
    const char* maxMass;
    int32_t expected;
  } cases[] = {{"-50", "40", 0}, {"-50", "50", 50}, {"100", "99", 0}, {"100", "2000", 2000}, {"100", "2001", 0}, {"-3000", "0", 0}};
  for (const auto& c : cases) {
    TestProfile tp;
    tp.SetText(std::string("[Search Options]\r\nMin Mass=") + c.minMass + "\r\nMax Mass=" + c.maxMass + "\r\n");
    SearchOptions o;
    LoadSearchOptions(o, tp.profile());
    EXPECT_EQ(o.maxMz, c.expected) << c.minMass << " " << c.maxMass;
  }
}

// Shared by the round-trip and stream tests, which rely on these exact numbers and on the 27
// characters of the key. Changing a value here means changing the expected lines and offsets there
// too.
SearchOptions Customised() {
  SearchOptions o;
  o.searchType = 7;
  o.precursorMwFromSpectrum = false;
  o.precursorMw = 312;
  o.reverse = true;
  o.penalize = true;
  o.presearch = 3;
  o.presearchMw = 128;
  o.applyLimits = true;
  o.minMzMode = 2;
  o.minMz = -45;
  o.maxMzOn = 1;
  o.maxMz = 600;
  o.minAbundanceOn = 1;
  o.minAbundance = 15;
  o.automaticSearch = true;
  o.autoReport = true;
  o.returnFocus = true;
  o.hitsToPrint = 10;
  o.printSpectra = false;
  o.printStructure = false;
  o.applyMaxLength = true;
  o.maxLength = 150;
  o.structureSortMode = 1;
  o.matchClusters = false;
  // True, unlike the two flags beside it, so the stream's 0 0 1 at offset 62 shows that rings are
  // written last of the three.
  o.matchRings = true;
  o.showHomologues = false;
  o.weighting = 1;
  o.precursorFromSpectrum = true;
  o.parentMass = 412.193;
  o.precursorTolerance = 0.01;
  o.productTolerance = 20;
  o.ignorePrecursor = true;
  o.peptideScoring = false;
  o.precursorToleranceUnits = 1;
  o.productToleranceUnits = 1;
  o.ignoreTolerance = 1e-5;
  o.ignoreToleranceUnits = 1;
  o.inchiKey = "LFQSCWFLJHTTHZ-UHFFFAOYSA-N";
  o.matchIonMode = true;
  return o;
}

TEST(SearchOptions, ProfileRoundTripUnderTheTraditionalKeys) {
  TestProfile tp;
  const SearchOptions saved = Customised();
  // A failed save ends the test here, since the comparisons below would then say nothing about the
  // loader.
  ASSERT_TRUE(SaveSearchOptions(saved, tp.profile()));
  SearchOptions loaded;
  LoadSearchOptions(loaded, tp.profile());
  EXPECT_EQ(loaded, saved);
  const std::string text = tp.Text();
  // These are substring searches, so they fix the key spelling and how the value's text begins,
  // not the order of lines. Preasearch is the spelling the loader reads too; changing it would
  // leave stored values unread.
  for (const char* line : {"[Search Options]", "Preasearch=3", "Search with MW=128", "Show Struct Homolog=0",
                           "Parent Mass=412.193", "Ions Tolerance=20", "Ignore Precursor Tolerance=1e-05",
                           "Precursor Tolerance=0.01", "INCHIKEY=LFQSCWFLJHTTHZ-UHFFFAOYSA-N", "Ion Mode=1"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// The parts come in a fixed order: type name, precursor, Reverse, Penalize, presearch. Presearch 3
// also prints its MW, and the row with type 6 and presearch 4 yields the type name alone.
TEST(SearchOptions, DescriptionLine) {
  const struct {
    int32_t type;
    bool reverse;
    bool penalize;
    int32_t presearch;
    int32_t presearchMw;
    int32_t precursorMw;
    const char* text;
  } cases[] = {
      {1, true, false, 3, 128, 0, "Ident, Reverse, Presearch MW=128"},
      {6, false, false, 4, 1, 0, "MS/MS"},
      {0, false, true, 1, 1, 0, "Quick, Penalize, Presearch Fast"},
      {3, false, true, 0, 1, 250, "Hybrid precursor = 250, Presearch Default"},  // no penalty outside 0 and 1
      {5, true, false, 2, 1, 77, "MS/MS in EI precursor = 77, Reverse, Presearch Off"},
      {8, false, false, 0, 1, 0, "MS/MS Hybrid, Presearch Default"},
  };
  for (const auto& c : cases) {
    SearchOptions o;
    o.searchType = c.type;
    o.reverse = c.reverse;
    o.penalize = c.penalize;
    o.presearch = c.presearch;
    o.presearchMw = c.presearchMw;
    // The precursor printed is the argument, not the field of the same name: the options keep
    // their default of 1 while the Hybrid row expects 250.
    EXPECT_EQ(DescribeSearchOptions(o, c.precursorMw), c.text);
  }
}

// Copies the bytes because offsets such as 5 or 71 are not aligned for T, so reading through a
// cast pointer would be undefined. There is no bounds check; the caller must have verified the
// size first.
template <class T>
T At(const std::string& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

TEST(SearchOptions, StreamFormIsByteExact) {
  const SearchOptions o = Customised();
  OutStream out;
  WriteSearchOptionsToStream(o, out);
  const std::string& b = out.bytes();
  // 117 bytes of fixed fields, a 4-byte length and 27 characters of key make 148. This must be an
  // ASSERT, as the reads below trust the size.
  ASSERT_EQ(b.size(), 117u + 4 + 27);
  EXPECT_EQ(At<int32_t>(b, 0), 7);
  // A flag takes one byte with no padding after it, so the next integer starts at 5 and the flag
  // after that at 9.
  EXPECT_EQ(At<uint8_t>(b, 4), 0);
  EXPECT_EQ(At<int32_t>(b, 5), 312);
  EXPECT_EQ(At<uint8_t>(b, 9), 1);
  EXPECT_EQ(At<uint8_t>(b, 10), 1);
  EXPECT_EQ(At<int32_t>(b, 11), 128);  // presearchMw before presearch
  EXPECT_EQ(At<int32_t>(b, 15), 3);
  EXPECT_EQ(At<uint8_t>(b, 19), 1);
  EXPECT_EQ(At<int32_t>(b, 20), 2);
  EXPECT_EQ(At<int32_t>(b, 24), -45);
  EXPECT_EQ(At<int32_t>(b, 28), 1);
  EXPECT_EQ(At<int32_t>(b, 32), 600);
  EXPECT_EQ(At<int32_t>(b, 36), 1);
  EXPECT_EQ(At<int32_t>(b, 40), 15);
  EXPECT_EQ(b.substr(44, 3), std::string("\1\1\1", 3));
  EXPECT_EQ(At<int32_t>(b, 47), 10);
  // The explicit length is needed: without it the string would end at the first zero byte and be
  // empty.
  EXPECT_EQ(b.substr(51, 3), std::string("\0\0\1", 3));
  EXPECT_EQ(At<int32_t>(b, 54), 150);
  EXPECT_EQ(At<int32_t>(b, 58), 1);
  EXPECT_EQ(b.substr(62, 3), std::string("\0\0\1", 3));  // clusters, homologues, rings
  EXPECT_EQ(At<int32_t>(b, 65), 1);
  EXPECT_EQ(b.substr(69, 2), std::string("\1\1", 2));
  // Exact equality is right here, because the eight bytes are copied and never pass through text.
  EXPECT_EQ(At<double>(b, 71), 412.193);
  EXPECT_EQ(At<double>(b, 79), 0.01);
  EXPECT_EQ(At<double>(b, 87), 20.0);
  EXPECT_EQ(At<int32_t>(b, 95), 1);
  EXPECT_EQ(At<int32_t>(b, 99), 1);
  EXPECT_EQ(At<uint8_t>(b, 103), 0);
  EXPECT_EQ(At<double>(b, 104), 1e-5);
  EXPECT_EQ(At<int32_t>(b, 112), 1);
  EXPECT_EQ(At<uint8_t>(b, 116), 1);
  // The key is stored as a length and its characters with no terminator: 121 + 27 = 148, the end
  // of the stream.
  EXPECT_EQ(At<int32_t>(b, 117), 27);
  EXPECT_EQ(b.substr(121), "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");

  InStream in(b);
  SearchOptions back;
  ReadSearchOptionsFromStream(back, in);
  EXPECT_TRUE(in.good());
  // Nothing left over shows that the reader consumes exactly what the writer produced.
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(back, o);
}

TEST(SearchOptions, ShortOrFailedStreams) {
  OutStream out;
  WriteSearchOptionsToStream(Customised(), out);

  // Cut inside maxLength: the fields before it are read, the stream fails.
  InStream cut(std::string_view(out.bytes()).substr(0, 56));
  SearchOptions partial;
  ReadSearchOptionsFromStream(partial, cut);
  EXPECT_TRUE(cut.failed());
  EXPECT_EQ(partial.hitsToPrint, 10);
  EXPECT_EQ(partial.applyMaxLength, true);
  // The half-read number is discarded and the field keeps its default instead of taking part of
  // 150.
  EXPECT_EQ(partial.maxLength, 2000);
  EXPECT_EQ(partial.inchiKey, "");

  // A stream that already failed changes nothing.
  InStream failed(out.bytes());
  // The bytes are complete, so the failed state alone must stop the reader.
  failed.SetFailed();
  SearchOptions untouched;
  ReadSearchOptionsFromStream(untouched, failed);
  EXPECT_EQ(untouched, SearchOptions{});
}

}  // namespace

}  // namespace tolvan
