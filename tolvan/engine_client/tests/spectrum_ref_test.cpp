/*
 * Checks the spectrum object and the helpers that read it. SpectrumRef is a counted reference with
 * copy-on-write: holders share one node until one of them edits, and unset references all point at
 * a common empty spectrum. Use counts and node identity are tested directly, because an unwanted
 * copy or a leaked count would not show in the field values. The remaining tests cover extra
 * fields, peak texts, synonyms and packed masses, where the meaning depends on a prefix, a locator
 * or a number range.
 */
#include "tolvan/engine_client/spectrum_ref.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/packed_mass.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/engine_client/spectrum_synonyms.h"
#include "tolvan/testing/spectrum_test_support.h"

namespace tolvan {

namespace {

using ::testing::ElementsAre;

TEST(Spectrum, NewSpectrumDefaults) {
  const Spectrum s;
  EXPECT_EQ(s.Locator.id, 0);
  EXPECT_EQ(s.Locator.library, 0);
  // Library 0 does not count as a spectrum in memory.
  EXPECT_FALSE(s.Locator.InMemory());
  EXPECT_EQ(s.StructureLocator.id, 0);
  EXPECT_EQ(s.IonMode, 'P');
  EXPECT_EQ(s.Charge, 1);
  EXPECT_EQ(s.SpareByte1, 0);
  EXPECT_TRUE(s.Structure.IsEmptyNode());
  EXPECT_TRUE(s.Structure.empty());
}

TEST(SpectrumRef, CopyOnWriteLeavesOtherHoldersAlone) {
  SpectrumRef first = NewSpectrumCopy(RichSpectrum());
  SpectrumRef second = first;
  EXPECT_TRUE(second.SharesWith(first));
  EXPECT_EQ(first.UseCount(), 2);

  // Nothing to set: no copy is made.
  SetSpectrumNameFormulaMW(second, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_TRUE(second.SharesWith(first));

  // The edit detaches second first, so first keeps the old values. An argument of std::nullopt
  // leaves its field as it was, which is why the formula survives.
  SetSpectrumNameFormulaMW(second, "Renamed", std::nullopt, 95);
  EXPECT_FALSE(second.SharesWith(first));
  EXPECT_EQ(first.UseCount(), 1);
  EXPECT_EQ(second.UseCount(), 1);
  EXPECT_EQ(first->Name, RichSpectrum().Name);
  EXPECT_EQ(first->NominalMW, 94);
  EXPECT_EQ(second->Name, "Renamed");
  EXPECT_EQ(second->Formula, "C9H12O");
  EXPECT_EQ(second->NominalMW, 95);
  // The copy shares the structure holder instead of copying the drawing.
  EXPECT_TRUE(second->Structure.SharesNodeWith(first->Structure));

  // A reference held alone changes in place.
  const Spectrum* before = &second.get();
  second.Mutable().Comment = "edited";
  EXPECT_EQ(&second.get(), before);
}

TEST(SpectrumRef, UnsetReferencesShareOneEmptySpectrum) {
  SpectrumRef a;
  // Other holders of the shared empty spectrum may exist, so counts are compared with this
  // starting value rather than a fixed number.
  const int32_t base = a.UseCount();
  {
    SpectrumRef refs[10];
    EXPECT_EQ(a.UseCount(), base + 10);
    EXPECT_TRUE(refs[3].IsSharedEmpty());
  }
  EXPECT_EQ(a.UseCount(), base);

  // Writing through an unset reference never changes the shared empty spectrum.
  SpectrumRef edited;
  edited.Mutable().Name = "mine";
  EXPECT_FALSE(edited.IsSharedEmpty());
  EXPECT_TRUE(GetEmptySpectrum()->Name.empty());

  ResetSpectrumRef(edited);
  EXPECT_TRUE(edited.IsSharedEmpty());
  // While edited had its own node it did not count here; after the reset it is the one extra
  // holder.
  EXPECT_EQ(a.UseCount(), base + 1);
}

// Assigning a node to a reference that already holds it is a no-op. A real change moves one count:
// c joining takes it from 2 to 3, and resetting b brings it back to 2.
TEST(SpectrumRef, AssigningTheSameNodeChangesNoCount) {
  SpectrumRef a = NewSpectrumCopy(RichSpectrum());
  SpectrumRef b = a;
  AssignSpectrumRef(a, a);
  AssignSpectrumRef(a, b);
  EXPECT_EQ(a.UseCount(), 2);
  SpectrumRef c;
  AssignSpectrumRef(c, a);
  EXPECT_EQ(a.UseCount(), 3);
  ResetSpectrumRef(b);
  EXPECT_EQ(a.UseCount(), 2);
}

TEST(SpectrumRef, SetStructureDetachesAndSharesTheHolder) {
  SpectrumRef a = NewSpectrumCopy(Spectrum());
  SpectrumRef b = a;
  Molecule molecule;
  molecule.points = {{1, 2}, {3, 4}};
  const MoleculeRef holder = MakeTestStructure(molecule);
  const StructureLocator locator{77, 65, -3};
  SetSpectrumStructure(b, locator, holder);
  EXPECT_TRUE(b->Structure.SharesNodeWith(holder));
  // The two holders are this variable and the spectrum behind b. The drawing itself is not
  // duplicated, and a keeps its old, empty structure.
  EXPECT_EQ(holder.references(), 2);
  EXPECT_EQ(b->StructureLocator.id, 77);
  EXPECT_EQ(b->StructureLocator.index, -3);
  EXPECT_TRUE(a->Structure.IsEmptyNode());
  EXPECT_EQ(a->StructureLocator.id, 0);
}

// An item is "$:", two digits and the value from the fifth character on. A number of -1 therefore
// has two meanings: with an empty value the item is no field at all, with a value it is a field
// whose number cannot be read.
TEST(ExtraFields, TagNumberAndValue) {
  struct Case {
    const char* item;
    int number;
    const char* value;
  };
  const std::string key27 = "ISWSIDIOOBJBQZ-UHFFFAOYSA-N";
  // Kept in a named string because the table stores only a pointer to its characters, which must
  // stay valid through the loop.
  const std::string keyField = "$:28" + key27;
  const Case cases[] = {
      {"$:28", -1, ""},             // four characters: no value, not a field
      {keyField.c_str(), 28, key27.c_str()},
      {"$:04212.1", 4, "212.1"},
      {"$:99 (TMS)", 99, " (TMS)"},
      {"$:x1abc", -1, "abc"},       // a field whose number is not decimal
      {"Phenol", -1, ""},
      {"$4212", -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtraFieldNumber(c.item), c.number) << c.item;
    EXPECT_EQ(ExtraFieldValue(c.item), c.value) << c.item;
  }
  // The number is padded to two digits, since the value is found by its fixed position.
  EXPECT_EQ(MakeExtraField(4, "212.1"), "$:04212.1");
  EXPECT_EQ(ExtraFieldLabel(0), "Spectrum type:");
  EXPECT_EQ(ExtraFieldLabel(19), "Ion Formula:");
  EXPECT_EQ(ExtraFieldLabel(30), "MSn pathway:");
  for (int unlisted : {18, 29, 31, 32, 99, -1}) EXPECT_EQ(ExtraFieldLabel(unlisted), "") << unlisted;
}

TEST(ExtraFields, FindRiTextField) {
  Spectrum s;
  EXPECT_EQ(FindRiTextField(s), -1);
  s.ExtraFields = {"$:00ms1", "$:291234 (SSNP)", "$:29second"};
  // Returns an index into ExtraFields, and the first item numbered 29 wins over the later one.
  EXPECT_EQ(FindRiTextField(s), 1);
}

TEST(PeakTexts, FromPeaksOrStoredAnnotations) {
  Spectrum s;
  // A zero abundance is shown as "Tr", not as "0".
  s.Peaks = {{50, 0}, {51, 999}};
  SpectrumRef ref = NewSpectrumCopy(s);
  const std::vector<PeakAnnotation> texts = GetPeakTexts(ref);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].mz, "50");
  EXPECT_EQ(texts[0].abundance, "Tr");
  EXPECT_EQ(texts[1].mz, "51");
  EXPECT_EQ(texts[1].abundance, "999");
  EXPECT_EQ(texts[0].text, "");
  EXPECT_EQ(texts[1].text, "");
  EXPECT_EQ(GetSpectrumMzRange(ref), std::make_pair(50, 51));

