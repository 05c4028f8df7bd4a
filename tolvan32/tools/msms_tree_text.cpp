#include "tolvan32/tools/msms_tree_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <numeric>
#include <string_view>
#include <tuple>
#include <unordered_map>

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

std::string FieldValue(const StoredSpectrum& s, const char* tag) {
  for (const std::string& field : s.strings) {
    if (field.size() > 4 && field.rfind(tag, 0) == 0) return field.substr(4);
  }
  return {};
}

// Each text's place among the distinct texts of the list, in the texts' own order: equal
// texts share a rank. Spectra of one compound come one after another, so most texts are
// the one before them again.
std::vector<uint32_t> TextRanks(const std::vector<std::string_view>& texts) {
  std::unordered_map<std::string_view, uint32_t> seen;  // text -> its number in `distinct`
  std::vector<std::string_view> distinct;
  std::vector<uint32_t> ranks(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0 && texts[i] == texts[i - 1]) {
      ranks[i] = ranks[i - 1];
      continue;
    }
    const auto [at, added] = seen.try_emplace(texts[i], static_cast<uint32_t>(distinct.size()));
    if (added) distinct.push_back(texts[i]);
    ranks[i] = at->second;
  }
  std::vector<uint32_t> byText(distinct.size());
  std::iota(byText.begin(), byText.end(), 0u);
  std::sort(byText.begin(), byText.end(), [&](uint32_t a, uint32_t b) { return distinct[a] < distinct[b]; });
  std::vector<uint32_t> rankOf(distinct.size());
  for (size_t r = 0; r < byText.size(); ++r) rankOf[byText[r]] = static_cast<uint32_t>(r);
  for (uint32_t& rank : ranks) rank = rankOf[rank];
  return ranks;
}

// An entry's place in the tree: initial, name, precursor type, precursor m/z and ID, the
// texts by their ranks.
struct TreePlace {
  char initial;
  uint32_t name;
  uint32_t type;
  double precursorMz;
  int32_t id;
  const MsmsTreeEntry* entry;
};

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
  // Sorted by places worked out once (the names and types ranked, not compared again and
  // again); the entries themselves are not moved about.
  std::vector<std::string_view> names, types;
  names.reserve(entries.size());
  types.reserve(entries.size());
  for (const MsmsTreeEntry& e : entries) {
    names.push_back(e.name);
    types.push_back(e.precursorType);
  }
  const std::vector<uint32_t> nameRanks = TextRanks(names), typeRanks = TextRanks(types);
  std::vector<TreePlace> order;
  order.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const MsmsTreeEntry& e = entries[i];
    order.push_back({InitialOf(e.name), nameRanks[i], typeRanks[i], e.precursorMz, e.id, &e});
  }
  std::sort(order.begin(), order.end(), [](const TreePlace& a, const TreePlace& b) {
    return std::tie(a.initial, a.name, a.type, a.precursorMz, a.id) <
           std::tie(b.initial, b.name, b.type, b.precursorMz, b.id);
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
  for (const TreePlace& place : order) {
    const char thisInitial = place.initial;
    const MsmsTreeEntry& e = *place.entry;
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
