/*
 * Asks for a library folder through the common folder dialog, converting UTF-8 to UTF-16 on the
 * way in and back on the way out.
 */
#include "tolvan/shell/ui/library_folder_dialog.h"

#include "corvash/corvash_ui.h"
#include "platform/utf16.h"

namespace tolvan {

namespace {

constexpr int kChosenFolderCapacity = 260;  // characters, terminator included

}  // namespace

std::optional<std::string> ChooseLibraryFolderDialog(std::string_view title, const std::string& start) {
  const std::u16string caption = platform::Utf8ToUtf16(title);
  const std::u16string initial = platform::Utf8ToUtf16(start);
  // The zero-filled buffer has room for 259 characters plus the terminator, where the conversion
  // back stops.
  std::u16string chosen(kChosenFolderCapacity, u'\0');
  if (SelectDir(caption.c_str(), initial.c_str(), chosen.data(), kChosenFolderCapacity) == 0) return std::nullopt;
  return platform::Utf16ToUtf8(platform::Utf16View(chosen.c_str()));
}

}  // namespace tolvan
