#include "tolvan/engine_client/spectrum_name.h"

#include "common/name_codec.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

constexpr unsigned kNameStoredChanged = 4217;     // "... the name \"%s\": ..., it reads \"%s\" (%s)."
constexpr unsigned kNamesStoredChanged = 4218;    // "... %d names: ..., they read\n%s"
constexpr unsigned kAskStoreChangedName = 4447;   // "... it would read \"%s\" (%s).\n\nStore it so?"
constexpr unsigned kAskStoreChangedNames = 4448;  // "... they would read\n\n%s\n\nStore them so?"
// A question lists this many names at most; the log lists them all.
constexpr size_t kNamesAsked = 10;

// "ü becomes η, ç becomes γ"
std::string LetterChangesText(const std::vector<NameLetterChange>& changes) {
  std::string text;
  for (const NameLetterChange& change : changes) {
    if (!text.empty()) text += ", ";
    text += change.letter + " becomes " + change.readsAs;
  }
  return text;
}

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

}  // namespace

bool NameInLibraryForm(const SpectrumLocator& locator) { return !locator.InMemory() && locator.id != 0; }

std::string DisplayName(const SpectrumLocator& locator, const std::string& name) {
  return NameInLibraryForm(locator) ? DecodeNameCodes(name) : name;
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
