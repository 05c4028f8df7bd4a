#pragma once
// The tree of the tandem-spectra library ("kesp_msms") that its folder describes in
// "tree.txt": one node a line, its depth the number of leading tabs. Depths 0 to 4 are
// groups (compound classes, compounds, precursors); from depth 5 a line is a spectrum leaf,
// "<ID number>[<tab><caption>]". A line more than one level deeper than the line before
// ends the tree, like the end of the file. The tree is built here without a screen; the
// window shows it as it stands. The library builder writes the text (tolvan32/tools).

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

}  // namespace tolvan
