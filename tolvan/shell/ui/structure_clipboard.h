#pragma once
// A MOL file on the clipboard, for drawing programs: as chemical/x-mdl-molfile and as
// plain text.

#include <filesystem>

#include "tolvan/engine_client/structure_services.h"

class QMimeData;
class QWidget;

namespace tolvan {

inline constexpr char kMolFileMimeType[] = "chemical/x-mdl-molfile";

// The clipboard data for a MOL file; null when the file cannot be read or is empty.
QMimeData* MakeMolFileMimeData(const std::filesystem::path& molFile);
// True when the clipboard was set.
bool PutMolFileOnClipboard(const std::filesystem::path& molFile);

// The "Structure" dialog over `parent`, which names a structure pasted from the clipboard
// before it is stored.
EditClipboardStructureFn ClipboardStructureEditor(QWidget* parent);

}  // namespace tolvan
