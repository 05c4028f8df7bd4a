#pragma once
// Conversions between a Spectrum and the engine's spectrum record.
//
// The record holds at most 800 peaks and three RI values, and carries synonyms, extra fields
// and annotations only in the buffers the caller attached. Counts read from a record are
// never trusted: each is clamped to its array, its capacity or the end of its buffer.

#include <cstdint>
#include <string>
#include <vector>

#include "common/engine_spectrum_record.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

// Results of SpectrumToEngineRecord.
enum SpectrumRecordResult : int32_t {
  kSpectrumRecordOk = 0,
  kSpectrumRecordTooManyPeaks = 1,  // nothing written: the record takes at most 800 peaks
};

// Builds `spectrum` afresh from the record. The embedded structure and the related spectra
// are not read; the structure stays the shared empty one.
void SpectrumFromEngineRecord(Spectrum& spectrum, const EngineSpectrumRecord& record);

// Fills a zero-filled record (with the buffers it carries) from the spectrum. `stringLimit`
// is the most strings put into the string list (negative: all). Texts are cut to their
// fields, strings that do not fit the list are dropped from the end, and annotations that do
// not fit their buffers are not passed at all. A spectrum with more than 800 peaks is refused
// and the record left untouched. The embedded structure is not written.
SpectrumRecordResult SpectrumToEngineRecord(const Spectrum& spectrum, EngineSpectrumRecord& record,
                                            int stringLimit = -1);

// The message for a refused conversion.
std::string SpectrumRecordErrorText(SpectrumRecordResult result, const Spectrum& spectrum);

// Packs the spectrum's first three RI values into the record; the low four bits of the count
// byte stay as they were.
void PackRiValues(const Spectrum& spectrum, EngineSpectrumRecord& record);

// The related spectra an engine read left in the record (at most 10, whatever the count says).
std::vector<SpectrumLocator> RelatedSpectraOfRecord(const EngineSpectrumRecord& record);

}  // namespace tolvan
