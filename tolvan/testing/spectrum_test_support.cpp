/*
 * Compares two spectra field by field, makes a sample spectrum with awkward values, and prepares
 * an engine record whose pointers lead into buffers owned beside it. RichSpectrum gets its
 * structure from MakeTestStructure, which sends a molecule through the stream writer and reader. A
 * spectrum from RichSpectrum can thus be passed through a conversion and checked with
 * ExpectSameSpectrum.
 */
#include "tolvan/testing/spectrum_test_support.h"

#include <cstring>

#include "common/packed_mass.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

void ExpectSameSpectrum(const Spectrum& e, const Spectrum& a, bool withStructure) {
  EXPECT_EQ(e.Locator, a.Locator);
  EXPECT_EQ(e.StructureLocator.id, a.StructureLocator.id);
  EXPECT_EQ(e.StructureLocator.source, a.StructureLocator.source);
  EXPECT_EQ(e.StructureLocator.index, a.StructureLocator.index);
  EXPECT_EQ(e.IdNumber, a.IdNumber);
  EXPECT_EQ(e.CasNumber, a.CasNumber);
  EXPECT_EQ(e.RegistryNumber, a.RegistryNumber);
  EXPECT_EQ(e.NominalMW, a.NominalMW);
  EXPECT_EQ(e.ExtraNumber, a.ExtraNumber);
  EXPECT_EQ(e.IdExtension, a.IdExtension);
  EXPECT_EQ(e.Name, a.Name);
  EXPECT_EQ(e.Formula, a.Formula);
  EXPECT_EQ(e.Contributor, a.Contributor);
  EXPECT_EQ(e.Comment, a.Comment);
  // A size mismatch leaves this function, which keeps the loop from indexing past the shorter
  // list. The fields below then go uncompared, and the calling test runs on unless it checks for a
  // fatal failure. The annotations and RI values are guarded the same way.
  ASSERT_EQ(e.Peaks.size(), a.Peaks.size());
  for (size_t i = 0; i < e.Peaks.size(); ++i) {
    EXPECT_EQ(e.Peaks[i].mz, a.Peaks[i].mz) << "peak " << i;
    EXPECT_EQ(e.Peaks[i].abundance, a.Peaks[i].abundance) << "peak " << i;
  }
  EXPECT_EQ(e.Synonyms, a.Synonyms);
  EXPECT_EQ(e.ExtraFields, a.ExtraFields);
  EXPECT_EQ(e.OtherDbFlags, a.OtherDbFlags);
  EXPECT_EQ(e.RecordStamp, a.RecordStamp);
  ASSERT_EQ(e.Annotations.size(), a.Annotations.size());
  for (size_t i = 0; i < e.Annotations.size(); ++i) {
    EXPECT_EQ(e.Annotations[i].mz, a.Annotations[i].mz) << "annotation " << i;
    EXPECT_EQ(e.Annotations[i].abundance, a.Annotations[i].abundance) << "annotation " << i;
    EXPECT_EQ(e.Annotations[i].text, a.Annotations[i].text) << "annotation " << i;
  }
  EXPECT_EQ(e.PrecursorMz, a.PrecursorMz);
  EXPECT_EQ(e.ExactMass, a.ExactMass);
  ASSERT_EQ(e.RiValues.size(), a.RiValues.size());
  for (size_t i = 0; i < e.RiValues.size(); ++i) {
    EXPECT_EQ(e.RiValues[i].column, a.RiValues[i].column) << "RI " << i;
    EXPECT_EQ(e.RiValues[i].index, a.RiValues[i].index) << "RI " << i;
    EXPECT_EQ(e.RiValues[i].deviation, a.RiValues[i].deviation) << "RI " << i;
    EXPECT_EQ(e.RiValues[i].count, a.RiValues[i].count) << "RI " << i;
  }
  EXPECT_EQ(e.IonMode, a.IonMode);
  EXPECT_EQ(e.SpareByte1, a.SpareByte1);
  EXPECT_EQ(e.SpareByte2, a.SpareByte2);
  EXPECT_EQ(e.Charge, a.Charge);
  if (withStructure) {
    EXPECT_TRUE(e.Structure.molecule() == a.Structure.molecule());
  }
}

