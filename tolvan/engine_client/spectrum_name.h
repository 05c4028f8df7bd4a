#pragma once
// The two forms of a spectrum's name. A library spectrum's name is in the library form, in
// which a few Latin-1 letters stand for Greek letters (common/name_codec.h); it is decoded
// for the screen, prints and answers. A spectrum held only in memory (opened from the
// user's own file, typed, handed over) keeps its name as written, and is never decoded: a
// user's "ü" stays "ü". The code is applied once each way where a spectrum crosses: decoded
// when a library spectrum becomes a spectrum in memory (MemorySpectra::Add), encoded when a
// spectrum in memory is written into a library (AddSpectrumToLibrary).

#include <functional>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

// True for the locator of a library spectrum, whose name is in the library form.
bool NameInLibraryForm(const SpectrumLocator& locator);

// The name as the user reads it.
std::string DisplayName(const SpectrumLocator& locator, const std::string& name);
inline std::string DisplayName(const Spectrum& spectrum) { return DisplayName(spectrum.Locator, spectrum.Name); }

// Names as the user reads them, about to be stored in library `library` in the library
// form. When it would read letters of some back as others (LettersChangedInLibraryForm),
// `ask` is told which names change, how they would read and which letters become which, and
// answers whether to store them so; with nobody to ask (a null `ask`) they are stored and
// the message log says what changed. True when the names may be stored; names the form
// holds pass without a word.
bool ConfirmNamesForLibrary(const std::vector<std::string>& names, const std::string& library,
                            const std::function<bool(const std::string& question)>& ask);

}  // namespace tolvan
