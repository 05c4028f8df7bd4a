#pragma once
// The database functions behind the library's exports: one database open at a time per
// process, as the callers expect (module state, one thread).

#include <cstdint>

#include "kolbet/kolbet.h"

namespace kolbet {

int32_t OpenDatabase(const char* folder, bool full);
int32_t CloseDatabase();
int32_t RecordsOfIdentifier(const char* identifier, RIRecordSet* set, uint32_t maximum);
int32_t FindRecords(const char* text, int32_t mode, RIRecordSet* set);
int32_t FreeRecords(RIRecordSet* set);
int32_t WriteStructure(const char* identifier, const char* molPath);
int32_t DumpDatabase(const char* sdPath);
int32_t SpectrumPresent(const char* identifier);
int32_t TestRange(const char* identifier, bool nonPolar, double lower, double upper);

}  // namespace kolbet
