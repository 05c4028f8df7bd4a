/*
 * Saves a spectrum record as MSP text with its structure in a binary side file, and reads that
 * side file back. SaveSpectrumArchive derives the side path, builds the structure bytes, then
 * writes the text file and after it the side file, or removes a side file that no longer applies.
 * ReadStructureSideFile goes the other way: the header selects the current layout or the older
 * fixed image, and the matching reader fills a local record that is handed over only on success.
 * WriteStbStructure and ReadStbStructure must agree on the order and width of each value, so a
 * change to one needs the same change in the other.
 */
#include "brenzik/input/msp_archive.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "common/structure_validation.h"
#include "platform/files.h"

namespace brenzik {
namespace {

// The text is 42 characters; the terminating zero is the 43rd byte and belongs to the file. Both
// headers have the same length, so the reader can cut off the body before it knows which kind it
// has.
constexpr char kStbHeader[43] = "Structure binary file. Do not modify!   \r\n";
constexpr char kOldStbHeader[43] = "STDATA binary image file. Do not modify!\r\n";
constexpr size_t kOldImageBytes = 6420;

// A whole number as one; anything else with the fewest digits that read back exactly.
std::string NumberText(double value) {
  // Below 1e15 a whole double converts to long long exactly. The checks come first because casting
  // an infinite or huge value would be undefined.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  char text[32];
  // Without a format or precision, to_chars gives the shortest text that reads back to the same
  // double, whatever the locale: 55.0548 stays "55.0548". The 32 bytes hold any such result.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Low byte first: 258 goes out as 02 01. Wider values lose their upper bits here, so the caller
// has to check the range itself.
void PutInt16(std::string& out, int32_t value) {
  const uint16_t v = static_cast<uint16_t>(value);
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// A cursor over the body in which each read checks the bytes left and, if there are too few,
// returns false without moving. It holds a reference, so the string has to outlive the reader and
// any pointer Skip hands out.
class ByteReader {
 public:
  explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}
  bool Int16(int32_t& value) {
    if (pos_ + 2 > bytes_.size()) return false;
    // Going through unsigned char keeps a byte of 0x80 or more from spreading its sign into the
    // other byte; the sign of the whole value comes back with the int16_t cast.
    const uint16_t v = static_cast<uint16_t>(static_cast<unsigned char>(bytes_[pos_]) |
                                             static_cast<unsigned char>(bytes_[pos_ + 1]) << 8);
    value = static_cast<int16_t>(v);
    pos_ += 2;
    return true;
  }
  bool Byte(uint8_t& value) {
    if (pos_ >= bytes_.size()) return false;
    value = static_cast<uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool Skip(size_t n, const char** at) {
    if (pos_ + n > bytes_.size()) return false;
    *at = bytes_.data() + pos_;
    pos_ += n;
    return true;
  }

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

// Does no bounds check: the caller must have made sure that offset + 3 lies within the image.
int32_t ReadLe32(const std::string& image, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(image[offset + i]);
  return static_cast<int32_t>(v);
}

}  // namespace

std::string FormatMspCas(int32_t cas) {
  if (cas <= 0) return "-----";
  std::string digits = std::to_string(cas);
  // Three digits are the least the two inserts can work on; with fewer, size() - 4 would wrap
  // round and insert would throw.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 1, "-");
  // The first dash has already made the text one longer, so 4 from the end leaves two digits
  // between the dashes: "50000", "5000-0", "50-00-0".
  digits.insert(digits.size() - 4, "-");
  return digits;
}

std::string WriteMspRecord(const SpectrumTextRecord& record) {
  std::string out;
  // strnlen stops at the end of the array, so a field filled to its last byte without a terminator
  // is not read past.
  const auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
  out += "Name: " + text(record.name, sizeof record.name) + "\r\n";
  if (record.comment[0]) out += "Comments: " + text(record.comment, sizeof record.comment) + "\r\n";
  if (record.formula[0]) out += "Formula: " + text(record.formula, sizeof record.formula) + "\r\n";
  if (record.contributor[0]) out += "Contributor: " + text(record.contributor, sizeof record.contributor) + "\r\n";
  if (record.molecularWeight != 0)
    out += "MW: " + std::to_string(static_cast<long long>(record.molecularWeight)) + "\r\n";
  // The file reader takes the DB# number for the registry number when no EPA# gives one: a
  // registry number that is the DB# number goes without an EPA# of its own, so that a saved
  // file reads back to what writes it again.
  const bool registryLine = record.registryNumber != 0 && record.registryNumber != record.databaseId;
  if (record.casNumber != 0 || registryLine) {
    // An EPA# alone still needs this line, with the dashes standing for the missing CAS number:
    // "CAS#: -----;  EPA#: 123".
    out += "CAS#: " + FormatMspCas(record.casNumber);
    if (registryLine) out += ";  EPA#: " + std::to_string(static_cast<uint32_t>(record.registryNumber));
    out += "\r\n";
  }
  // The precursor ion of a tandem spectrum, keyed as tandem libraries key it.
  if (record.precursorMz > 0) out += "PrecursorMZ: " + NumberText(record.precursorMz) + "\r\n";
  if (record.precursorType[0])
    out += "Precursor_type: " + text(record.precursorType, sizeof record.precursorType) + "\r\n";
  if (record.ionMode == 'P' || record.ionMode == 'N') out += std::string("Ion_mode: ") + record.ionMode + "\r\n";
  // The clamped count serves both the "Num Peaks" line and the loops, so the number stated matches
  // the peaks written and the arrays are not overrun.
  const int count = std::clamp(record.peakCount, 0, kTextRecordMaxPeaks);
  out += "DB#: " + std::to_string(record.databaseId) + "\r\nNum Peaks: " + std::to_string(count);
  // Abundances go out on the scale the file reader brings them to, so that reading the file
  // changes none of them and a second save writes the same bytes.
  const double largest = count > 0 ? *std::max_element(record.abundance, record.abundance + count) : 0;
  for (int i = 0; i < count; ++i) {
    // The break comes before each row of five, so the first one also ends the "Num Peaks" line.
    // Seven peaks make rows of five and two.
    if (i % 5 == 0) out += "\r\n";
    const double abundance = largest > 0 ? ScaleAbundanceTo999(record.abundance[i], largest) : record.abundance[i];
    out += NumberText(record.mz[i]) + " " + NumberText(abundance) + "; ";
  }
  // Ends the last row, or the "Num Peaks" line if there are no peaks, and adds the blank line that
  // closes the record.
  out += "\r\n\r\n";
  return out;
}

std::optional<std::string> WriteStbStructure(const StructureRecord& s) {
  const StructureRecordCounts c = CheckedStructureCounts(s);
  // The side file holds 16-bit values: anything wider is refused, never wrapped.
  bool fits = true;
  std::string out;
  // A misfit is only remembered here. The bytes go on being built, and the whole body is thrown
  // away at the end if any value was out of range.
  const auto put = [&out, &fits](int32_t value) {
    fits = fits && value >= INT16_MIN && value <= INT16_MAX;
    PutInt16(out, value);
  };
  put(s.bondEndCount);
  put(c.points);
  for (int i = 0; i < c.points; ++i) {
    // Points go out y first, while rings and labels go out x first. The reader keeps to the same
    // order.
    put(s.pointY[i]);
    put(s.pointX[i]);
    // One byte follows each point, taken first from the bond types and then from the stereo marks:
    // with 127 bond slots, point 126 carries the last type and point 127 the stereo of bond 0.
    out += static_cast<char>(i < kStructureMaxBonds ? s.bondType[i] : s.bondStereo[i - kStructureMaxBonds]);
  }
  put(c.rings);
  put(s.mode);
  for (int i = 0; i < c.rings; ++i) {
    put(s.ringX[i]);
    put(s.ringY[i]);
  }
  put(c.labels);
  // The text width is stored so that a reader can step over labels of another width than its own.
  put(kStructureLabelSlot);
  for (int i = 0; i < c.labels; ++i) {
    put(s.labelX[i]);
    put(s.labelY[i]);
    out += static_cast<char>(s.labelPoint[i]);
    out.append(s.labelText + i * kStructureLabelSlot, kStructureLabelSlot);
  }
  if (!fits) return std::nullopt;
  return out;
}

// Clears the record and fills it as it goes, so after a false return it may be half filled and
// must not be used.
bool ReadStbStructure(const std::string& body, StructureRecord* s) {
  std::memset(s, 0, sizeof *s);
  ByteReader in(body);
  int32_t bondEnds = 0, points = 0;
  if (!in.Int16(bondEnds) || !in.Int16(points) || points < 0) return false;
  for (int32_t i = 0; i < points; ++i) {
    int32_t y = 0, x = 0;
    uint8_t bondByte = 0;
    if (!in.Int16(y) || !in.Int16(x) || !in.Byte(bondByte)) return false;
    // Points beyond the record's room are still read, to bring the cursor to the ring section.
    if (i >= kStructureMaxPoints) continue;
    s->pointX[i] = x;
    s->pointY[i] = y;
    if (i < kStructureMaxBonds) s->bondType[i] = bondByte;
    else s->bondStereo[i - kStructureMaxBonds] = static_cast<int8_t>(bondByte);
  }
  s->pointCount = std::min(points, kStructureMaxPoints);
  // Bonds are point pairs among the points kept.
  if (bondEnds < 0 || bondEnds % 2 != 0 || bondEnds > s->pointCount) return false;
  s->bondEndCount = bondEnds;
  int32_t rings = 0, radius = 0;
  if (!in.Int16(rings) || !in.Int16(radius) || rings < 0) return false;
  s->mode = radius;
  for (int32_t i = 0; i < rings; ++i) {
    int32_t x = 0, y = 0;
    if (!in.Int16(x) || !in.Int16(y)) return false;
    if (i < kStructureMaxRings) {
      s->ringX[i] = x;
      s->ringY[i] = y;
    }
  }
  s->ringCount = std::min(rings, kStructureMaxRings);
  int32_t labels = 0, width = 0;
  if (!in.Int16(labels) || !in.Int16(width) || labels < 0 || width < 0) return false;
  int kept = 0;
  for (int32_t i = 0; i < labels; ++i) {
    int32_t x = 0, y = 0;
    uint8_t point = 0;
    const char* text = nullptr;
    if (!in.Int16(x) || !in.Int16(y) || !in.Byte(point) || !in.Skip(static_cast<size_t>(width), &text)) return false;
    if (kept >= kStructureMaxLabels) continue;
    if (point >= s->pointCount) return false;  // a label of a point the file does not have
    s->labelX[kept] = x;
    s->labelY[kept] = y;
    s->labelPoint[kept] = point;
    // At most one byte less than the slot is copied, so the zero left by the clearing ends the
    // text.
    std::memcpy(s->labelText + kept * kStructureLabelSlot, text, std::min(width, kStructureLabelSlot - 1));
    ++kept;
  }
  s->labelCount = kept;
  return ValidateStructureRecord(*s);
}

int ConvertOldStructureRecord(StructureRecord* out, const std::string& image) {
  std::memset(out, 0, sizeof *out);
  // The size check covers all fixed offsets below: with counts clamped to 200, the last label text
  // ends at 5220 + 6 * 200 = 6420.
  if (image.size() < kOldImageBytes) return 0;
  constexpr int kImageSlots = 200;
  const int points = std::clamp(ReadLe32(image, 1604), 0, kImageSlots);
  for (int i = 0; i < points; ++i) {
    out->pointX[i] = ReadLe32(image, 4 * i);
    out->pointY[i] = ReadLe32(image, 800 + 4 * i);
    if (i < kStructureMaxBonds) out->bondType[i] = static_cast<uint8_t>(image[1608 + i]);
  }
  out->pointCount = points;
  // A bond needs both its points; the bond-type bytes hold 127 bonds.
  out->bondEndCount = std::clamp(ReadLe32(image, 1600), 0, std::min(points, 2 * kStructureMaxBonds)) & ~1;
  const int rings = std::clamp(ReadLe32(image, 3408), 0, kImageSlots);
  for (int i = 0; i < rings; ++i) {
    out->ringX[i] = ReadLe32(image, 1808 + 4 * i);
    out->ringY[i] = ReadLe32(image, 2608 + 4 * i);
  }
  out->ringCount = rings;
  out->mode = ReadLe32(image, 5016);
  const int labels = std::clamp(ReadLe32(image, 5012), 0, kImageSlots);
  int kept = 0;
  for (int i = 0; i < labels; ++i) {
    const uint8_t point = static_cast<uint8_t>(image[5020 + i]);
    if (point >= points) continue;  // a label of a point the image does not have
    out->labelX[kept] = ReadLe32(image, 3412 + 4 * i);
    out->labelY[kept] = ReadLe32(image, 4212 + 4 * i);
    out->labelPoint[kept] = point;
    // Texts lie 6 bytes apart in the image, of which 5 are taken. Dropped labels leave no gap,
    // since kept moves on only for those stored.
    std::memcpy(out->labelText + kept * kStructureLabelSlot, image.data() + 5220 + 6 * i, 5);
    ++kept;
  }
  out->labelCount = kept;
  return 1;
}

std::filesystem::path StructureSidePath(const std::filesystem::path& mspPath) {
  const std::string text = mspPath.string();
  const size_t dot = text.rfind('.');
  // The dot must stand exactly four characters from the end, so a dot in a folder name or a longer
  // extension gives an empty path.
  if (dot == std::string::npos || text.size() - dot != 4) return {};
  std::string extension = text.substr(dot + 1);
  for (char& ch : extension) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (extension != "MSP") return {};
  return text.substr(0, dot + 1) + "STB";
}

bool SaveSpectrumArchive(const std::filesystem::path& path, const SpectrumTextRecord& record,
                         const StructureRecord* structure, std::string* error) {
  const std::filesystem::path side = StructureSidePath(path);
  if (side.empty()) {
    *error = "Cannot save to " + path.string() + " file";
    return false;
  }
  const bool hasStructure = structure != nullptr && structure->pointCount > 0;
  if (record.peakCount <= 0 && !hasStructure) {
    *error = "Nothing to save";
    return false;
  }
  // Everything is made before anything is written, and each file is replaced whole.
  std::optional<std::string> body;
  if (hasStructure) {
    body = WriteStbStructure(*structure);
    if (!body) {
      *error = "Cannot save structure to " + side.string() + " file: its coordinates exceed the side file's range";
      return false;
    }
  }
  // A structure alone is kept with an empty spectrum file beside it: the pair reopens as the structure.
  if (!platform::WriteFileAtomically(path, record.peakCount > 0 ? WriteMspRecord(record) : std::string())) {
    *error = "Cannot save to " + path.string() + " file";
    return false;
  }
  if (!hasStructure) {
    // An older side file would bring back a structure this spectrum does not have.
    std::error_code ec;
    // Removing a file that is not there sets no error, so a spectrum that never had a side file
    // passes.
    std::filesystem::remove(side, ec);
    if (ec) {
      *error = "Cannot remove the old structure file " + side.string();
      return false;
    }
    return true;
  }
  if (!platform::WriteFileAtomically(side, std::string(kStbHeader, sizeof kStbHeader) + *body)) {
    *error = "Cannot save structure to " + side.string() + " file";
    return false;
  }
  return true;
}

bool ReadStructureSideFile(const std::filesystem::path& mspPath, StructureRecord* structure) {
  const std::filesystem::path side = StructureSidePath(mspPath);
  if (side.empty()) return false;
  const std::optional<std::string> sideBytes = platform::ReadWholeFile(side);
  if (!sideBytes) return false;
  const std::string& all = *sideBytes;
  // Must come before the comparisons, which read a full header from the bytes.
  if (all.size() < sizeof kStbHeader) return false;
  const std::string body = all.substr(sizeof kStbHeader);
  StructureRecord read{};
  if (std::memcmp(all.data(), kStbHeader, sizeof kStbHeader) == 0) {
    if (!ReadStbStructure(body, &read)) return false;
  } else if (std::memcmp(all.data(), kOldStbHeader, sizeof kOldStbHeader) == 0) {
    if (ConvertOldStructureRecord(&read, body) == 0) return false;
  } else {
    return false;
  }
  std::memcpy(structure, &read, sizeof read);
  return true;
}

}  // namespace brenzik
