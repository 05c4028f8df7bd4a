#pragma once
// The two forms of a spectrum's name and synonyms. A library spectrum's are in the library
// form, in which a few Latin-1 letters stand for Greek letters (common/name_codec.h); they
// are decoded for the screen, prints and answers. A spectrum held only in memory (opened
// from the user's own file, typed, handed over) keeps them as written, and they are never
// decoded: a user's "ü" stays "ü". The code is applied once each way where a spectrum
// crosses: decoded when a library spectrum becomes a spectrum in memory
// (TakeIntoMemoryForm, from MemorySpectra::Add), encoded when a spectrum in memory is
// written into a library (AddSpectrumToLibrary). Comments and the other texts are held in
// the code page alone, as the user reads them, in either form.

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

// The synonyms as the user reads them.
std::vector<std::string> DisplaySynonyms(const Spectrum& spectrum);

// A library spectrum's name and synonyms decoded, and its locator no longer a library's: the
// spectrum is held in memory from now on. A spectrum held in memory already is left as it is.
void TakeIntoMemoryForm(Spectrum& spectrum);

// A spectrum in memory's name and synonyms put into the library form, as a library record
// and the files written from records hold them; a library spectrum's are in it already.
void PutIntoLibraryForm(Spectrum& spectrum);

// The texts of one spectrum, as the user reads them, that a library holds in its own form.
struct SpectrumTextsForLibrary {
  std::string name;
  std::vector<std::string> synonyms;
  std::string comment;
};

// The texts of a spectrum held in memory, about to be written into a library; empty texts
// for a library spectrum, whose texts are in the library form already.
SpectrumTextsForLibrary TextsForLibrary(const Spectrum& spectrum);

// Texts as the user reads them, about to be stored in library `library`. When it would read
// letters of some back as others (LettersChangedInLibraryForm: names and synonyms in the
// name codes, comments in the code page), `ask` is told, in one question for the whole
// store, which texts change, how they would read and which letters become which, and
// answers whether to store them so; with nobody to ask (a null `ask`) they are stored and
// the message log says what changed. True when the texts may be stored; texts the form holds
// pass without a word.
bool ConfirmTextsForLibrary(const std::vector<SpectrumTextsForLibrary>& spectra, const std::string& library,
                            const std::function<bool(const std::string& question)>& ask);

// The same for names alone.
bool ConfirmNamesForLibrary(const std::vector<std::string>& names, const std::string& library,
                            const std::function<bool(const std::string& question)>& ask);

}  // namespace tolvan
