#pragma once
// The import tool's work: a retention-index database built from the SD text that the dump
// writes (the interchange form of the database). Every entry of the dump becomes one record:
// its identifier from CASNO ("C" and the digits) or KESPNO ("R" and the number less 2000000
// for numbers from 2000000 on, else "U" and the number; with neither, "N" and the entry's
// place in the dump, zero-padded so that the dump keeps their order), its MOL block stored
// once per identifier (its records give that one or none), its AUTHORS, TITLE and REFERENCE
// joined into a reference text shared by the records that cite the same one. Dumping the
// imported database gives the same text again.

#include <string>

namespace kolbet {

struct ImportResult {
  int records = 0;
  int identifiers = 0;
  int structures = 0;
  std::string error;  // set when the import failed; the existing database is then untouched
};

// Reads `dumpPath` and writes `folder`/ri.sqlite, replacing an existing database only once the
// new one is complete; temporary databases that killed imports left beside it are removed
// first. Lines end in LF, CR LF or LF after several CRs: every CR before the LF is line end.
// Refused, with the line's number: a NUL byte in an item or a structure (the texts would come
// back cut), records of one identifier apart or giving different structures, a library
// number beyond 32 bits, a line that begins with ">" where an item could begin but is no
// item line ">  <TAG>" (the item would be lost), text between a structure's "M  END" line
// and its items (the dump leaves it out), and an AUTHORS, TITLE or REFERENCE item whose text
// without its markup (as the dump writes it) would read back otherwise: a line of markup
// alone, or one that would end in CR. `spectraPath`, when not empty, names a text file of
// lines "identifier value" (value nonzero) listing the identifiers whose spectra the main
// library holds.
ImportResult ImportDump(const std::string& dumpPath, const std::string& folder, const std::string& spectraPath = {});

}  // namespace kolbet
