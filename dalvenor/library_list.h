#pragma once
// The libraries of a library folder that Dalvenor offers to build: the user libraries that
// pass the library test and hold spectra, and the main library, whose folder is also the
// reference registered beside each user library.

#include <string>
#include <vector>

#include "dalvenor/database_build.h"

namespace dalvenor {

// One subfolder as the library discovery reports it (status and kind as in LibInfo).
struct DiscoveredEntry {
  std::string name;
  std::string path;
  int status = 0;
  int kind = 0;
};

struct OfferedLibrary {
  LibraryToBuild library;
  int entryIndex = 0;  // position in the discovery's entries
};

struct LibraryOffer {
  std::vector<OfferedLibrary> libraries;  // in the discovery's order
  std::string referencePath;              // the main library's folder; empty without one
};

// Reads every offered library's identifier range through the engine to leave out the empty
// ones, and marks each as up to date or not. The reference is found anew for every folder.
LibraryOffer OfferLibraries(const EngineFunction& engine, const std::vector<DiscoveredEntry>& entries);

// Marks every offered library as up to date or not (its databases carry its store's times).
void MarkUpToDate(std::vector<OfferedLibrary>& libraries);

}  // namespace dalvenor
