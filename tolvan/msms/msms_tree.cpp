/*
 * Turns the indented tree text into a flat vector of nodes linked by parent index. TreeTextReader
 * supplies each line's depth and its change from the line before; BuildMsmsTree climbs from the
 * node inserted last to find the parent, then fills in a group or a leaf. Leaves take their number
 * from LeafIdNumber and, lacking a caption, ask the callback.
 */
#include "tolvan/msms/msms_tree.h"

#include <cctype>

#include "tolvan/librarian/tree_text_reader.h"

namespace tolvan {

int32_t LeafIdNumber(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > INT32_MAX) return 0;  // not an ID number of any library
  }
  return static_cast<int32_t>(negative ? -value : value);
}

MsmsTree BuildMsmsTree(const std::filesystem::path& file, int32_t lastSelected, const MsmsLeafCaption& caption,
                       const std::function<void()>& betweenLines) {
  MsmsTree tree;
  TreeTextReader reader(file);
  if (!reader.isOpen()) return tree;
  reader.previousDepth = -1;  // the first line has no leading tab
  int change = 0;
  int depth = 0;
  std::string text;
  int32_t last = -1;  // the node inserted last
  while (reader.ReadLine(change, depth, text)) {
    // Up from the node inserted last by (1 - change) levels: a child, a sibling, or higher.
    int32_t parent = last;
    // With the last node at depth 5 and a line at depth 2, change is -3, so four steps up reach
    // the depth-1 parent.
    for (int up = 1 - change; up > 0 && parent >= 0; --up) parent = tree.nodes[static_cast<size_t>(parent)].parent;
    MsmsTreeNode node;
    node.parent = parent;
    node.depth = depth;
    if (depth >= kMsmsLeafDepth) {
      node.id = LeafIdNumber(text);
      const size_t tab = text.find('\t');
      if (tab != std::string::npos) {
        node.caption = text.substr(tab + 1);
      } else if (caption) {
        node.caption = caption(node.id);
      }
      // The node is not pushed yet, so size() is its index; among leaves with the same ID number
      // the last wins.
      if (node.id != 0 && node.id == lastSelected) tree.select = static_cast<int32_t>(tree.nodes.size());
    } else {
      node.caption = std::move(text);
    }
    tree.nodes.push_back(std::move(node));
    last = static_cast<int32_t>(tree.nodes.size()) - 1;
    if (betweenLines) betweenLines();
  }
  return tree;
}

}  // namespace tolvan
