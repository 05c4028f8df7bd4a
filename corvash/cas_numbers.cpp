// The CAS-number exports: UTF-16 at the boundary, the common chemistry code inside.

#include <string>

#include "common/chem/cas_number.h"
#include "corvash/corvash.h"
#include "corvash/wide_buffer.h"

extern "C" {

CORVASH_API int32_t Cas2Str(int32_t cas, char16_t* out, int32_t outSize) {
  try {
    const std::string text = chem::CasToText(cas);
    return corvash::detail::CopyToCaller(std::u16string(text.begin(), text.end()), out, outSize);
  } catch (...) {
    return corvash::detail::CopyToCaller(u"", out, outSize);
  }
}

CORVASH_API int32_t Str2Cas(const char16_t* text) {
  if (text == nullptr) return 0;
  try {
    // Characters outside ASCII are never part of a CAS number: they make the text invalid.
    std::string narrow;
    for (const char16_t* p = text; *p != u'\0'; ++p) narrow.push_back(*p < 0x80 ? static_cast<char>(*p) : 'x');
    return chem::TextToCas(narrow);
  } catch (...) {
    return -1;
  }
}

CORVASH_API int32_t bIsCasCorrect(int32_t cas) { return chem::IsCasCorrect(cas) ? 1 : 0; }

}  // extern "C"
