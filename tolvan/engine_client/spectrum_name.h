#pragma once
// The two forms of a spectrum's name. A library spectrum's name is in the library form, in
// which a few Latin-1 letters stand for Greek letters (common/name_codec.h); it is decoded
// for the screen, prints and answers. A spectrum held only in memory (opened from the
// user's own file, typed, handed over) keeps its name as written, and is never decoded: a
// user's "ü" stays "ü". The code is applied once each way where a spectrum crosses: decoded
// when a library spectrum becomes a spectrum in memory (MemorySpectra::Add), encoded when a
// spectrum in memory is written into a library (AddSpectrumToLibrary).

#include <string>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

// True for the locator of a library spectrum, whose name is in the library form.
bool NameInLibraryForm(const SpectrumLocator& locator);

// The name as the user reads it.
std::string DisplayName(const SpectrumLocator& locator, const std::string& name);
inline std::string DisplayName(const Spectrum& spectrum) { return DisplayName(spectrum.Locator, spectrum.Name); }

}  // namespace tolvan
