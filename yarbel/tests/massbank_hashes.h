#pragma once
// The hash database of every ei.sdf structure, written once through the library's exports
// (item numbers as identifiers), for the hash and homolog tests.

#include <map>
#include <string>

#include "common/structure_record.h"
#include "platform/testing/test_support.h"

namespace yarbel_test {

struct MassBankHashes {
  testing_support::TempDir dir;
  std::string hash = (dir / "Hmlg_base.sdb").string();
  std::string values = (dir / "Eval_base.sdb").string();
  std::map<int, std::string> names;      // of the structures added
  std::map<int, std::string> skeletons;  // first 14 characters of the InChIKey
  std::map<int, StructureRecord> structures;
  int offered = 0, added = 0, closedCount = -1;
};

// Null without ei.sdf or the library.
const MassBankHashes* Hashes();

}  // namespace yarbel_test
