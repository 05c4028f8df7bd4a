// The identifier search dialogs offscreen, used as a user does: a refused text keeps the
// dialog open with its message, a CAS number with a wrong check digit asks whether to go on
// (No keeps the dialog open, Yes searches it), the libraries chosen become the search order
// only once the text passed, and the texts used come back, newest first.

#include <gtest/gtest.h>

#include <QComboBox>
#include <algorithm>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tolvan/base/message_sink.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/other_search/ui/identifier_search_dialog.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/library_test_support.h"

namespace tolvan {
namespace {

class IdentifierDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    using namespace librarian_testing;
    context.libraries = LoadedList({Main("mainref"), Replicate("repref"), User("mine")});
    for (int i = 0; i < context.libraries.size(); ++i) context.libraries.record(i).flags |= kLibraryRegistrySearch;
    for (int type : {kSearchIdNumber, kSearchCas, kSearchRegistryNumber}) context.libraries.SetSelectionFromNames({"mainref"}, type);
  }
  // Types the text and presses "&Search"; `answer` answers a question box if one comes.
  void Search(IdentifierSearchDialog& dialog, const QString& text,
              QMessageBox::StandardButton answer = QMessageBox::NoButton) {
    QLineEdit* edit = dialog.TextBox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Characters the test keyboard lacks are pasted.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
      QTest::keyClicks(edit, text);
    } else {
      edit->insert(text);
    }
    asked.clear();
    // The question box runs its own loop: the timer answers it once it shows.
    QTimer answerer;
    if (answer != QMessageBox::NoButton) {
      QObject::connect(&answerer, &QTimer::timeout, [this, answer, &answerer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        answerer.stop();
        asked = box->text();
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
      });
      answerer.start(10);
    }
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
      if (b->text() == "&Search") QTest::mouseClick(b, Qt::LeftButton);
    }
  }
  unsigned LastMessage() const { return sink.messages.empty() ? 0 : sink.messages.back().id; }

  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
  SearchContext context;
  QString asked;
};

TEST_F(IdentifierDialogs, IdNumbersAndRangesRefusedOrTaken) {
  struct Case {
    const char* text;
    unsigned refusal;  // 0: taken
    int32_t first, last;
  };
  const Case cases[] = {
      {"12-5", 4042, 0, 0}, {"0", 4042, 0, 0},      {"-3", 4042, 0, 0},        {"", 4042, 0, 0},
      {"99999999999", 4042, 0, 0}, {"\xc2\xbd", 4042, 0, 0},  // "½"
      {"5", 0, 5, 0},       {"5-12", 0, 5, 12},     {"f=ids.txt", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    sink.messages.clear();
    IdentifierSearchDialog dialog(context, kSearchIdNumber, "");
    dialog.show();
    auto* library = dialog.LibraryBox();
    ASSERT_NE(library, nullptr);
    library->setCurrentIndex(library->findText("mine"));
    Search(dialog, QString::fromUtf8(c.text));
    if (c.refusal != 0) {
      EXPECT_EQ(LastMessage(), c.refusal);
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(dialog.TextBox()->currentText(), QString::fromUtf8(c.text)) << "the text stays to be mended";
      EXPECT_EQ(context.libraries.ListSelectedNames(kSearchIdNumber), (std::vector<std::string>{"mainref"}))
          << "the library changes only with a text that passed";
      continue;
    }
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Input().first, c.first);
    EXPECT_EQ(dialog.Input().last, c.last);
    EXPECT_EQ(context.libraries.ListSelectedNames(kSearchIdNumber), (std::vector<std::string>{"mine"}));
    context.libraries.SetSelectionFromNames({"mainref"}, kSearchIdNumber);
  }
}

TEST_F(IdentifierDialogs, WrongCasCheckDigitAsksWhetherToGoOn) {
  IdentifierSearchDialog dialog(context, kSearchCas, "");
  dialog.show();
  Search(dialog, "50-00-1", QMessageBox::No);
  EXPECT_EQ(asked, "Invalid CAS registry number.\nWould you like to continue?");
  EXPECT_TRUE(dialog.isVisible()) << "No keeps the dialog open";
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  Search(dialog, "50-00-1", QMessageBox::Yes);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Input().first, 50001);
  EXPECT_TRUE(sink.messages.empty());

  IdentifierSearchDialog again(context, kSearchCas, "");
  again.show();
  Search(again, "50-00-0");  // a right check digit asks nothing
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(again.result(), QDialog::Accepted);
  EXPECT_EQ(again.Input().first, 50000);
}

TEST_F(IdentifierDialogs, CasRefusalsAndAnEmptyLibraryList) {
  IdentifierSearchDialog dialog(context, kSearchCas, "");
  dialog.show();
  for (const char* text : {"abc", "50-00-0x", "\xef\xbc\x95\xef\xbc\x90-00-0", "99999999999-99-9"}) {
    SCOPED_TRACE(text);
    sink.messages.clear();
    Search(dialog, QString::fromUtf8(text));
    EXPECT_EQ(LastMessage(), 4014u);
    EXPECT_TRUE(dialog.isVisible());
  }
  // No library chosen: the number passes, the dialog stays and the order is kept.
  auto* chosen = dialog.findChild<QListWidget*>("selectedLibraries");
  ASSERT_NE(chosen, nullptr);
  chosen->clear();
  Search(dialog, "50-00-0");
  EXPECT_EQ(LastMessage(), 4043u);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(context.libraries.ListSelectedNames(kSearchCas), (std::vector<std::string>{"mainref"}));
}

TEST_F(IdentifierDialogs, RecentTextsNewestFirstAtMostTen) {
  for (int i = 1; i <= 11; ++i) {
    IdentifierSearchDialog dialog(context, kSearchRegistryNumber, "");
    dialog.show();
    Search(dialog, QString::number(i));
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << i;
  }
  IdentifierSearchDialog dialog(context, kSearchRegistryNumber, "7");
  EXPECT_EQ(dialog.TextBox()->currentText(), "7") << "the runner's preset";
  ASSERT_EQ(dialog.TextBox()->count(), 10) << "the eleventh drops the oldest";
  EXPECT_EQ(dialog.TextBox()->itemText(0), "11");
  EXPECT_EQ(dialog.TextBox()->itemText(9), "2");
  // Chosen from the list, a text moves to the top without a double.
  dialog.show();
  dialog.TextBox()->setCurrentIndex(4);  // "7"
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    if (b->text() == "&Search") QTest::mouseClick(b, Qt::LeftButton);
  }
  IdentifierSearchDialog next(context, kSearchRegistryNumber, "");
  ASSERT_EQ(next.TextBox()->count(), 10);
  EXPECT_EQ(next.TextBox()->itemText(0), "7");
  EXPECT_EQ(next.TextBox()->itemText(1), "11");
  EXPECT_EQ(next.TextBox()->findText("7"), 0);
  EXPECT_EQ(next.TextBox()->itemText(9), "2");
}

}  // namespace
}  // namespace tolvan
