// The connection's use of the databases beside the libraries: which InChIKey database modes
// end up open, and how the structure-descriptor weights are read.

#include "tolvan/engine_client/companion_databases.h"

#include <gtest/gtest.h>

namespace tolvan {

namespace {

// Keeps a log of the open, close and weight calls, so the tests can compare their exact order.
// Whether an open succeeds is chosen per mode.
class ScriptedDatabases : public CompanionDatabases {
 public:
  bool mode0Opens = true;
  bool mode1Opens = true;
  int32_t groups = 0;
  bool weightsReadable = true;
  std::vector<std::string> calls;

  int32_t GroupCount() override { return groups; }
  bool ReadGroupWeights(const std::string& file, std::span<float> weights) override {
    calls.push_back("weights " + file);
    // The weights are filled in even when the call then reports failure, so a caller that ignores
    // the result would be left with 0.5, 1.0 and so on.
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = 0.5f * static_cast<float>(i + 1);
    return weightsReadable;
  }
  bool OpenRiDatabase(const std::string&) override { return false; }
  void CloseRiDatabase() override {}
  bool OpenInChIDatabase(const std::string&, int mode) override {
    calls.push_back("open " + std::to_string(mode));
    return mode == 0 ? mode0Opens : mode1Opens;
  }
  void CloseInChIDatabase() override { calls.push_back("close"); }
  bool InChIEquivalents(int32_t, bool, bool, std::vector<int32_t>&) override { return false; }
};

// Mode 0 is tried first, and if it fails nothing else is opened. Then mode 1 is probed after a
// close, since one database is open at a time. It stays open only if derivatives are wanted;
// otherwise mode 0 is opened again. After a failed probe there is nothing to close, so "open 0"
// follows "open 1" directly.
TEST(CompanionDatabases, InChIKeyDatabaseModes) {
  struct Case {
    const char* what;
    bool mode0Opens, mode1Opens, derivativeIn;
    std::vector<std::string> calls;
    bool mode0, mode1, derivativeOut;
  } cases[] = {
      {"no database", false, true, true, {"open 0"}, false, false, false},
      {"mode 1 missing: derivatives off", true, false, true, {"open 0", "close", "open 1", "open 0"}, true, false, false},
      {"derivatives in mode 1", true, true, true, {"open 0", "close", "open 1"}, true, true, true},
      {"mode 1 there, derivatives not asked", true, true, false,
       {"open 0", "close", "open 1", "close", "open 0"}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDatabases databases;
    databases.mode0Opens = c.mode0Opens;
    databases.mode1Opens = c.mode1Opens;
    // Both flags start as the opposite of the expected result, so an output that is not written in
    // some branch fails. The derivative flag goes both in and out.
    bool mode0 = !c.mode0, mode1 = !c.mode1, derivative = c.derivativeIn;
    OpenInChIDatabase(databases, "/libs/BASEREF", mode0, mode1, derivative);
    EXPECT_EQ(databases.calls, c.calls);
    EXPECT_EQ(mode0, c.mode0);
    EXPECT_EQ(mode1, c.mode1);
    EXPECT_EQ(derivative, c.derivativeOut);
  }
}

TEST(CompanionDatabases, GroupWeightsOfALibraryFolder) {
  ScriptedDatabases databases;
  // The old weight 9.0 in both vectors must vanish, even when there are no groups to read.
  std::vector<float> loaded{9.0f}, working{9.0f};
  EXPECT_EQ(LoadUVectorWeights(databases, "/libs/", loaded, working), 0);  // no groups: nothing read
  EXPECT_TRUE(databases.calls.empty());
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(working.empty());

  databases.groups = 3;
  EXPECT_EQ(LoadUVectorWeights(databases, "/libs/", loaded, working), 3);
  EXPECT_EQ(databases.calls, std::vector<std::string>{"weights /libs/Cmb_Wts.sdb"});
  EXPECT_EQ(loaded, (std::vector<float>{0.5f, 1.0f, 1.5f}));
  EXPECT_EQ(working, loaded);

  // An unreadable weights file: no weights, the group count all the same.
  databases.weightsReadable = false;
  // The count 3 does not prove that weights were loaded; callers have to look at the vectors,
  // which are both emptied.
  EXPECT_EQ(LoadUVectorWeights(databases, "/libs/", loaded, working), 3);
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(working.empty());
}

}  // namespace

}  // namespace tolvan
