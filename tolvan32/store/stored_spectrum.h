#pragma once
// A library spectrum as the engine keeps it, and its exchange with EngineSpectrumRecord.
// Texts stay in the bytes the record carries (Windows-1252); nothing is converted.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_spectrum_record.h"
#include "common/optional_structure.h"
#include "tolvan32/store/library_layout.h"

namespace tolvan32 {

struct StoredPeak {
  int32_t mz;         // as the record carries it: nominal m/z or a packed mass
  int32_t abundance;
};

struct StoredSpectrum {
  int32_t id = 0;                // 0: not yet stored
  int32_t stamp = 0;             // changes on every add and replace
  int32_t casNumber = 0;
  int32_t registryNumber = 0;
  int32_t nominalMW = 0;
  int32_t extraNumber = 0;
  uint32_t otherDbFlags = 0;
  std::string name;              // at most 511 bytes
  std::string formula;           // at most 23 bytes
  std::string text;              // contributor or comment, at most 2047 bytes
  bool textIsContributor = false;
  std::vector<StoredPeak> peaks; // at most kEngineMaxPeaks
  std::vector<std::string> strings;      // synonyms and "$:" extra fields, in order
  std::vector<std::string> annotations;  // "m/z\tabundance[\ttext]" lines
  int8_t ionMode = 0;
  int8_t spareByte1 = 0;
  int8_t spareByte2 = 0;
  int8_t charge = 0;
  uint32_t precursorMz = 0;      // packed
  uint32_t exactMass = 0;        // packed
  uint8_t riCountByte = 0;
  std::array<uint8_t, kEngineMaxRiValues> riColumns{};
  std::array<uint32_t, kEngineMaxRiValues> riValues{};
  uint8_t riDefaultType = 0;     // column-type bits given with the spectrum when it was stored
  OptionalStructure structure;

  // The value of the first "$:28" extra field (the InChIKey), empty when none.
  std::string InchiKey() const;
  // The same, where it stands in `strings` (valid while they are unchanged); its data is
  // never a null pointer.
  std::string_view InchiKeyView() const;
};

// The InChIKey of a spectrum's strings (synonyms and extra fields): the value of the first
// "$:28" field, empty when none.
std::string InchiKeyOf(const std::vector<std::string>& strings);

// The identifier a record carries: the low 16 bits at offset 0, widened by the high half of
// the ID extension when its kind byte has one of kIdExtensionWideIdBits.
int32_t RecordIdentifier(const EngineSpectrumRecord& record);

// Reads everything a record holds into `out` (identifier and stamp included). The string
// list and annotations are read only from buffers the record has. False with a reason when
// the record is not acceptable (a peak count outside 0..800, an unterminated text).
bool SpectrumFromRecord(const EngineSpectrumRecord& record, StoredSpectrum* out, std::string* why);

struct RecordLocation {
  LibraryKind kind;
  int8_t position;  // library position in the registration
};

// Writes a stored spectrum into a record: identifiers with the library-kind byte, texts,
// peaks, flags, locators, RI values, packed masses, ion mode, charge, structure. Buffers are
// filled only when the record has them and never past the sizes it gives; the related
// spectra are left to the caller.
void SpectrumToRecord(const StoredSpectrum& s, RecordLocation where, EngineSpectrumRecord* record);

// Compact form of a structure record (zero runs squeezed out) and back. Decoding fails on
// anything that does not expand to exactly one record.
std::string EncodeStructure(const StructureRecord& structure);
bool DecodeStructure(std::string_view bytes, StructureRecord* out);

// A canonical byte form of everything stored for a spectrum except its identifier and stamp;
// its hash is kept with the record so that damaged rows are detected when they are read.
std::string CanonicalBytes(const StoredSpectrum& s);
// The same bytes into `out`, whose room is kept (a build writes them for every spectrum).
void CanonicalBytesInto(const StoredSpectrum& s, std::string& out);

}  // namespace tolvan32
