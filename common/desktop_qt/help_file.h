#pragma once
// A program's help: a folder of HTML pages with a map of the windows' help context numbers
// to pages, "context-map.txt", one "number=page" a line (the
// number decimal or 0x-hexadecimal; blank lines and lines starting with "#" are skipped),
// and "index.html", the contents page and default topic.

#include <cstdint>
#include <filesystem>
#include <string>

namespace desktop {

inline constexpr char kHelpMapFile[] = "context-map.txt";
inline constexpr char kHelpIndexPage[] = "index.html";

// A page to open, or why there is none, in words for the user that name the file looked for.
struct HelpPage {
  std::filesystem::path page;
  std::string problem;  // empty when `page` is there
};

class HelpFolder {
 public:
  explicit HelpFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  HelpPage PageOfContext(uint32_t context) const;
  HelpPage IndexPage() const;

 private:
  // The folder's own problem (not installed), or empty.
  std::string FolderProblem() const;
  HelpPage Existing(const std::filesystem::path& page) const;

  std::filesystem::path folder_;
};

}  // namespace desktop
