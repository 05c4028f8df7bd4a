#pragma once
// One compound and its mass spectrum as the program holds it: where it comes from, its
// identifiers, texts, peaks, synonyms and extra fields, structure, peak annotations and
// retention-index values. Texts are UTF-8; synonyms keep the library's name coding.
//
// A default-constructed Spectrum is the new spectrum: zero locators and numbers, empty texts
// and lists, the shared empty structure, ion mode 'P' and charge 1. Copies share the
// structure holder and copy everything else. Windows hold spectra through SpectrumRef.

#include <cstdint>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/molecule_ref.h"

namespace tolvan {

struct SpectrumPeak {
  int32_t mz = 0;
  int32_t abundance = 0;
};

// The three texts shown for a peak.
struct PeakAnnotation {
  std::string mz;
  std::string abundance;
  std::string text;
};

// Column letters of retention-index values.
inline constexpr int32_t kRiSemiStandardNonPolar = 'M';
inline constexpr int32_t kRiStandardNonPolar = 'N';
inline constexpr int32_t kRiPolar = 'P';
inline constexpr int32_t kRiUnspecified = 'U';
inline constexpr int32_t kRiDefined = 'S';  // a defined value, shown without deviation

// Index 0..16383, deviation 0..255, count 0..1023: the widths the engine record packs.
struct SpectrumRiValue {
  int32_t column = 0;
  int32_t index = 0;
  int32_t deviation = 0;
  int32_t count = 0;
};

struct Spectrum {
  SpectrumLocator Locator;
  ::StructureLocator StructureLocator{};  // kept in 8 bytes in streams (2 padding bytes)
  int32_t IdNumber = 0;
  int32_t CasNumber = 0;
  int32_t RegistryNumber = 0;
  int32_t NominalMW = 0;
  int32_t ExtraNumber = 0;   // carried, never read
  int32_t IdExtension = 0;   // top byte: library-kind bits; low half: high half of IdNumber
  std::string Name;
  std::string Formula;
  std::string Contributor;
  std::string Comment;
  std::vector<SpectrumPeak> Peaks;          // ascending m/z as the engine delivers them
  std::vector<std::string> Synonyms;
  std::vector<std::string> ExtraFields;     // "$:NN" and the value
  uint32_t OtherDbFlags = 0;
  int32_t RecordStamp = 0;                  // checked when a stored hit is read back
  MoleculeRef Structure;                    // the shared empty structure when there is none
  std::vector<PeakAnnotation> Annotations;
  uint32_t PrecursorMz = 0;                 // packed mass
  uint32_t ExactMass = 0;                   // packed mass
  std::vector<SpectrumRiValue> RiValues;
  int8_t IonMode = 'P';                     // 'P' positive, 'N' negative
  int8_t SpareByte1 = 0;
  int8_t SpareByte2 = 0;
  int8_t Charge = 1;
};

// A precursor m/z is unset at 0, at 0x3C000000..0x3FFFFFFF (below 1 in the packed form) and
// at 75..99 (0.75 to 0.99 in hundredths).
bool IsPrecursorMzSet(uint32_t packed);
// An exact mass is set from 0x40000000 (1.0 packed) up, except 0xFFFFFFFF.
bool IsExactMassSet(uint32_t packed);

}  // namespace tolvan
