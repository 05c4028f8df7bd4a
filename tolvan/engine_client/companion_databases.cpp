#include "tolvan/engine_client/companion_databases.h"

namespace tolvan {

CompanionDatabases& DefaultCompanionDatabases() {
  static NoCompanionDatabases none;
  return none;
}

int32_t LoadUVectorWeights(CompanionDatabases& databases, const std::string& libraryFolder,
                           std::vector<float>& loaded, std::vector<float>& working) {
  loaded.clear();
  working.clear();
  const int32_t count = databases.GroupCount();
  if (count <= 0) return 0;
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
  databases.CloseInChIDatabase();
  mode1 = databases.OpenInChIDatabase(folder, 1);
  if (!mode1) derivative = false;
  if (mode1 && derivative) return;
  if (mode1) databases.CloseInChIDatabase();
  // Mode 0 opened a moment ago; should it fail now, nothing is open.
  mode0 = databases.OpenInChIDatabase(folder, 0);
}

}  // namespace tolvan
