#include "tolvan32/tools/msms_tree_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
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

// The name with its ASCII capitals in lower case, the sort key of the tree's names.
std::string FoldAsciiCase(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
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
  // (initial, folded name, entry): the keys are worked out once, and the entries themselves
  // are not moved about.
  struct Keyed {
    char initial;
    std::string folded;
    const MsmsTreeEntry* entry;
  };
  std::vector<Keyed> order;
  order.reserve(entries.size());
  for (const MsmsTreeEntry& e : entries) order.push_back({InitialOf(e.name), FoldAsciiCase(e.name), &e});
  std::sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) {
    const MsmsTreeEntry& ea = *a.entry;
    const MsmsTreeEntry& eb = *b.entry;
    return std::tie(a.initial, a.folded, ea.name, ea.precursorType, ea.precursorMz, ea.id) <
           std::tie(b.initial, b.folded, eb.name, eb.precursorType, eb.precursorMz, eb.id);
  });
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (error != nullptr) *error = "cannot write " + file.string();
    return false;
  }
  // Group texts stay on one line of the tree: no tabs or line ends inside them. Most are
  // plain ASCII already and go out as they are.
  const auto put = [&out](std::string_view text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); };
  const auto putClean = [&put](std::string_view text) {
    if (text.find_first_of("\t\r\n") == std::string_view::npos && platform::IsAscii(text)) return put(text);
    std::string copy(text);
    std::replace_if(copy.begin(), copy.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    put(platform::Utf8ToCp1252Lossy(copy));
  };
  const auto mzText = [](double mz) { return mz <= 0 ? std::string("precursor unknown") : "m/z " + formats::FixedText(mz, 4); };
  put("Tandem spectra\n");
  // The levels of the entry before (its texts live as long as `entries`).
  char initial = 0;
  std::string_view name, type;
  double mzValue = 0;
  std::string mz;
  bool first = true;
  char id[16];
  for (const Keyed& keyed : order) {
    const char thisInitial = keyed.initial;
    const MsmsTreeEntry& e = *keyed.entry;
    const std::string_view thisName = e.name.empty() ? std::string_view("(no name)") : std::string_view(e.name);
    const std::string_view thisType =
        e.precursorType.empty() ? std::string_view("precursor type unknown") : std::string_view(e.precursorType);
    // A changed level writes itself and every level below it.
    bool changed = first || thisInitial != initial;
    if (changed) {
      const char line[] = {'\t', thisInitial, '\n'};
      put(std::string_view(line, sizeof line));
    }
    changed = changed || thisName != name;
    if (changed) {
      put("\t\t");
      putClean(thisName);
      put("\n");
    }
    changed = changed || thisType != type;
    if (changed) {
      put("\t\t\t");
      putClean(thisType);
      put("\n");
    }
    // Two m/z may differ and still read the same.
    if (first || e.precursorMz != mzValue) {
      std::string thisMz = mzText(e.precursorMz);
      changed = changed || thisMz != mz;
      mz = std::move(thisMz);
      mzValue = e.precursorMz;
    }
    if (changed) {
      put("\t\t\t\t");
      put(mz);
      put("\n");
    }
    // A leaf without a caption of its own gets the window's summary of the spectrum.
    put("\t\t\t\t\t");
    put(std::string_view(id, static_cast<size_t>(std::to_chars(id, id + sizeof id, e.id).ptr - id)));
    if (!e.caption.empty()) {
      put("\t");
      putClean(e.caption);
    }
    put("\n");
    initial = thisInitial;
    name = thisName;
    type = thisType;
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
