#pragma once
// Compound names in the spectral libraries are narrow texts in which a few Latin-1
// letters stand for Greek letters and symbols ("á-carotene" is β-carotene). Names are
// decoded before they are shown, printed or copied, and encoded before a typed or
// imported name is stored. All texts here are UTF-8.

#include <string>
#include <string_view>
#include <vector>

// Every library character of the code table replaced by the character it stands for.
std::string DecodeNameCodes(std::string_view name);

// Removes every zero-width space (U+200B), then replaces every character of the code
// table by its library character.
void EncodeNameCodes(std::string& name);

// True when the name survives conversion to the configured code page and back, one byte
// per character. Callers that store a typed name encode it first and refuse it when this
// is false.
bool IsRepresentableInAppCodePage(std::string_view name);

// `name` (as the user reads it) as it reads back from a library: encoded, kept in the
// configured code page ("?" for a character it lacks) and decoded again.
std::string NameReadBackFromLibrary(std::string_view name);

// How a library record holds a text: names and synonyms in the name codes, comments and the
// other texts in the configured code page alone.
enum class LibraryTextForm { kNameCodes, kCodePage };

// `text` as it reads back from a library that holds it in `form`.
std::string TextReadBackFromLibrary(std::string_view text, LibraryTextForm form);

// A letter that the library form does not keep: a name stored with `letter` reads back
// with `readsAs` in its place.
struct NameLetterChange {
  std::string letter;
  std::string readsAs;
  bool operator==(const NameLetterChange&) const = default;
};

// The letters of `name` that NameReadBackFromLibrary changes, each once, in the order they
// first appear; empty for a name the library form holds. Zero-width spaces, which
// encoding drops unseen, and bytes that are not UTF-8 are no letters.
std::vector<NameLetterChange> LettersChangedInLibraryForm(std::string_view name);

// The same for a text the library holds in `form`.
std::vector<NameLetterChange> LettersChangedInLibraryForm(std::string_view text, LibraryTextForm form);

// The changes as the user is told them: "ü becomes η, ç becomes γ".
std::string LetterChangesText(const std::vector<NameLetterChange>& changes);