// The identifier numbers all differ, so two of them swapped in a conversion show up, and the
// negative values show a lost sign.
Spectrum RichSpectrum() {
  Spectrum s;
  s.Locator.id = 123456;
  s.Locator.extra = 0xC3;
  s.Locator.library = 5;
  s.StructureLocator.id = 654321;
  s.StructureLocator.source = 28;
  s.StructureLocator.index = -101;
  s.IdNumber = 4321;
  s.CasNumber = 108952;
  s.RegistryNumber = 77001;
  s.NominalMW = 94;
  s.ExtraNumber = -17;
  s.IdExtension = 0x02000000;
  // The accented letters here and in the synonyms, and the ± in the comment, are outside ASCII, so
  // a wrong character conversion changes the text.
  s.Name = "Phenol, 2-(1-méthyléthyl)-";
  s.Formula = "C9H12O";
  s.Comment = "Known impurity at m/z 79; ±0.2";
  s.Peaks = {{39, 120}, {65, 210}, {66, 80}, {94, 999}, {95, 66}};
  s.Synonyms = {"Carbolic acid", "á-Hydroxybenzene"};
  s.ExtraFields = {"$:00ms1", "$:04212.1", "$:28ISWSIDIOOBJBQZ-UHFFFAOYSA-N"};
  // The top bit is set, so code that drops or clears high bits is noticed.
  s.OtherDbFlags = 0x80000041u;
  s.RecordStamp = 19990401;
  // The second annotation has an empty text, which must come back as an entry of its own rather
  // than vanish.
  s.Annotations = {{"39.0229", "120", "C3H3+"}, {"94.0413", "999", ""}};
  s.PrecursorMz = PackMass(212.6);
  s.ExactMass = PackMass(94.04186);
  // The middle entry holds 16383, 255 and 1023, the largest numbers that fit 14, 8 and 10 bits, so
  // narrower storage would cut them.
  s.RiValues = {{'N', 1234, 5, 12}, {'M', 16383, 255, 1023}, {'S', 980, 0, 1}};
  s.IonMode = 'N';
  s.SpareByte1 = -2;
  s.SpareByte2 = 9;
  s.Charge = -1;
  Molecule molecule;
  molecule.mode = 0x00070000;
  // Points 1 and 2, counted from 0, are equal, so merging duplicates would change the molecule.
  // Label point 3 is {50, 60}, the position the label "OH" carries.
  molecule.points = {{10, 20}, {30, 40}, {30, 40}, {50, 60}};
  molecule.ringCentres = {{25, 35}};
  molecule.labels = {{50, 60, "OH"}};
  molecule.bondCodes = {0, 1};
  molecule.labelPoints = {3};
  s.Structure = MakeTestStructure(molecule);
  return s;
}

// Relies on WriteMolecule and ReadStructure agreeing on the format. A failed read marks the test
// as failed, but the holder is still returned.
MoleculeRef MakeTestStructure(const Molecule& molecule) {
  OutStream out;
  WriteMolecule(out, molecule);
  InStream in(out.bytes());
  MoleculeRef ref;
  ref.ReadStructure(in);
  EXPECT_TRUE(in.good());
  return ref;
}

// The record keeps raw pointers into the three vectors, so resizing one through its accessor can
// leave the record with a stale pointer and size.
RecordWithBuffers::RecordWithBuffers(size_t stringListSize, size_t annotationSize, size_t lineCapacity)
    : record_(std::make_unique<EngineSpectrumRecord>()),
      stringList_(stringListSize, '\0'),
      annotations_(annotationSize, '\0'),
      lines_(lineCapacity, nullptr) {
  // Must precede the assignments below, which it would wipe.
  std::memset(record_.get(), 0, sizeof(EngineSpectrumRecord));
  record_->stringList = stringList_.data();
  record_->stringListSize = static_cast<int32_t>(stringList_.size());
  record_->annotationBuffer = annotations_.data();
  record_->annotationBufferSize = static_cast<int32_t>(annotations_.size());
  record_->annotationLines = lines_.data();
  // Counts pointers, while the two sizes above count bytes.
  record_->annotationLineCapacity = static_cast<int32_t>(lines_.size());
}

}  // namespace tolvan
