#pragma once
// The block in which the engine explains the peaks of a spectrum comparison (command 73,
// passed in the request's `intOut`). The caller allocates it zero-filled and writes its size
// and entry capacity; the engine writes the entries and their texts. Nothing in it is an
// address: an entry's text is either a string number of the program or an offset, from the
// block's start, of a NUL-terminated text inside the block.
//
// Layout (little-endian, packed): the 16-byte header, `capacity` entries of 12 bytes, then
// the text area up to `size`.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#pragma pack(push, 1)
struct PeakExplanationHeader {
  int32_t size;      // bytes of the whole block (caller)
  int32_t capacity;  // entries the block holds (caller)
  int32_t count;     // entries filled (engine)
  int32_t textUsed;  // bytes of the text area used so far (engine)
};

enum PeakExplanationTextKind : uint8_t {
  kExplanationNoText = 0,
  kExplanationStringNumber = 1,  // `text` is a string number of the program (1..65535)
  kExplanationBlockText = 2,     // `text` is the offset of a NUL-terminated text in the block
};

struct PeakExplanationEntry {
  int32_t value;
  int8_t kind;
  uint8_t textKind;  // PeakExplanationTextKind
  uint8_t reserved[2];
  int32_t text;
};
#pragma pack(pop)
static_assert(sizeof(PeakExplanationHeader) == 16);
static_assert(sizeof(PeakExplanationEntry) == 12);

// Size and capacity for explanations of a spectrum of n peaks or annotation lines.
inline constexpr int32_t PeakExplanationBlockSize(int32_t n) { return n * 42 + 54; }
inline constexpr int32_t PeakExplanationCapacity(int32_t n) { return 2 * n + 1; }
inline constexpr size_t PeakExplanationEntriesOffset() { return sizeof(PeakExplanationHeader); }
inline constexpr size_t PeakExplanationTextOffset(int32_t capacity) {
  return sizeof(PeakExplanationHeader) + static_cast<size_t>(capacity) * sizeof(PeakExplanationEntry);
}

// A zero-filled block for n elements with its size and capacity written.
inline std::vector<uint8_t> MakePeakExplanationBlock(int32_t n) {
  std::vector<uint8_t> block(static_cast<size_t>(PeakExplanationBlockSize(n)), 0);
  PeakExplanationHeader header{PeakExplanationBlockSize(n), PeakExplanationCapacity(n), 0, 0};
  std::memcpy(block.data(), &header, sizeof header);
  return block;
}

// Writer side (the engine): appends one entry with a string number (0: no text) or with a
// text copied into the block. False, with the block unchanged, when the entry or its text
// does not fit, or the header is not sound.
inline bool AppendPeakExplanation(uint8_t* block, int32_t value, int8_t kind, uint16_t stringNumber,
                                  std::string_view text = {}) {
  PeakExplanationHeader h;
  std::memcpy(&h, block, sizeof h);
  if (h.size < static_cast<int32_t>(sizeof h) || h.capacity < 0 || h.count < 0 || h.count >= h.capacity ||
      h.textUsed < 0)
    return false;
  const size_t textStart = PeakExplanationTextOffset(h.capacity);
  if (textStart > static_cast<size_t>(h.size)) return false;
  PeakExplanationEntry e{value, kind, kExplanationNoText, {0, 0}, 0};
  if (stringNumber != 0) {
    e.textKind = kExplanationStringNumber;
    e.text = stringNumber;
  } else if (!text.empty()) {
    const size_t at = textStart + static_cast<size_t>(h.textUsed);
    if (at + text.size() + 1 > static_cast<size_t>(h.size)) return false;
    std::memcpy(block + at, text.data(), text.size());
    block[at + text.size()] = 0;
    e.textKind = kExplanationBlockText;
    e.text = static_cast<int32_t>(at);
    h.textUsed += static_cast<int32_t>(text.size() + 1);
  }
  std::memcpy(block + PeakExplanationEntriesOffset() + static_cast<size_t>(h.count) * sizeof e, &e, sizeof e);
  ++h.count;
  std::memcpy(block, &h, sizeof h);
  return true;
}
