#include "tolvan32/tools/msms_tree_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <string_view>
#include <tuple>

#include "common/formats/mass_text.h"
#include "common/msms_summary.h"
#include "common/packed_mass.h"
#include "platform/codepage.h"
#include "tolvan32/index/library.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {

namespace {

constexpr const char* kPrecursorTypeTag = "$:03";

// The first level under the root: the name's initial letter, '#' for anything else.
char InitialOf(const std::string& name) {
  const unsigned char lead = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  return std::isalpha(lead) ? static_cast<char>(std::toupper(lead)) : '#';
}

// Orders names by their bytes with ASCII capitals taken as small letters: the sort key of
// the tree's names, compared in place (a folded copy of a million names is some 40 MB).
int CompareFoldedAscii(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
  };
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char fa = fold(a[i]), fb = fold(b[i]);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string FieldValue(const StoredSpectrum& s, const char* tag) {
  for (const std::string& field : s.strings) {
    if (field.size() > 4 && field.rfind(tag, 0) == 0) return field.substr(4);
  }
  return {};
}

}  // namespace

MsmsTreeEntry MsmsTreeEntryOf(const StoredSpectrum& s) {
  MsmsTreeEntry e;
  e.id = s.id;
  // The store keeps Windows-1252; the writer takes UTF-8 and gives the same bytes back.
  e.name = platform::Cp1252ToUtf8(s.name);
  e.precursorType = platform::Cp1252ToUtf8(FieldValue(s, kPrecursorTypeTag));
  e.precursorMz = s.precursorMz != 0 ? UnpackMass(s.precursorMz) : 0;
  e.caption = platform::Cp1252ToUtf8(MsmsSummaryOfFields(s.strings));
  return e;
}

bool WriteMsmsTreeText(std::vector<MsmsTreeEntry> entries, const std::filesystem::path& file, std::string* error) {
  // Names run as a reader looks them up, without regard to case ("Cadaverine" before
  // "CYTOSINE"); names that differ only in case follow each other in byte order. Sorted as
  // (initial, entry): the entries themselves are not moved about.
  struct Keyed {
    char initial;
    const MsmsTreeEntry* entry;
  };
  std::vector<Keyed> order;
  order.reserve(entries.size());
  for (const MsmsTreeEntry& e : entries) order.push_back({InitialOf(e.name), &e});
  std::sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) {
    if (a.initial != b.initial) return a.initial < b.initial;
    const MsmsTreeEntry& ea = *a.entry;
    const MsmsTreeEntry& eb = *b.entry;
    if (const int folded = CompareFoldedAscii(ea.name, eb.name); folded != 0) return folded < 0;
    return std::tie(ea.name, ea.precursorType, ea.precursorMz, ea.id) <
           std::tie(eb.name, eb.precursorType, eb.precursorMz, eb.id);
  });
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (error != nullptr) *error = "cannot write " + file.string();
    return false;
  }
  // Group texts stay on one line of the tree: no tabs or line ends inside them.
  const auto clean = [](std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return platform::Utf8ToCp1252Lossy(text);
  };
  const auto mzText = [](double mz) { return mz <= 0 ? std::string("precursor unknown") : "m/z " + formats::FixedText(mz, 4); };
  out << "Tandem spectra\n";
  char initial = 0;
  std::string name, type, mz;
  bool first = true;
  for (const Keyed& keyed : order) {
    const char thisInitial = keyed.initial;
    const MsmsTreeEntry& e = *keyed.entry;
    const std::string thisName = e.name.empty() ? std::string("(no name)") : e.name;
    const std::string thisType = e.precursorType.empty() ? std::string("precursor type unknown") : e.precursorType;
    const std::string thisMz = mzText(e.precursorMz);
    // A changed level writes itself and every level below it.
    bool changed = first || thisInitial != initial;
    if (changed) out << '\t' << thisInitial << '\n';
    changed = changed || thisName != name;
    if (changed) out << "\t\t" << clean(thisName) << '\n';
    changed = changed || thisType != type;
    if (changed) out << "\t\t\t" << clean(thisType) << '\n';
    changed = changed || thisMz != mz;
    if (changed) out << "\t\t\t\t" << thisMz << '\n';
    // A leaf without a caption of its own gets the window's summary of the spectrum.
    out << "\t\t\t\t\t" << e.id;
    if (!e.caption.empty()) out << '\t' << clean(e.caption);
    out << '\n';
    initial = thisInitial;
    name = thisName;
    type = thisType;
    mz = thisMz;
    first = false;
  }
  out.flush();
  if (!out) {
    if (error != nullptr) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

int32_t WriteLibraryMsmsTree(const std::filesystem::path& folder, std::string* error) {
  std::unique_ptr<Library> library;
  if (const int32_t e = Library::Open(folder, &library, error); e != kEngineOk) return e;
  int32_t first = 0, last = 0;
  if (const int32_t e = library->IdRange(&first, &last); e != kEngineOk) return e;
  std::vector<MsmsTreeEntry> entries;
  bool tandem = false;
  for (int32_t id = first; id > 0 && id <= last; ++id) {
    StoredSpectrum s;
    if (library->Read(id, &s) != kEngineOk) continue;  // a deleted number
    tandem = tandem || s.precursorMz != 0;
    entries.push_back(MsmsTreeEntryOf(s));
  }
  if (!tandem) {
    if (error != nullptr) *error = "no spectrum has a precursor m/z";
    return kEngineNotFound;
  }
  return WriteMsmsTreeText(std::move(entries), folder / kMsmsTreeFileName, error) ? kEngineOk : kEngineIoError;
}

}  // namespace tolvan32
