// The element-symbol exports: UTF-16 at the boundary, the symbol list in the common
// chemistry code.

#include <array>
#include <string>
#include <string_view>

#include "common/chem/element_symbols.h"
#include "corvash/corvash.h"

namespace {

// The callers keep the pointers GetElementSymbol gives, so the wide symbols live as long
// as the library.
constexpr size_t kSymbolCount = 104;

struct WideSymbols {
  std::array<std::array<char16_t, 3>, kSymbolCount> text{};
  WideSymbols() {
    const auto symbols = chem::ElementSymbols();
    for (size_t i = 0; i < kSymbolCount; ++i) {
      for (size_t k = 0; k < symbols[i].size() && k < 2; ++k) text[i][k] = static_cast<char16_t>(symbols[i][k]);
    }
  }
};

const WideSymbols& Wide() {
  static const WideSymbols wide;
  return wide;
}

}  // namespace

extern "C" {

CORVASH_API int32_t FindElement(const char16_t* text) {
  if (text == nullptr) return 0;
  std::string narrow;
  for (const char16_t* p = text; *p != u'\0' && narrow.size() < 3; ++p) {
    if (*p >= 0x80) return 0;
    narrow.push_back(static_cast<char>(*p));
  }
  return chem::IsElementSymbol(narrow) ? 1 : 0;
}

CORVASH_API int32_t GetElementSymbolCount(void) { return static_cast<int32_t>(chem::ElementSymbols().size()); }

CORVASH_API const char16_t* GetElementSymbol(int32_t index) {
  if (index < 0 || index >= GetElementSymbolCount()) return nullptr;
  return Wide().text[static_cast<size_t>(index)].data();
}

CORVASH_API int32_t SetElementStrings(CorvashAddStringProc addString, void* context) {
  if (addString == nullptr) return 0;
  for (int32_t i = 0; i < GetElementSymbolCount(); ++i) {
    try {
      addString(context, GetElementSymbol(i));
    } catch (...) {
      return 0;  // a filler that throws ends the list; nothing crosses the boundary
    }
  }
  return 0;
}

}  // extern "C"
