/*
 * Wraps the common library's GetComment dialog as a SpectrumCommentEditor, converting the text
 * from UTF-8 to UTF-16 and back.
 */
#include "tolvan/engine_client/corvash_comment_editor.h"

#include <string>

#include "corvash/corvash_ui.h"
#include "platform/utf16.h"

namespace tolvan {

namespace {


}  // namespace

SpectrumCommentEditor CorvashCommentEditor() {
  return [](int32_t registry, const std::string& current) -> std::optional<std::string> {
    const std::u16string shown = platform::Utf8ToUtf16(current);
    std::u16string out(kSpectrumCommentLimit + 2, u'\0');
    if (GetComment(registry, shown.c_str(), out.data(), static_cast<int32_t>(out.size())) == 0) return std::nullopt;
    // Cuts the buffer at its terminator; otherwise the unused zero units would end up in the
    // returned comment.
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return platform::Utf16ToUtf8(out);
  };
}

}  // namespace tolvan
