/*
 * Unpacks gzip files through zlib's file functions, one buffer at a time, and packs text in
 * memory. Both packing functions go through Deflated and differ only in the header they hand it.
 */
#include "tolvan32/testing/gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace testing_support {

bool GunzipFile(const std::filesystem::path& from, const std::filesystem::path& to, size_t maxBytes) {
  gzFile in = gzopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    gzclose(in);
    return false;
  }
  std::vector<char> buffer(1 << 20);
  bool ok = true;
  size_t left = maxBytes;
  while (left > 0) {
    // The last read is cut to what is left: a limit of 1.5 MiB takes 1 MiB, then 512 KiB.
    const int n = gzread(in, buffer.data(), static_cast<unsigned>(std::min(buffer.size(), left)));
    if (n < 0) ok = false;
    // Zero is the end of the data, a negative count an error; both end the loop.
    if (n <= 0) break;
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
      ok = false;
      break;
    }
    left -= static_cast<size_t>(n);
  }
  gzclose(in);
  // fclose writes out what is still buffered, so its failure counts as a failed write.
  return std::fclose(out) == 0 && ok;
}

namespace {

std::string Deflated(std::string_view text, gz_header* header) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  if (header != nullptr && deflateSetHeader(&z, header) != Z_OK) {
    deflateEnd(&z);
    return {};
  }
  // The bound is taken after the header is set, so it has room for the header fields and one
  // deflate call can finish.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  deflateEnd(&z);
  return done ? out : std::string();
}

}  // namespace

std::string GzipBytes(std::string_view text) { return Deflated(text, nullptr); }

std::string GzipBytesWithHeaderFields(std::string_view text) {
  static unsigned char extra[] = "Tv\x04\0abcd";  // one extra subfield: id "Tv", 4 bytes
  static unsigned char name[] = "spectra.msp";
  static unsigned char comment[] = "packed for a test";
  gz_header header{};
  header.time = 1700000000;
  header.os = 3;
  header.extra = extra;
  // Leaves out the literal's closing zero: 2 id bytes, 2 length bytes and 4 data bytes make 8.
  header.extra_len = sizeof extra - 1;
  header.name = name;
  header.comment = comment;
  header.hcrc = 1;
  return Deflated(text, &header);
}

}  // namespace testing_support
