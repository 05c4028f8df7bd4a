#pragma once
// From an imported spectrum to the engine's spectrum record, applying the import options:
// m/z calibration, intensity thresholds, nominal or accurate m/z with their decimals,
// synonyms, the RI column type of unspecified values. Accurate m/z values travel as
// annotation lines "m/z<TAB>abundance[<TAB>annotation]" beside the integer peaks.

#include <string>
#include <string_view>
#include <vector>

#include "common/engine_interface.h"
#include "common/engine_spectrum_record.h"
#include "common/formats/imported_spectrum.h"

namespace formats {

struct ImportOptions {
  int productDecimals = -1;    // decimals of product-ion m/z; -1 keeps the file's
  int precursorDecimals = -1;  // decimals of the precursor m/z; -1 keeps the file's
  int inSourceDecimals = -1;   // decimals of in-source accurate m/z; -1 keeps the file's
  bool includeSynonyms = true;
  // Spectra without a precursor: 0 nominal m/z, 1 in-source accurate m/z, 2 accurate m/z,
  // -1 accurate exactly when the file gives m/z values with decimals.
  int accurateType = -1;
  double mzMultiplier = 1.0;
  double mzOffset = 0.0;
  double relThreshold = 0.0;   // fraction of the base peak below which peaks are dropped
  double absThreshold = 0.0;   // abundance below which peaks are dropped
  char unspecifiedRiColumn = 'U';
  // Synonyms as the file writes them, for a spectrum held in memory: in Windows-1252 where it
  // holds them, else in UTF-8 behind the text mark EF BB BF, none left out. Otherwise they
  // are in the library form, and those Windows-1252 cannot hold even so are left out.
  bool synonymsAsWritten = false;

  // The options an ENGINE_READ_IMPORT_ITEM request carries. False when they are unusable
  // (a multiplier that is not positive, a value that is not a number).
  static bool FromRequest(const EngineRequest& request, ImportOptions& out);
};

// The beginning of a note for a name or synonym that the library form stores with letters
// that read back as others: "letters changed: name \"Ωmega\" reads \"?mega\" (Ω becomes ?)".
inline constexpr std::string_view kLettersChangedNote = "letters changed: ";

// The RI column letter that the column-type bits of a request's riFlags give ('U' for none).
char RiColumnOfFlags(uint8_t riFlags);

// The peak an annotation line reads as: the m/z of its first field, the abundance of its
// second, as numbers.
struct LinePeak {
  double mz;
  double abundance;
};

// Fills a zero-filled record whose buffers (string list, annotation lines) are attached or
// null. `notes` receives what could not be carried (more than 800 peaks, ...). `linePeaks`,
// when given, receives the peak of each annotation line in line order, for a builder that
// would otherwise read back the lines it has just had written: only when the lines carry
// accurate m/z (some with a decimal point) and each is written whole, in ASCII; else it is
// left empty and the lines are to be read.
void ImportedToEngineRecord(const ImportedSpectrum& s, const ImportOptions& options, EngineSpectrumRecord& record,
                            std::vector<std::string>* notes = nullptr, std::vector<LinePeak>* linePeaks = nullptr);

// A record with its own buffers, for the builder and tests.
struct OwnedEngineRecord {
  OwnedEngineRecord();
  OwnedEngineRecord(const OwnedEngineRecord&) = delete;
  OwnedEngineRecord& operator=(const OwnedEngineRecord&) = delete;
  void Clear();  // zero-fills the record and re-attaches the buffers
  // Clear() for a record that ImportedToEngineRecord fills next, many times over: what it
  // overwrites or reads only up to a count (the peak arrays, the string list, the room of
  // an absent structure) is not cleared again.
  void ClearForImport();
  EngineSpectrumRecord record;
  std::vector<char> stringList;
  std::vector<char> annotationText;
  std::vector<char*> annotationLines;

 private:
  void AttachBuffers();  // points the record at the buffers above
};

// The texts of a record's string list and annotation lines, bounded by the record's sizes.
std::vector<std::string> RecordStrings(const EngineSpectrumRecord& record);
std::vector<std::string> RecordAnnotationLines(const EngineSpectrumRecord& record);

}  // namespace formats
