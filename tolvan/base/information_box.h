#pragma once
// A box with the information icon and a text as it stands (no prefix, no placeholders),
// shown through ShowMessage's sink.

#include <string>

namespace tolvan {

void ShowInformation(const std::string& text);

}  // namespace tolvan
