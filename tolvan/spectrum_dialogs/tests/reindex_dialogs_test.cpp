// The "(Re)Index" dialogs offscreen: captions by kind, the offered names unchecked in the
// caller's order, the checked ones handed back as written (an up-to-date library stays in
// upper case), OK with nothing checked and Cancel choosing nothing, the RI type; and one
// command run through to the engine's build on a library of the public EI spectra.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/spectrum_dialogs/ui/reindex_dialogs.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class ReindexDialogs : public ::testing::Test {
 protected:
  void SetUp() override { GuiTestApp(); }
};

Names Offered(const QListWidget& list) {
  Names names;
  for (int row = 0; row < list.count(); ++row) {
    EXPECT_EQ(list.item(row)->checkState(), Qt::Unchecked) << row;
    names.push_back(list.item(row)->text().toStdString());
  }
  return names;
}

void CheckRows(QListWidget& list, std::initializer_list<int> rows) {
  for (const int row : rows) list.item(row)->setCheckState(Qt::Checked);
}

TEST_F(ReindexDialogs, TheCaptionFollowsTheKindAndTheNamesComeBackCheckedInBoxOrder) {
  const Names offered = {"mine", "BASEREF", "other"};
  const struct {
    LibraryIndexKind kind;
    const char* caption;
  } cases[] = {
      {LibraryIndexKind::kExactMass, "(Re)Index Exact Mass"},
      {LibraryIndexKind::kAccurateMz, "(Re)Index Accurate m/z"},
      {LibraryIndexKind::kHybrid, "(Re)Index EI Hybrid Search"},
      {LibraryIndexKind::kInChIKey, "(Re)Index InChIKey"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    DlgIndexMWExact dialog(c.kind, offered);
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption);
    EXPECT_EQ(Offered(*dialog.Libraries()), offered);
    // Checked last row first: the answer still follows the box.
    CheckRows(*dialog.Libraries(), {2, 1});
    dialog.accept();
    EXPECT_EQ(dialog.Checked(), (Names{"BASEREF", "other"}));
  }
}

TEST_F(ReindexDialogs, OkWithNothingCheckedAndCancelChooseNothing) {
  DlgIndexMWExact none(LibraryIndexKind::kExactMass, {"mine", "BASEREF"});
  none.accept();
  EXPECT_EQ(none.result(), QDialog::Accepted);
  EXPECT_TRUE(none.Checked().empty());

  DlgIndexMWExact cancelled(LibraryIndexKind::kExactMass, {"mine", "BASEREF"});
  CheckRows(*cancelled.Libraries(), {0});
  cancelled.reject();
  EXPECT_TRUE(cancelled.Checked().empty());

  DlgIndexRI riCancelled({"mine"}, 1);
  CheckRows(*riCancelled.Libraries(), {0});
  riCancelled.RiTypeBox()->setCurrentIndex(2);
  riCancelled.reject();
  EXPECT_TRUE(riCancelled.Checked().empty());
  EXPECT_EQ(riCancelled.RiType(), 1);
}

TEST_F(ReindexDialogs, TheRiDialogShowsTheCallersTypeAndHandsBackTheChosenOne) {
  DlgIndexRI dialog({"mine", "USERS2"}, 1);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("(Re)Index RI"));
  QComboBox* type = dialog.RiTypeBox();
  ASSERT_EQ(type->count(), 4);
  EXPECT_EQ(type->itemText(0), QStringLiteral("Standard non-polar"));
  EXPECT_EQ(type->itemText(3), QStringLiteral("Unspecified"));
  EXPECT_EQ(type->currentIndex(), 1);
  EXPECT_EQ(Offered(*dialog.Libraries()), (Names{"mine", "USERS2"}));
  CheckRows(*dialog.Libraries(), {1});
  type->setCurrentIndex(3);
  dialog.accept();
  EXPECT_EQ(dialog.Checked(), Names{"USERS2"});
  EXPECT_EQ(dialog.RiType(), 3);

  // A type the caller has not set selects nothing.
  DlgIndexRI unset({"mine"}, -1);
  EXPECT_EQ(unset.RiTypeBox()->currentIndex(), -1);
}

// The command as the menus run it: the user checks the main library and presses OK, the
// engine builds its exact-mass index, and the next run offers it in upper case.
TEST_F(ReindexDialogs, TheCommandBuildsTheCheckedLibrary) {
  const auto msp = testing_support::MassbankFile("ei.msp");
  if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  testing_support::TempDir work, libs;
  ASSERT_TRUE(WriteTestLibrary(libs.path() / "BASEREF", tolvan32::LibraryKind::kMain,
                               tolvan32::testing::ReadMspSample(*msp, 60)));
  SearchContext context;
  ASSERT_TRUE(OpenTestSearchContext(context, work.path(), libs.path()));

  Names shown;
  const auto answer = [&shown](bool ok) {
    QTimer::singleShot(0, [&shown, ok] {
      auto* dialog = dynamic_cast<DlgIndexMWExact*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shown = Offered(*dialog->Libraries());
      if (!ok) return dialog->reject();
      CheckRows(*dialog->Libraries(), {0});
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
  };
  answer(false);
  EXPECT_TRUE(RunReindexDialog(context, LibraryIndexKind::kExactMass, nullptr).empty());
  EXPECT_EQ(shown, Names{"baseref"});
  EXPECT_FALSE(HasLibraryIndex(context, LibraryIndexKind::kExactMass, "baseref"));

  answer(true);
  EXPECT_EQ(RunReindexDialog(context, LibraryIndexKind::kExactMass, nullptr), Names{"baseref"});
  EXPECT_TRUE(HasLibraryIndex(context, LibraryIndexKind::kExactMass, "baseref"));
  answer(false);
  RunReindexDialog(context, LibraryIndexKind::kExactMass, nullptr);
  EXPECT_EQ(shown, Names{"BASEREF"});
  CloseSearchContext(context);
}

}  // namespace
}  // namespace tolvan
