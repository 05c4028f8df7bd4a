#pragma once
// Handlers of the searches that answer with a plain hit list (no scores): identifier
// numbers, the sequential listing, CAS and registry numbers, formula, exact mass and
// precursor m/z; the mass ranges of a query text; the syntax checks of the tags and
// peptide constraints; the Any Peaks query (any_peaks_commands.cpp).
//
// Common rules:
// - Hits go into `hits`, at most hitCapacity (and maxHits when it is above 0). A search that
//   finds more than that writes the first ones in its order and answers
//   kEngineTooManySimilar (-305): the hits written are valid, the list is incomplete.
// - A text that cannot be read is kEngineBadArgument; the reason goes to the status
//   procedure as a text when the request has one. Nothing is searched then.
// - Orders: identifier, CAS, registry and formula hits library by library in identifier
//   order; exact-mass and precursor hits nearest to the target first.
// The lookups read only the libraries' derived files (sorted keys), so each costs a few
// binary searches; names of the registry-number search are read from the store.

#include <cstdint>

#include "common/engine_interface.h"

namespace tolvan32 {

// One library (the selection's first): `text` "n" or "n-m" (blanks allowed around the
// dash). With `hits`, every spectrum whose identifier is in the range; without, the one
// spectrum of identifier n into spectrumId/spectrumExtra/spectrumLibrary (kEngineNotFound
// when there is none). A structure's number is the identifier of its spectrum, so the same
// command maps a structure to its spectrum. A negative number or low > high is refused.
int32_t CmdFindById(EngineRequest& r);
// One library: "0" starts at its first spectrum, "" goes on after the last page. A page is
// hitCapacity spectra (at most 6000) in identifier order; a shorter page ends the library.
int32_t CmdListSequential(EngineRequest& r);
// ENGINE_FIND_CAS_ONE_LIBRARY (the selection's first library) and ENGINE_SEARCH_CAS (every
// selected library): `text` a CAS number with or without hyphens. The check digit is not
// tested: a library may hold a number whose check digit its source got wrong, and that
// number must stay findable.
int32_t CmdFindCas(EngineRequest& r);
// Every selected library: "n" or "n-m". With `aux` (int32 per hit) and textBuffer2 /
// bufferSize, each hit's name as a NUL-terminated Windows-1252 text in the buffer and its
// offset in aux (-1 when the buffer is full).
int32_t CmdFindByRegistryNumber(EngineRequest& r);
// Every selected library: spectra whose formula has the same elements with the same
// counts as `text` (parentheses and hydrates expanded, written in any order).
int32_t CmdSearchFormula(EngineRequest& r);
// Every selected library: spectra whose compound's exact mass lies in the window of the
// query `text`. `option` 0: the monoisotopic mass; k (1..16): any of the compound's k most
// abundant isotopic masses.
int32_t CmdSearchExactMass(EngineRequest& r);
// Every selected library: spectra whose precursor m/z lies in the window of `text`, of the
// ion polarity it asks for.
int32_t CmdSearchPrecursor(EngineRequest& r);
// rangeLow/rangeHigh = the packed window of `text`: a compound mass (88), a peak m/z (103),
// a loss (104). Without a tolerance low = high.
int32_t CmdMassRangeOfText(EngineRequest& r);
int32_t CmdMassRangeOfMzText(EngineRequest& r);
int32_t CmdMassRangeOfLossText(EngineRequest& r);
// The constraint block's tags text (one condition a line: a tag name of letters, digits and
// "_-./", optionally followed by "=", "<" or ">" and a value, "^" before it for no match, a
// value in double quotes closed) and its peptide text (one sequence a line: the 20 one-letter
// residue codes, "X" or "?" for any residue, "[ET]" and "[^ET]", a full stop at either end
// for a terminus). 0 when valid.
int32_t CmdCheckTagsText(EngineRequest& r);
int32_t CmdCheckPeptideText(EngineRequest& r);

// The Any Peaks query (any_peaks_commands.cpp): 17 opens it, 18 adds a condition and
// answers combinedCount and the per-condition counts, 14 writes the spectra meeting at least
// minConditions conditions (all of them when 0), 15 ends it.
int32_t CmdAnyPeaksBegin(EngineRequest& r);
int32_t CmdAnyPeaksAdd(EngineRequest& r);
int32_t CmdAnyPeaksRun(EngineRequest& r);
int32_t CmdAnyPeaksEnd(EngineRequest& r);

}  // namespace tolvan32
