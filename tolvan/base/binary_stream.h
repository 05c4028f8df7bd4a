#pragma once
// Flat binary streams of the saved-state and hit-list files.
//
// Every value is little-endian with no padding: 32-bit integers as 4 bytes, reals as
// 8-byte IEEE doubles, byte fields as one byte; strings as an int32 byte count and the
// bytes (no terminator) in the narrow code page; string and byte arrays as an int32 count
// and the items; vectors of records as an int32 count and the records field by field.
//
// Readers never trust a count: strings, string arrays and byte arrays refuse counts above
// 4096 (read as unsigned, so negative counts fail too), record vectors refuse negative
// counts and counts larger than the bytes left. A refused count or a read past the end
// fails the stream; every reader returns at once on a failed stream and leaves its target
// unchanged. Writers cap what they write so that every written stream reads back.
//
// The narrow code page (AppCodePage) is Windows-1252 on this platform, for both the
// "thread" and the "configured" string flavours; text in memory is UTF-8. A configured-flavour
// text that Windows-1252 cannot hold (a name with a Greek letter) is written whole instead:
// the three bytes EF BB BF, then its UTF-8 (app_code_page_text.h). Both readers take either
// form, so files written before in Windows-1252 alone read as they did.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan {

inline constexpr int kAppCodePage = 1252;
inline constexpr uint32_t kMaxStreamCount = 4096;   // strings, string arrays, byte arrays
inline constexpr size_t kAppCPStringLimit = 4095;   // configured-flavour writers cut here

class OutStream {
 public:
  OutStream& WriteInt32(int32_t v);
  OutStream& WriteUInt32(uint32_t v);
  OutStream& WriteInt16(int16_t v);
  OutStream& WriteByte(uint8_t v);
  OutStream& WriteFloat(float v);
  OutStream& WriteDouble(double v);
  OutStream& WriteBytes(const void* data, size_t size);

  const std::string& bytes() const { return bytes_; }
  std::string TakeBytes() { return std::move(bytes_); }
  size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

class InStream {
 public:
  explicit InStream(std::string_view data) : data_(data) {}

  // Each returns false (and fails the stream) when the stream already failed or the
  // value runs past the end; the target is then unchanged.
  bool ReadInt32(int32_t& v);
  bool ReadUInt32(uint32_t& v);
  bool ReadInt16(int16_t& v);
  bool ReadByte(uint8_t& v);
  bool ReadFloat(float& v);
  bool ReadDouble(double& v);
  // Reads what is there; a short read copies the available bytes and fails the stream.
  bool ReadBytes(void* out, size_t size);

  bool good() const { return !failed_; }
  bool failed() const { return failed_; }
  // "Broken": the stream hit its end or was refused a count; kept apart from failed for
  // callers that report the two differently.
  bool broken() const { return broken_; }
  void SetFailed() { failed_ = true; }
  void SetBroken() { failed_ = broken_ = true; }
  size_t remaining() const { return data_.size() - pos_; }
  size_t position() const { return pos_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
  bool failed_ = false;
  bool broken_ = false;
};

// Thread flavour (the text written is cut at 4096 bytes so that it always reads back).
OutStream& WriteStreamString(OutStream& out, std::string_view utf8);
InStream& ReadStreamString(InStream& in, std::string& utf8);
// Configured flavour (cut at 4095 bytes, as its fixed conversion buffer does; a whole
// character at most, for a text written as UTF-8).
OutStream& WriteStreamStringAppCP(OutStream& out, std::string_view utf8);
InStream& ReadStreamStringAppCP(InStream& in, std::string& utf8);

OutStream& WriteStreamStringArray(OutStream& out, const std::vector<std::string>& items);
InStream& ReadStreamStringArray(InStream& in, std::vector<std::string>& items);
OutStream& WriteStringArrayAppCP(OutStream& out, const std::vector<std::string>& items);
InStream& ReadStringArrayAppCP(InStream& in, std::vector<std::string>& items);
// String arrays of the bytes as given, for a caller that converts the texts itself (each
// item cut at 4095 bytes; read up to its first zero byte).
OutStream& WriteByteStringArray(OutStream& out, const std::vector<std::string>& items);
InStream& ReadByteStringArray(InStream& in, std::vector<std::string>& items);

// Byte arrays are capped at 4096 items when written; an array cut off by the end of the
// stream leaves the target unchanged.
OutStream& WriteStreamByteArray(OutStream& out, const std::vector<uint8_t>& bytes);
InStream& ReadStreamByteArray(InStream& in, std::vector<uint8_t>& bytes);

// Reads the int32 count of a record vector: false (stream failed) when the count is
// negative or exceeds the bytes left, each record taking at least `minRecordSize` bytes.
bool ReadRecordCount(InStream& in, int32_t& count, size_t minRecordSize = 1);

// vector of records: count, then `writeOne(out, item)` for each.
template <class T, class WriteOne>
OutStream& WriteRecordVector(OutStream& out, const std::vector<T>& items, WriteOne writeOne) {
  out.WriteInt32(static_cast<int32_t>(items.size()));
  for (const T& item : items) writeOne(out, item);
  return out;
}

// vector of records: count (checked), resize, then `readOne(in, item)` while the stream is
// good. `minRecordSize` is the fewest bytes one record takes on the stream; a shortage of
// memory while sizing the vector fails the stream instead of throwing.
template <class T, class ReadOne>
InStream& ReadRecordVector(InStream& in, std::vector<T>& items, ReadOne readOne, size_t minRecordSize = 1) {
  int32_t count = 0;
  if (!ReadRecordCount(in, count, minRecordSize)) return in;
  try {
    items.clear();
    items.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    in.SetFailed();
    return in;
  }
  for (T& item : items) {
    if (!in.good()) break;
    readOne(in, item);
  }
  return in;
}

// A NUL-terminated narrow text in the configured code page, as UTF-8. Reads at most
// `maxBytes` bytes when no terminator comes first.
std::string AppCodePageToUnicode(const char* text, size_t maxBytes = SIZE_MAX);

// Empties `out`; when `buffer` is given and n > 0, appends n NUL-terminated narrow texts
// read one after the other from the buffer (never past `bufferSize` bytes: texts that would
// start past the end are not appended), each as AppCodePageText reads it.
void SplitNulSeparatedStrings(const char* buffer, size_t bufferSize, std::vector<std::string>& out, int n);

}  // namespace tolvan
