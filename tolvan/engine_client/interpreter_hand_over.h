#pragma once
// Hands a spectrum to the interpreter Brenzik ("Run Brenzik" of the windows): the whole
// record with its structure prepared by the engine, under the spectrum's readable name.

#include <cstdint>

namespace tolvan {

struct Spectrum;

// Without a spectrum Brenzik only comes up. Returns Corvash's answer: 1 when Brenzik took
// the compound (or came up), 0 when some step failed or the spectrum does not fit a record.
int32_t SendToInterpreter(const Spectrum* spectrum);

}  // namespace tolvan
