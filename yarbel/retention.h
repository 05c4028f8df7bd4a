#pragma once
// Retention indices on 14 stationary phases: measured values by CAS number ("RtnBase.rtn"),
// estimates from the structure by group increments (one file per phase) and the reference
// texts of a compound ("PelunNameF"/"PelunBaseF" index and text files), all read from a
// retention folder the caller names.

#include <cstdint>
#include <string>

#include "yarbel/molecule.h"
#include "yarbel/uvector.h"

struct RetentionResult;

namespace yarbel {

inline constexpr int kPhaseCount = 14;
inline constexpr int kMeasuredPhases = 11;  // file indexes 0 to 10 carry measured values
inline constexpr int kRetentionGroupCount = 86;

struct Phase {
  const char* fileName;
  int slot;  // entry of the caller's result array
};
extern const Phase kPhases[kPhaseCount];          // in file-index order
extern const char* const kPhaseNames[kPhaseCount];  // display names, in slot order
// The retention groups: the row number is the group number of the phase files.
extern const StandardGroup kRetentionGroups[kRetentionGroupCount];

// Folder and file name joined with "/" unless the folder ends in a separator already.
std::string JoinRetentionPath(const char* folder, const char* name);

// 1 when every file of the retention folder can be opened for reading, else 0.
int CheckRetentionFiles(const char* folder);

// Zeros the 14 entries and names them.
void ClearRetentionResult(RetentionResult* result);

// Mean measured value per phase of one CAS number; the number of phases with values, 0 on
// any failure or when the number has 100 records or more.
int RetentionByCas(const char* folder, int32_t cas, RetentionResult* result);

// Retention-group counts of a typed molecule: false when an atom belongs to no group or a
// ring CH2, CH or C lies in a ring of a size the increments do not cover.
bool CountRetentionGroups(const PerceivedMolecule& m, int counts[kRetentionGroupCount]);

// One phase: 1 with the index and its uncertainty; -69 when the phase file is missing or
// unreadable. `folderPrefix` is used as it stands: the phase file name follows directly.
int EstimateOnPhase(const int counts[kRetentionGroupCount], const std::string& folderPrefix, const char* phaseFile,
                    double& index, double& uncertainty);

// Estimates on every phase of a structure; the number of phases estimated. -1 when the
// structure cannot be perceived (the result is then untouched).
int RetentionByStructure(const char* folder, const StructureRecord* structure, RetentionResult* result);

// The reference lines of a CAS number, each ending in "\n"; false when it has no entry, it
// has more than 50, or a file cannot be read.
bool ReferenceText(const char* folder, int32_t cas, std::string& text);

}  // namespace yarbel
