#pragma once
// The companion programs Tolvan starts through Corvash: the interpreter Brenzik, reached
// as an automation server (started hidden when none runs, handed a compound, then shown),
// the deconvolution program Wendo and the isotope calculator Quistor, or Brenzik's own. Programs are started
// with argument lists, never through a shell.
//
// C linkage, no exception out; call them from the user-interface thread.

#include <cstdint>

#include "common/engine_spectrum_record.h"
#include "corvash/corvash_export.h"

extern "C" {

// Connects to the interpreter (attaching to a running one, or starting the registered
// server, else "brenzik" beside the calling program or where the build tree puts it, in
// "../brenzik/shell/ui/" from the calling program's folder, with "/Automation"; an
// interpreter found there is registered for the next start), hides its window, hands the
// record's compound over under `name` (UTF-16; no record: nothing is handed over) and
// shows the window. 1 on success, 0 when any step failed (the connection stays open when
// it was made); GetBrenzikProblem then says why. Further calls reuse the connection.
CORVASH_API int32_t RunUpBrenzik(const EngineSpectrumRecord* record, const char16_t* name);

// Why the last RunUpBrenzik failed, as a sentence for the user, in `out` (cut to fit,
// terminated). 1 when there is a reason, 0 after a success or when nothing was asked yet.
CORVASH_API int32_t GetBrenzikProblem(char16_t* out, int32_t outSize);

// Ends the connection: an interpreter this library started is hidden first (it then ends
// unless its user or another client holds it); one that was running already stays. 0 when
// a connection was closed, 2 when there was none.
CORVASH_API int32_t nQuitBrenzik();

// Starts "wendo32$" (any case, ".exe" or none) in the folder the win.ini key
// "WendoMSPath" of the section of `kind` names (see GetWinINISection). 1 when started.
CORVASH_API int32_t RunUpWendo(int32_t kind);

// Raises an open calculator window of this process ("Isotope Calculator" or one of the
// "Formula Generator" windows), else starts "quistor" (any case, ".exe" or none) in
// `folder` (UTF-16). 1 when a window was raised or the program started.
CORVASH_API int32_t RunUpIsotopCalculator(const char16_t* folder);

// Starts the interpreter Brenzik for the user with its Isotope Calculator open in front (the
// program found as RunUpBrenzik finds it, with "/IsotopeCalculator", and ":" and `formula`
// when that is not null or empty, UTF-16). 1 when it started; 0 when it could not be found
// or started, with the reason for the user in `problem` (UTF-16, cut to `problemSize`,
// terminated; may be null).
CORVASH_API int32_t RunUpBrenzikIsotopeCalculator(const char16_t* formula, char16_t* problem, int32_t problemSize);

}  // extern "C"
