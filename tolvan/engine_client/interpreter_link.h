#pragma once
// Handing a spectrum to the interpreter Brenzik: the spectrum goes over as an engine record
// with its structure prepared by the engine and its name as the engine shows it, through
// Corvash's automation launcher, which attaches to a running Brenzik or starts one.

#include <cstdint>

namespace tolvan {

struct Spectrum;

// Starts or attaches to the interpreter and hands `spectrum` over; with no spectrum the
// interpreter only comes up. Returns the launcher's answer: 1 done, 0 failed (also for a
// spectrum with more peaks than the record takes, which is not handed over); a failure is
// told with message 4065 and its reason.
int32_t SendToInterpreter(const Spectrum* spectrum);

}  // namespace tolvan
