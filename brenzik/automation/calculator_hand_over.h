#pragma once
// A start for the Isotope Calculator alone, while another Brenzik serves this user's
// clients: the request goes to that program, which opens its calculator, and this start
// ends without a window of its own.

#include <filesystem>
#include <string>

namespace brenzik {

// Asks the Brenzik serving in the automation folder `folder` to open its Isotope Calculator
// in front (on `formula` when not empty). False when none serves there or it did not take the
// request within `timeoutMs`: the caller then opens its own.
bool HandIsotopeCalculatorOver(const std::filesystem::path& folder, const std::string& formula, int timeoutMs = 5000);

}  // namespace brenzik
