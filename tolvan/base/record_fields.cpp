/*
 * Converts multi-line texts to a one-line stored form and back; a separator already present in the
 * text also comes back as a line break.
 */
#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace record_fields {

std::string StoredText(std::string_view text, std::string_view lineBreak) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the "\n" follows
    if (text[i] == '\n') {
      out += lineBreak;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string LoadedText(std::string_view stored, std::string_view lineBreak) {
  std::string out;
  for (size_t i = 0; i < stored.size();) {
    // An empty separator would match everywhere without advancing `i`, so the loop would never
    // end.
    if (!lineBreak.empty() && stored.compare(i, lineBreak.size(), lineBreak) == 0) {
      out += '\n';
      i += lineBreak.size();
    } else {
      out += stored[i++];
    }
  }
  return out;
}

}  // namespace record_fields

}  // namespace tolvan
