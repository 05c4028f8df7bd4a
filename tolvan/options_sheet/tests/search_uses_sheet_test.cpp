// A search after the sheet: the tolerance and the constraint changed in the sheet reach the
// engine's request. And Cancel gives the library list back its orders.

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "platform/testing/test_support.h"
#include "sheet_test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_settings.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/options_sheet/ui/edit_search_options.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/testing/recording_engine.h"

namespace tolvan {

using namespace sheet_testing;

namespace {

using P = OptionPageId;

// Drives a sheet that EditSearchOptions opened.
class SheetUser {
 public:
  // Opens the sheet through EditSearchOptions and works it from inside the callback: SheetUser
  // shows and activates it, clicks tabs and types, and the result of its Ok or Cancel goes back as
  // the callback's value. The tests then look at the SearchContext that was passed in, to see
  // which settings and library orders were kept. One test follows the changed values further,
  // through a save and reload of the profile and into the request that a recording engine
  // receives.
  explicit SheetUser(CSpectSrchPropertySheet& sheet) : sheet_(sheet) {
    sheet.show();
    sheet.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
  }
  QWidget* Page(P id) { return sheet_.PageOf(id); }
  void ClickTab(P id) {
    QTabBar* bar = sheet_.Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(sheet_.Tabs()->indexOf(sheet_.PageOf(id))).center());
  }
  // Returns the dialog's result code, which the callbacks hand on to EditSearchOptions as the
  // outcome of the sheet.
  int Ok() {
    Click(sheet_.Buttons()->button(QDialogButtonBox::Ok));
    return sheet_.result();
  }
  int Cancel() {
    Click(sheet_.Buttons()->button(QDialogButtonBox::Cancel));
    return sheet_.result();
  }

 private:
  CSpectSrchPropertySheet& sheet_;
};

class SearchUsesSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    // The context is new for each test, since GoogleTest builds a fresh fixture object, so orders
    // changed by one test do not reach the next.
    context.libraries = TestLibraries();
  }
  RecordingMessageSink sink;
  // Has to follow sink: members are built in order and destroyed in reverse, so the recorder
  // outlives the scope that refers to it.
  ScopedMessageSink scoped{sink};
  SearchContext context;
};

TEST_F(SearchUsesSheet, ToleranceAndConstraintReachTheEngineRequest) {
  REQUIRE_MASSBANK_FILE(ei, "ei.msp");
  const MspTestFile file = ReadMspForTests(ei);
  ASSERT_FALSE(file.spectra.empty());
  context.settings.searchOptions.searchType = kAlgorithmMsMs;
  context.settings.searchOptions.parentMass = 150;
  const bool accepted = EditSearchOptions(context, kSearchLibrarySpectrum, nullptr, [](CSpectSrchPropertySheet& sheet) {
    SheetUser user(sheet);
    user.ClickTab(P::Msms);
    TypeInto(Named(user.Page(P::Msms), "precursorTolerance"), "0.5");
    user.ClickTab(P::Constraints);
    QWidget* constraints = user.Page(P::Constraints);
    // Row 0 is the constraint whose range fields, mwFrom and mwTo, are typed into next.
    Named<QListWidget>(constraints, "constraintList")->setCurrentRow(0);
    TypeInto(Named(constraints, "mwFrom"), "120");
    TypeInto(Named(constraints, "mwTo"), "90");  // given the wrong way round
    return user.Ok();
  });
  ASSERT_TRUE(accepted);
  // The reversed range 120 to 90 is taken without a message; the values read back below show it
  // put in order as 90 to 120.
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(context.settings.searchOptions.precursorTolerance, 0.5);
  EXPECT_TRUE(context.settings.constraints.useInLibrarySearch);

  // What the program saves at exit and reads at the next start.
  testing_support::TempDir dir;
  platform::Profile profile(dir / "tolvan.ini");
  ASSERT_TRUE(SaveSearchSettings(context.settings, context.libraries, profile));
  // Starts from default settings, so the values checked below can only have come through the
  // profile.
  SearchSettings reread;
  LoadSearchSettings(profile, true, reread);
  EXPECT_EQ(reread.searchOptions.precursorTolerance, 0.5);
  EXPECT_TRUE(reread.constraints.mwActive);
  EXPECT_EQ(reread.constraints.mwMin, 90);
  EXPECT_EQ(reread.constraints.mwMax, 120);

  RecordingEngine engine;
  // Starting at -1 tells a request without constraints apart from one that carries limits.
  int32_t mwMin = -1, mwMax = -1;
  // Plays the engine for one call: it notes the limits and reports a single hit. The limits are
  // copied while the call runs, so the checks do not depend on the constraints behind the pointer
  // lasting any longer.
  const auto answer = [&](EngineRequest& r) {
    if (r.constraints != nullptr) {
      mwMin = r.constraints->mwMin;
      mwMax = r.constraints->mwMax;
    }
    r.hits[0] = EngineHit{1, 1, 0};
    r.values1[0] = 900;
    r.values3[0] = 900;
    r.hitCount = 1;
    return 0;
  };
  engine.On(ENGINE_SEARCH_SPECTRUM, answer);
  // The refining request gets the same answer, so mwMin and mwMax hold the limits of the last
  // request that carried constraints.
  engine.On(ENGINE_SEARCH_SPECTRUM_REFINE, answer);
  SpectrumRef query = NewSpectrumCopy(file.spectra.front());
  auto result = RunSpectrumSearch(context, &query, 0, 0, 0);
  ASSERT_NE(result, nullptr);
  const EngineRequest& sent = engine.Sent(ENGINE_SEARCH_SPECTRUM);
  EXPECT_FLOAT_EQ(Val(sent.precursorTol), 50.0f);  // hundredths of an m/z
  EXPECT_EQ(mwMin, 90);
  EXPECT_EQ(mwMax, 120);
  DestroySearchResult(*result);
}

