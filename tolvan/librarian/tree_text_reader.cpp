/*
 * Splits a tab-indented file into depth, change of depth and UTF-8 text, one fgets at a time,
 * checking each line against the depth kept in previousDepth.
 */
#include "tolvan/librarian/tree_text_reader.h"

#include <cstring>

#include "platform/codepage.h"

namespace tolvan {

TreeTextReader::TreeTextReader(const std::filesystem::path& file) : file_(std::fopen(file.c_str(), "re")) {}

bool TreeTextReader::ReadLine(int& depthChange, int& depth, std::string& text) {
  if (!file_) return false;
  char buffer[1024];
  if (std::fgets(buffer, sizeof buffer, file_.get()) == nullptr) return false;
  const std::string_view line(buffer, std::strlen(buffer));
  size_t tabs = 0;
  while (tabs < line.size() && line[tabs] == '\t') ++tabs;
  depth = static_cast<int>(tabs);
  depthChange = depth - previousDepth;
  // The refused line is already consumed, and depth and depthChange are set while text keeps its
  // old value.
  if (depthChange > 1) return false;
  previousDepth = depth;
  std::string_view rest = line.substr(tabs);
  const size_t last = rest.find_last_not_of(" \t\r\n\v\f");
  rest = last == std::string_view::npos ? std::string_view() : rest.substr(0, last + 1);
  text = platform::Cp1252ToUtf8(rest);
  return true;
}

}  // namespace tolvan
