#pragma once
// The library's string table.

#include <string_view>

namespace corvash {

inline constexpr int kIdsProgressCaption = 505;
inline constexpr int kIdsAutoImportFile = 506;

// The text of string `id`; empty for an id the table does not hold.
constexpr std::u16string_view LibraryString(int id) {
  switch (id) {
    case kIdsProgressCaption: return u"Progress...";
    case kIdsAutoImportFile: return u"AUTOIMP.STR";
    default: return {};
  }
}

}  // namespace corvash
