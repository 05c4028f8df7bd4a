#pragma once
// The tree text ("tree.txt") of a tandem library, which the MS/MS window of Tolvan shows:
// one node a line, its depth the number of leading tabs; a root line, then the name's
// initial, the compound, the precursor type and the precursor m/z as groups (depths 1 to
// 4), and one leaf a spectrum at depth 5: "<ID number><tab><summary>". Windows-1252.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan32 {

struct StoredSpectrum;

inline constexpr const char* kMsmsTreeFileName = "tree.txt";

// One spectrum of the library for the tree. Texts are UTF-8.
struct MsmsTreeEntry {
  int32_t id = 0;
  std::string name;
  std::string precursorType;  // "[M+H]+"; empty when not known
  double precursorMz = 0;     // 0 when not known
  std::string caption;        // the leaf's text after its number (the spectrum's summary)
};

// The entry of one stored spectrum (its identifier given): what a build collects as it
// stores the spectra, so that the tree needs no second pass over the library.
MsmsTreeEntry MsmsTreeEntryOf(const StoredSpectrum& s);

// The entries of a library's tree, their texts packed into large blocks: a million of them
// take some 110 MB, where as many MsmsTreeEntry take 240 MB (most of their texts in small
// allocations of their own).
class MsmsTreeEntries {
 public:
  struct Entry {
    int32_t id;
    std::string_view name, precursorType;
    double precursorMz;
    std::string_view caption;
  };
  void Add(const MsmsTreeEntry& entry);
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Entry operator[](size_t i) const;

 private:
  struct Packed {
    const char* text;  // the name, the precursor type and the caption, one after another
    double precursorMz;
    int32_t id;
    uint32_t nameSize, typeSize, captionSize;
  };
  std::vector<Packed> entries_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // in the last block
  size_t room_ = 0;
};

// Writes the tree text of `entries` (sorted by initial, name without regard to case, name,
// precursor type, m/z and ID);
// false with the reason when the file cannot be written.
bool WriteMsmsTreeText(const MsmsTreeEntries& entries, const std::filesystem::path& file, std::string* error);

// The tree text of the library in `folder` from its stored spectra, written into the folder
// when some spectrum has a precursor m/z (kEngineOk); kEngineNotFound for a library without
// tandem spectra (no file is written), another engine error when the library cannot be read
// or the file not written.
int32_t WriteLibraryMsmsTree(const std::filesystem::path& folder, std::string* error);

}  // namespace tolvan32
