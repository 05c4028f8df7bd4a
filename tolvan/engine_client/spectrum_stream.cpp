/*
 * Writes a spectrum to a binary stream and reads it back. The format carries no field names, so
 * the sequence of calls in WriteSpectrumToStream is the format, and ReadSpectrumFromStream must
 * repeat it exactly, with the matching string encoding for each text. Lists go through shared
 * record helpers, and the smallest size of an entry limits the count a damaged stream can ask for.
 * Synonyms are the special case: how they are encoded depends on the spectrum's locator, which is
 * therefore streamed before them.
 */
#include "tolvan/engine_client/spectrum_stream.h"

#include "common/name_codec.h"
#include "tolvan/base/app_code_page_text.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/spectrum_name.h"

namespace tolvan {

namespace {

// Smallest stream size of one entry: bounds a count by the bytes left.
constexpr size_t kPeakBytes = 8;
constexpr size_t kAnnotationBytes = 12;  // three empty strings
// Four 32-bit integers of 4 bytes each, as WriteRiValues writes them.
constexpr size_t kRiValueBytes = 16;

// Always 8 bytes: four for the number, one for each value and two zeros as filling, which
// ReadLocatorBytes reads and ignores.
OutStream& WriteLocatorBytes(OutStream& out, int32_t id, uint8_t b1, uint8_t b2) {
  out.WriteInt32(id);
  out.WriteByte(b1);
  out.WriteByte(b2);
  out.WriteByte(0);
  return out.WriteByte(0);
}

// Reads 8 locator bytes; the fields change only when all of them were there.
bool ReadLocatorBytes(InStream& in, int32_t& id, uint8_t& b1, uint8_t& b2) {
  uint8_t raw[8];
  if (!in.ReadBytes(raw, sizeof raw)) return false;
  // The number is put together with its lowest byte first, whatever the byte order of the machine:
  // 39 30 00 00 in hexadecimal gives 0x3039, or 12345.
  id = static_cast<int32_t>(static_cast<uint32_t>(raw[0]) | static_cast<uint32_t>(raw[1]) << 8 |
                            static_cast<uint32_t>(raw[2]) << 16 | static_cast<uint32_t>(raw[3]) << 24);
  b1 = raw[4];
  b2 = raw[5];
  return true;
}

// The value keeps its former content when the byte cannot be read.
void ReadInt8(InStream& in, int8_t& v) {
  uint8_t b = 0;
  if (in.ReadByte(b)) v = static_cast<int8_t>(b);
}

// A library spectrum's synonyms are in the library form and go as they are. A spectrum held
// in memory holds them as the user reads them; a synonym with a character that the library
// form uses as a code is written marked as UTF-8, so that it reads back as it is, while an
// unmarked one reads in the library form: every synonym of a spectrum in memory was in it
// in the files written before.
void WriteSynonyms(OutStream& out, const Spectrum& s) {
  std::vector<std::string> bytes;
  bytes.reserve(s.Synonyms.size());
  const bool libraryForm = NameInLibraryForm(s.Locator);
  for (const std::string& synonym : s.Synonyms) {
    // Decoding is tried as a test: if it would change the synonym, the plain form would read back
    // differently, so the marked form is written. Synonyms in the library form are not tested.
    const bool mark = !libraryForm && DecodeNameCodes(synonym) != synonym;
    bytes.push_back(mark ? MarkedUtf8Bytes(synonym, kAppCPStringLimit) : AppCodePageBytes(synonym, kAppCPStringLimit));
  }
  WriteByteStringArray(out, bytes);
}

void ReadSynonyms(InStream& in, Spectrum& s) {
  std::vector<std::string> bytes;
  ReadByteStringArray(in, bytes);
  // After a failed read the spectrum keeps the synonyms it had.
  if (!in.good()) return;
  // The answer must be the same as when writing, so s.Locator has to be filled from the stream
  // before this runs.
  const bool libraryForm = NameInLibraryForm(s.Locator);
  s.Synonyms.clear();
  for (const std::string& item : bytes) {
    std::string text = AppCodePageText(item);
    // Decoding applies only to unmarked synonyms of a spectrum in memory; a marked one already
    // holds the final text, and decoding it would alter its characters.
    if (!libraryForm && !IsMarkedUtf8(item)) text = DecodeNameCodes(text);
    s.Synonyms.push_back(std::move(text));
  }
}

}  // namespace

OutStream& WritePeakList(OutStream& out, const std::vector<SpectrumPeak>& peaks) {
  return WriteRecordVector(out, peaks, [](OutStream& o, const SpectrumPeak& p) {
    o.WriteInt32(p.mz);
    o.WriteInt32(p.abundance);
  });
}

InStream& ReadPeakList(InStream& in, std::vector<SpectrumPeak>& peaks) {
  // The entry size passed along bounds the count: with 80 bytes left there can be at most 10 peaks
  // of 8 bytes.
  return ReadRecordVector(in, peaks, [](InStream& i, SpectrumPeak& p) {
    i.ReadInt32(p.mz);
    i.ReadInt32(p.abundance);
  }, kPeakBytes);
}

OutStream& WritePeakAnnotations(OutStream& out, const std::vector<PeakAnnotation>& annotations) {
  return WriteRecordVector(out, annotations, [](OutStream& o, const PeakAnnotation& a) {
    WriteStreamString(o, a.mz);
    WriteStreamString(o, a.abundance);
    WriteStreamString(o, a.text);
  });
}

InStream& ReadPeakAnnotations(InStream& in, std::vector<PeakAnnotation>& annotations) {
  return ReadRecordVector(in, annotations, [](InStream& i, PeakAnnotation& a) {
    ReadStreamString(i, a.mz);
    ReadStreamString(i, a.abundance);
    ReadStreamString(i, a.text);
  }, kAnnotationBytes);
}

OutStream& WriteRiValues(OutStream& out, const std::vector<SpectrumRiValue>& values) {
  return WriteRecordVector(out, values, [](OutStream& o, const SpectrumRiValue& v) {
    // The column takes a full 32 bits here, unlike in the engine record, where it is a single
    // byte.
    o.WriteInt32(v.column);
    o.WriteInt32(v.index);
    o.WriteInt32(v.deviation);
    o.WriteInt32(v.count);
  });
}

InStream& ReadRiValues(InStream& in, std::vector<SpectrumRiValue>& values) {
  return ReadRecordVector(in, values, [](InStream& i, SpectrumRiValue& v) {
    i.ReadInt32(v.column);
    i.ReadInt32(v.index);
    i.ReadInt32(v.deviation);
    i.ReadInt32(v.count);
  }, kRiValueBytes);
}

// A field added, removed or moved here shifts everything after it, so the reader has to change in
// the same way, and streams already written would no longer line up.
OutStream& WriteSpectrumToStream(OutStream& out, const Spectrum& s) {
  out.WriteInt32(s.IdNumber);
  out.WriteInt32(s.CasNumber);
  out.WriteInt32(s.RegistryNumber);
  out.WriteInt32(s.NominalMW);
  out.WriteInt32(s.ExtraNumber);
  out.WriteInt32(s.IdExtension);
  // Name, contributor and comment use the code page form and the formula the plain one; the reader
  // must use the same form for each.
  WriteStreamStringAppCP(out, s.Name);
  WriteStreamString(out, s.Formula);
  WriteStreamStringAppCP(out, s.Contributor);
  WriteStreamStringAppCP(out, s.Comment);
  WritePeakList(out, s.Peaks);
  out.WriteUInt32(s.OtherDbFlags);
  WriteLocatorBytes(out, s.Locator.id, s.Locator.extra, static_cast<uint8_t>(s.Locator.library));
  WriteLocatorBytes(out, s.StructureLocator.id, s.StructureLocator.source,
                    static_cast<uint8_t>(s.StructureLocator.index));
  out.WriteInt32(s.RecordStamp);
  WriteSynonyms(out, s);
  WriteStringArrayAppCP(out, s.ExtraFields);
  out.WriteUInt32(s.PrecursorMz);
  out.WriteUInt32(s.ExactMass);
  WritePeakAnnotations(out, s.Annotations);
  WriteRiValues(out, s.RiValues);
  // The signed bytes go out as their bit pattern, -1 as 255, and ReadInt8 turns them back.
  out.WriteByte(static_cast<uint8_t>(s.IonMode));
  out.WriteByte(static_cast<uint8_t>(s.SpareByte1));
  out.WriteByte(static_cast<uint8_t>(s.SpareByte2));
  out.WriteByte(static_cast<uint8_t>(s.Charge));
  return WriteMolecule(out, s.Structure.molecule());
}

InStream& ReadSpectrumFromStream(InStream& in, Spectrum& s) {
  // A stream that has already failed leaves the spectrum untouched. A failure further on can leave
  // it partly filled, so the caller has to check the returned stream before using the spectrum.
  if (!in.good()) return in;
  in.ReadInt32(s.IdNumber);
  in.ReadInt32(s.CasNumber);
  in.ReadInt32(s.RegistryNumber);
  in.ReadInt32(s.NominalMW);
  in.ReadInt32(s.ExtraNumber);
  in.ReadInt32(s.IdExtension);
  ReadStreamStringAppCP(in, s.Name);
  ReadStreamString(in, s.Formula);
  ReadStreamStringAppCP(in, s.Contributor);
  ReadStreamStringAppCP(in, s.Comment);
  ReadPeakList(in, s.Peaks);
  in.ReadUInt32(s.OtherDbFlags);
  uint8_t library = 0;
  // The library number is read as an unsigned byte and assigned only when all eight bytes were
  // there, so a short stream does not overwrite it with 0.
  if (ReadLocatorBytes(in, s.Locator.id, s.Locator.extra, library)) s.Locator.library = static_cast<int8_t>(library);
  uint8_t index = 0;
  if (ReadLocatorBytes(in, s.StructureLocator.id, s.StructureLocator.source, index)) {
    s.StructureLocator.index = static_cast<int8_t>(index);
  }
  in.ReadInt32(s.RecordStamp);
  // Relies on the locator read above, which decides how the synonyms are decoded.
  ReadSynonyms(in, s);
  ReadStringArrayAppCP(in, s.ExtraFields);
  in.ReadUInt32(s.PrecursorMz);
  in.ReadUInt32(s.ExactMass);
  ReadPeakAnnotations(in, s.Annotations);
  ReadRiValues(in, s.RiValues);
  ReadInt8(in, s.IonMode);
  ReadInt8(in, s.SpareByte1);
  ReadInt8(in, s.SpareByte2);
  ReadInt8(in, s.Charge);
  s.Structure.ReadStructure(in);
  return in;
}

}  // namespace tolvan
