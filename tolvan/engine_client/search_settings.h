#pragma once
// The search settings the engine connection holds for the whole run: the library folder,
// every option record, the constraints, the InChIKey database switches and the column type
// of spectra without one. All are read from the program's profile at start-up and written
// back when the program saves its settings; nothing in between writes the profile.

#include <array>
#include <cstdint>
#include <string>

#include "platform/profile.h"
#include "tolvan/engine_client/any_peaks_options.h"
#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/engine_client/other_search_options.h"
#include "tolvan/engine_client/precursor_options.h"
#include "tolvan/engine_client/ri_search_options.h"
#include "tolvan/engine_client/search_constraints.h"
#include "tolvan/engine_client/search_options.h"

namespace tolvan {

class LibraryList;

// Column type given to spectra that name none ("RI", "Unspecified RI").
enum UnspecifiedRiType : int32_t {
  kRiTypeStandardNonPolar = 0,
  kRiTypeSemiStandardNonPolar = 1,
  kRiTypePolar = 2,
  kRiTypeUnspecified = 3,
};

struct SearchSettings {
  std::string libraryFolder;  // "MAIN", "Library Directory"; ends with a separator when set
  AnyPeaksOptions anyPeaks;
  SearchOptions searchOptions;
  OtherSearchOptions otherSearch;
  PeptideSearchOptions peptide;
  ExactMassOptions exactMass;
  PrecursorOptions precursor;
  RiSearchOptions riSearch;
  SearchConstraints constraints;
  bool inchiOn = true;  // section "ICHI"
  bool inchiIsotope = true;
  bool inchiStereo = false;
  bool inchiDerivative = false;
  int32_t unspecifiedRiType = kRiTypeSemiStandardNonPolar;
  // The library search sub-type last chosen of each kind (similarity, identity) on the
  // options sheet, -1 for none, so that choosing a kind again brings its sub-type back.
  // Kept for the run only: the profile holds the sub-type in use ("Type").
  std::array<int32_t, 2> subtypeOfKind{-1, -1};

  bool operator==(const SearchSettings&) const = default;
};

// Reads every record from its section; the library folder only when `readFolder` is set.
void LoadSearchSettings(const platform::Profile& profile, bool readFolder, SearchSettings& settings);
// Writes the library folder, the library list's section and every record. False when some
// key could not be written.
bool SaveSearchSettings(const SearchSettings& settings, const LibraryList& libraries, platform::Profile& profile);

// The folder with a separator at its end (an empty folder stays empty).
std::string WithTrailingSeparator(std::string folder);

}  // namespace tolvan
