/*
 * Turns values into a growing byte string and back by copying their bytes in host order. Single
 * values go through WriteRaw and ReadRaw; strings and arrays put a count first, which the readers
 * check before they allocate. The bytes carry no tags, so reads must follow the order and types of
 * the writes. A failed stream stays failed and later reads do nothing, so a caller can read a
 * whole group of fields and test the stream once at the end.
 */
#include "tolvan/base/binary_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/codepage.h"
#include "tolvan/base/app_code_page_text.h"

namespace tolvan {

static_assert(std::endian::native == std::endian::little, "streams are written in host order");

namespace {

template <class T>
OutStream& WriteRaw(OutStream& out, T v) {
  return out.WriteBytes(&v, sizeof v);
}

template <class T>
bool ReadRaw(InStream& in, T& v) {
  // ReadBytes copies what is there even when it falls short. With 2 of 4 bytes left they land in
  // tmp, and v keeps its old value.
  T tmp{};
  if (!in.ReadBytes(&tmp, sizeof tmp)) return false;
  v = tmp;
  return true;
}

OutStream& WriteCountedBytes(OutStream& out, std::string_view bytes, size_t limit) {
  const size_t n = std::min(bytes.size(), limit);
  out.WriteInt32(static_cast<int32_t>(n));
  return out.WriteBytes(bytes.data(), n);
}

// Reads a string or array count: fails the stream for counts above 4096 read as unsigned.
bool ReadLimitedCount(InStream& in, uint32_t& count) {
  if (!in.good()) return false;
  uint32_t n = 0;
  if (!in.ReadUInt32(n)) return false;
  // A negative count fails here as well: -1 is read as 4294967295.
  if (n > kMaxStreamCount) {
    in.SetBroken();
    return false;
  }
  count = n;
  return true;
}

InStream& ReadNarrowString(InStream& in, std::string& utf8) {
  uint32_t n = 0;
  if (!ReadLimitedCount(in, n)) return in;
  // The zeros matter on a short read: with 3 of 10 bytes there, the rest stays zero and the text
  // ends after those 3.
  std::string raw(n, '\0');
  in.ReadBytes(raw.data(), n);  // a short read still assigns what was read
  utf8 = AppCodePageText(raw.c_str());  // up to the first zero byte
  return in;
}

}  // namespace

OutStream& OutStream::WriteInt32(int32_t v) { return WriteRaw(*this, v); }
OutStream& OutStream::WriteUInt32(uint32_t v) { return WriteRaw(*this, v); }
OutStream& OutStream::WriteInt16(int16_t v) { return WriteRaw(*this, v); }
OutStream& OutStream::WriteByte(uint8_t v) { return WriteRaw(*this, v); }
OutStream& OutStream::WriteFloat(float v) { return WriteRaw(*this, v); }
OutStream& OutStream::WriteDouble(double v) { return WriteRaw(*this, v); }
OutStream& OutStream::WriteBytes(const void* data, size_t size) {
  bytes_.append(static_cast<const char*>(data), size);
  return *this;
}

bool InStream::ReadInt32(int32_t& v) { return ReadRaw(*this, v); }
bool InStream::ReadUInt32(uint32_t& v) { return ReadRaw(*this, v); }
bool InStream::ReadInt16(int16_t& v) { return ReadRaw(*this, v); }
bool InStream::ReadByte(uint8_t& v) { return ReadRaw(*this, v); }
bool InStream::ReadFloat(float& v) { return ReadRaw(*this, v); }
bool InStream::ReadDouble(double& v) { return ReadRaw(*this, v); }

bool InStream::ReadBytes(void* out, size_t size) {
  if (failed_) return false;
  const size_t n = std::min(size, remaining());
  // An empty view or vector may have a null data pointer, which memcpy must not get even for size
  // 0.
  if (n > 0) std::memcpy(out, data_.data() + pos_, n);
  pos_ += n;
  if (n < size) {
    SetBroken();
    return false;
  }
  return true;
}

OutStream& WriteStreamString(OutStream& out, std::string_view utf8) {
  return WriteCountedBytes(out, platform::Utf8ToCp1252Lossy(utf8), kMaxStreamCount);
}

InStream& ReadStreamString(InStream& in, std::string& utf8) { return ReadNarrowString(in, utf8); }

OutStream& WriteStreamStringAppCP(OutStream& out, std::string_view utf8) {
  // AppCodePageBytes has already cut to the limit at a character boundary, so the second limit
  // takes nothing more off.
  return WriteCountedBytes(out, AppCodePageBytes(utf8, kAppCPStringLimit), kAppCPStringLimit);
}

InStream& ReadStreamStringAppCP(InStream& in, std::string& utf8) { return ReadNarrowString(in, utf8); }

namespace {

template <class WriteOne>
OutStream& WriteArray(OutStream& out, const std::vector<std::string>& items, WriteOne writeOne) {
  const size_t n = std::min<size_t>(items.size(), kMaxStreamCount);
  out.WriteInt32(static_cast<int32_t>(n));
  for (size_t i = 0; i < n; ++i) writeOne(out, items[i]);
  return out;
}

template <class ReadOne>
InStream& ReadArray(InStream& in, std::vector<std::string>& items, ReadOne readOne) {
  uint32_t n = 0;
  if (!ReadLimitedCount(in, n)) return in;
  // The count is at most 4096 here, which bounds the allocation. After a failure part way the
  // vector still has n items, the unread ones empty.
  items.assign(n, std::string());
  for (std::string& item : items) readOne(in, item);  // each returns at once once failed
  return in;
}

}  // namespace

OutStream& WriteStreamStringArray(OutStream& out, const std::vector<std::string>& items) {
  return WriteArray(out, items, WriteStreamString);
}

InStream& ReadStreamStringArray(InStream& in, std::vector<std::string>& items) {
  return ReadArray(in, items, ReadStreamString);
}

OutStream& WriteStringArrayAppCP(OutStream& out, const std::vector<std::string>& items) {
  return WriteArray(out, items, WriteStreamStringAppCP);
}

InStream& ReadStringArrayAppCP(InStream& in, std::vector<std::string>& items) {
  return ReadArray(in, items, ReadStreamStringAppCP);
}

OutStream& WriteByteStringArray(OutStream& out, const std::vector<std::string>& items) {
  // The bytes are written as given, without a code page conversion, and are cut at a plain byte
  // position.
  return WriteArray(
      out, items, [](OutStream& o, const std::string& item) { return WriteCountedBytes(o, item, kAppCPStringLimit); });
}

InStream& ReadByteStringArray(InStream& in, std::vector<std::string>& items) {
  return ReadArray(in, items, [](InStream& i, std::string& item) -> InStream& {
    uint32_t n = 0;
    if (!ReadLimitedCount(i, n)) return i;
    std::string raw(n, '\0');
    i.ReadBytes(raw.data(), n);  // a short read still assigns what was read
    item = raw.c_str();          // up to the first zero byte
    return i;
  });
}

OutStream& WriteStreamByteArray(OutStream& out, const std::vector<uint8_t>& bytes) {
  const size_t n = std::min<size_t>(bytes.size(), kMaxStreamCount);
  out.WriteInt32(static_cast<int32_t>(n));
  return out.WriteBytes(bytes.data(), n);
}

InStream& ReadStreamByteArray(InStream& in, std::vector<uint8_t>& bytes) {
  uint32_t n = 0;
  if (!ReadLimitedCount(in, n)) return in;
  std::vector<uint8_t> tmp(n);
  if (in.ReadBytes(tmp.data(), n)) bytes = std::move(tmp);  // a cut-off array is not made up with zeros
  return in;
}

bool ReadRecordCount(InStream& in, int32_t& count, size_t minRecordSize) {
  if (!in.good()) return false;
  int32_t n = 0;
  if (!in.ReadInt32(n)) return false;
  // Keeps the division below from dividing by zero when a caller passes 0.
  const size_t perRecord = std::max<size_t>(minRecordSize, 1);
  // The sign is tested before the cast, which would make a negative count huge. With 40 bytes left
  // and 12 per record, 3 is accepted and 4 is refused.
  if (n < 0 || static_cast<size_t>(n) > in.remaining() / perRecord) {
    in.SetBroken();
    return false;
  }
  count = n;
  return true;
}

std::string AppCodePageToUnicode(const char* text, size_t maxBytes) {
  if (text == nullptr) return {};
  // Without a limit the length comes from strlen, so memchr is not given a range of SIZE_MAX
  // bytes. With a limit, text need not be terminated within maxBytes.
  const void* end = std::memchr(text, 0, maxBytes == SIZE_MAX ? std::strlen(text) + 1 : maxBytes);
  const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - text) : maxBytes;
  return platform::Cp1252ToUtf8(std::string_view(text, n));
}

void SplitNulSeparatedStrings(const char* buffer, size_t bufferSize, std::vector<std::string>& out, int n) {
  out.clear();
  if (buffer == nullptr || n <= 0) return;
  size_t pos = 0;
  for (int k = 0; k < n && pos < bufferSize; ++k) {
    const char* start = buffer + pos;
    const void* end = std::memchr(start, 0, bufferSize - pos);
    const size_t len = end ? static_cast<size_t>(static_cast<const char*>(end) - start) : bufferSize - pos;
    out.push_back(AppCodePageText(std::string_view(start, len)));
    // Steps over the terminator. From "ab", zero, "c", zero (5 bytes) the position goes 0, 3, 5,
    // so asking for 3 texts gives 2.
    pos += len + 1;
  }
}

}  // namespace tolvan
