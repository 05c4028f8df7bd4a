#pragma once
// Replacing the element and isotope tables by a table of isotopes read from a text file
// (".itbl"). The file is read and checked against the current tables, every step and every
// difference is logged to the file's path with ".log" appended, and the tables are replaced
// only when the file described exactly 106 elements without a single problem.
//
// File grammar: tab-separated columns; a line starting with ";" is a comment, one starting
// with "_" ends the current element. An element line holds the periodic number (1, 1a for
// D, 1b for T, 2 for He ...), the symbol, the mass number, the exact mass and optionally the
// abundance in percent and a standard mass number "[12]" naming the one isotope to keep; a
// line starting with a tab adds a further isotope (mass number, exact mass, abundance).
// Masses and abundances may carry an uncertainty in parentheses: 12.000000(0).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "brenzik/chem/formula_engine.h"
#include "common/chem/element_tables.h"

namespace brenzik {

struct IsotopeTableEntry {
  char symbol[4];
  int32_t isotopeCount;
  double exactMass[chem::kIsotopeCoefficients];
  double massNumber[chem::kIsotopeCoefficients];
  double abundance[chem::kIsotopeCoefficients];  // percent
  int32_t mainIsotope;
  int16_t massPrecision[chem::kIsotopeCoefficients][2];       // uncertainty, decimals
  int16_t abundancePrecision[chem::kIsotopeCoefficients][2];
};

// Reads `file` into `entries` (zero-filled first; one per element position) and logs every
// problem. Returns the number of element rows that received a first isotope; `isotopes`
// counts the isotopes read and `errors` the problems.
int ParseIsotopeTableFile(std::FILE* file, std::FILE* log, std::span<IsotopeTableEntry> entries,
                          const chem::ElementTables& current, int& isotopes, int& errors);

// Makes new tables from the parsed entries and the current tables.
void BuildIsotopeTables(std::FILE* log, std::span<IsotopeTableEntry> entries, const chem::ElementTables& current,
                        chem::ElementTables& made);

// Logs every field that differs between the current and the new tables.
void CompareIsotopeTables(std::FILE* log, const chem::ElementTables& current, const chem::ElementTables& made);

// Reads, checks and logs the table file; replaces `tables` (and the engine's tableName) only
// when 106 elements were read without a problem. 1 imported, 0 failed.
int ImportIsotopeTableFile(FormulaEngine& engine, const std::filesystem::path& table, chem::ElementTables& tables);

}  // namespace brenzik
