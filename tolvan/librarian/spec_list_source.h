#pragma once
// The source column of the Spec List's views.

#include <string>

#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

class LibraryList;

// An entry's source as both list views show it: the short tag ("M", "E", ...) with short
// captions, else the library's name (or the in-memory source's, "Spec. Edit" ...).
std::string SpecListSourceText(const SpectrumLocator& locator, const LibraryList& libraries, bool shortCaptions);

}  // namespace tolvan
