#pragma once
// What the "Names" window holds, without its windows: the names library browsed (the
// connection's names list), the spectrum of the chosen entry or replicate and the
// replicates the replicate box offers. The frame runs the typing timer and the lists; this
// restarts the search, shows an entry and says what the replicate box lists.

#include <cstdint>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

struct SearchContext;

class NamesDocument {
 public:
  explicit NamesDocument(SearchContext& searchContext) : context(searchContext) {}

  // Opens `library` (empty: none chosen) in letters-only (`alpha`) or letters-and-digits
  // order at `text`. The entry to select, as after typing.
  int RestartNameSearch(const std::string& library, bool alpha, const std::string& text);
  // After a fetch by the typed text: none for an empty page, else 0. The engine's page
  // begins at the first name at or after the text, so entry 0 is the name typed (or the one
  // it would precede); the entry after it would be the next name.
  int SelectionAfterTyping() const;
  // Page entry `index` becomes the current spectrum (nothing read when it already is) with
  // its replicates; outside the page the spectrum empties. True when the spectrum changed.
  bool ShowNameEntry(int index);
  // The replicate box: "From BASEREF", then "Replicate #k" for each related spectrum, "*"
  // in front for those equivalent by InChIKey; empty when there are none.
  std::vector<std::string> ReplicateItems() const;
  // Item `item` of the replicate box becomes the current spectrum (0: the entry shown).
  bool ChooseReplicate(int item);
  // The libraries the box offers: main libraries first, then user libraries.
  std::vector<std::string> LibraryNames() const;
  // The library the names list browsed last time (the type-1 choice), else the first one.
  std::string RememberedLibrary() const;
  // Library `index` left the library list: a current spectrum of it empties (true); the
  // current spectrum and the replicates of later libraries move down one.
  bool FollowRemovedLibrary(int index);

  SearchContext& context;
  SpectrumRef current;
  std::vector<SpectrumLocator> related;
  int relatedOwn = 0;      // the first related spectra that are replicates; the rest are equivalents
  int shownEntry = -1;     // the page entry whose replicates the box lists
};

// A pasted text as the name edit takes it: letters only (`alpha`) or letters and digits,
// upper case, at most 18 characters.
std::string FilterPastedName(const std::string& text, bool alpha);
inline constexpr int kNameEditLimit = 18;

}  // namespace tolvan
