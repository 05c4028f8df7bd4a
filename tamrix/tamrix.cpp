/*
 * Wraps one process-wide equivalence store in plain functions that answer with status codes.
 * TAMRIX_OpenDBEx has to succeed before TAMRIX_GetEq can answer, and opening again replaces the
 * store that was open.
 */
#include "tamrix/tamrix.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tamrix/equivalence_store.h"

namespace {

tamrix::EquivalenceStore& OpenStore() {
  static tamrix::EquivalenceStore store;
  return store;
}

}  // namespace

int32_t TAMRIX_OpenDBEx(const char* folder, int32_t mode) {
  // Closing comes before the argument checks, so a refused call also leaves no store open.
  TAMRIX_CloseDB();
  if (folder == nullptr || *folder == '\0' || (mode != 0 && mode != 1)) return kTamrixBadArgument;
  if (mode == 1) return kTamrixModeUnavailable;  // no derivatives are kept
  const auto file = platform::FindFileNoCase(folder, kTamrixMainFileName);
  return file && OpenStore().Open(*file) ? kTamrixOk : kTamrixNoStore;
}

int32_t TAMRIX_GetEq(int32_t id, int32_t isotope, int32_t stereo, TamrixEquivalents* result) {
  if (result == nullptr) return kTamrixBadArgument;
  // Cleared before the lookups, so a failed one leaves an empty answer.
  result->count = 0;
  if (!OpenStore().IsOpen()) return kTamrixNotOpen;
  std::vector<int32_t> values;
  if (!OpenStore().Equivalents(id, isotope != 0, stereo != 0, values)) return kTamrixNotFound;
  // Of 600 equivalents, the 512 with the lowest identifiers are kept.
  result->count = static_cast<int32_t>(std::min<size_t>(values.size(), kTamrixMaxEquivalents));
  std::copy_n(values.begin(), result->count, result->values);
  return kTamrixOk;
}

void TAMRIX_CloseDB() { OpenStore().Close(); }
