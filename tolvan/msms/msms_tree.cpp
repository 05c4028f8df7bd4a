#include "tolvan/msms/msms_tree.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <tuple>

#include "platform/codepage.h"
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

namespace {

// The first level under the root: the name's initial letter, "#" for anything else.
std::string InitialOf(const std::string& name) {
  const unsigned char lead = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  return std::isalpha(lead) ? std::string(1, static_cast<char>(std::toupper(lead))) : std::string("#");
}

}  // namespace

bool WriteMsmsTreeText(std::vector<MsmsTreeEntry> entries, const std::filesystem::path& file, std::string* error) {
  std::sort(entries.begin(), entries.end(), [](const MsmsTreeEntry& a, const MsmsTreeEntry& b) {
    const std::string ia = InitialOf(a.name);
    const std::string ib = InitialOf(b.name);
    return std::tie(ia, a.name, a.precursorType, a.precursorMz, a.id) <
           std::tie(ib, b.name, b.precursorType, b.precursorMz, b.id);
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
  const auto mzText = [](double mz) {
    if (mz <= 0) return std::string("precursor unknown");
    char text[32];
    std::snprintf(text, sizeof text, "m/z %.4f", mz);
    return std::string(text);
  };
  out << "Tandem spectra\n";
  std::string initial, name, type, mz;
  bool first = true;
  for (const MsmsTreeEntry& e : entries) {
    const std::string thisName = e.name.empty() ? std::string("(no name)") : e.name;
    const std::string thisInitial = InitialOf(e.name);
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
    out << "\t\t\t\t\t" << e.id << '\t' << clean(e.caption) << '\n';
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

}  // namespace tolvan
