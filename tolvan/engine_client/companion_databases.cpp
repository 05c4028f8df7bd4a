/*
 * Connects the CompanionDatabases interface to three linked libraries and loads the group weights
 * and the InChIKey database through it. LinkedDatabases turns each library's own result code into
 * a bool. Its open and close calls carry no handle, so which database is open is state inside
 * those libraries, not in the binding. The two loading functions use the interface alone and work
 * with any binding.
 */
#include "tolvan/engine_client/companion_databases.h"

#include <memory>

#include "kolbet/kolbet.h"
#include "tamrix/tamrix.h"
#include "yarbel/yarbel.h"

namespace tolvan {
namespace {

// The structure library's group weights (Yarbel), the InChIKey equivalence database (Tamrix)
// and the retention-index database (Kolbet).
class LinkedDatabases final : public CompanionDatabases {
 public:
  int32_t GroupCount() override { return GetNumGroups(); }
  bool ReadGroupWeights(const std::string& weightsFile, std::span<float> weights) override {
    // GetWeights receives a bare pointer without a length, so the span must match the group count
    // before the call. Nonzero means success here, whereas RI_OpenDB reports it with 0.
    return static_cast<int32_t>(weights.size()) == GetNumGroups() && GetWeights(weightsFile.c_str(), weights.data()) != 0;
  }
  bool OpenRiDatabase(const std::string& folder) override { return RI_OpenDB(folder.c_str(), 0) == 0; }
  void CloseRiDatabase() override { RI_CloseDB(); }
  bool OpenInChIDatabase(const std::string& folder, int mode) override {
    return TAMRIX_OpenDBEx(folder.c_str(), mode) == kTamrixOk;
  }
  void CloseInChIDatabase() override { TAMRIX_CloseDB(); }
  bool InChIEquivalents(int32_t compoundKey, bool isotope, bool stereo, std::vector<int32_t>& out) override {
    out.clear();
    const auto result = std::make_unique<TamrixEquivalents>();
    if (TAMRIX_GetEq(compoundKey, isotope ? 1 : 0, stereo ? 1 : 0, result.get()) != kTamrixOk) return false;
    out.assign(result->values, result->values + result->count);
    return true;
  }
};

}  // namespace

CompanionDatabases& DefaultCompanionDatabases() {
  // Built on the first call and shared by all callers afterwards.
  static LinkedDatabases binding;
  return binding;
}

int32_t LoadUVectorWeights(CompanionDatabases& databases, const std::string& libraryFolder,
                           std::vector<float>& loaded, std::vector<float>& working) {
  loaded.clear();
  working.clear();
  const int32_t count = databases.GroupCount();
  if (count <= 0) return 0;
  // Reading into a local keeps a failed read from leaving partly filled weights in the caller's
  // vectors.
  std::vector<float> weights(static_cast<size_t>(count), 0.0f);
  if (databases.ReadGroupWeights(libraryFolder + kGroupWeightsFileName, weights)) {
    loaded = weights;
    working = std::move(weights);
  }
  return count;
}

void OpenInChIDatabase(CompanionDatabases& databases, const std::string& folder, bool& mode0, bool& mode1,
                       bool& derivative) {
  mode0 = databases.OpenInChIDatabase(folder, 0);
  mode1 = false;
  if (!mode0) {
    derivative = false;
    return;
  }
  // Closing takes no mode, so mode 0 is given up before mode 1 is tried.
  databases.CloseInChIDatabase();
  mode1 = databases.OpenInChIDatabase(folder, 1);
  if (!mode1) derivative = false;
  // From here mode1 means that mode 1 can be opened, not that it is open: with derivative off it
  // is closed again and mode 0 returns, while mode1 stays true.
  if (mode1 && derivative) return;
  if (mode1) databases.CloseInChIDatabase();
  // Mode 0 opened a moment ago; should it fail now, nothing is open.
  mode0 = databases.OpenInChIDatabase(folder, 0);
}

}  // namespace tolvan
