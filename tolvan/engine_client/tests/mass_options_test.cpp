// Exact-mass, precursor, RI and derivative options.

#include <gtest/gtest.h>

#include "common/mass_query.h"
#include "tolvan/engine_client/derivative_options.h"
#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/engine_client/precursor_options.h"
#include "tolvan/engine_client/ri_search_options.h"
#include "tolvan/engine_client/tests/test_profile.h"

namespace tolvan {

namespace {

// Value kind 0 is a mass, 1 an m/z and 2 a formula; units 0 are ppm and 1 mmu. Fields not passed
// keep their initial values.
ExactMassOptions ExactMass(int32_t valueKind, std::string value, int32_t units, std::string tolerance) {
  ExactMassOptions o;
  o.valueKind = valueKind;
  o.value = std::move(value);
  o.units = units;
  o.tolerance = std::move(tolerance);
  return o;
}

TEST(ExactMassOptions, InitialValuesAndProfileDefaults) {
  const ExactMassOptions initial;
  EXPECT_EQ(initial.valueKind, 0);
  EXPECT_EQ(initial.charge, 1);
  EXPECT_TRUE(initial.noElectronMass);
  EXPECT_EQ(initial.isotopeMatching, 0);
  EXPECT_EQ(initial.isotopeIndex, 1);
  EXPECT_EQ(initial.gainKind, 0);

  TestProfile tp;
  // Starts from values unlike the defaults, so the comparison shows that loading from an empty
  // profile overwrites them and does not merely leave them alone.
  ExactMassOptions loaded = ExactMass(2, "C6H6", 1, "3");
  loaded.gainKind = 1;
  LoadExactMassOptions(kExactMassSearchSection, loaded, tp.profile());
  ExactMassOptions expected;
  expected.noElectronMass = false;  // the profile's default differs from the initial value
  EXPECT_EQ(loaded, expected);
}

TEST(ExactMassOptions, LoadChecks) {
  TestProfile tp;
  // Kind 3, units 2, gain -1 and isotope matching 2 are out of range and fall back to 0. The
  // correction 5 counts as on, and the charge -3 is accepted as it is.
  tp.SetText(
      "[Exact Mass Search Options]\r\nExMass Type=3\r\nExMass Units=2\r\nExMass Gain Type=-1\r\nExMass Charge=-3\r\n"
      "ExMass Correction=5\r\nExMass Precursor Type=2\r\nExMass Peaks=99\r\n");
  ExactMassOptions o;
  LoadExactMassOptions(kExactMassSearchSection, o, tp.profile());
  EXPECT_EQ(o.valueKind, 0);
  EXPECT_EQ(o.units, 0);
  EXPECT_EQ(o.gainKind, 0);
  EXPECT_EQ(o.charge, -3);
  EXPECT_TRUE(o.noElectronMass);
  EXPECT_EQ(o.isotopeMatching, 0);
  EXPECT_EQ(o.isotopeIndex, 99);  // stored as read
}

TEST(ExactMassOptions, ProfileAndStreamRoundTrips) {
  // Nearly every field differs from its initial value, so one that was not saved or not read back
  // would show up.
  ExactMassOptions o = ExactMass(1, "300.1", 1, "2.5");
  o.gainKind = 1;
  o.gainFormula = "H2O";
  o.charge = -2;
  o.noElectronMass = false;
  o.isotopeMatching = 1;
  o.isotopeIndex = 15;

  TestProfile tp;
  ASSERT_TRUE(SaveExactMassOptions(o, "Some Section", tp.profile()));
  ExactMassOptions loaded;
  LoadExactMassOptions("Some Section", loaded, tp.profile());
  EXPECT_EQ(loaded, o);

  OutStream out;
  WriteExactMassOptionsToStream(o, out);
  // Seven 32-bit little-endian numbers take 28 bytes, then come three texts, each after a 4-byte
  // length: 28 + 9 + 7 + 7 = 51. The length is passed because the literal contains zero bytes. The
  // pieces are split so that a digit such as the 3 of "300.1" is not drawn into the octal escape
  // before it.
  EXPECT_EQ(out.bytes(), std::string("\1\0\0\0\1\0\0\0\1\0\0\0\xFE\xFF\xFF\xFF\0\0\0\0\1\0\0\0\x0F\0\0\0"
                                     "\5\0\0\0" "300.1" "\3\0\0\0" "2.5" "\3\0\0\0" "H2O", 51));
  InStream in(out.bytes());
  ExactMassOptions back;
  ReadExactMassOptionsFromStream(back, in);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(back, o);

  InStream failed(out.bytes());
  // Reading from a stream that has already failed must leave the options as they were.
  failed.SetFailed();
  ExactMassOptions untouched;
  ReadExactMassOptionsFromStream(untouched, failed);
  EXPECT_EQ(untouched, ExactMassOptions{});
}

TEST(ExactMassOptions, QueryAndDescription) {
  // Gain kind 1 is written as l= and shown with a plus, kind 0 as g= and shown with a minus.
  auto withGain = [](ExactMassOptions o, int32_t gainKind, std::string formula) {
    o.gainKind = gainKind;
    o.gainFormula = std::move(formula);
    return o;
  };
  // The query's e= is the reverse of the option: no electron mass gives e=0 and adds "m(e) = 0" to
  // the description.
  auto mz = [](int32_t charge, bool noElectron, int32_t units) {
    ExactMassOptions o = ExactMass(1, "300.1", units, "5");
    o.charge = charge;
    o.noElectronMass = noElectron;
    return o;
  };
  auto isotopes = [](ExactMassOptions o, int32_t matching, int32_t index) {
    // The index counts from 0, so index 3 stands for 4 isotopes. The number appears in the
    // description but not in the query.
    o.isotopeMatching = matching;
    o.isotopeIndex = index;
    return o;
  };
  // Each term ends with a blank, and an empty tolerance drops its term. Tolerances go out as r=
  // for ppm and a= for mmu; mmu is shown as "mmu/z" for an m/z or a formula. The literals are
  // split after \xB1 because a following digit such as 5 would be read as part of the hex escape.
  const struct {
    ExactMassOptions options;
    const char* query;
    const char* description;
  } cases[] = {
      {ExactMass(0, "180.0634", 0, "5"), "m=180.0634 r=5 ", "m = 180.0634 \xC2\xB1" "5 ppm"},
      {ExactMass(0, "180.0634", 1, ""), "m=180.0634 ", "m = 180.0634"},
      {ExactMass(2, "C6H12O6", 1, "3"), "f=C6H12O6 a=3 ", "C6H12O6 \xC2\xB1" "3 mmu/z"},
      {ExactMass(0, "180.0634", 1, "3"), "m=180.0634 a=3 ", "m = 180.0634 \xC2\xB1" "3 mmu"},
      {withGain(ExactMass(0, "162", 0, ""), 1, "H2O"), "m=162 l=H2O ", "m = 162 + H2O"},
      {withGain(ExactMass(0, "162", 0, ""), 0, "H2O"), "m=162 g=H2O ", "m = 162 - H2O"},
      {withGain(ExactMass(2, "C6H6", 0, ""), 0, "H2O"), "f=C6H6 ", "C6H6"},  // no gain with a formula
      {mz(2, true, 0), "m=300.1 r=5 c=2 e=0 ", "m/z = 300.1(+2) \xC2\xB1" "5 ppm, m(e) = 0"},
      {mz(2, true, 1), "m=300.1 a=5 c=2 e=0 ", "m/z = 300.1(+2) \xC2\xB1" "5 mmu/z, m(e) = 0"},
      {mz(-1, false, 0), "m=300.1 r=5 c=-1 e=1 ", "m/z = 300.1(-1) \xC2\xB1" "5 ppm"},
      {isotopes(ExactMass(2, "C6H6", 0, ""), 1, 0), "f=C6H6 ", "C6H6, 1 isotope"},
      {isotopes(ExactMass(2, "C6H6", 0, ""), 1, 3), "f=C6H6 ", "C6H6, 4 isotopes"},
      {isotopes(ExactMass(2, "C6H6", 0, ""), 1, -1), "f=C6H6 ", "C6H6"},
      {isotopes(ExactMass(2, "C6H6", 0, ""), 0, 3), "f=C6H6 ", "C6H6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatExactMassQuery(c.options), c.query);
    EXPECT_EQ(DescribeExactMassOptions(c.options), c.description);
    // The parser must accept each query too, which keeps writer and reader agreed on the term
    // letters.
    MassQuery parsed;
    std::string error;
    EXPECT_TRUE(ParseMassQuery(FormatExactMassQuery(c.options), parsed, error)) << c.query << ": " << error;
  }
  EXPECT_EQ(ExactMassIsotopeCount(isotopes(ExactMassOptions{}, 1, 3)), 4);
  // With matching off the index is ignored.
  EXPECT_EQ(ExactMassIsotopeCount(isotopes(ExactMassOptions{}, 0, 3)), 0);
}

// The charge carries its sign; polarity, units, tolerance and isotope settings keep their initial
// values.
PrecursorOptions Precursor(int32_t valueKind, std::string value, int32_t charge) {
  PrecursorOptions o;
  o.valueKind = valueKind;
  o.value = std::move(value);
  o.charge = charge;
  return o;
}

TEST(PrecursorOptions, QueryTexts) {
  // Works on a copy, so each row names just the fields in which it departs from the helper's
  // options.
  auto with = [](PrecursorOptions o, auto change) {
    change(o);
    return o;
  };
  // Protonation follows the charge: -1 gives l=1H and +2 gives g=2H, while charge 0 drops both the
  // protonation and the charge and polarity terms. An isotope index of 2 is written as i=3. A mass
  // or formula sends its charge as c=; an m/z sends its polarity as p=+ or p=- instead. With
  // polarity matching off, p=0 is written.
  const struct {
    PrecursorOptions options;
    const char* query;
  } cases[] = {
      {with(Precursor(2, "C6H12O6", -1), [](auto& o) { o.protonation = true; }), "f=C6H12O6 l=1H c=-1 "},
      {with(Precursor(2, "C6H12O6", 2), [](auto& o) { o.protonation = true; o.tolerance = "5"; }), "f=C6H12O6 r=5 g=2H c=2 "},
      {with(Precursor(2, "C6H12O6", 1), [](auto& o) { o.matchPolarity = false; o.isotopeMatching = 1; o.isotopeIndex = 2; }),
       "f=C6H12O6 c=1 p=0 i=3 "},
      {with(Precursor(2, "C6H12O6", 1), [](auto& o) { o.isotopeMatching = 0; o.isotopeIndex = 2; }), "f=C6H12O6 c=1 "},
      {with(Precursor(2, "C6H12O6", 0), [](auto& o) { o.protonation = true; o.matchPolarity = false; o.units = 1; o.tolerance = "2"; }),
       "f=C6H12O6 a=2 "},
      {Precursor(0, "180.0634", 1), "m=180.0634 c=1 "},
      {with(Precursor(0, "180.0634", -2), [](auto& o) { o.matchPolarity = false; }), "m=180.0634 c=-2 p=0 "},
      {Precursor(1, "181.0707", 1), "m=181.0707 p=+ "},
      {with(Precursor(1, "179.0561", -1), [](auto& o) { o.polarity = 1; o.units = 1; o.tolerance = "3"; }), "m=179.0561 a=3 p=- "},
      {with(Precursor(1, "179.0561", -1), [](auto& o) { o.polarity = 1; o.matchPolarity = false; }), "m=179.0561 p=0 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatPrecursorQuery(c.options), c.query);
    MassQuery parsed;
    std::string error;
    EXPECT_TRUE(ParseMassQuery(c.query, parsed, error)) << c.query << ": " << error;
  }
  EXPECT_FALSE(PrecursorOptions{}.protonation);
}

TEST(PrecursorOptions, EveryFieldComesBackFromTheProfile) {
  TestProfile tp;
  PrecursorOptions saved = Precursor(2, "C6H12O6", -1);
  saved.units = 1;
  saved.tolerance = "2";
  saved.polarity = 1;
  saved.matchPolarity = false;
  saved.protonation = true;
  saved.isotopeMatching = 1;
  saved.isotopeIndex = 4;
  ASSERT_TRUE(SavePrecursorOptions(saved, kPrecursorSearchSection, tp.profile()));
  PrecursorOptions loaded;
  LoadPrecursorOptions(kPrecursorSearchSection, loaded, tp.profile());
  EXPECT_EQ(loaded, saved);

  // Defaults from an empty section.
  TestProfile empty;
  // The options still hold the saved values, so each default has to be written over them.
  LoadPrecursorOptions(kPrecursorSearchSection, loaded, empty.profile());
  EXPECT_EQ(loaded, PrecursorOptions{});
}

TEST(PrecursorOptions, OlderProfilesKeepWhatTheyHeld) {
  // Older versions wrote isotope matching over "Type" and the polarity match over
  // "Polarity"; the value kind and the polarity were lost there.
  TestProfile tp;
  // Neither "Match Polarity" nor "Isotope Matching" is present, and that is what gives the two
  // shared keys their older meaning: Type=1 turns isotope matching on and Polarity=0 turns the
  // polarity match off.
  tp.SetText("[Precursor Search Options]\r\nType=1\r\nValue=C6H12O6\r\nUnits=1\r\nTolerance=2\r\nCharge=-1\r\n"
             "Polarity=0\r\nProtonation=1\r\nIsotope=4\r\n");
  PrecursorOptions o;
  LoadPrecursorOptions(kPrecursorSearchSection, o, tp.profile());
  EXPECT_EQ(o.isotopeMatching, 1);
  EXPECT_FALSE(o.matchPolarity);
  EXPECT_EQ(o.valueKind, 0);
  EXPECT_EQ(o.polarity, 0);
  EXPECT_EQ(o.value, "C6H12O6");
  EXPECT_EQ(o.units, 1);
  EXPECT_EQ(o.charge, -1);
  EXPECT_TRUE(o.protonation);
  EXPECT_EQ(o.isotopeIndex, 4);

  // Now the newer keys are there, so Type and Polarity are read as themselves. The values 3, 2 and
  // the isotope matching 2 are out of range and become 0, replacing what the first load left in
  // the same object.
  tp.SetText("[Precursor Search Options]\r\nType=3\r\nPolarity=2\r\nMatch Polarity=1\r\nIsotope Matching=2\r\n");
  LoadPrecursorOptions(kPrecursorSearchSection, o, tp.profile());
  EXPECT_EQ(o.valueKind, 0);
  EXPECT_EQ(o.polarity, 0);
  EXPECT_TRUE(o.matchPolarity);
  EXPECT_EQ(o.isotopeMatching, 0);
}

TEST(RiSearchOptions, ProfileAndStream) {
  // Rates 0 to 5 are valid; 7 and -1 fall back to 2, not to the nearest end of the range.
  const struct {
    const char* slope;
    int32_t penaltyRate;
  } cases[] = {{"7", 2}, {"5", 5}, {"-1", 2}, {"0", 0}};
  for (const auto& c : cases) {
    TestProfile tp;
    tp.SetText(std::string("[RI Search Options]\r\nSlope=") + c.slope + "\r\nUse RI in Search=4\r\nLibrary Uncpecified=0\r\n");
    RiSearchOptions o;
    LoadRiSearchOptions(kRiSearchSection, o, tp.profile());
    EXPECT_EQ(o.penaltyRate, c.penaltyRate) << c.slope;
    // Any nonzero number counts as on, so the stored 4 is normalised to 1.
    EXPECT_EQ(o.useRi, 1);
    EXPECT_EQ(o.unspecifiedAsSelected, 0);
    // The key is missing from the text, so this is the default.
    EXPECT_EQ(o.useOtherNonPolar, 1);
  }

  TestProfile tp;
  const RiSearchOptions saved{1, 1, 0, 0, 2, 25, 4};
  ASSERT_TRUE(SaveRiSearchOptions(saved, kRiSearchSection, tp.profile()));
  // The spelling of this key is part of the profile format; under another one, values already
  // stored would not be found.
  EXPECT_NE(tp.Text().find("Library Uncpecified=0"), std::string::npos);
  RiSearchOptions loaded;
  LoadRiSearchOptions(kRiSearchSection, loaded, tp.profile());
  EXPECT_EQ(loaded, saved);

  OutStream out;
  WriteRiOptionsToStream(saved, out);
  // Seven 32-bit numbers in declaration order, 28 bytes in all; \x19 is the window of 25.
  EXPECT_EQ(out.bytes(), std::string("\1\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0\2\0\0\0\x19\0\0\0\4\0\0\0", 28));
  InStream in(out.bytes());
  RiSearchOptions back;
  ReadRiOptionsFromStream(back, in);
  EXPECT_EQ(back, saved);
  EXPECT_EQ(RiSearchOptions{}, (RiSearchOptions{0, 0, 1, 1, 0, 0, 0}));
}

TEST(DerivativeOptions, FlagMask) {
  // Each group that is switched on adds the bit of its chosen variant, and the bits are joined:
  // silylation variant 0 with oximation variant 2 gives 0x40000 | 0x4 = 0x40004. A group that is
  // off adds nothing, whatever its variant.
  const struct {
    DerivativeOptions options;
    int32_t mask;
  } cases[] = {
      {{.acylation = 1, .acylationVariant = 3}, 0x100000},
      {{.acylation = 0, .acylationVariant = 3}, 0},
      {{.silylation = 1, .oximation = 1, .silylationVariant = 0, .oximationVariant = 2}, 0x40000 | 0x4},
      {{.otherMonodentate = 1, .bidentate = 1, .monodentateVariant = 1, .bidentateVariant = 5}, 0x8000 | 0x2},
      {{.silylation = 1, .silylationVariant = 2}, 0},  // a variant outside the table adds nothing
  };
  for (const auto& c : cases) EXPECT_EQ(GetDerivativeFlagMask(c.options), c.mask);
}

TEST(DerivativeOptions, ProfileChecks) {
  TestProfile tp;
  // Every group has its own range of variants: 5 is valid for bidentate and 2 for monodentate, but
  // 6 for acylation and 2 for silylation are too large and become 0. The switch Acylation=2 is
  // read as 1.
  tp.SetText("[Show Derivative]\r\nAcylation=2\r\nAcylation Selected=6\r\nMondendate=1\r\nMondendate Selected=2\r\n"
             "Bidentate Selected=5\r\nSilylation Selected=2\r\n");
  DerivativeOptions o;
  LoadDerivativeOptions(o, tp.profile());
  EXPECT_EQ(o.acylation, 1);
  EXPECT_EQ(o.acylationVariant, 0);
  EXPECT_EQ(o.otherMonodentate, 1);
  EXPECT_EQ(o.monodentateVariant, 2);
  EXPECT_EQ(o.bidentateVariant, 5);
  EXPECT_EQ(o.silylationVariant, 0);

  // Loaded into the object already filled above, so a key that was not saved would come back as a
  // default and could break the comparison.
  DerivativeOptions saved{1, 0, 1, 1, 0, 1, 4, 1, 2, 3};
  ASSERT_TRUE(SaveDerivativeOptions(saved, tp.profile()));
  LoadDerivativeOptions(o, tp.profile());
  EXPECT_EQ(o, saved);
}

}  // namespace

}  // namespace tolvan
