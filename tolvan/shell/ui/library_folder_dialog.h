#pragma once
// The library folder dialog of the program on screen: the common library's folder
// selection, passed to the engine connection as its folder chooser.

#include <optional>
#include <string>
#include <string_view>

namespace tolvan {

// The folder the user picked, or nullopt on Cancel. `title` is the dialog's caption, `start`
// the folder it opens at.
std::optional<std::string> ChooseLibraryFolderDialog(std::string_view title, const std::string& start);

}  // namespace tolvan
