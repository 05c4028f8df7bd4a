// The library's C functions: each hands over to the code in kolbet_core.

#include "kolbet/estimation.h"
#include "kolbet/kolbet.h"
#include "kolbet/molecule_input.h"
#include "kolbet/retention_database.h"

namespace {

// Estimates into a local and copies it out only on success, so a failure leaves the caller's
// result untouched. RI_Estm and RI_EstmMol both end here once they have a molecule.
int32_t Deliver(const kolbet::InputMolecule& mol, RIEstimate* result) {
  kolbet::Estimate e;
  // The null test comes first, so nothing is computed when there is nowhere to put it.
  if (result == nullptr || !kolbet::EstimateRetentionIndex(mol, e)) return 1;
  *result = {e.estimate, e.interval, e.className};
  return 0;
}

}  // namespace

extern "C" {

// Any nonzero `full` counts as true; the status of OpenDatabase passes through unchanged.
int32_t RI_OpenDB(const char* folder, int32_t full) { return kolbet::OpenDatabase(folder, full != 0); }
int32_t RI_CloseDB(void) { return kolbet::CloseDatabase(); }
int32_t RI_GetRIRecords(const char* identifier, RIRecordSet* set, uint32_t maximum) {
  return kolbet::RecordsOfIdentifier(identifier, set, maximum);
}
int32_t RI_GetRecords(const char* text, int32_t mode, RIRecordSet* set) { return kolbet::FindRecords(text, mode, set); }
int32_t RI_FreeRecords(RIRecordSet* set) { return kolbet::FreeRecords(set); }
int32_t RI_GetStructure(const char* identifier, const char* molPath) { return kolbet::WriteStructure(identifier, molPath); }
int32_t RI_DumpDB(const char* sdPath) { return kolbet::DumpDatabase(sdPath); }
int32_t RI_BaserefSpecPresent(const char* identifier) { return kolbet::SpectrumPresent(identifier); }
int32_t RI_TestRange(const char* identifier, int32_t nonPolar, double lower, double upper) {
  return kolbet::TestRange(identifier, nonPolar != 0, lower, upper);
}

int32_t RI_Estm(const struct StructureRecord* structure, RIEstimate* result) {
  kolbet::InputMolecule mol;
  // The null test must precede the dereference. A drawing that yields no molecule fails before
  // `result` is looked at.
  if (structure == nullptr || !kolbet::MoleculeFromDrawing(*structure, mol)) return 1;
  return Deliver(mol, result);
}

int32_t RI_EstmMol(const char* molPath, RIEstimate* result) {
  kolbet::InputMolecule mol;
  // A null path is caught here because a std::string cannot be built from a null pointer.
  if (molPath == nullptr || !kolbet::MoleculeFromMolFile(molPath, mol)) return 1;
  return Deliver(mol, result);
}

}  // extern "C"
