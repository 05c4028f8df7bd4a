// The engine's export of the packed-mass reader: the same rules as the programs' own.

#include "common/engine_interface.h"
#include "common/packed_mass.h"

extern "C" double UnpackEngineMass(int32_t packed) { return UnpackMass(static_cast<uint32_t>(packed)); }
