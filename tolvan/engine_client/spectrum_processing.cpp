/*
 * Lets the engine normalize or process a spectrum and computes a formula's exact mass. A spectrum
 * is converted to a record, the commands change that record in place, and ReplaceFromRecord builds
 * a new spectrum from it, which takes the place of the caller's.
 */
#include "tolvan/engine_client/spectrum_processing.h"

#include <string>

#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

namespace {

// The record does not carry the structure: the new spectrum keeps the old one's. Nor does
// it carry every letter of the texts (it holds them in the code page), which the commands
// leave as they are: the spectrum keeps its own.
void ReplaceFromRecord(SpectrumRef& spectrum, const EngineSpectrumRecord& record, bool keepAnnotations) {
  // A reference into the caller's spectrum, so everything must be copied from it before the
  // assignment at the end replaces that spectrum.
  const Spectrum& old = spectrum.get();
  SpectrumRef fresh = NewSpectrumFromEngineRecord(record);
  Spectrum& s = fresh.Mutable();
  s.Name = old.Name;
  s.Contributor = old.Contributor;
  s.Comment = old.Comment;
  s.Synonyms = old.Synonyms;
  s.ExtraFields = old.ExtraFields;
  s.Structure = old.Structure;
  s.StructureLocator = old.StructureLocator;
  s.Locator = old.Locator;
  if (!keepAnnotations) s.Annotations.clear();
  spectrum = fresh;
}

int32_t RunRecordCommand(EngineSpectrumRecord& record, int32_t code, int32_t option) {
  EngineRequestPtr request = MakeEngineRequest();
  request->record = &record;
  request->option = option;
  // 0 means success to the callers; the result is kept while the borrowed record is detached from
  // the request.
  const int32_t result = CallEngine(*request, code);
  request->record = nullptr;
  return result;
}

}  // namespace

bool NormalizeSpectrumByEngine(SpectrumRef& spectrum) {
  EngineRecordHolder holder(kStringListBufferSize);
  if (SpectrumToEngineRecord(spectrum.get(), holder.record()) != kSpectrumRecordOk) return false;
  // Up to here a failure leaves the caller's spectrum untouched.
  if (RunRecordCommand(holder.record(), ENGINE_NORMALIZE_RECORD, 0) != 0) return false;
  ReplaceFromRecord(spectrum, holder.record(), true);
  return true;
}

bool ProcessSpectrumByEngine(SpectrumRef& spectrum, bool accurate) {
  EngineRecordHolder holder(kStringListBufferSize);
  EngineSpectrumRecord& record = holder.record();
  if (SpectrumToEngineRecord(spectrum.get(), record) != kSpectrumRecordOk) return false;
  if (RunRecordCommand(record, ENGINE_PROCESS_RECORD_A, accurate ? 1 : 0) != 0) return false;
  // Works on the record as the first command left it; a nonzero precursor m/z there sets the
  // option to 1 and also keeps the annotations below.
  const bool processed = RunRecordCommand(record, ENGINE_PROCESS_RECORD_B, record.precursorMz != 0 ? 1 : 0) == 0;
  // Runs whether or not the second command succeeded, so false can come with a replaced spectrum.
  ReplaceFromRecord(spectrum, record, record.precursorMz != 0);
  return processed;
}

uint32_t GetFormulaExactMass(std::string_view formula) {
  EngineRequestPtr request = MakeEngineRequest();
  int32_t low = 0;
  int32_t high = 0;
  if (formula.empty() || EngineMassRangeOfText(*request, "f=" + std::string(formula), low, high) != 0) return 0;
  // Only a single mass counts: equal bounds return that value, differing bounds 0, the same answer
  // as for an empty or rejected formula.
  return low == high ? static_cast<uint32_t>(low) : 0;
}

}  // namespace tolvan
