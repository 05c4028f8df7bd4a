#include "tolvan/engine_client/spectrum_name.h"

#include <algorithm>

#include "common/name_codec.h"
#include "platform/codepage.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

constexpr unsigned kNameStoredChanged = 4217;     // "... the name \"%s\": ..., it reads \"%s\" (%s)."
constexpr unsigned kNamesStoredChanged = 4218;    // "... %d names: ..., they read\n%s"
constexpr unsigned kAskStoreChangedName = 4447;   // "... it would read \"%s\" (%s).\n\nStore it so?"
constexpr unsigned kAskStoreChangedNames = 4448;  // "... they would read\n\n%s\n\nStore them so?"
constexpr unsigned kTextStoredChanged = 4219;     // "... %s: ..., it reads \"%s\" (%s)."
constexpr unsigned kTextsStoredChanged = 4220;    // "... %d texts: ..., they read\n%s"
constexpr unsigned kAskStoreChangedText = 4449;   // "... %s: ..., it would read \"%s\" (%s).\n\nStore it so?"
constexpr unsigned kAskStoreChangedTexts = 4450;  // "... %d texts: ..., they would read\n\n%s\n\nStore them so?"
// A question lists this many names at most; the log lists them all.
constexpr size_t kNamesAsked = 10;
// A comment is shown in a question up to this many bytes.
constexpr size_t kCommentShown = 80;

// One line for each name, up to `most`: "\"ümlaut\" as \"ηmlaut\" (ü becomes η)".
std::string ChangedNamesText(const std::vector<std::string>& names, size_t most) {
  std::string text;
  for (size_t i = 0; i < names.size() && i < most; ++i) {
    if (!text.empty()) text += "\n";
    text += "\"" + names[i] + "\" as \"" + NameReadBackFromLibrary(names[i]) + "\" (" +
            LetterChangesText(LettersChangedInLibraryForm(names[i])) + ")";
  }
  if (names.size() > most) text += "\n...";
  return text;
}

// One text of a store whose letters change, as the question names it.
struct ChangedText {
  std::string what;      // "the synonym \"ümlaut\" of \"Name\""
  std::string readBack;  // the text as it would read
  std::vector<NameLetterChange> changes;
};

// A text cut to `most` bytes, with "..." where it was cut.
std::string Shortened(std::string_view text, size_t most) {
  if (text.size() <= most) return std::string(text);
  return std::string(platform::CutUtf8(text, most)) + "...";
}

std::string Quoted(std::string_view text, size_t most) { return "\"" + Shortened(text, most) + "\""; }

void CollectChanged(const std::string& text, LibraryTextForm form, const std::string& what,
                    std::vector<ChangedText>& out) {
  std::vector<NameLetterChange> changes = LettersChangedInLibraryForm(text, form);
  if (changes.empty()) return;
  out.push_back({what, TextReadBackFromLibrary(text, form), std::move(changes)});
}

std::vector<ChangedText> ChangedTexts(const std::vector<SpectrumTextsForLibrary>& spectra) {
  std::vector<ChangedText> changed;
  for (const SpectrumTextsForLibrary& s : spectra) {
    CollectChanged(s.name, LibraryTextForm::kNameCodes, "the name \"" + s.name + "\"", changed);
    for (const std::string& synonym : s.synonyms) {
      CollectChanged(synonym, LibraryTextForm::kNameCodes, "the synonym \"" + synonym + "\" of \"" + s.name + "\"",
                     changed);
    }
    CollectChanged(s.comment, LibraryTextForm::kCodePage,
                   "the comment " + Quoted(s.comment, kCommentShown) + " of \"" + s.name + "\"", changed);
  }
  return changed;
}

// One line for each text, up to `most`: "the synonym \"ümlaut\" of \"X\" as \"ηmlaut\" (ü becomes η)".
std::string ChangedTextsText(const std::vector<ChangedText>& changed, size_t most) {
  std::string text;
  for (size_t i = 0; i < changed.size() && i < most; ++i) {
    if (!text.empty()) text += "\n";
    text += changed[i].what + " as " + Quoted(changed[i].readBack, kCommentShown) + " (" +
            LetterChangesText(changed[i].changes) + ")";
  }
  if (changed.size() > most) text += "\n...";
  return text;
}

}  // namespace

bool NameInLibraryForm(const SpectrumLocator& locator) { return !locator.InMemory() && locator.id != 0; }

