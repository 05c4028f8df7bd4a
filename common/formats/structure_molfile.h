#pragma once
// The way back from the structure drawing record to a molecule: atoms are the distinct
// points of the record, bonds its point pairs, and each label gives its atom's element,
// hydrogens, radical and charge (an atom without a label is a carbon with the hydrogens its
// bonds leave). From the molecule: a V2000 molfile, the formula and its nominal mass.
//
// Records come from libraries, from the temporary structure store and from other programs,
// so every count is bounded before use (CheckedStructureCounts) and a damaged record is
// refused with the reason.

#include <map>
#include <string>
#include <string_view>

#include "common/structure_record.h"
#include "common/formats/molfile_structure.h"

namespace formats {

// The molecule of a record. False with the reason when its counts are out of bounds. Labels
// that are not element symbols (an alias such as "R" or "Ph") become atoms of that symbol,
// which the formula then counts as unknown.
bool StructureToMolecule(const StructureRecord& record, ParsedMolecule& mol, std::string& error);

// A V2000 molfile with CR LF line ends: `name` on the first line, `comment` on the third
// (both cut to 80 characters, line breaks turned into blanks), coordinates in units of an
// average bond of 1.5 (a drawing whose coordinates do not fit the columns is centred and,
// when need be, shrunk to fit, never written into the next column). Stated hydrogen counts that the valence rules would not give are
// written as the atom's valence, charges, radicals and isotopes as property lines, so that
// reading the file back gives the same atoms, hydrogens and charges. A symbol that holds
// a blank or a control character is written as "*" with an alias line ("A" property) of the
// symbol, its control characters as '?'.
std::string WriteMolfile(const ParsedMolecule& mol, std::string_view name, std::string_view comment);

// Element counts of a molecule including its hydrogens; deuterium and tritium as "D" and
// "T"; atoms whose symbol is no element are counted under "?".
std::map<std::string, int> MoleculeElementCounts(const ParsedMolecule& mol);

// Counts as a formula in Hill order (C, H, then alphabetical; alphabetical without carbon),
// followed by "?" when unknown atoms are present ("C6H5?").
std::string HillFormula(const std::map<std::string, int>& counts);

// Element counts of a formula text: element symbols with counts, parentheses with a count,
// an enclosing "[...]" and a trailing charge ("[C29H35N2]+") ignored. False for anything
// else (an unknown symbol, unbalanced parentheses, a count above 100000).
bool ParseFormulaCounts(std::string_view formula, std::map<std::string, int>& counts);

// The nominal mass (mass numbers of the most abundant isotopes; D 2, T 3); -1 when a symbol
// has no mass in the table.
int64_t NominalMass(const std::map<std::string, int>& counts);

}  // namespace formats
