#pragma once
// A small MSP reader for tests only (the engine has the real importer): one Spectrum per
// record, fields mapped as below, abundances scaled to a base peak of 999 and m/z rounded.
//   Name, Formula, MW (NominalMW), ExactMass (packed), CAS# (digits), Comments (Comment),
//   Synon (a synonym, or an extra field when it starts with "$:"), InChIKey ("$:28"),
//   Instrument_type ("$:06"), Num Peaks and the "m/z abundance" pairs after it.
// IdNumber is the record's position (1-based); DB# goes to `accessions`.

#include <filesystem>
#include <string>
#include <vector>

#include "tolvan/engine_client/spectrum.h"

struct MspTestFile {
  std::vector<Spectrum> spectra;
  std::vector<std::string> accessions;
  size_t nameLines = 0;  // "Name:" lines seen, to check that no record was missed
};

MspTestFile ReadMspForTests(const std::filesystem::path& path);
