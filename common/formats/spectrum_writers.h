#pragma once
// Spectrum records written as MSP text or JCAMP-DX, one spectrum per call, appended to a
// file. Texts stay in the record's Windows-1252; lines end with CR LF. What is written
// reads back (through the readers and the record conversion) to the same record.

#include <filesystem>
#include <string>

#include "common/engine_spectrum_record.h"

namespace formats {

std::string RecordToMsp(const EngineSpectrumRecord& record);
std::string RecordToJcamp(const EngineSpectrumRecord& record);

// Appends bytes to a file (created when missing). False with the reason in `error`.
bool AppendToFile(const std::filesystem::path& file, const std::string& bytes, std::string* error);

}  // namespace formats
