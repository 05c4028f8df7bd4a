#pragma once
// The head of a public spectrum file as it stands, for tests that hand a program a small
// real file (to open, to paste, to build a library from): the text of its first records and
// their names. Lines are given back with LF endings.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tolvan {

struct RecordsHead {
  std::string text;
  std::vector<std::string> names;
};

namespace first_records_detail {

inline bool ReadLine(std::ifstream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace first_records_detail

// The first `n` records of an MSP file: each from its "Name: " line up to the next one.
// Fewer when the file holds fewer; nothing when it cannot be read.
inline RecordsHead FirstMspRecords(const std::filesystem::path& file, size_t n) {
  std::ifstream in(file);
  RecordsHead head;
  std::string line;
  while (first_records_detail::ReadLine(in, line)) {
    if (line.rfind("Name: ", 0) == 0) {
      if (head.names.size() == n) break;
      head.names.push_back(line.substr(6));
    }
    if (!head.names.empty()) head.text += line + "\n";
  }
  return head;
}

// The first `n` records of an SD file, each through its "$$$$" line; a record's name is its
// first line.
inline RecordsHead FirstSdRecords(const std::filesystem::path& file, size_t n) {
  std::ifstream in(file);
  RecordsHead head;
  std::string line;
  bool recordStarts = true;
  while (head.names.size() < n || !recordStarts) {
    if (!first_records_detail::ReadLine(in, line)) break;
    if (recordStarts) head.names.push_back(line);
    head.text += line + "\n";
    recordStarts = line == "$$$$";
  }
  return head;
}

// The first structure of an SD file as a MOL file: its first record through "M  END"; its
// name goes to `name` when given.
inline std::string FirstSdMolBlock(const std::filesystem::path& file, std::string* name = nullptr) {
  const RecordsHead head = FirstSdRecords(file, 1);
  if (name != nullptr) *name = head.names.empty() ? std::string() : head.names.front();
  const size_t end = head.text.find("M  END\n");
  return end == std::string::npos ? head.text : head.text.substr(0, end + 7);
}

}  // namespace tolvan
