#pragma once
// Small services on the library list and on texts of the engine connection.

#include <string>
#include <string_view>
#include <vector>

namespace tolvan {

class LibraryList;

// The tree text of the tandem-spectra library ("kesp_msms"): its folder followed by
// "/tree.txt"; empty when the list has no such library.
std::string GetMsmsTreeFilePath(const LibraryList& libraries);

// The pieces of `text` between "\r\n" pairs; a last piece without a line end is included,
// so a text that ends with a line end gives no empty last piece.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace tolvan
