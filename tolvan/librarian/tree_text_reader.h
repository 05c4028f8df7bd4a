#pragma once
// Reads the tree text of the tandem-spectra library one line at a time: the depth of a line
// is its number of leading tabs, and a line may be at most one level deeper than the line
// before it.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace tolvan {

class TreeTextReader {
 public:
  explicit TreeTextReader(const std::filesystem::path& file);

  bool isOpen() const { return file_ != nullptr; }

  // The depth of the line before the next one; the caller sets the start value.
  int previousDepth = 0;

  // Reads the next line (at most 1023 bytes; a longer line comes in pieces, each a line):
  // its depth, the change from the previous depth, and its text after the tabs (Windows-1252
  // to UTF-8, trailing white space removed). False at the end of the file and for a line
  // more than one level deeper than the one before, which leaves the previous depth as it was.
  bool ReadLine(int& depthChange, int& depth, std::string& text);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace tolvan
