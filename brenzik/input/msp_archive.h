#pragma once
// The document's saved form: one MSP text record (lines end with CR LF) and, beside it, the
// structure in a side file of the same name with the extension STB. What is saved opens
// again to the same records: whole-number m/z and abundances are written as whole numbers,
// as older files hold them, and any other value with the digits that read back exactly.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "brenzik/input/spectrum_input.h"
#include "common/structure_record.h"

namespace brenzik {

// The bytes of one saved record. A tandem spectrum's precursor goes into the lines tandem
// libraries give it ("PrecursorMZ:", "Precursor_type:", "Ion_mode:"), which the file reader
// takes back.
std::string WriteMspRecord(const SpectrumTextRecord& record);
// Reads the record at the start of `bytes` into `record` (zero-filled first): the number of
// peaks, or 0 with the reason in `message` ("Number of Peaks Specified = 0", ...).
int ReadMspArchive(const std::string& bytes, SpectrumTextRecord* record, std::string* message);
// "50-00-0" for 50000; "-----" for no number.
std::string FormatMspCas(int32_t cas);

// The side file body after its 43-byte header. Writing refuses coordinates and counts beyond
// 16 bits; reading refuses a file cut short, negative counts or width, an odd bond count or
// one beyond the points, and a label of a point the file does not have.
std::optional<std::string> WriteStbStructure(const StructureRecord& structure);
bool ReadStbStructure(const std::string& body, StructureRecord* structure);
// The older 6420-byte structure image; counts the image cannot hold are clamped and labels
// of points it does not have are dropped.
int ConvertOldStructureRecord(StructureRecord* out, const std::string& image);

// "x.msp" -> "x.STB"; empty when the path does not end in ".msp" (any case).
std::filesystem::path StructureSidePath(const std::filesystem::path& mspPath);
// Saves the record to an .msp file and a structure with points to its side file, each
// replaced whole; without a structure an older side file is removed. A structure without
// peaks is saved beside an empty .msp file. False, with nothing written, with the reason in
// `error` ("Nothing to save" for neither peaks nor structure, "Cannot save to <path> file", ...).
bool SaveSpectrumArchive(const std::filesystem::path& path, const SpectrumTextRecord& record,
                         const StructureRecord* structure, std::string* error);
// The structure of the side file beside an .msp file; false, leaving `structure` alone, when
// there is none, or it is of another kind, damaged or cut short.
bool ReadStructureSideFile(const std::filesystem::path& mspPath, StructureRecord* structure);
// Opens what SaveSpectrumArchive wrote: the record (empty for an empty file), and the
// structure of the side file (zero-filled when there is none or it is damaged). False with
// the reason in `error` when the record is damaged, or the file is empty without a structure.
bool OpenSpectrumArchive(const std::filesystem::path& path, SpectrumTextRecord* record, StructureRecord* structure,
                         std::string* error);

}  // namespace brenzik
