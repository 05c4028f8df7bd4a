#pragma once
// The tree of the tandem-spectra library ("kesp_msms") that its folder describes in
// "tree.txt": one node a line, its depth the number of leading tabs. Depths 0 to 4 are
// groups (compound classes, compounds, precursors); from depth 5 a line is a spectrum leaf,
// "<ID number>[<tab><caption>]". A line more than one level deeper than the line before
// ends the tree, like the end of the file. The tree is built here without a screen; the
// window shows it as it stands.
//
// The writer makes such a text from a library's spectra: name initial, compound, precursor
// type, precursor m/z, then one leaf per spectrum with its own caption.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tolvan {

inline constexpr int kMsmsLeafDepth = 5;

struct MsmsTreeNode {
  std::string caption;
  int32_t id = 0;        // the spectrum's ID number for a leaf, 0 for a group
  int32_t parent = -1;   // index of the parent node, -1 for a top node
  int32_t depth = 0;
};

struct MsmsTree {
  std::vector<MsmsTreeNode> nodes;  // in file order: a parent always comes before its children
  int32_t select = -1;              // the node of the spectrum shown last, when it is in the tree
};

// The caption of a leaf without one of its own (the spectrum's MS/MS summary), empty when
// the spectrum cannot be read.
using MsmsLeafCaption = std::function<std::string(int32_t id)>;

// The tree of `file`; empty when it cannot be opened. `lastSelected` (not 0) names the
// spectrum whose leaf becomes `select`. `betweenLines`, when set, runs after every line
// (the window keeps itself painted while a long file is read).
MsmsTree BuildMsmsTree(const std::filesystem::path& file, int32_t lastSelected, const MsmsLeafCaption& caption,
                       const std::function<void()>& betweenLines = {});

// The ID number at the start of a leaf's text, read as atoi reads it: leading blanks, an
// optional sign, digits up to the first other character; 0 without digits.
int32_t LeafIdNumber(const std::string& text);

// One spectrum of the library for the writer.
struct MsmsTreeEntry {
  int32_t id = 0;
  std::string name;
  std::string precursorType;  // "[M+H]+"; empty when not known
  double precursorMz = 0;     // 0 when not known
  std::string caption;        // the leaf's text after its number (the spectrum's summary)
};

// Writes the tree text of `entries` (Windows-1252, sorted by name, precursor type and m/z);
// false when the file cannot be written.
bool WriteMsmsTreeText(std::vector<MsmsTreeEntry> entries, const std::filesystem::path& file, std::string* error);

}  // namespace tolvan
