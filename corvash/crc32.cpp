#include <zlib.h>

#include "corvash/corvash_chemistry.h"

// zlib's own computation under a name of its own, so that this definition of crc32 does
// not call itself.
unsigned long crc32(unsigned long crc, const unsigned char* data, unsigned int length) {
  if (data == nullptr) return 0;
  return crc32_z(crc & 0xFFFFFFFFul, data, length);
}
