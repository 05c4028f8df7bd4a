#pragma once
// Flag and character fields of the option records' stream forms.

#include <cstdint>

#include "tolvan/base/binary_stream.h"

namespace tolvan {

// A flag is one byte, 0 or 1; any nonzero byte reads as set.
inline void WriteFlagByte(OutStream& out, bool value) { out.WriteByte(value ? 1 : 0); }
inline void ReadFlagByte(InStream& in, bool& value) {
  uint8_t byte = 0;
  if (in.ReadByte(byte)) value = byte != 0;
}

// A flag stored as a 32-bit integer.
inline void WriteFlagInt(OutStream& out, bool value) { out.WriteInt32(value ? 1 : 0); }
inline void ReadFlagInt(InStream& in, bool& value) {
  int32_t v = 0;
  if (in.ReadInt32(v)) value = v != 0;
}

// A wide character (a kind letter or comparison) as a 16-bit unit.
inline void WriteWideChar(OutStream& out, char16_t c) { out.WriteInt16(static_cast<int16_t>(c)); }
inline void ReadWideChar(InStream& in, char16_t& c) {
  int16_t v = 0;
  if (in.ReadInt16(v)) c = static_cast<char16_t>(v);
}

}  // namespace tolvan