// The "MS/MS" page's "Display..." button opens the display switches of the live settings: OK
// in that dialog keeps them, whatever the sheet's end; its Cancel keeps nothing.
TEST_F(SearchUsesSheet, MsmsPageEditsTheLiveDisplaySwitches) {
  // One switch starts on while the others checked below start off, so a flip of all boxes is seen
  // in both directions.
  context.settings.peptide.showTfQuery = true;
  // Must be called before the click that opens the dialog. The click does not return while the
  // modal dialog runs, so the zero timer fires inside the dialog's own event loop and finds it as
  // the active modal widget. The inner lambda copies ok, because flipAll has returned by then.
  const auto flipAll = [](bool ok) {
    QTimer::singleShot(0, [ok] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), "More MS/MS and In-source HiRes search options");
      for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) box->setChecked(!box->isChecked());
      ok ? dialog->accept() : dialog->reject();
    });
  };
  const bool accepted = EditSearchOptions(context, kSearchLibrarySpectrum, nullptr, [&](CSpectSrchPropertySheet& sheet) {
    SheetUser user(sheet);
    user.ClickTab(P::Msms);
    auto* button = Named<QPushButton>(user.Page(P::Msms), "msmsDisplayOptions");
    EXPECT_TRUE(button->isEnabled());
    flipAll(false);
    Click(button);
    EXPECT_TRUE(context.settings.peptide.showTfQuery);
    EXPECT_FALSE(context.settings.peptide.showReverseImpure);
    // This flip starts from the live settings again. Had the cancelled one been kept, showTfQuery
    // would go from true to false and back to true, and the check after the sheet would fail.
    flipAll(true);
    Click(button);
    // Cancels the sheet after the dialog's OK, which shows that the switches do not wait for the
    // sheet's own OK.
    return user.Cancel();
  });
  EXPECT_FALSE(accepted);
  EXPECT_FALSE(context.settings.peptide.showTfQuery);
  EXPECT_TRUE(context.settings.peptide.showReverseImpure);
  EXPECT_TRUE(context.settings.peptide.showMatchedPeakCount);

  // A sheet that was given no switches offers the button disabled.
  CSpectSrchPropertySheet bare(kSearchLibrarySpectrum, context.libraries);
  SheetUser user(bare);
  user.ClickTab(P::Msms);
  EXPECT_FALSE(Named<QPushButton>(user.Page(P::Msms), "msmsDisplayOptions")->isEnabled());
}

TEST_F(SearchUsesSheet, CancelRestoresTheOrdersOfSpectrumAndStructureSearch) {
  // The sheet works on the library list of the context itself, so the orders are written down as
  // text first and compared after Cancel.
  const std::string before = librarian_testing::AllOrders(context.libraries);
  const SearchSettings settings = context.settings;
  const bool accepted = EditSearchOptions(context, kSearchLibrarySpectrum, nullptr, [](CSpectSrchPropertySheet& sheet) {
    SheetUser user(sheet);
    TypeInto(Named(user.Page(P::Search), "presearchMw"), "77");
    user.ClickTab(P::Libraries);
    for (QListWidget* list : user.Page(P::Libraries)->findChildren<QListWidget*>("availableLibraries")) {
      list->selectAll();
      // The page has an Add button for each list, so the search for the caption stays within the
      // parent of the list just selected.
      Click(Texted(list->parentWidget(), ">> Add >>"));
    }
    user.ClickTab(P::Limits);  // the lists store their orders in place
    return user.Cancel();
  });
  EXPECT_FALSE(accepted);
  EXPECT_EQ(librarian_testing::AllOrders(context.libraries), before);
  EXPECT_EQ(context.settings, settings);

  // The same additions ended with OK do change the orders, which shows that the unchanged orders
  // above are the work of Cancel.
  EditSearchOptions(context, kSearchLibrarySpectrum, nullptr, [](CSpectSrchPropertySheet& sheet) {
    SheetUser user(sheet);
    user.ClickTab(P::Libraries);
    for (QListWidget* list : user.Page(P::Libraries)->findChildren<QListWidget*>("availableLibraries")) {
      list->selectAll();
      Click(Texted(list->parentWidget(), ">> Add >>"));
    }
    return user.Ok();
  });
  EXPECT_EQ(context.libraries.ListSelectedNames(kSearchLibrarySpectrum).size(), 3u);
  EXPECT_EQ(context.libraries.ListSelectedNames(kSearchStructureSimilarity).size(), 2u);  // no replicate
}

TEST_F(SearchUsesSheet, EachTypeCopiesItsOwnRecordsBack) {
  context.settings.exactMass.value = "180.0634";
  const bool accepted = EditSearchOptions(context, kSearchExactMass, nullptr, [](CSpectSrchPropertySheet& sheet) {
    EXPECT_EQ(sheet.records.exactMass.value, "180.0634");
    // Changes a record that an exact-mass search does not own. OK copies back exactMass but leaves
    // this one behind, so reverse is still false in the settings.
    sheet.records.options.reverse = true;  // not a record of this type
    SheetUser user(sheet);
    TypeInto(Named(user.Page(P::ExactMass), "uncertainty"), "5");
    return user.Ok();
  });
  ASSERT_TRUE(accepted);
  EXPECT_EQ(context.settings.exactMass.tolerance, "5");
  EXPECT_FALSE(context.settings.searchOptions.reverse);
}

}  // namespace

}  // namespace tolvan
