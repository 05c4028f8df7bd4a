#pragma once
// Spectra into and out of libraries and files: storing a spectrum, the RI index build,
// export, one item of an import file, the engine's split of a text, name conversion and the
// mass ranges of query texts. Paths that do not fit the request, or hold characters the
// engine's code page lacks, are refused before anything is sent: a cut path could name
// another file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_interface.h"
#include "common/engine_spectrum_record.h"
#include "tolvan/engine_client/imp_exp.h"

namespace tolvan {

// Column-type bits of an RI type for spectra without one: 0 standard non-polar, 1 semi-
// standard non-polar, 2 polar, 3 none.
uint8_t RiTypeColumnBits(int32_t riType);

bool EngineAddSpectrum(EngineRequest& request, int32_t position, uint8_t kind, EngineSpectrumRecord& record,
                       int32_t unspecifiedRiType);
// 1 when the engine reported an error, else 0.
int32_t EngineBuildRiIndex(EngineRequest& request, intptr_t userValue, int32_t unspecifiedRiType);

// Writes one record as MSP (`msp`) or JCAMP-DX. False, with nothing sent, when the path is
// empty or refused; the engine's own answer is not looked at.
bool EngineExportRecord(EngineRequest& request, bool msp, EngineSpectrumRecord& record, std::string_view path);

// Reads item `itemNumber` of an import file with the import settings into `record`.
// False, with nothing sent, for a refused path.
bool EngineReadImportItem(EngineRequest& request, EngineSpectrumRecord& record, std::string_view sourcePath,
                          int32_t itemNumber, const CImpExpSpect& options);
// The `option` word of an import read.
int32_t ImportItemOptionWord(const CImpExpSpect& options);

// The engine's split of `text` for the library at `libraryIndex` into strings. True only
// when both commands succeed and the count is positive.
bool EngineSplitText(EngineRequest& request, int8_t libraryIndex, std::string_view text,
                     std::vector<std::string>& strings);

// `text` in, converted text out (read back whatever the answer).
void EngineConvertName(EngineRequest& request, std::string& text);
// A name after the engine's name conversion, on a block of its own (default status
// procedure, no progress range), as the import shows item names.
std::string ConvertNameWithEngine(std::string name);

// Packed mass range of a mass or formula (88) or a loss (104); the
// outs are set on success only. Returns the engine's answer.
int32_t EngineMassRangeOfText(EngineRequest& request, std::string_view text, int32_t& low, int32_t& high);
int32_t EngineMassRangeOfLossText(EngineRequest& request, std::string_view text, int32_t& low, int32_t& high);

}  // namespace tolvan
