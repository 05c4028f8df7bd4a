// "Structure Search Info" on structures of MassBank's SD file: the groups the structure
// library counts for a structure are those its descriptor database keeps for it, and the
// dialog lists the query's groups beside each hit's, a hit without stored groups beside none.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <filesystem>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/substructure_info/group_comparison.h"
#include "tolvan/substructure_info/ui/structure_search_info_dialog.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/sd_test_structures.h"
#include "yarbel/yarbel.h"

namespace tolvan {
namespace {

// Sets up three structures and a descriptor database holding them under the IDs 1 to 3, in a
// temporary folder that serves as the library. Both tests rely on the link between the two:
// records_[i] is stored under ID i + 1.
class StructureSearchInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
    SetRequestText(*request_, "8192");
    ASSERT_EQ(CallEngine(*request_, ENGINE_OPEN), 0);
    // Set only after the engine has opened. TearDown runs even when SetUp stops early, for example
    // because the data file is absent, and must not close an engine that was never opened.
    opened_ = true;
    for (SdTestStructure& s : ReadSdTestStructures(*sdf, nullptr, 40)) {
      // Structures the structure library can perceive (a few of the file's cannot).
      std::vector<GroupCount> groups;
      // The groups and names found here are thrown away; the call serves only to test whether the
      // structure can be counted.
      std::vector<std::string> names;
      // The record pointer is tested first because the later conditions read through it. Very
      // small structures are passed over by the bondEndCount limit.
      if (s.record && s.record->bondEndCount > 4 &&
          CalculateStructureUVector(MoleculeRef::MakeStructure(*s.record), groups, names))
        records_.push_back(*s.record);
      // Three are enough: the query itself, another hit with stored groups, and one treated as
      // having none.
      if (records_.size() == 3) break;
    }
    ASSERT_EQ(records_.size(), 3u);
    // The descriptor database of a library folder, as the database builder writes it.
    const std::string folder = dir_.path().string() + "/";
    UVectorDbHandle* db = CreateUDbase(0, (folder + "Cmb_Wts.sdb").c_str(), (folder + "Cmb_U_base.sdb").c_str(),
                                     (folder + "Cmb_U_indx.sdb").c_str());
    ASSERT_NE(db, nullptr);
    for (size_t i = 0; i < records_.size(); ++i) {
      // As a library's structures reach the database builder: drawn, then prepared.
      StructureRecord prepared{};
      ASSERT_TRUE(MoleculeToStructureRecord(Structure(i).molecule(), prepared));
      ASSERT_TRUE(PrepareStructureRecord(prepared));
      // IDs start at 1, so record 0 is stored under 1; the lookups in the tests add the same 1.
      ASSERT_EQ(AddUvector(db, static_cast<int32_t>(i + 1), &prepared), 1);
    }
    // The close is expected to return 3, the number of structures added. The tests read the
    // database only after this.
    ASSERT_EQ(CloseUDbase(db), 3);
  }
  void TearDown() override {
    if (!opened_) return;
    ClearEngineRequest(*request_);
    CallEngine(*request_, ENGINE_CLOSE);
  }

  MoleculeRef Structure(size_t i) const { return MoleculeRef::MakeStructure(records_[i]); }

  testing_support::TempDir dir_;
  EngineRequestPtr request_ = MakeEngineRequest();
  bool opened_ = false;
  std::vector<StructureRecord> records_;
};

// Counts the groups of each structure afresh and compares them with those read back from the
// database by ID, then checks that failing calls empty their outputs.
TEST_F(StructureSearchInfo, CountedGroupsAreTheStoredOnes) {
  for (size_t i = 0; i < records_.size(); ++i) {
    std::vector<GroupCount> counted, stored;
    std::vector<std::string> names;
    ASSERT_TRUE(CalculateStructureUVector(Structure(i), counted, names));
    EXPECT_EQ(names.size(), 310u);
    EXPECT_FALSE(names[0].empty());
    ASSERT_FALSE(counted.empty());
    ASSERT_TRUE(GetStructureUVector(dir_.path().string(), static_cast<int32_t>(i + 1), stored));
    EXPECT_EQ(stored, counted) << "structure " << i;
  }
  // Starts with an entry in it, so that being empty afterwards proves the failed lookup cleared
  // it. ID 99 was never added.
  std::vector<GroupCount> none{{1, 1}};
  EXPECT_FALSE(GetStructureUVector(dir_.path().string(), 99, none));
  EXPECT_TRUE(none.empty());
  // Filled beforehand for the same reason: an empty molecule must leave no stale names behind.
  std::vector<std::string> names{"x"};
  EXPECT_FALSE(CalculateStructureUVector(MoleculeRef(), none, names));
  EXPECT_TRUE(names.empty());
}

