/*
 * Keeps the spectrum on display in step with a library's name list. RestartNameSearch reopens the
 * list in the shared context and returns the row to select; ShowNameEntry, given a row, loads its
 * spectrum and rebuilds the replicates that ReplicateItems and ChooseReplicate work from.
 * Replicates and InChI equivalents share one vector split at relatedOwn, so their order matters.
 * Stored library indexes must be shifted when a library leaves the list.
 */
#include "tolvan/names_window/names_document.h"

#include <algorithm>
#include <cctype>

#include "platform/codepage.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/name_list_browsing.h"
#include "tolvan/engine_client/search_context.h"

namespace tolvan {

namespace {

constexpr const char* kMainLibraryName = "BASEREF";
constexpr int kNameSearchType = 1;

bool Listed(const std::vector<SpectrumLocator>& list, const SpectrumLocator& l) {
  return std::any_of(list.begin(), list.end(),
                     [&](const SpectrumLocator& o) { return o.id == l.id && o.library == l.library; });
}

}  // namespace

int NamesDocument::SelectionAfterTyping() const {
  return GetNameListCount(context) == 0 ? -1 : 0;
}

int NamesDocument::RestartNameSearch(const std::string& library, bool alpha, const std::string& text) {
  context.nameList.libraryName.clear();
  context.nameList.page.clear();
  shownEntry = -1;
  if (library.empty()) {
    current = SpectrumRef();
    related.clear();
    return -1;
  }
  // current is left as it was here, so ShowNameEntry can recognise an unchanged spectrum and skip
  // the read.
  OpenNameList(context, library, alpha ? 0 : 1, text);
  return SelectionAfterTyping();
}

bool NamesDocument::ShowNameEntry(int index) {
  const auto& page = context.nameList.page;
  related.clear();
  relatedOwn = 0;
  shownEntry = -1;
  if (index < 0 || index >= static_cast<int>(page.size())) {
    const bool changed = !current.IsSharedEmpty();
    current = SpectrumRef();
    return changed;
  }
  shownEntry = index;
  bool changed = false;
  // After ChooseReplicate, current may hold a replicate; it fails this test, so the entry itself
  // is read again.
  const bool same = !current.IsSharedEmpty() &&
                    IsInNamedLibrary(context.libraries, current->Locator, context.nameList.libraryName) &&
                    current->Locator.id == page[static_cast<size_t>(index)].id;
  if (!same) {
    ReadNameListSpectrum(index, context, current, {true, true});
    changed = true;
  }
  if (current.IsSharedEmpty() || !platform::EqualNoCase(context.nameList.libraryName, kMainLibraryName)) return changed;
  related = GetRelatedSpectra(context, current->Locator);
  relatedOwn = static_cast<int>(related.size());
  // A CAS number is used as it is, a registry number negated: CasNumber 0 with RegistryNumber 1234
  // gives -1234. If both are 0 there is no key and the lookup is skipped.
  const int32_t key = current->CasNumber > 0 ? current->CasNumber : -current->RegistryNumber;
  std::vector<SpectrumLocator> equivalents;
  if (key != 0 && GetInChIEquivalents(context, key, equivalents)) {
    std::vector<SpectrumLocator> more;
    auto add = [&](const SpectrumLocator& l) {
      // Equivalents bring their own replicates, which can lead back to the current spectrum or to
      // one already listed; such repeats are dropped.
      const bool self = l.id == current->Locator.id && l.library == current->Locator.library;
      if (!self && !Listed(related, l) && !Listed(more, l)) more.push_back(l);
    };
    for (const SpectrumLocator& e : equivalents) {
      add(e);
      for (const SpectrumLocator& r : GetRelatedSpectra(context, e)) add(r);
    }
    related.insert(related.end(), more.begin(), more.end());
  }
  return changed;
}

std::vector<std::string> NamesDocument::ReplicateItems() const {
  if (related.empty()) return {};
  std::vector<std::string> items{"From BASEREF"};
  for (size_t k = 0; k < related.size(); ++k) {
    // Numbering runs on across both groups: with relatedOwn 2, k = 2 gives "*Replicate #3".
    items.push_back((static_cast<int>(k) >= relatedOwn ? "*" : "") + ("Replicate #" + std::to_string(k + 1)));
  }
  return items;
}

bool NamesDocument::ChooseReplicate(int item) {
  // Item 0 is the entry itself and item i is related[i - 1], so an item equal to related.size() is
  // still valid. related and shownEntry stay untouched, which lets item 0 lead back to the entry.
  if (item < 0 || item > static_cast<int>(related.size())) return false;
  if (item == 0) return ReadNameListSpectrum(shownEntry, context, current, {true, true});
  return ReadSpectrum(context, related[static_cast<size_t>(item - 1)], current, {true, true});
}

std::vector<std::string> NamesDocument::LibraryNames() const {
  std::vector<std::string> names;
  // One pass per kind keeps the record order within each group.
  for (const uint8_t kind : {kLibraryKindMain, kLibraryKindUser}) {
    for (const LibraryRecord& r : context.libraries.records()) {
      if (r.kind == kind) names.push_back(r.name);
    }
  }
  return names;
}

// Matches without regard to case but returns the name as the library list spells it. With no
// libraries the result is empty, which RestartNameSearch takes as none chosen.
std::string NamesDocument::RememberedLibrary() const {
  const std::vector<std::string> names = LibraryNames();
  const std::vector<std::string> chosen = context.libraries.ListSelectedNames(kNameSearchType);
  if (!chosen.empty()) {
    for (const std::string& n : names) {
      if (platform::EqualNoCase(n, chosen.front())) return n;
    }
  }
  return names.empty() ? std::string() : names.front();
}

bool NamesDocument::FollowRemovedLibrary(int index) {
  const auto removed = static_cast<int8_t>(index);
  // Erasing comes before renumbering: when library 2 goes, the entries of library 3 become 2 and
  // would otherwise be erased as well.
  std::erase_if(related, [removed](const SpectrumLocator& l) { return l.library == removed; });
  for (SpectrumLocator& l : related) {
    if (l.library > removed) --l.library;
  }
  relatedOwn = std::min(relatedOwn, static_cast<int>(related.size()));
  // The qualifier is needed because this member hides the free function of the same name.
  return tolvan::FollowRemovedLibrary(current, removed);
}

std::string FilterPastedName(const std::string& text, bool alpha) {
  std::string out;
  // The limit counts kept characters, not those read. If conversion yields "2-butanol", the result
  // is BUTANOL with alpha and 2BUTANOL without.
  for (const char c : ConvertNameWithEngine(text)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) continue;  // ASCII letters and digits only
    if (std::isalpha(u) || (!alpha && std::isdigit(u))) out.push_back(static_cast<char>(std::toupper(u)));
    if (static_cast<int>(out.size()) == kNameEditLimit) break;
  }
  return out;
}

}  // namespace tolvan
