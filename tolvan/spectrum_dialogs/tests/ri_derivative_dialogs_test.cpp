// The retention-index editor on field texts (the column type it opens on, the edits it
// enables, the values it refuses, the field it writes back) and the derivative choices.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "tolvan/base/message_sink.h"
#include "tolvan/spectrum_dialogs/ui/ri_derivative_dialogs.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {
namespace {

// scoped_ takes messages_ by reference, so messages_ must stay declared first: it is then built
// before scoped_ and destroyed after it.
class RiDerivativeDialogs : public ::testing::Test {
 protected:
  void SetUp() override { GuiTestApp(); }
  RecordingMessageSink messages_;
  ScopedMessageSink scoped_{messages_};
};

// On accept only the parts of the chosen column type are written. "a=1500 u=1400" opens on any
// column and loses its u, and "u=1600" switched to the specified columns finds s, n and p empty
// and becomes "$:29u=0". In "s=1500/12" the value ends at the slash, so the 12 is gone from the
// field written back.
TEST_F(RiDerivativeDialogs, TheEditorOpensOnTheFieldsColumnTypeAndWritesTheFieldBack) {
  const struct {
    const char* field;
    int choice;
    const char* enabled;  // the letters whose edits are enabled
    std::function<void(CDlgEditRI&)> edit;
    const char* written;
  } cases[] = {
      {"$:29u=0", kRiUnspecifiedColumn, "u", [](CDlgEditRI&) {}, "$:29u=0"},
      {"$:29s=1523 n=1490 p=2011", kRiSpecifiedColumns, "snp", [](CDlgEditRI&) {}, "$:29s=1523 n=1490 p=2011"},
      {"$:29s=1500/12 n=1480", kRiSpecifiedColumns, "snp", [](CDlgEditRI& d) { d.Edit('s')->setText(" 1501 "); },
       "$:29s=1501 n=1480"},
      {"$:29a=1500 u=1400", kRiAnyColumn, "a", [](CDlgEditRI&) {}, "$:29a=1500"},
      // Choosing "any column" with s, n and p filled and a empty: nothing to write but u=0.
      {"$:29s=1523 n=1490 p=2011", kRiSpecifiedColumns, "snp", [](CDlgEditRI& d) { d.ColumnType()->setCurrentIndex(1); },
       "$:29u=0"},
      {"no field at all", kRiSpecifiedColumns, "snp", [](CDlgEditRI& d) { d.Edit('p')->setText("0"); }, "$:29p=0"},
      {"$:29u=1600", kRiUnspecifiedColumn, "u", [](CDlgEditRI& d) { d.ColumnType()->setCurrentIndex(0); }, "$:29u=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::string field = c.field;
    std::string opened;
    // The callback stands in for the user: it gets the dialog, works its widgets and returns the
    // result that EditRIField acts on.
    const bool ok = EditRIField(field, nullptr, [&](QDialog& dialog) {
      auto& ri = dynamic_cast<CDlgEditRI&>(dialog);
      EXPECT_EQ(ri.ColumnType()->currentIndex(), c.choice);
      // Runs through all five letters, so that edits outside the chosen type are checked to be
      // disabled too.
      for (char letter : std::string("snpau"))
        EXPECT_EQ(ri.Edit(letter)->isEnabled(), std::string(c.enabled).find(letter) != std::string::npos) << letter;
      if (std::string(c.field) == "$:29u=0") {
        EXPECT_TRUE(ri.Edit('u')->text().isEmpty()) << "u=0 shows empty";
      }
      c.edit(ri);
      ri.accept();
      return ri.result();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(field, c.written);
  }
  // None of the accepted edits above may have raised a message.
  EXPECT_TRUE(messages_.messages.empty());
}

// The field opens on the specified columns, where the a and u edits are disabled, yet a bad value
// in them is refused as well: accept checks all five values, not just those of the chosen type.
TEST_F(RiDerivativeDialogs, AValueThatIsNoNumberOrNegativeIsRefusedAndTheFieldKept) {
  for (const char* typed : {"-5", "12a", "1e999", "1/2"}) {
    for (char letter : std::string("snpau")) {
      SCOPED_TRACE(std::string(typed) + " in " + letter);
      // The sink lives for the whole test, so it is emptied each round for the count of one
      // message below to hold.
      messages_.messages.clear();
      std::string field = "$:29s=1500";
      int refused = 0;
      const bool ok = EditRIField(field, nullptr, [&](QDialog& dialog) {
        auto& ri = dynamic_cast<CDlgEditRI&>(dialog);
        ri.Edit(letter)->setText(typed);
        ri.accept();
        // A QDialog's result is 0 until it is closed with another one, so 0 after accept() means
        // that the dialog refused to close.
        if (ri.result() == 0) ++refused;
        return static_cast<int>(QDialog::Rejected);  // then Cancel
      });
      EXPECT_EQ(refused, 1);
      ASSERT_EQ(messages_.messages.size(), 1u);
      EXPECT_EQ(messages_.messages[0].id, 738u);
      EXPECT_FALSE(ok);
      EXPECT_EQ(field, "$:29s=1500");
    }
  }
}

// Each kind has a flag and a variant that are kept apart: with the flag at 0 the variant buttons
// are disabled but still show the stored choice, so switching acylation on brings variant 4 back
// untouched.
TEST_F(RiDerivativeDialogs, DerivativeVariantsFollowTheirKindAndComeBackWithTheOptions) {
  DerivativeOptions options;
  options.acylation = 0;
  options.acylationVariant = 4;
  options.bidentate = 1;
  options.bidentateVariant = 5;
  const bool ok = EditDerivativeOptions(options, nullptr, [](QDialog& dialog) {
    auto& d = dynamic_cast<DlgShowDeriv&>(dialog);
    QButtonGroup* acylation = d.Variants(DlgShowDeriv::kAcylation);
    EXPECT_EQ(acylation->buttons().size(), 6);
    for (QAbstractButton* b : acylation->buttons()) EXPECT_FALSE(b->isEnabled()) << "unchecked kind";
    EXPECT_EQ(acylation->checkedId(), 4) << "its variant is still shown";
    EXPECT_EQ(d.Variants(DlgShowDeriv::kBidentate)->checkedId(), 5);
    EXPECT_TRUE(d.Variants(DlgShowDeriv::kBidentate)->button(0)->isEnabled());
    d.KindBox(DlgShowDeriv::kAcylation)->click();
    for (QAbstractButton* b : acylation->buttons()) EXPECT_TRUE(b->isEnabled()) << "checking enables";
    // The kind has to be checked before its variant is clicked, because click() does nothing on a
    // disabled button.
    d.KindBox(DlgShowDeriv::kSilylation)->click();
    d.Variants(DlgShowDeriv::kSilylation)->button(1)->click();
    dialog.accept();
    return dialog.result();
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(options.acylation, 1);
  EXPECT_EQ(options.acylationVariant, 4);
  EXPECT_EQ(options.silylation, 1);
  EXPECT_EQ(options.silylationVariant, 1);
  // The bidentate widgets were not touched, so the value loaded into them must come back the same.
  EXPECT_EQ(options.bidentateVariant, 5);

  // A kind opened with no variant (-1 checks none) stores -1; Cancel changes nothing.
  DlgShowDeriv dialog;
  // The first entry of both lists is acylation's: its flag is on while no variant is chosen.
  // QButtonGroup also reports -1 as the checked id when no button is checked.
  dialog.Load({1, 0, 0, 0, 0}, {-1, 0, 0, 0, 0});
  // Both arrays start at zero, so the -1 found below can only come from Store.
  std::array<int32_t, DlgShowDeriv::kKindCount> flags{}, variants{};
  dialog.Store(flags, variants);
  EXPECT_EQ(variants[DlgShowDeriv::kAcylation], -1);
  // Taken after the first edit, so the cancelled dialog is compared with options that already hold
  // choices and not with the defaults.
  const DerivativeOptions before = options;
  EXPECT_FALSE(EditDerivativeOptions(options, nullptr, [](QDialog& d) {
    dynamic_cast<DlgShowDeriv&>(d).KindBox(DlgShowDeriv::kOximation)->click();
    return static_cast<int>(QDialog::Rejected);
  }));
  EXPECT_EQ(options, before);
}

}  // namespace
}  // namespace tolvan
