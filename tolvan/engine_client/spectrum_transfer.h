#pragma once
// The two program-wide lists of spectrum locators through which windows hand spectra to
// commands (list 0) and to each other by drag and drop (list 1), and the "Save comment"
// command's log of comments on library spectra (specedit.txt in the working folder).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

// The longest spectrum comment the engine and the comment editor take, in bytes.
inline constexpr size_t kSpectrumCommentLimit = 1024;

// The list the windows' Copy and Paste commands fill and read.
inline constexpr int kCommandTransferList = 0;

// List 1 for a nonzero number, else list 0. Fillers clear the list and append to it.
std::vector<SpectrumLocator>& SpectrumTransferList(int list);
void ClearSpectrumTransferList(int list);
std::vector<SpectrumLocator> CopySpectrumTransferList(int list);
// Library `removed` left the library list: both lists drop its spectra, and those of later
// libraries move down one, so that a later paste reads the spectra that were copied.
void FollowRemovedLibraryInTransferLists(int8_t removed);
// A spectrum was deleted from its library: both lists drop it.
void DropDeletedSpectrumFromTransferLists(const SpectrumLocator& deleted);

inline constexpr const char* kSpectrumCommentLog = "specedit.txt";

// Asks for a comment on the spectrum of registry number `registry`, offering `current`;
// nullopt when the user cancels. Comments are at most 1024 characters.
using SpectrumCommentEditor =
    std::function<std::optional<std::string>(int32_t registry, const std::string& current)>;

// "Save comment": for a spectrum with peaks or a structure and a registry number above 0,
// opens (creates) specedit.txt in `workFolder`, asks for the comment and appends
// "registry<TAB>comment" and a line feed, in the ANSI code page. False when nothing was
// written (not such a spectrum, the file cannot be opened, or the user cancelled).
bool EditSpectrumComment(const SpectrumRef& spectrum, const std::filesystem::path& workFolder,
                         const SpectrumCommentEditor& editor);

}  // namespace tolvan
