/*
 * Cuts a clipboard block into lines for the readers that take one string per line. The two text
 * splitters share FindLineEnd, while the "MDLCT" splitter steps by length bytes. Both molecule
 * splitters pass each line to a MolLineCounter to learn where the connection table closes, and
 * advance its counter themselves after each line that does not end the split.
 */
#include "brenzik/input/clipboard_lines.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace brenzik {
namespace {

// Where the line starting at `from` ends and where the next one starts; `hadFeed` says
// whether a line feed ended it.
struct LineEnd {
  size_t end = 0, next = 0;
  bool hadFeed = false;
};

LineEnd FindLineEnd(const char* text, size_t size, size_t from) {
  const void* feed = std::memchr(text + from, '\n', size - from);
  LineEnd e;
  if (feed != nullptr) {
    e.end = static_cast<size_t>(static_cast<const char*>(feed) - text);
    e.next = e.end + 1;
    e.hadFeed = true;
    // The test against `from` keeps the look back inside this line when it is empty.
    if (e.end > from && text[e.end - 1] == '\r') --e.end;
    return e;
  }
  const void* nul = std::memchr(text + from, '\0', size - from);
  e.end = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
  // With neither a feed nor a NUL left, `next` is size + 1, which ends the callers' loops.
  e.next = e.end + 1;
  return e;
}

// The atom and bond counts of a molfile's counts line: three columns, then a number.
void ReadCounts(std::string_view line, int& atoms, int& bonds) {
  // The atom count is cut by column because full counts touch: "120121" means 120 atoms and 121
  // bonds. The limit in the bond loop keeps the number to six digits, so it cannot overflow.
  atoms = std::atoi(std::string(line.substr(0, 3)).c_str());
  size_t i = 3;
  while (i < line.size() && line[i] == ' ') ++i;
  bonds = 0;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && bonds < 100000; ++i)
    bonds = bonds * 10 + (line[i] - '0');
}

// Follows the molfile lines; true when the line just taken closes the connection table.
struct MolLineCounter {
  int counter = 0, atoms = 0, bonds = 0;
  bool Take(std::string_view line) {
    if (counter == 3 && line.size() > 3) ReadCounts(line, atoms, bonds);
    return counter >= atoms + bonds + 4 && line == "M  END";
  }
};

}  // namespace

int SplitTextLines(std::vector<std::string>& list, const char* text, size_t size) {
  size_t pos = 0;
  int lines = 0;
  while (pos < size && text[pos] != '\0') {
    const LineEnd e = FindLineEnd(text, size, pos);
    list.emplace_back(e.end > pos ? std::string(text + pos, e.end - pos) : std::string(" "));
    ++lines;
    pos = e.next;
  }
  return lines > 0 ? kSplitTaken : kSplitTooFew;
}

int SplitMolText(std::vector<std::string>& list, const char* text, size_t size) {
  size_t pos = 0;
  MolLineCounter mol;
  while (pos < size && text[pos] != '\0') {
    const LineEnd e = FindLineEnd(text, size, pos);
    list.emplace_back(text + pos, e.end - pos);
    if (mol.Take(list.back()) || !e.hadFeed) break;
    ++mol.counter;
    pos = e.next;
  }
  // The counter leaves out the line that broke the loop: a single atom closed by "M  END" at index
  // 5 just passes.
  return mol.counter < 5 ? kSplitTooFew : kSplitTaken;
}

int SplitMdlctLines(std::vector<std::string>& list, const unsigned char* data, size_t size) {
  size_t pos = 0;
  MolLineCounter mol;
  while (pos < size) {
    const size_t length = data[pos];
    // The line's last byte is at pos + length, so that index must lie inside the block.
    if (pos + length >= size) break;
    const std::string_view line(reinterpret_cast<const char*>(data) + pos + 1, length);
    // Tested on the first line before anything is appended, so a reaction leaves the caller's list
    // unchanged.
    if (mol.counter == 0 && length >= 4 &&
        (line.find("$RXN") != std::string_view::npos || line.find("$MDL") != std::string_view::npos))
      return kSplitReaction;
    list.emplace_back(line);
    if (mol.Take(line)) break;
    ++mol.counter;
    pos += length + 1;
  }
  return mol.counter < 5 ? kSplitTooFew : kSplitTaken;
}

}  // namespace brenzik
