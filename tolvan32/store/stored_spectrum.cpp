/*
 * Moves a spectrum between the fixed-size engine record, the StoredSpectrum kept in memory, and
 * two byte forms: a compact structure and canonical bytes for hashing. SpectrumFromRecord and
 * SpectrumToRecord are the two directions of the record exchange and share one split of the
 * identifier into a low and a high half. Both byte forms are built from varints, and the canonical
 * bytes end with the encoded structure, so a change to EncodeStructure changes them too. The
 * functions share no state; what is reused between calls is the room inside strings and vectors
 * the caller passes in.
 */
#include "tolvan32/store/stored_spectrum.h"

#include <algorithm>
#include <cstring>

namespace tolvan32 {
namespace {

// Puts `text` at `lines[at]`, into the room a string there already has.
void AssignAt(std::vector<std::string>& lines, size_t at, std::string_view text) {
  // Callers count `at` up from 0, so it is at most lines.size() and the append lands exactly at
  // `at`.
  if (at < lines.size()) lines[at].assign(text);
  else lines.emplace_back(text);
}

// Cuts text that is too long to size - 1 bytes, so the field always ends in a zero byte; clearing
// it first leaves nothing of an earlier, longer text behind.
void CopyField(const std::string& text, char* field, size_t size) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Seven bits a byte, lowest first, the high bit meaning that more follow: 300 becomes 0xAC 0x02.
void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// The same numbers and texts written into room made beforehand (the canonical bytes of every
// spectrum a build stores: no check for room at each byte).
class RoomWriter {
 public:
  // Nothing here checks bounds: `at` must point to room for everything written, which
  // CanonicalBytesInto works out beforehand.
  explicit RoomWriter(char* at) : at_(at) {}
  char* end() const { return at_; }
  void Varint(uint64_t v) {
    while (v >= 0x80) {
      *at_++ = static_cast<char>((v & 0x7F) | 0x80);
      v >>= 7;
    }
    *at_++ = static_cast<char>(v);
  }
  // A negative number is widened to 64 bits with its sign, so -1 takes the full ten bytes; the
  // room reckoned for each number has to allow for that.
  void Int(int64_t v) { Varint(static_cast<uint64_t>(v)); }
  void Text(std::string_view t) {
    Varint(t.size());
    std::memcpy(at_, t.data(), t.size());
    at_ += t.size();
  }

