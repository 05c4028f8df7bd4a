#pragma once
// Driving the search options sheet as a user does: find a page's controls, type into a
// field, click a tab, OK or Cancel; messages go to a recorder.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/search_options_sheet.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/library_test_support.h"

namespace tolvan::sheet_testing {

template <class W = QWidget>
W* Named(QWidget* root, const char* name) {
  W* w = root->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << "no control named " << name;
  return w;
}

// The button, check box or radio with this text.
template <class W = QAbstractButton>
W* Texted(QWidget* root, const QString& text) {
  for (W* w : root->findChildren<W*>()) {
    if (w->text() == text) return w;
  }
  ADD_FAILURE() << "no control " << text.toStdString();
  return nullptr;
}

// Clicks a button where its text begins (a check box or radio stretched by its layout
// reacts only over its box and text).
inline void Click(QAbstractButton* button) {
  const bool pushButton = qobject_cast<QPushButton*>(button) != nullptr;
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(pushButton ? button->width() / 2 : 5, button->height() / 2));
}

// Replaces the text of an edit (or of an editable combo box) by typing.
inline void TypeInto(QWidget* field, const QString& text) {
  QLineEdit* edit = qobject_cast<QLineEdit*>(field);
  if (edit == nullptr) {
    if (auto* combo = qobject_cast<QComboBox*>(field)) edit = combo->lineEdit();
  }
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Chooses an item of a drop list as the user does (the list's own signals run).
inline void Choose(QComboBox* list, int index) {
  list->setCurrentIndex(index);
  emit list->activated(index);
}

inline bool SameRecords(const SheetRecords& a, const SheetRecords& b) {
  return a.options == b.options && a.anyPeaks == b.anyPeaks && a.other == b.other && a.exactMass == b.exactMass &&
         a.precursor == b.precursor && a.ri == b.ri && a.constraints == b.constraints;
}

// Three libraries, all of them able to take exact-mass and precursor searches; every
// search type searches "mainref".
inline LibraryList TestLibraries() {
  using namespace librarian_testing;
  LibraryList list = LoadedList({Main("mainref"), Replicate("repref"), User("mine")});
  for (int i = 0; i < list.size(); ++i) list.record(i).flags |= kLibraryExactMassSearch | kLibraryPrecursorSearch;
  for (int type = 1; type <= kSearchTypeCount; ++type) list.SetSelectionFromNames({"mainref"}, type);
  return list;
}

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override { GuiTestApp(); }

  // A sheet of the type over records `fill` sets, shown and active.
  CSpectSrchPropertySheet& Open(int32_t type, const std::function<void(SheetRecords&)>& fill = {},
                                PeakHitCounter counter = {}) {
    sheet = std::make_unique<CSpectSrchPropertySheet>(type, libraries, std::move(counter));
    if (fill) fill(sheet->records);
    sheet->show();
    sheet->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    return *sheet;
  }
  OptionPage* Page(OptionPageId id) { return sheet->PageOf(id); }
  void ClickTab(OptionPageId id) {
    QTabBar* bar = sheet->Tabs()->tabBar();
    const int index = sheet->Tabs()->indexOf(sheet->PageOf(id));
    ASSERT_GE(index, 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  void ClickOk() { Click(sheet->Buttons()->button(QDialogButtonBox::Ok)); }
  void ClickCancel() { Click(sheet->Buttons()->button(QDialogButtonBox::Cancel)); }
  bool Accepted() const { return sheet->result() == QDialog::Accepted && !sheet->isVisible(); }
  unsigned LastMessage() const { return sink.messages.empty() ? 0 : sink.messages.back().id; }

  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
  LibraryList libraries = TestLibraries();
  std::unique_ptr<CSpectSrchPropertySheet> sheet;
};

}  // namespace tolvan::sheet_testing
