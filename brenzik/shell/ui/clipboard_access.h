#pragma once
// What the clipboard and a drop offer the panes, over QMimeData: molfiles ("MDLCT" blocks
// as application/x-mdlct, chemical/x-mdl-molfile, or plain text that holds a molfile),
// plain text lines, and file lists (text/uri-list; folders are skipped). The clipboard is
// only read: nothing here empties it.

#include <QString>

#include <string>
#include <vector>

class QMimeData;

namespace brenzik {

inline constexpr char kMdlctMime[] = "application/x-mdlct";
inline constexpr char kMdlskMime[] = "application/x-mdlsk";
inline constexpr char kMolfileMime[] = "chemical/x-mdl-molfile";

// Plain text that is a molfile: it has a "V2000" counts line or an "M  END" line.
bool TextHoldsMolfile(const QString& text);

// The "Mass Spectrum" pane's paste: plain text that is no molecule, or a file list.
bool CanPasteFromClipboard(const QMimeData* data);
// The "Structure" pane's paste: a molecule or a file list.
bool CanPasteMolecule(const QMimeData* data);

// The molecule as molfile lines appended to `lines`: 0, 2 (a reaction), 3 (too few lines)
// or -1 (no molecule offered).
int GetClipboardMolLines(const QMimeData* data, std::vector<std::string>& lines);
// Plain text that is no molecule, as lines: 0, 3 (empty) or -1.
int GetClipboardTextLines(const QMimeData* data, std::vector<std::string>& lines);
// The local files of a file list, folders left out; true when one was found.
bool GetDroppedFileNames(const QMimeData* data, std::vector<std::string>& names);

}  // namespace brenzik
