// The estimate commands of the spectrum panes' context menus on real spectra and the real
// engine: the boxes they show, and when the menus offer them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <map>

#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/spectrum_estimates.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/msp_test_reader.h"

namespace tolvan {

namespace {

class EstimateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto ei = testing_support::MassbankFile("ei.msp");
    if (!ei) return;
    spectra_ = new std::map<std::string, Spectrum>;
    for (Spectrum& s : ReadMspForTests(*ei).spectra) spectra_->emplace(s.Name, std::move(s));  // the first of a name
  }
  static void TearDownTestSuite() {
    delete spectra_;
    spectra_ = nullptr;
  }
  void SetUp() override {
    if (!spectra_) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    GuiTestApp();
    SetRequestText(*request_, "8192");
    ASSERT_EQ(CallEngine(*request_, ENGINE_OPEN), 0);
  }
  void TearDown() override {
    ClearEngineRequest(*request_);
    CallEngine(*request_, ENGINE_CLOSE);
  }

  static SpectrumRef Named(const std::string& name) {
    SpectrumRef ref;
    const auto it = spectra_->find(name);
    EXPECT_NE(it, spectra_->end()) << name;
    if (it != spectra_->end()) ref.Mutable() = it->second;
    return ref;
  }

  // The items of the context menu `view` opens (text and whether enabled); the item named
  // `trigger`, when given, is chosen.
  static std::map<QString, bool> OpenMenu(QWidget* target, const QString& trigger = {}) {
    std::map<QString, bool> items;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) items[action->text()] = action->isEnabled();
      for (QAction* action : menu->actions())
        if (action->text() == trigger) action->trigger();
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), target->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(target, &event);
    return items;
  }

  static std::map<std::string, Spectrum>* spectra_;
  EngineRequestPtr request_ = MakeEngineRequest();
  RecordingMessageSink sink_;
  ScopedMessageSink scoped_{sink_};
};
std::map<std::string, Spectrum>* EstimateTest::spectra_ = nullptr;

// The molecular ion and the halogens of clean spectra, against their formulas.
TEST_F(EstimateTest, TextsOfRealSpectra) {
  struct Case {
    const char* name;
    const char* halogens;  // from the formula
  };
  for (const Case& c : {Case{"CHLOROBENZENE", "Cl=1, Br=0 "}, Case{"BROMOBENZENE", "Cl=0, Br=1 "},
                        Case{"1,4-DICHLOROBENZENE", "Cl=2, Br=0 "}, Case{"1-BROMO-4-CHLOROBENZENE", "Cl=1, Br=1 "},
                        Case{"BENZOPHENONE", "Cl=0, Br=0 "}}) {
    SCOPED_TRACE(c.name);
    const SpectrumRef s = Named(c.name);
    EXPECT_EQ(EstimatedMWText(s), "MW Estimates:-> " + std::to_string(s->NominalMW) + "\n\n" + c.name);
    const std::string clbr = ClBrEstimateText(s);
    EXPECT_EQ(clbr.rfind(c.halogens, 0), 0u) << clbr;
    EXPECT_TRUE(clbr.ends_with(std::string("\n\n") + c.name)) << clbr;
    EXPECT_EQ(clbr.find("Probability="), std::string(c.halogens).size()) << clbr;
  }
}

// A spectrum without peaks gets no estimate; one with more peaks than the engine takes is
// told so instead of getting one.
TEST_F(EstimateTest, SpectraTheEngineCannotEstimate) {
  SpectrumRef empty;
  empty.Mutable().Name = "nothing";
  EXPECT_EQ(EstimateNominalMW(empty), 0);
  EXPECT_EQ(EstimatedMWText(empty), "MW Estimates:->   0\n\nnothing");
  EXPECT_EQ(ClBrEstimateText(empty).rfind("Cl=0, Br=0 Probability=0%\n", 0), 0u);

  SpectrumRef crowded;
  crowded.Mutable().Name = "crowded";
  for (int32_t mz = 1; mz <= 801; ++mz) crowded.Mutable().Peaks.push_back({mz, 10 + mz % 900});
  for (const std::string& text : {EstimatedMWText(crowded), ClBrEstimateText(crowded)})
    EXPECT_EQ(text, "The spectrum \"crowded\" has 801 peaks; the search engine takes at most 800.");
  EXPECT_EQ(EstimateNominalMW(crowded), 0);
  EXPECT_EQ(EstimateClBr(crowded), "");
}

// Both panes offer the estimates for a spectrum with peaks; choosing one shows its box with
// the information icon.
TEST_F(EstimateTest, BothPanesShowTheEstimatesInABox) {
  const SpectrumRef s = Named("CHLOROBENZENE");
  CSpectPlotView plot;
  plot.resize(400, 300);
  plot.show();
  plot.SetSpectrum(s);
  CSpectTextView text;
  text.resize(400, 300);
  text.show();
  text.SetSpectrum(s, nullptr);

  const auto plotItems = OpenMenu(plot.viewport(), QStringLiteral("&MW Estimation"));
  EXPECT_TRUE(plotItems.at(QStringLiteral("&MW Estimation")));
  EXPECT_TRUE(plotItems.at(QStringLiteral("Cl and/or Br &Estimation")));
  ASSERT_EQ(sink_.messages.size(), 1u);
  EXPECT_EQ(sink_.messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(sink_.messages[0].text, EstimatedMWText(s));

  OpenMenu(text.viewport(), QStringLiteral("Cl and/or Br &Estimation"));
  ASSERT_EQ(sink_.messages.size(), 2u);
  EXPECT_EQ(sink_.messages[1].icon, MessageIcon::Information);
  EXPECT_EQ(sink_.messages[1].text, ClBrEstimateText(s));
  EXPECT_EQ(sink_.messages[1].text.rfind("Cl=1, Br=0 ", 0), 0u);
}

TEST_F(EstimateTest, APaneWithoutPeaksDoesNotOfferThem) {
  SpectrumRef empty;
  CSpectPlotView plot;
  plot.resize(400, 300);
  plot.show();
  plot.SetSpectrum(empty);
  const auto items = OpenMenu(plot.viewport(), QStringLiteral("&MW Estimation"));
  EXPECT_FALSE(items.at(QStringLiteral("&MW Estimation")));
  EXPECT_FALSE(items.at(QStringLiteral("Cl and/or Br &Estimation")));
  EXPECT_TRUE(sink_.messages.empty());  // a disabled item does nothing when chosen
}

}  // namespace

}  // namespace tolvan