  // Stored annotations replace the texts made from peaks. The range is widened to whole numbers,
  // so 41.0386 goes down to 41 and 157.1223 up to 158.
  ref.Mutable().Annotations = {{"41.0386", "100", "C3H5+"}, {"157.1223", "3", ""}};
  EXPECT_EQ(GetPeakTexts(ref).size(), 2u);
  EXPECT_EQ(GetPeakTexts(ref)[0].text, "C3H5+");
  EXPECT_EQ(GetSpectrumMzRange(ref), std::make_pair(41, 158));

  EXPECT_EQ(GetSpectrumMzRange(SpectrumRef()), std::make_pair(0, 0));
  // With an annotation whose m/z is no number the range is 0 to 0; the peaks at 50 and 51 are
  // still there but are not used instead.
  ref.Mutable().Annotations = {{"n/a", "1", ""}};
  EXPECT_EQ(GetSpectrumMzRange(ref), std::make_pair(0, 0));
}

// A library spectrum's synonyms are decoded; those of a spectrum in memory are shown as held.
TEST(Synonyms, ALibrarySpectrumsDecodedInOrder) {
  Spectrum s;
  s.Locator = {7, 0, 1};
  s.Synonyms = {"á-Carotene", "Plain", "M\u00fcller"};
  // The old entry must disappear: the output is replaced, not appended to.
  std::vector<std::string> out = {"stale"};
  EXPECT_EQ(GetSynonyms(NewSpectrumCopy(s), out), 3);
  // Decoding works on single letters anywhere in the name, so ü inside a word changes as well.
  EXPECT_THAT(out, ElementsAre("β-Carotene", "Plain", "M\u03b7ller"));
  s.Locator = {7, 0, kLocatorImported};
  EXPECT_EQ(GetSynonyms(NewSpectrumCopy(s), out), 3);
  EXPECT_THAT(out, ElementsAre("á-Carotene", "Plain", "M\u00fcller"));
}

// The two checks differ. Packed values from 0x40000000 count for both, except that 0xFFFFFFFF is
// no exact mass. Smaller numbers can count only as a precursor, with gaps: 74 and 100 do, 75 and
// 99 do not, nor does 0x3C000000.
TEST(PackedMassFields, WhenPrecursorAndExactMassCountAsSet) {
  struct Case {
    uint32_t packed;
    bool precursorSet;
    bool exactMassSet;
  };
  const Case cases[] = {
      {0, false, false},
      {74, true, false},          // 0.74 in hundredths
      {75, false, false},
      {99, false, false},
      {100, true, false},
      {0x3C000000, false, false},
      {0x3FFFFFFF, false, false},
      {0x40000000, true, true},
      {PackMass(212.6), true, true},
      {0xFFFFFFFF, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPrecursorMzSet(c.packed), c.precursorSet) << std::hex << c.packed;
    EXPECT_EQ(IsExactMassSet(c.packed), c.exactMassSet) << std::hex << c.packed;
  }
}

}  // namespace

}  // namespace tolvan