std::string DisplayName(const SpectrumLocator& locator, const std::string& name) {
  return NameInLibraryForm(locator) ? DecodeNameCodes(name) : name;
}

std::vector<std::string> DisplaySynonyms(const Spectrum& spectrum) {
  std::vector<std::string> shown;
  shown.reserve(spectrum.Synonyms.size());
  for (const std::string& synonym : spectrum.Synonyms) shown.push_back(DisplayName(spectrum.Locator, synonym));
  return shown;
}

void TakeIntoMemoryForm(Spectrum& spectrum) {
  if (!NameInLibraryForm(spectrum.Locator)) return;
  spectrum.Name = DecodeNameCodes(spectrum.Name);
  for (std::string& synonym : spectrum.Synonyms) synonym = DecodeNameCodes(synonym);
  spectrum.Locator.id = 0;
}

void PutIntoLibraryForm(Spectrum& spectrum) {
  if (NameInLibraryForm(spectrum.Locator)) return;
  EncodeNameCodes(spectrum.Name);
  for (std::string& synonym : spectrum.Synonyms) EncodeNameCodes(synonym);
}

SpectrumTextsForLibrary TextsForLibrary(const Spectrum& spectrum) {
  if (NameInLibraryForm(spectrum.Locator)) return {};
  return {spectrum.Name, spectrum.Synonyms, spectrum.Contributor.empty() ? spectrum.Comment : spectrum.Contributor};
}

bool ConfirmTextsForLibrary(const std::vector<SpectrumTextsForLibrary>& spectra, const std::string& library,
                            const std::function<bool(const std::string& question)>& ask) {
  const bool namesOnly = std::all_of(spectra.begin(), spectra.end(), [](const SpectrumTextsForLibrary& s) {
    return LettersChangedInLibraryForm(s.comment, LibraryTextForm::kCodePage).empty() &&
           std::all_of(s.synonyms.begin(), s.synonyms.end(),
                       [](const std::string& synonym) { return LettersChangedInLibraryForm(synonym).empty(); });
  });
  if (namesOnly) {
    std::vector<std::string> names;
    for (const SpectrumTextsForLibrary& s : spectra) names.push_back(s.name);
    return ConfirmNamesForLibrary(names, library, ask);
  }
  const std::vector<ChangedText> changed = ChangedTexts(spectra);
  if (changed.size() == 1) {
    const ChangedText& one = changed.front();
    const std::string letters = LetterChangesText(one.changes);
    const std::string readBack = Shortened(one.readBack, kCommentShown);
    if (ask) return ask(FormatPrintfArgs(AppString(kAskStoreChangedText), one.what, library, readBack, letters).text);
    ShowMessage(kTextStoredChanged, one.what, library, one.readBack, letters);
    return true;
  }
  const int count = static_cast<int>(changed.size());
  if (ask) {
    return ask(
        FormatPrintfArgs(AppString(kAskStoreChangedTexts), count, library, ChangedTextsText(changed, kNamesAsked))
            .text);
  }
  ShowMessage(kTextsStoredChanged, count, library, ChangedTextsText(changed, changed.size()));
  return true;
}

bool ConfirmNamesForLibrary(const std::vector<std::string>& names, const std::string& library,
                            const std::function<bool(const std::string& question)>& ask) {
  std::vector<std::string> changed;
  for (const std::string& name : names) {
    if (!LettersChangedInLibraryForm(name).empty()) changed.push_back(name);
  }
  if (changed.empty()) return true;
  if (changed.size() == 1) {
    const std::string& name = changed.front();
    const std::string readBack = NameReadBackFromLibrary(name);
    const std::string letters = LetterChangesText(LettersChangedInLibraryForm(name));
    if (ask) return ask(FormatPrintfArgs(AppString(kAskStoreChangedName), name, library, readBack, letters).text);
    ShowMessage(kNameStoredChanged, name, library, readBack, letters);
    return true;
  }
  const int count = static_cast<int>(changed.size());
  if (ask) {
    const std::string lines = ChangedNamesText(changed, kNamesAsked);
    return ask(FormatPrintfArgs(AppString(kAskStoreChangedNames), count, library, lines).text);
  }
  ShowMessage(kNamesStoredChanged, count, library, ChangedNamesText(changed, changed.size()));
  return true;
}

}  // namespace tolvan
