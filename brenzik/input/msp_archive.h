#pragma once
// The document's saved form: one MSP text record (lines end with CR LF) and, beside it, the
// structure in a side file of the same name with the extension STB. Here are the writers
// and the side file's reader; the record is read back by the file reader
// (ReadSpectrumOrStructureFile, spectrum_input.h), as any MSP file is. Whole-number m/z and
// abundances are written as whole numbers, as older files hold them, and any other value
// with the fewest digits that parse back to it exactly. The file reader scales abundances
// to a largest of 999 and leaves out those of zero; the writer puts abundances on that
// scale itself, which the reader then leaves bit for bit as they are, so a saved record
// opens again to what it was saved as and a second save writes the same bytes.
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
// peaks is saved beside an empty .msp file: the file reader finds no record in it, and the
// side file gives the structure. False, with nothing written, with the reason in
// `error` ("Nothing to save" for neither peaks nor structure, "Cannot save to <path> file", ...).
bool SaveSpectrumArchive(const std::filesystem::path& path, const SpectrumTextRecord& record,
                         const StructureRecord* structure, std::string* error);
// The structure of the side file beside an .msp file; false, leaving `structure` alone, when
// there is none, or it is of another kind, damaged or cut short.
bool ReadStructureSideFile(const std::filesystem::path& mspPath, StructureRecord* structure);

}  // namespace brenzik
