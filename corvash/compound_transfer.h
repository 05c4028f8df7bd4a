#pragma once
// The compound hand-over array that Tolvan's launcher sends to the interpreter, built from
// an engine spectrum record: seven positions (numbers, texts, peaks, structure, label
// texts, annotated accurate peaks, precursor texts), each left empty when the record has
// nothing for it. Every count of the record is bounded before it is used.

#include <string_view>

#include "common/automation/transfer_value.h"
#include "common/engine_spectrum_record.h"

namespace corvash {

// `name` is the compound name in Windows-1252 (the record's own name is not used).
automation::Value BuildCompoundTransferArray(const EngineSpectrumRecord& record, std::string_view name);

}  // namespace corvash
