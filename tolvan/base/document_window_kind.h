#pragma once
// The six kinds of document window, in the order their templates are created.

#include <array>
#include <cstddef>
#include <string_view>

namespace tolvan {

enum class DocumentWindowKind : int {
  LibSearch = 0,
  Names,
  OtherSearch,
  Compare,
  Librarian,
  MsMs,
};

inline constexpr std::size_t kDocumentWindowKindCount = 6;

struct DocumentWindowKindInfo {
  DocumentWindowKind kind;
  int templateId;          // resource id of the template: menu, accelerators, icon
  std::string_view label;  // the sheet's tab label
  bool ownMenu;            // the template's menu joins the main menu bar
};

inline constexpr std::array<DocumentWindowKindInfo, kDocumentWindowKindCount> kDocumentWindowKinds = {{
    {DocumentWindowKind::LibSearch, 232, "Lib. Search", true},
    {DocumentWindowKind::Names, 245, "Names", true},
    {DocumentWindowKind::OtherSearch, 253, "Other Search", true},
    {DocumentWindowKind::Compare, 212, "Compare", true},
    {DocumentWindowKind::Librarian, 219, "Librarian", true},
    {DocumentWindowKind::MsMs, 309, "MSMS", false},
}};

inline constexpr const DocumentWindowKindInfo& InfoOf(DocumentWindowKind kind) {
  return kDocumentWindowKinds[static_cast<std::size_t>(kind)];
}

}  // namespace tolvan
