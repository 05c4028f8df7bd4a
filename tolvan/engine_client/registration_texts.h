#pragma once
// The two narrow texts a library registration request points at: the library paths, each
// followed by "\r", and the working folder, both NUL-terminated Windows-1252. The owner
// keeps them alive while the request is in use and frees them afterwards.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan {

class RegistrationTexts {
 public:
  RegistrationTexts() = default;
  RegistrationTexts(std::string_view pathsCp1252, std::string_view workingFolderCp1252);
  RegistrationTexts(RegistrationTexts&&) noexcept = default;
  RegistrationTexts& operator=(RegistrationTexts&&) noexcept = default;
  RegistrationTexts(const RegistrationTexts&) = delete;
  RegistrationTexts& operator=(const RegistrationTexts&) = delete;

  char* paths() const { return paths_.get(); }
  char* workingFolder() const { return workingFolder_.get(); }

  // Libraries whose path cannot be handed to the engine as it is (a character outside
  // Windows-1252, or a line break); their texts hold a substitute that names no folder.
  std::vector<std::string> unrepresentable;
  bool complete() const { return unrepresentable.empty(); }

 private:
  std::unique_ptr<char[]> paths_;
  std::unique_ptr<char[]> workingFolder_;
};

}  // namespace tolvan
