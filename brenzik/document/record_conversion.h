#pragma once
// Between the readers' spectrum text record and the document's spectrum and compound
// records, and the file name a handed-over compound is saved under by default.

#include <filesystem>
#include <string>
#include <string_view>

#include "brenzik/document/doc_spectrum.h"
#include "brenzik/input/spectrum_input.h"

namespace brenzik {

// Fills the document's records from a text record read from a file, the clipboard or a
// hand-over: peaks with 0 <= m/z < 4000 in both sets (a peak within 0.00005 of the one
// before replaces it), the accurate set carrying `displayDecimals` decimals (4 when 0), the
// header from the record, then the finalisation. Returns the smallest m/z step the display
// decimals give (0.1 to their power).
double ConvertTextRecordToDocSpectrum(const SpectrumTextRecord& record, int displayDecimals, DocSpectrum& spectrum,
                                      CompoundHeader& header);

// The record written to the MSP archive: the peaks with abundances rescaled to a maximum of
// 999 (peaks that round to nothing dropped, at most 800), and the header's identifiers and
// texts. A spectrum with an accurate peak set gives that set's m/z at its decimals; a
// unit-mass one gives whole m/z. Returns the number of peaks copied.
int ConvertDocSpectrumToTextRecord(const DocSpectrum& spectrum, const CompoundHeader& header, SpectrumTextRecord& record);

// The path a compound handed over under `name` is saved to by default: the folder of
// `currentPath`, the name's characters that file names and the MSP format allow (at most
// 88, without blanks, quotes and + = [ ] : ; , . / \ * < > ? |), "MassSpec" when none is left,
// and the name's own extension of up to three characters, else ".MSP". Empty when
// `currentPath` has no folder.
std::filesystem::path DefaultDocumentPath(const std::filesystem::path& currentPath, std::string_view name);

}  // namespace brenzik
