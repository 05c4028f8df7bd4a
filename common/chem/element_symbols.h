#pragma once
// The 104 element symbols that element constraints accept: the common ones first
// (C, H, D, N, O, F, Na, Si, P, S, Cl, K, Br, I), then the rest alphabetically; D stands for
// deuterium.

#include <span>
#include <string_view>

namespace chem {

// Every symbol in list order.
std::span<const std::string_view> ElementSymbols();

// True when `text` is exactly one of the symbols (case matters: "CL" is not "Cl").
bool IsElementSymbol(std::string_view text);

}  // namespace chem
