/*
 * Drives the export dialog from a filled record through a changed option, filter and file to
 * acceptance, then checks that the record holds the new choice. Filters are numbered from 1 in the
 * record.
 */
#include "tolvan/views/ui/qt_file_choices.h"

#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/testing/test_support.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

TEST(ExportDialog, StartsFromTheRecordAndKeepsTheChoice) {
  GuiTestApp();
  testing_support::TempDir dir;
  CImpExpSpect record;
  record.folder = dir.path().string() + "/";
  record.filter = 4;
  record.synonyms = false;
  CDlgExport dialog(nullptr, record);
  EXPECT_EQ(dialog.directory().absolutePath().toStdString(), dir.path().string());
  EXPECT_EQ(dialog.selectedNameFilter(), "SDFile (*.SDF)");
  EXPECT_EQ(dialog.windowTitle(), "Choose file for spectra/structures export.");
  ASSERT_FALSE(dialog.SynonymsBox()->isChecked());

  dialog.show();
  // A check box reacts only over its mark and label, so the click lands near the left edge rather
  // than in the middle of a possibly wider widget.
  QTest::mouseClick(dialog.SynonymsBox(), Qt::LeftButton, {}, QPoint(5, dialog.SynonymsBox()->height() / 2));
  dialog.selectNameFilter("Kesp Text (*.MSP)");
  const std::string chosen = (dir / "sub").string();
  std::filesystem::create_directory(chosen);
  dialog.selectFile(QString::fromStdString(chosen + "/hits.msp"));
  // QFileDialog makes accept() protected; through the QDialog base it is public, and the virtual
  // call still runs the dialog's own version.
  static_cast<QDialog&>(dialog).accept();  // what the Save button does
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.TakeChoice(), chosen + "/hits.msp");
  EXPECT_EQ(record.folder, chosen + "/");
  EXPECT_EQ(record.filter, 1);
  EXPECT_TRUE(record.synonyms);
}

TEST(ExportDialog, FilterTextsBecomeNameFilters) {
  const QStringList filters = DialogFilters(kImportFilterString);
  ASSERT_EQ(filters.size(), 11);
  EXPECT_EQ(filters[0], "Kesp Text (*.MSP)");
  EXPECT_EQ(filters[10], "All Files (*.*)");
}

}  // namespace

}  // namespace tolvan
