#pragma once
// The fixed-column grammar of a V2000 connection table: header, counts line, atom and bond
// blocks, stext lines and the properties block, each field read at its columns and
// checked. The result is a status code of the section that failed (its base plus the
// section's own code), so that a caller can tell a missing line from a bad field. The
// engine and Brenzik read with the same grammar; the options hold where they differ.

#include <functional>
#include <string>

#include "common/formats/molfile_structure.h"

namespace formats {

enum MolBlockStatus {
  kMolBlockRead = 0,
  kMolNoFirstLine = 11,
  kMolFirstLineTooLong = 12,
  kMolNoSecondLine = 13,
  kMolSecondLineTooLong = 14,
  kMolNoThirdLine = 17,
  kMolThirdLineTooLong = 18,
  kMolSpectrumItemFirst = 19,  // the record begins with a "<MASS SPECTRUM>" item, not a MOL block
  kMolNoCountsLine = 21,
  kMolCountsLineTooLong = 22,
  kMolCountsFieldError = 23,
  kMolAtomLineMissing = 32,
  kMolAtomLineTooLong = 33,
  kMolAtomFieldError = 34,
  kMolBondLineMissing = 42,
  kMolBondLineTooLong = 43,
  kMolBondFieldError = 44,
  kMolStextLineMissing = 51,
  kMolStextLineTooLong = 52,
  kMolPropertiesUnended = 62,  // the source ended before "M  END" (or the announced property lines)
  kMolPropertyLineTooLong = 63,
};

struct MolGrammarOptions {
  // Lines longer than this (line end removed) fail their section; 0: any length.
  size_t maxLineLength = 0;
  // Alias texts ("A" lines) are cleaned and read: runs of '+'/'-' set the charge, runs of
  // '^' the radical, "D" and "T" become hydrogen isotopes, and the text replaces the atom's
  // symbol (`aliased` is set). Without this the alias is kept as given in `alias`.
  bool readAliasMarks = false;
  // The first "M  ISO" line clears the atom block's mass differences (they are superseded);
  // otherwise they stay beside the isotope masses.
  bool isotopesReplaceMassDifferences = false;
  // The properties block may end with the lines given (a caller that has cut the block at
  // its "M  END" already); otherwise a block whose counts line has a version text must end
  // with "M  END".
  bool unendedPropertiesRead = false;
};

// Where the grammar takes its lines: the next line (line end removed), or null at the end.
using MolLineSource = std::function<const std::string*()>;

struct MolBlockResult {
  int status = kMolBlockRead;
  int failedItem = 0;  // 1-based atom or bond number of a failing atom or bond line
};

// Parses one V2000 block. `mol` holds what was read; atom numbers of bonds are not checked
// here (a caller decides whether such bonds are an error or are dropped).
MolBlockResult ParseMolBlock(const MolLineSource& next, ParsedMolecule& mol, const MolGrammarOptions& options);

// One fixed-column field: `type` 'b' (8-bit), 's' (16-bit), 'l' (32-bit), 'f' (float),
// 'd' (double), 't' (text) or 'x' (skipped); `width` 1..32 takes that many columns (fewer at
// the line end), 0 reads a number in free format. 1 read, 0 empty, -1 error. `position`
// moves past the field. Numbers land in `number`, texts in `text`.
int ReadFixedField(const std::string& line, size_t& position, int width, char type, double& number,
                   std::string& text);

}  // namespace formats