// Drives the dialog with a reader that counts its calls, so the test can tell when a hit is really
// read and when the dialog skips the reading.
TEST_F(StructureSearchInfo, TheDialogListsTheQueryGroupsBesideEachHit) {
  int reads = 0;
  CDlgGroupNames dialog([&](const SpectrumLocator& hit, MoleculeRef& structure, std::vector<GroupCount>& groups,
                            bool& groupsRead) {
    ++reads;
    // Turns the 1-based hit ID back into an index of records_.
    const size_t i = static_cast<size_t>(hit.id - 1);
    structure = Structure(i);
    // The third hit's library keeps no groups for it.
    groupsRead = hit.id != 3 && GetStructureUVector(dir_.path().string(), hit.id, groups);
    return true;
  });
  for (int32_t id = 1; id <= 3; ++id) {
    SpectrumLocator l;
    l.id = id;
    dialog.hitLocators.push_back(l);
    dialog.hitTexts.push_back("hit " + std::to_string(id));
  }
  // The query and the hit lists must be in place before show, because showing the dialog runs
  // Start, which reads them.
  dialog.queryStructure = Structure(0);
  dialog.show();
  // Start has already run from the show event, so this second call must do nothing; the count of
  // one read below would reveal a repeat.
  dialog.Start();
  std::vector<GroupCount> query, second;
  std::vector<std::string> names;
  ASSERT_TRUE(CalculateStructureUVector(Structure(0), query, names));
  ASSERT_TRUE(CalculateStructureUVector(Structure(1), second, names));
  // Reads the group list back column by column, in the order number, sample count, hit count,
  // name, so it can be compared with the output of CompareGroups.
  const auto rows = [&dialog] {
    std::vector<GroupComparisonRow> out;
    for (int i = 0; i < dialog.Groups()->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = dialog.Groups()->topLevelItem(i);
      out.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString(),
                     item->text(3).toStdString()});
    }
    return out;
  };
  ASSERT_EQ(dialog.Hits()->topLevelItemCount(), 3);
  EXPECT_EQ(dialog.Hits()->topLevelItem(2)->text(1), QStringLiteral("hit 3"));
  EXPECT_EQ(reads, 1) << "the first hit is shown at once";
  // The first hit is the query itself: every count matches, nothing is added.
  ASSERT_EQ(rows().size(), query.size());
  for (const GroupComparisonRow& r : rows()) EXPECT_EQ(r.sample, r.hit) << r.name;

  // Changing the current item signals the dialog to show that row, which brings the second read.
  dialog.Hits()->setCurrentItem(dialog.Hits()->topLevelItem(1));
  EXPECT_EQ(rows(), CompareGroups(query, second, names));
  dialog.ShowHit(1);
  EXPECT_EQ(reads, 2) << "the row shown last is not read again";

  dialog.Hits()->setCurrentItem(dialog.Hits()->topLevelItem(2));
  // Only the third hit's reader call adds to the count; the direct ShowHit(1) before it did not.
  EXPECT_EQ(reads, 3);
  ASSERT_EQ(rows().size(), query.size()) << "no stored groups: only the query's counts";
  for (const GroupComparisonRow& r : rows()) EXPECT_TRUE(r.hit.empty()) << r.name;
  // Saves a picture of the dialog only when the environment variable names a folder; otherwise
  // getenv gives null and nothing is written.
  if (const char* shots = std::getenv("TOLVAN_DIALOG_SHOTS")) dialog.grab().save(QString(shots) + "/structure_search_info.png");
}

}  // namespace
}  // namespace tolvan
