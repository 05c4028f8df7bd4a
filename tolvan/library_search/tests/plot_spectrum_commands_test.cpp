// The plot panes' one context menu on a real spectrum (offscreen): what each command does with
// the spectrum shown, and that each command it cannot run is greyed out with its reason.

#include "tolvan/library_search/ui/plot_spectrum_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStatusTipEvent>

#include <map>
#include <optional>

#include "platform/testing/test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/msp_test_reader.h"

namespace tolvan {

namespace {

using namespace plotmenu;
using Locators = std::vector<SpectrumLocator>;

// Keeps the status tips that reach it, as the main window shows them.
class StatusCatcher : public QWidget {
 public:
  QString last;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::StatusTip) last = static_cast<QStatusTipEvent*>(event)->tip();
    return QWidget::event(event);
  }
};

// The first public EI spectrum, read once; null without the file.
const Spectrum* FirstEiSpectrum() {
  static const std::optional<Spectrum> first = []() -> std::optional<Spectrum> {
    const auto ei = testing_support::MassbankFile("ei.msp");
    if (!ei) return std::nullopt;
    return ReadMspForTests(*ei).spectra.front();
  }();
  return first ? &*first : nullptr;
}

class PlotSpectrumCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FirstEiSpectrum() == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    GuiTestApp();
    spectrum_.Mutable() = *FirstEiSpectrum();
    spectrum_.Mutable().Locator = SpectrumLocator{42, 0, 3};
    ClearSpectrumTransferList(0);
    plot_ = new CSpectPlotView(&window_);
    plot_->services = &services_;
    plot_->resize(400, 300);
    services_.addToSpecList = [this](const Locators& l) { specList_ = l; };
    services_.sendToCompareList = [this](const Locators& l) { compared_ = l; };
    services_.runSearch = [this](const Locators& l, int type) {
      searched_ = l;
      searchType_ = type;
    };
    services_.anyLibraries = [this](int type) { return type == libraryForType_; };
    services_.clipboardHasStructure = [this] { return clipboard_; };
    services_.attachClipboardStructure = [this](SpectrumRef& spectrum) {
      if (!attachWorks_) return false;
      spectrum.Mutable().Name = "attached";
      return true;
    };
    services_.spectrum.enabled = [](unsigned id, const Spectrum* s) -> std::optional<bool> {
      if (id == kInterpreter) return s != nullptr;
      return s != nullptr && !s->Structure.empty();
    };
    services_.spectrum.run = [this](unsigned id, const Spectrum* s) {
      ran_[id] = s->Name;
      return true;
    };
  }
  void TearDown() override { ClearSpectrumTransferList(0); }

  PlotCommandState State(unsigned id) const { return PlotCommandStateOf(*plot_, id); }

  StatusCatcher window_;
  CSpectPlotView* plot_ = nullptr;
  ShownSpectrumServices services_;
  SpectrumRef spectrum_;
  Locators specList_, compared_, searched_;
  int searchType_ = 0;
  int libraryForType_ = kSearchLibrarySpectrum;
  bool clipboard_ = false;
  bool attachWorks_ = true;
  std::map<unsigned, std::string> ran_;
};

// An empty pane: nothing to send, search or copy; each says why.
TEST_F(PlotSpectrumCommandsTest, AnEmptyPaneGreysEveryCommandWithItsReason) {
  const struct {
    unsigned id;
    const char* reason;
  } cases[] = {
      {kZoomOut, "The plot is not zoomed"},
      {kCopy, "No spectrum is shown"},
      {kCopyPlotColor, "No spectrum is shown"},
      {kSpecList, "No spectrum is shown"},
      {kCompareList, "No spectrum is shown"},
      {kInterpreter, "No spectrum is shown"},
      {kCopyStructure, "No spectrum is shown"},
      {kStructureEditor, "No spectrum is shown"},
      {kAttachClipboardStructure, "No spectrum is shown"},
      {kLibrarySearch, "No spectrum is shown"},
      {kStructureSimilaritySearch, "No spectrum is shown"},
      {kPrint, "No spectrum is shown"},
      {kPaste, "This pane takes no spectra"},
      {kProperties, "Not available in this window"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const PlotCommandState state = State(c.id);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.reason.toStdString(), c.reason);
    EXPECT_FALSE(RunPlotCommand(*plot_, c.id));
  }
  EXPECT_TRUE(specList_.empty());
  EXPECT_TRUE(ran_.empty());
}

