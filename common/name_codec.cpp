#include "common/name_codec.h"

#include <algorithm>
#include <array>

#include "platform/codepage.h"

namespace {

struct NameCode {
  char32_t library;  // as the library name reads after conversion from the code page
  char32_t meaning;
};

constexpr std::array<NameCode, 12> kNameCodes = {{
    {U'\u00E0', U'\u03B1'},  // à  α
    {U'\u00E1', U'\u03B2'},  // á  β
    {U'\u00E7', U'\u03B3'},  // ç  γ
    {U'\u00EB', U'\u03B4'},  // ë  δ
    {U'\u00EE', U'\u03B5'},  // î  ε
    {U'\u00E3', U'\u03C0'},  // ã  π
    {U'\u00E5', U'\u03C3'},  // å  σ
    {U'\u00E6', U'\u03BC'},  // æ  μ
    {U'\u00F1', U'\u00B1'},  // ñ  ±
    {U'\u00FC', U'\u03B7'},  // ü  η
    {U'\u00EA', U'\u03C9'},  // ê  ω
    {U'\u007F', U'\u0394'},  // DEL  Δ
}};

constexpr char32_t kZeroWidthSpace = U'\u200B';
constexpr char32_t kDrop = 0xFFFFFFFF;  // not a code point: the character is removed

// One pass over the code points; `map` gives the replacement, or kDrop.
// Bytes that are not valid UTF-8 pass through unchanged.
template <class Map>
std::string MapCodePoints(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const long cp = platform::DecodeUtf8At(text, i);
    if (cp < 0) {
      out.append(text.substr(start, i - start));
      continue;
    }
    if (const char32_t mapped = map(static_cast<char32_t>(cp)); mapped != kDrop) platform::AppendUtf8(out, mapped);
  }
  return out;
}

}  // namespace

std::string DecodeNameCodes(std::string_view name) {
  return MapCodePoints(name, [](char32_t c) {
    for (const NameCode& code : kNameCodes) {
      if (code.library == c) return code.meaning;
    }
    return c;
  });
}

void EncodeNameCodes(std::string& name) {
  if (platform::IsAscii(name)) return;  // every character with a code lies outside ASCII
  name = MapCodePoints(name, [](char32_t c) -> char32_t {
    if (c == kZeroWidthSpace) return kDrop;
    for (const NameCode& code : kNameCodes) {
      if (code.meaning == c) return code.library;
    }
    return c;
  });
}

bool IsRepresentableInAppCodePage(std::string_view name) {
  // The configured code page is Windows-1252 here; conversion there and back is exact
  // for every character it holds, so the round trip fails only for the others.
  const auto narrow = platform::Utf8ToCp1252(name);
  return narrow && platform::Cp1252ToUtf8(*narrow) == name;
}

std::string NameReadBackFromLibrary(std::string_view name) {
  return TextReadBackFromLibrary(name, LibraryTextForm::kNameCodes);
}

std::string TextReadBackFromLibrary(std::string_view text, LibraryTextForm form) {
  if (form == LibraryTextForm::kCodePage) return platform::Cp1252ToUtf8(platform::Utf8ToCp1252Lossy(text));
  std::string encoded(text);
  EncodeNameCodes(encoded);
  // The library record holds the name in the code page, as the record conversion writes it.
  return DecodeNameCodes(platform::Cp1252ToUtf8(platform::Utf8ToCp1252Lossy(encoded)));
}

std::vector<NameLetterChange> LettersChangedInLibraryForm(std::string_view name) {
  return LettersChangedInLibraryForm(name, LibraryTextForm::kNameCodes);
}

std::vector<NameLetterChange> LettersChangedInLibraryForm(std::string_view text, LibraryTextForm form) {
  std::vector<NameLetterChange> changes;
  // Plain ASCII below DEL (the code of Delta) comes back as it went in: most texts are.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x7F; })) {
    return changes;
  }
  // Each character is encoded and decoded on its own, so it can be looked at alone.
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const long cp = platform::DecodeUtf8At(text, i);
    // Encoding drops a zero-width space unseen; the code page alone keeps none.
    if (cp < 0 || (cp == kZeroWidthSpace && form == LibraryTextForm::kNameCodes)) continue;
    const std::string_view letter = text.substr(start, i - start);
    std::string readsAs = TextReadBackFromLibrary(letter, form);
    if (readsAs == letter ||
        std::any_of(changes.begin(), changes.end(), [&](const NameLetterChange& c) { return c.letter == letter; })) {
      continue;
    }
    changes.push_back({std::string(letter), std::move(readsAs)});
  }
  return changes;
}

std::string LetterChangesText(const std::vector<NameLetterChange>& changes) {
  std::string text;
  for (const NameLetterChange& change : changes) {
    if (!text.empty()) text += ", ";
    text += change.letter + " becomes " + change.readsAs;
  }
  return text;
}
