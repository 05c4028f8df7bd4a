#pragma once
// Clipboard data cut into lines: plain text, a molfile given as plain text (cut after its
// connection table's "M  END"), and "MDLCT" data (one length byte before each line). Each
// splitter appends to the caller's list and never clears it; none reads past `size`.

#include <cstddef>
#include <string>
#include <vector>

namespace brenzik {

inline constexpr int kSplitTaken = 0;
inline constexpr int kSplitReaction = 2;  // "MDLCT" data holding "$RXN" or "$MDL": nothing taken
inline constexpr int kSplitTooFew = 3;    // no line (text), fewer than five lines (a molecule)
inline constexpr int kClipboardNothing = -1;

// Lines end at LF (a CR before it dropped) or at the first NUL; an empty line is kept as
// " "; a NUL at the start of a line ends the text. 0 when a line was taken, else 3.
int SplitTextLines(std::vector<std::string>& list, const char* text, size_t size);
// The lines of a molfile up to the "M  END" that closes its connection table (the counts
// line gives where that can come), or to the end of the text. 0 for five lines or more.
int SplitMolText(std::vector<std::string>& list, const char* text, size_t size);
// "MDLCT" lines: a line whose length byte would reach the end of the block ends the split.
int SplitMdlctLines(std::vector<std::string>& list, const unsigned char* data, size_t size);

}  // namespace brenzik