// A spectrum with peaks and no structure goes wherever the menu says; the structure commands
// and the structure search stay off and say so, as does a search without a library.
TEST_F(PlotSpectrumCommandsTest, TheShownSpectrumGoesWhereTheMenuSays) {
  plot_->SetSpectrum(spectrum_);
  const Locators shown = {spectrum_->Locator};

  ASSERT_TRUE(RunPlotCommand(*plot_, kSpecList));
  EXPECT_EQ(specList_, shown);
  ASSERT_TRUE(RunPlotCommand(*plot_, kCompareList));
  EXPECT_EQ(compared_, shown);
  EXPECT_EQ(SpectrumTransferList(0), shown) << "the Compare window reads transfer list 0";
  ClearSpectrumTransferList(0);
  ASSERT_TRUE(RunPlotCommand(*plot_, kCopy));
  EXPECT_EQ(SpectrumTransferList(0), shown);
  ASSERT_TRUE(RunPlotCommand(*plot_, kLibrarySearch));
  EXPECT_EQ(searched_, shown);
  EXPECT_EQ(searchType_, kSearchLibrarySpectrum);
  ASSERT_TRUE(RunPlotCommand(*plot_, kInterpreter));
  EXPECT_EQ(ran_[kInterpreter], spectrum_->Name);

  EXPECT_EQ(State(kStructureSimilaritySearch).reason.toStdString(), "The spectrum has no structure");
  EXPECT_EQ(State(kCopyStructure).reason.toStdString(), "The spectrum has no structure");
  EXPECT_EQ(State(kAttachClipboardStructure).reason.toStdString(), "The clipboard holds no structure");
  libraryForType_ = -1;
  EXPECT_EQ(State(kLibrarySearch).reason.toStdString(), "No library is chosen for library search");

  // Unset services leave their commands off in any window that lacks them.
  services_.addToSpecList = {};
  EXPECT_EQ(State(kSpecList).reason.toStdString(), "Not available in this window");
}

// Paste and Properties follow the pane's owner; Attach gives the pane (and its owner) the
// spectrum with the clipboard's structure, and a failed attach says so in the status bar.
TEST_F(PlotSpectrumCommandsTest, PasteAttachAndPropertiesFollowTheOwner) {
  plot_->SetSpectrum(spectrum_);
  Locators pasted;
  plot_->pasteSpectra = [&pasted](const Locators& l) { pasted = l; };
  EXPECT_EQ(State(kPaste).reason.toStdString(), "No spectrum was copied");
  SpectrumTransferList(0) = {SpectrumLocator{7, 0, 1}};
  ASSERT_TRUE(RunPlotCommand(*plot_, kPaste));
  EXPECT_EQ(pasted, SpectrumTransferList(0));
  plot_->acceptsDrops = false;
  EXPECT_FALSE(State(kPaste).enabled);

  int opened = 0;
  plot_->showProperties = [&opened] { ++opened; };
  ASSERT_TRUE(RunPlotCommand(*plot_, kProperties));
  EXPECT_EQ(opened, 1);

  std::optional<std::string> heard;
  plot_->spectrumAttached = [&heard](const SpectrumRef& s) { heard = s->Name; };
  clipboard_ = true;
  attachWorks_ = false;
  EXPECT_FALSE(RunPlotCommand(*plot_, kAttachClipboardStructure));
  EXPECT_EQ(window_.last.toStdString(), "The clipboard's structure could not be attached");
  EXPECT_FALSE(heard);
  EXPECT_EQ(plot_->Spectrum()->Name, spectrum_->Name);
  attachWorks_ = true;
  ASSERT_TRUE(RunPlotCommand(*plot_, kAttachClipboardStructure));
  EXPECT_EQ(plot_->Spectrum()->Name, "attached");
  EXPECT_EQ(heard, "attached");
  EXPECT_EQ(spectrum_->Name, FirstEiSpectrum()->Name) << "the window's own reference is left to the owner";
}

// The menu holds every command once, the send-to ones under "Send To", with their states and
// reasons as status tips.
TEST_F(PlotSpectrumCommandsTest, TheMenuCarriesEveryCommandWithItsState) {
  plot_->SetSpectrum(spectrum_);
  services_.spectrum.sendToPrograms = {"Sketcher"};
  QMenu menu;
  FillPlotMenu(*plot_, menu);
  std::map<unsigned, QAction*> byId;
  for (QAction* action : menu.findChildren<QAction*>()) {
    if (!action->isSeparator() && action->data().isValid()) {
      EXPECT_EQ(byId.count(action->data().toUInt()), 0u) << action->text().toStdString();
      byId[action->data().toUInt()] = action;
    }
  }
  for (const unsigned id : {kZoomOut, kCopy, kPaste, kCopyPlotColor, kCopyPlotBlackWhite, kSpecList, kCompareList,
                            kInterpreter, kCopyStructure, kStructureEditor, kFirstSendTo, kAttachClipboardStructure,
                            kLibrarySearch, kStructureSimilaritySearch, kPrint, kProperties}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(byId.count(id), 1u);
    const PlotCommandState state = State(id);
    EXPECT_EQ(byId[id]->isEnabled(), state.enabled);
    EXPECT_EQ(byId[id]->statusTip(), state.reason);
  }
  auto* sendTo = qobject_cast<QMenu*>(byId[kSpecList]->parent());
  ASSERT_NE(sendTo, nullptr);
  EXPECT_EQ(sendTo->title(), QStringLiteral("Send &To"));
  EXPECT_EQ(byId[kFirstSendTo]->parent(), sendTo);
  EXPECT_EQ(byId[kFirstSendTo]->text(), QStringLiteral("Sketcher"));
  EXPECT_TRUE(byId[kSpecList]->isEnabled());
}

}  // namespace

}  // namespace tolvan