 private:
  char* at_;
};

constexpr size_t kVarintRoom = 10;  // a 64-bit number, 7 bits a byte

// Takes the bytes it reads off the front of `in`, on failure too. False when the input ends inside
// a number or a tenth byte still asks for more.
bool GetVarint(std::string_view& in, uint64_t* v) {
  *v = 0;
  for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
    const auto b = static_cast<uint8_t>(in.front());
    in.remove_prefix(1);
    *v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

uint8_t KindByte(LibraryKind kind, int32_t id) {
  const auto k = static_cast<uint8_t>(kind);
  // Only user libraries get the bit here, and only when the identifier does not fit in 16 bits:
  // 65535 goes without it, 65536 has it.
  if (kind == LibraryKind::kUser && static_cast<uint32_t>(id) > 0xFFFF) return k | kWideUserIdBit;
  return k;
}

// The view points into `strings` and dies with any change to them. A bare "$:28" without a value
// is passed over and the search goes on.
std::string_view InchiKeyIn(const std::vector<std::string>& strings) {
  for (const auto& s : strings)
    if (s.size() > 4 && s.compare(0, 4, "$:28") == 0) return std::string_view(s).substr(4);
  return "";  // empty, yet never a null pointer (SQLite would store that as NULL)
}

}  // namespace

std::string InchiKeyOf(const std::vector<std::string>& strings) { return std::string(InchiKeyIn(strings)); }

std::string StoredSpectrum::InchiKey() const { return InchiKeyOf(strings); }

std::string_view StoredSpectrum::InchiKeyView() const { return InchiKeyIn(strings); }

int32_t RecordIdentifier(const EngineSpectrumRecord& record) {
  const auto kindByte = static_cast<uint8_t>(static_cast<uint32_t>(record.idExtension) >> 24);
  uint32_t id = static_cast<uint32_t>(record.idLow) & 0xFFFF;
  // Undoes the split made by SpectrumToRecord: a low half of 4464 and a high half of 1 give 65536
  // + 4464 = 70000. Without a wide bit the low half of the extension is ignored.
  if (kindByte & kIdExtensionWideIdBits) id |= (static_cast<uint32_t>(record.idExtension) & 0xFFFF) << 16;
  return static_cast<int32_t>(id);
}

// The peak count is checked before `out` is touched, so a refused record leaves `out` as it was.
bool SpectrumFromRecord(const EngineSpectrumRecord& r, StoredSpectrum* out, std::string* why) {
  if (r.peakCount < 0 || r.peakCount > kEngineMaxPeaks) {
    if (why) *why = "peak count outside 0..800";
    return false;
  }
  // Starting from a fresh spectrum puts whatever the record does not set, such as riDefaultType or
  // a structure from the previous record, back to its default.
  StoredSpectrum s;
  // The texts and lists of `out` lend their room: a caller that reads record after record
  // into one spectrum makes no allocations for them.
  s.name.swap(out->name);
  s.formula.swap(out->formula);
  s.text.swap(out->text);
  s.peaks.swap(out->peaks);
  s.strings.swap(out->strings);
  s.annotations.swap(out->annotations);
  s.id = RecordIdentifier(r);
  s.stamp = r.recordStamp;
  s.casNumber = r.casNumber;
  s.registryNumber = r.registryNumber;
  s.nominalMW = r.nominalMW;
  s.extraNumber = r.extraNumber;
  s.otherDbFlags = r.otherDbFlags;
  // The limit of one less than the field keeps the read inside it even when no zero byte is there.
  s.name.assign(r.name, strnlen(r.name, sizeof r.name - 1));
  s.formula.assign(r.formula, strnlen(r.formula, sizeof r.formula - 1));
  s.text.assign(r.text, strnlen(r.text, sizeof r.text - 1));
  s.textIsContributor = r.textIsContributor != 0;
  s.peaks.resize(static_cast<size_t>(r.peakCount));
  for (int i = 0; i < r.peakCount; ++i) s.peaks[i] = {r.peakMz[i], r.peakAbundance[i]};

  // Counts the strings taken from this record. The vector may still hold more from an earlier one,
  // which the resize after the loop drops.
  size_t strings = 0;
  if (r.stringList && r.stringListSize > 0 && r.stringListCount > 0) {
    const char* p = r.stringList;
    const char* end = r.stringList + r.stringListSize;
    for (int i = 0; i < r.stringListCount && p < end; ++i) {
      const size_t len = strnlen(p, static_cast<size_t>(end - p));
      // strnlen stopped at the end of the buffer, so this last text may be cut short and is left
      // out; the strings before it are kept.
      if (p + len == end) break;  // no terminator inside the buffer
      AssignAt(s.strings, strings++, std::string_view(p, len));
      p += len + 1;
    }
  }
  s.strings.resize(strings);
  size_t annotations = 0;
  if (r.annotationBuffer && r.annotationBufferSize > 0 && r.annotationLines && r.annotationLineCount > 0) {
    const char* begin = r.annotationBuffer;
    const char* end = begin + r.annotationBufferSize;
    // The line count is held to the capacity of the pointer array, so a count larger than the
    // array never reads past it.
    const int count = std::min(r.annotationLineCount, std::max(r.annotationLineCapacity, 0));
    for (int i = 0; i < count; ++i) {
      const char* line = r.annotationLines[i];
      // Each line must start inside the annotation buffer, since its length is measured against
      // that buffer's end. The first one that does not ends the list.
      if (line == nullptr || line < begin || line >= end) break;
      const size_t len = strnlen(line, static_cast<size_t>(end - line));
      if (line + len == end) break;
      AssignAt(s.annotations, annotations++, std::string_view(line, len));
    }
  }
  s.annotations.resize(annotations);
  s.ionMode = r.ionMode;
  s.spareByte1 = r.spareByte1;
  s.spareByte2 = r.spareByte2;
  s.charge = r.charge;
  s.precursorMz = r.precursorMz;
  s.exactMass = r.exactMass;
  s.riCountByte = r.riCountByte;
  std::memcpy(s.riColumns.data(), r.riColumns, sizeof r.riColumns);
  std::memcpy(s.riValues.data(), r.riValues, sizeof r.riValues);
  // A structure with no points, labels or bond ends counts as none, which matches the cleared
  // structure SpectrumToRecord writes for a spectrum without one.
  if (r.structure.pointCount > 0 || r.structure.labelCount > 0 || r.structure.bondEndCount > 0)
    s.structure = r.structure;
  *out = std::move(s);
  return true;
}

// The caller sets the buffer pointers, their sizes and the line capacity in `r` beforehand; they
// are read here and left unchanged.
void SpectrumToRecord(const StoredSpectrum& s, RecordLocation where, EngineSpectrumRecord* r) {
  const uint8_t kindByte = KindByte(where.kind, s.id);
  r->idLow = s.id & 0xFFFF;
  // The kind byte goes into the top 8 bits and the high half of the identifier into the low 16,
  // the latter only when a wide bit tells RecordIdentifier to read it.
  r->idExtension = static_cast<int32_t>(static_cast<uint32_t>(kindByte) << 24 |
                                        ((kindByte & kIdExtensionWideIdBits) ? (static_cast<uint32_t>(s.id) >> 16) : 0));
  r->casNumber = s.casNumber;
  r->registryNumber = s.registryNumber;
  r->nominalMW = s.nominalMW;
  r->extraNumber = s.extraNumber;
  CopyField(s.name, r->name, sizeof r->name);
  CopyField(s.formula, r->formula, sizeof r->formula);
  const int n = static_cast<int>(std::min<size_t>(s.peaks.size(), kEngineMaxPeaks));
  r->peakCount = n;
  // Both arrays are cleared whole, so slots past peakCount hold no peaks of a record read earlier.
  std::memset(r->peakMz, 0, sizeof r->peakMz);
  std::memset(r->peakAbundance, 0, sizeof r->peakAbundance);
  for (int i = 0; i < n; ++i) {
    r->peakMz[i] = s.peaks[i].mz;
    r->peakAbundance[i] = s.peaks[i].abundance;
  }
  r->otherDbFlags = s.otherDbFlags;
  r->locatorId = s.id;
  r->locatorExtra = 0;
  r->locatorLibrary = where.position;
  if (s.structure) {
    r->structureId = s.id;
    r->structureSource = 28;  // the structure store of a library
    r->structureIndex = where.position;
    r->structure = *s.structure;
  } else {
    r->structureId = 0;
    r->structureSource = 0;
    r->structureIndex = 0;
    std::memset(&r->structure, 0, sizeof r->structure);
  }
  // The caller's buffers get what is handed over, each text with its terminator, and no
  // more: clearing a whole annotation buffer (140,000 bytes) for every hit read was most of
  // the cost of reading a hit list.
  r->stringListCount = 0;
  if (r->stringList && r->stringListSize > 0) {
    size_t used = 0;
    for (const auto& str : s.strings) {
      // The first string that does not fit ends the list, even if a later one would: texts of 3
      // and 5 bytes need 4 + 6 = 10 bytes, and with 9 only the first is stored and counted.
      if (used + str.size() + 1 > static_cast<size_t>(r->stringListSize)) break;
      std::memcpy(r->stringList + used, str.data(), str.size());
      r->stringList[used + str.size()] = '\0';
      used += str.size() + 1;
      ++r->stringListCount;
    }
    if (used < static_cast<size_t>(r->stringListSize)) r->stringList[used] = '\0';
  }
  CopyField(s.text, r->text, sizeof r->text);
  r->textIsContributor = s.textIsContributor ? 1 : 0;
  r->ionMode = s.ionMode;
  r->spareByte1 = s.spareByte1;
  r->spareByte2 = s.spareByte2;
  r->charge = s.charge;
  r->recordStamp = s.stamp;
  r->annotationLineCount = 0;
  if (r->annotationBuffer && r->annotationBufferSize > 0 && r->annotationLines && r->annotationLineCapacity > 0) {
    size_t used = 0;
    for (const auto& line : s.annotations) {
      if (r->annotationLineCount >= r->annotationLineCapacity) break;
      if (used + line.size() + 1 > static_cast<size_t>(r->annotationBufferSize)) break;
      std::memcpy(r->annotationBuffer + used, line.data(), line.size());
      r->annotationBuffer[used + line.size()] = '\0';
      // The pointers lead into the caller's own buffer and hold only as long as it does.
      r->annotationLines[r->annotationLineCount++] = r->annotationBuffer + used;
      used += line.size() + 1;
    }
    if (used < static_cast<size_t>(r->annotationBufferSize)) r->annotationBuffer[used] = '\0';
  }
  r->precursorMz = s.precursorMz;
  r->exactMass = s.exactMass;
  r->riCountByte = s.riCountByte;
  std::memcpy(r->riColumns, s.riColumns.data(), sizeof r->riColumns);
  std::memcpy(r->riValues, s.riValues.data(), sizeof r->riValues);
}

// Writes pairs of a zero count and a literal count, each followed by its literal bytes. Five
// zeros, then 7 0 9, then zeros to the end become (5, 3) 7 0 9 and (rest, 0). It works on the raw
// bytes of StructureRecord, so the form depends on that type's exact layout.
std::string EncodeStructure(const StructureRecord& structure) {
  const auto* p = reinterpret_cast<const unsigned char*>(&structure);
  const size_t n = sizeof structure;
  std::string out;
  size_t i = 0;
  while (i < n) {
    size_t zeros = 0;
    while (i + zeros < n && p[i + zeros] == 0) ++zeros;
    size_t lit = 0;
    // A literal run ends at the next run of at least four zero bytes.
    while (i + zeros + lit < n) {
      const size_t at = i + zeros + lit;
      if (p[at] == 0 && at + 3 < n && p[at + 1] == 0 && p[at + 2] == 0 && p[at + 3] == 0) break;
      // Fewer than four bytes are left here, too few for the test above. If they are all zero they
      // still end the literal run and go out as a zero count.
      if (p[at] == 0 && at + 3 >= n) {
        bool rest = true;
        for (size_t k = at; k < n; ++k) rest = rest && p[k] == 0;
        if (rest) break;
      }
      ++lit;
    }
    PutVarint(out, zeros);
    PutVarint(out, lit);
    out.append(reinterpret_cast<const char*>(p + i + zeros), lit);
    i += zeros + lit;
  }
  return out;
}

// `out` is cleared first and filled as pairs arrive, so after a failure it may hold part of a
// structure.
bool DecodeStructure(std::string_view in, StructureRecord* out) {
  auto* p = reinterpret_cast<unsigned char*>(out);
  const size_t n = sizeof *out;
  std::memset(p, 0, n);
  size_t i = 0;
  while (!in.empty()) {
    uint64_t zeros = 0, lit = 0;
    if (!GetVarint(in, &zeros) || !GetVarint(in, &lit)) return false;
    // The order matters: zeros is checked against n - i first, so n - i - zeros cannot wrap below
    // zero when the counts are damaged.
    if (zeros > n - i || lit > n - i - zeros || lit > in.size()) return false;
    i += zeros;
    std::memcpy(p + i, in.data(), lit);
    in.remove_prefix(lit);
    i += lit;
  }
  // Input that stops early, empty input included, fails here.
  return i == n;
}

std::string CanonicalBytes(const StoredSpectrum& s) {
  std::string out;
  CanonicalBytesInto(s, out);
  return out;
}

// The order and width of what is written decide the hash, so moving, adding or dropping a field
// makes rows hashed earlier no longer match. Each text and list is preceded by its length or
// count, which keeps "ab", "c" apart from "a", "bc".
void CanonicalBytesInto(const StoredSpectrum& s, std::string& out) {
  const std::string structure = s.structure ? EncodeStructure(*s.structure) : std::string();
  // Room for the most all of it can take: 14 numbers and two for each RI value, four texts
  // and three counts (each length or count a number too), two numbers a peak, the texts of
  // the two lists.
  size_t room = (14 + 2 * kEngineMaxRiValues + 4 + 3 + 2 * s.peaks.size()) * kVarintRoom + s.name.size() +
                s.formula.size() + s.text.size() + structure.size();
  for (const auto& t : s.strings) room += t.size() + kVarintRoom;
  for (const auto& t : s.annotations) room += t.size() + kVarintRoom;
  // Grown when too small; what was there need not be cleared, every byte kept is written below.
  if (out.size() < room) out.resize(room);
  RoomWriter w(out.data());
  // Exactly 14 numbers, the count used in the room above; a field added here must be added there
  // as well, because the writer does not check.
  for (int64_t v : {int64_t{s.casNumber}, int64_t{s.registryNumber}, int64_t{s.nominalMW}, int64_t{s.extraNumber},
                    int64_t{s.otherDbFlags}, int64_t{s.textIsContributor}, int64_t{s.ionMode}, int64_t{s.spareByte1},
                    int64_t{s.spareByte2}, int64_t{s.charge}, int64_t{s.precursorMz}, int64_t{s.exactMass},
                    int64_t{s.riCountByte}, int64_t{s.riDefaultType}})
    w.Int(v);
  for (int i = 0; i < kEngineMaxRiValues; ++i) {
    w.Int(s.riColumns[i]);
    w.Int(s.riValues[i]);
  }
  w.Text(s.name);
  w.Text(s.formula);
  w.Text(s.text);
  w.Varint(s.peaks.size());
  for (const auto& p : s.peaks) {
    w.Int(p.mz);
    w.Int(p.abundance);
  }
  w.Varint(s.strings.size());
  for (const auto& t : s.strings) w.Text(t);
  w.Varint(s.annotations.size());
  for (const auto& t : s.annotations) w.Text(t);
  // A spectrum without a structure writes an empty text here, a single zero length byte.
  w.Text(structure);
  // Cuts off the unused part of the estimate, so the size is exactly the bytes to hash.
  out.resize(static_cast<size_t>(w.end() - out.data()));
}

}  // namespace tolvan32
