// The MS/MS display switches dialog on its own: the three switches written back on OK only.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <functional>

#include "tolvan/options_sheet/ui/msms_display_dialog.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {
namespace {

// Runs `act` on the next modal dialog, then closes it with OK or Cancel.
void OnNextDialog(std::function<void(QDialog&)> act, bool ok) {
  QTimer::singleShot(0, [act, ok] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    act(*dialog);
    ok ? dialog->accept() : dialog->reject();
  });
}

TEST(MsmsDisplayDialog, SwitchesWrittenBackOnOkOnly) {
  GuiTestApp();
  PeptideSearchOptions options;
  options.showTfQuery = true;
  const auto tickAll = [](QDialog& d) {
    for (QCheckBox* box : d.findChildren<QCheckBox*>()) box->setChecked(!box->isChecked());
  };
  OnNextDialog(tickAll, false);
  EXPECT_FALSE(EditMsmsDisplayOptions(nullptr, options));
  EXPECT_TRUE(options.showTfQuery);
  EXPECT_FALSE(options.showReverseImpure);
  OnNextDialog(tickAll, true);
  ASSERT_TRUE(EditMsmsDisplayOptions(nullptr, options));
  EXPECT_FALSE(options.showTfQuery);
  EXPECT_TRUE(options.showReverseImpure);
  EXPECT_TRUE(options.showMatchedPeakCount);
}

}  // namespace
}  // namespace tolvan
