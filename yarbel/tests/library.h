#pragma once
// The library as its callers load it: dlopen, every export bound by its plain name.

#include <vector>

#include "yarbel/yarbel.h"

namespace yarbel_test {

struct Library {
  void* handle = nullptr;
  decltype(&GetNumGroups) numGroups = nullptr;
  decltype(&CalculateUVector) calculate = nullptr;
  decltype(&CreateUDbase) create = nullptr;
  decltype(&AddUvector) add = nullptr;
  decltype(&CloseUDbase) close = nullptr;
  decltype(&GetNumberUVectors) numberOf = nullptr;
  decltype(&GetUVectorByID) byId = nullptr;
  decltype(&GetWeights) weights = nullptr;
  decltype(&GetSpaceGroupID) search = nullptr;
  decltype(&CreateHDbase) createHash = nullptr;
  decltype(&AddHashValue) addHash = nullptr;
  decltype(&CloseHDbase) closeHash = nullptr;
  decltype(&GetNumberHVectors) numberOfHashes = nullptr;
  decltype(&GetHomologID) homologs = nullptr;
  decltype(&CheckRIFiles) checkRiFiles = nullptr;
  decltype(&GetRIByCAS) riByCas = nullptr;
  decltype(&GetRIByStructure) riByStructure = nullptr;
  decltype(&GetPelunRef) pelunRef = nullptr;
  decltype(&FreePelunRef) freePelunRef = nullptr;

  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  // Every bound export, for the check that none is missing.
  std::vector<void*> Exports() const;
};

Library& Lib();

}  // namespace yarbel_test
