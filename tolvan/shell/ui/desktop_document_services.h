#pragma once
// The on-screen half of the documents' services: the clipboard for structure files and the
// desktop's default program for opening them.

#include <filesystem>

namespace tolvan {

struct DocumentEnvironment;

// Opens a file with the desktop's program for its type; true when that was started.
bool OpenWithDesktop(const std::filesystem::path& file);

// Sets the clipboard and file-opening services of `environment` to these.
void InstallDesktopDocumentServices(DocumentEnvironment& environment);

}  // namespace tolvan
