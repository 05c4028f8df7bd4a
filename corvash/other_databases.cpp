// Names of the other chemical databases a compound is listed in.

#include <string>

#include "corvash/corvash.h"
#include "corvash/wide_buffer.h"

namespace {

// Turns a bit mask into a comma-separated list of names by walking a fixed table, so the names
// come out in table order: 0x5 gives "Fine, RTECS".
struct OtherDatabase {
  int32_t bit;
  const char16_t* name;
};

constexpr OtherDatabase kOtherDatabases[] = {
    {0x1, u"Fine"}, {0x2, u"TSCA"},  {0x4, u"RTECS"},  {0x8, u"EPA"},   {0x10, u"USP"},
    {0x20, u"HODOC"}, {0x40, u"NIH"}, {0x80, u"EINECS"}, {0x100, u"IRDB"},
};

}  // namespace

extern "C" CORVASH_API int32_t GetOtherDbsString(int32_t bits, char16_t* out, int32_t outSize) {
  try {
    std::u16string text;
    for (const OtherDatabase& db : kOtherDatabases) {
      if ((bits & db.bit) == 0) continue;
      if (!text.empty()) text += u", ";
      text += db.name;
    }
    // Also reached when the mask holds only bits the table lacks, such as 0x200, which the loop
    // ignores.
    if (text.empty()) text = u"None";
    return corvash::detail::CopyToCaller(text, out, outSize);
  } catch (...) {
    return corvash::detail::CopyToCaller(u"", out, outSize);
  }
}
