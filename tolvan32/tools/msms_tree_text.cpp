#include "tolvan32/tools/msms_tree_text.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <tuple>

#include "common/formats/mass_text.h"
#include "common/msms_summary.h"
#include "common/packed_mass.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan32/index/library.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {

namespace {

constexpr const char* kPrecursorTypeTag = "$:03";

// The first level under the root: the name's initial letter, '#' for anything else.
char InitialOf(std::string_view name) {
  const unsigned char lead = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  return std::isalpha(lead) ? static_cast<char>(std::toupper(lead)) : '#';
}

// A byte of a name as the tree sorts it: ASCII capitals in lower case.
unsigned char Folded(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Names compared byte by byte as folded, shorter first on a tie: <0, 0 or >0. Many names
// share long beginnings ("... #9", replicate spectra of one compound), so equal bytes are
// passed eight at a time and only a differing byte is folded.
static_assert(std::endian::native == std::endian::little, "the first differing byte is the lowest");
int FoldedCompare(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < common) {
    if (common - i >= 8) {
      uint64_t x = 0, y = 0;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x == y) {
        i += 8;
        continue;
      }
      i += static_cast<size_t>(std::countr_zero(x ^ y)) / 8;  // the first differing byte (little-endian)
    } else if (a[i] == b[i]) {
      ++i;
      continue;
    }
    const unsigned char fa = Folded(a[i]), fb = Folded(b[i]);
    if (fa != fb) return fa < fb ? -1 : 1;
    ++i;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The start of a name's sort key as one number: its initial, then its first seven bytes
// folded. Two names whose numbers differ sort as their numbers do.
uint64_t SortPrefix(std::string_view name) {
  uint64_t prefix = static_cast<unsigned char>(InitialOf(name));
  for (size_t i = 0; i < 7; ++i) prefix = prefix << 8 | (i < name.size() ? Folded(name[i]) : 0u);
  return prefix;
}

// Room for the texts of the entries: blocks of this size, or one of its own for a larger text.
constexpr size_t kTextBlock = size_t{1} << 20;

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

void MsmsTreeEntries::Add(const MsmsTreeEntry& entry) {
  const size_t size = entry.name.size() + entry.precursorType.size() + entry.caption.size();
  if (size > room_) {
    room_ = std::max(size, kTextBlock);
    blocks_.push_back(std::make_unique<char[]>(room_));
    free_ = blocks_.back().get();
  }
  char* text = free_;
  for (const std::string* part : {&entry.name, &entry.precursorType, &entry.caption})
    free_ = std::copy(part->begin(), part->end(), free_);
  room_ -= size;
  entries_.push_back({text, entry.precursorMz, entry.id, static_cast<uint32_t>(entry.name.size()),
                      static_cast<uint32_t>(entry.precursorType.size()), static_cast<uint32_t>(entry.caption.size())});
}

MsmsTreeEntries::Entry MsmsTreeEntries::operator[](size_t i) const {
  const Packed& p = entries_[i];
  return {p.id, std::string_view(p.text, p.nameSize), std::string_view(p.text + p.nameSize, p.typeSize), p.precursorMz,
          std::string_view(p.text + p.nameSize + p.typeSize, p.captionSize)};
}

bool WriteMsmsTreeText(const MsmsTreeEntries& entries, const std::filesystem::path& file, std::string* error) {
  // Names run as a reader looks them up, without regard to case ("Cadaverine" before
  // "CYTOSINE"); names that differ only in case follow each other in byte order. Sorted by
  // (initial, folded name, name, precursor type, m/z, ID), the start of the first two as
  // one number worked out once; the entries themselves are not moved about.
  struct Keyed {
    uint64_t prefix;
    uint32_t entry;
  };
  std::vector<Keyed> order;
  order.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) order.push_back({SortPrefix(entries[i].name), static_cast<uint32_t>(i)});
  std::sort(order.begin(), order.end(), [&entries](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const MsmsTreeEntries::Entry ea = entries[a.entry], eb = entries[b.entry];
    if (const int folded = FoldedCompare(ea.name, eb.name); folded != 0) return folded < 0;
    return std::tie(ea.name, ea.precursorType, ea.precursorMz, ea.id) <
           std::tie(eb.name, eb.precursorType, eb.precursorMz, eb.id);
  });
  std::string out;
  // Group texts stay on one line of the tree: no tabs or line ends inside them. Most are
  // plain ASCII already and go out as they are.
  const auto put = [&out](std::string_view text) { out.append(text); };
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
    const MsmsTreeEntries::Entry e = entries[keyed.entry];
    const char thisInitial = InitialOf(e.name);
    const std::string_view thisName = e.name.empty() ? std::string_view("(no name)") : e.name;
    const std::string_view thisType = e.precursorType.empty() ? std::string_view("precursor type unknown") : e.precursorType;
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
  return platform::WriteWholeFile(file, out, error);
}

int32_t WriteLibraryMsmsTree(const std::filesystem::path& folder, std::string* error) {
  std::unique_ptr<Library> library;
  if (const int32_t e = Library::Open(folder, &library, error); e != kEngineOk) return e;
  int32_t first = 0, last = 0;
  if (const int32_t e = library->IdRange(&first, &last); e != kEngineOk) return e;
  MsmsTreeEntries entries;
  bool tandem = false;
  for (int32_t id = first; id > 0 && id <= last; ++id) {
    StoredSpectrum s;
    if (library->Read(id, &s) != kEngineOk) continue;  // a deleted number
    tandem = tandem || s.precursorMz != 0;
    entries.Add(MsmsTreeEntryOf(s));
  }
  if (!tandem) {
    if (error != nullptr) *error = "no spectrum has a precursor m/z";
    return kEngineNotFound;
  }
  return WriteMsmsTreeText(entries, folder / kMsmsTreeFileName, error) ? kEngineOk : kEngineIoError;
}

}  // namespace tolvan32
