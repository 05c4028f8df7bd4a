/*
 * Runs an isotope pattern calculator in a window of its own. IsotopeCalculator outlives the window
 * and holds the engine, the computed table and the plot state, so a reopened window carries on
 * where the last one stopped. Recalculate turns the formula and the maximum into table rows.
 * Painting the plot draws from that table and state, settles a pending click and then queues
 * UpdateActionChoices, which fits the controls to what was drawn. Code that changes controls
 * itself blocks their signals, so it must read the resulting choice back into the state.
 */
#include "brenzik/shell/ui/isotope_calculator.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QTableWidget>
#include <QVBoxLayout>

#include "brenzik/document/doc_spectrum.h"
#include "brenzik/shell/ui/panes.h"
#include "brenzik/widgets/formula_entry.h"
#include "common/desktop_qt/help_requests.h"
#include "brenzik/widgets/number_entry.h"
#include "common/canvas_qt/qt_canvas.h"
#include "platform/profile.h"

namespace brenzik {
namespace {

// The text tables here are indexed by code: SetComboCodes and AddClickAction use texts[code]
// directly. A new entry must therefore stand at the position equal to its code, and reordering the
// entries would relabel existing choices.
const char* const kLevelTexts[] = {"Normal", "Expert"};
const char* const kBaseTexts[] = {"Simple", "Use M-1", "Custom", "Cust Keep"};
const char* const kFitTexts[] = {"Base peak fit", "LSQ fit all >0", "LSQ fit >2%", "LSQ fit >5%", "LSQ fit >10%",
                                 "LSQ fit custom"};
const char* const kClickTexts[] = {"Mark isotope peaks", "MS peak On/Off", "Select MS peaks to fit",
                                   "Select aux. residuals", "Select base peak pos."};
constexpr char kDefaultHelp[] = "MS: display mass spectrum; Fit: fit MS with isotope pattern";

// The text is stored as a property on the widget, so ShowHelp can find it later from the widget or
// from one of its children without a separate lookup table.
void SetHelp(QWidget* w, const char* text) { w->setProperty("quickHelp", QString(text)); }

// Item data holds the code plus one, so data 3 means code 2. A combo without a selection reports
// code 0, the same as its first code.
int CodeAt(const QComboBox* combo) { return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt() - 1; }

}  // namespace

// ---------------------------------------------------------------- the object

IsotopeCalculator::IsotopeCalculator(FormulaEngine& e, std::filesystem::path ini, QWidget* ownerWindow,
                                     std::function<const std::vector<DocPeak>*()> spectrum)
    : engine(e), iniPath(std::move(ini)), owner(ownerWindow), peaks(std::move(spectrum)) {}

// The window's destructor still reads iniPath through its reference to this object, so the window
// has to go here, while the members are alive.
IsotopeCalculator::~IsotopeCalculator() { Close(); }

bool IsotopeCalculator::HasWindow() const { return !window_.isNull(); }

// At most one window exists. A second call only brings it forward, and an empty formula then
// leaves the current one untouched.
void IsotopeCalculator::Open(const std::string& formula) {
  if (window_) {
    window_->raise();
    window_->activateWindow();
    if (!formula.empty()) SetFormula(formula);
    return;
  }
  // A caller without a formula gets the one supplied by compoundFormula, if that callback is set.
  std::string initial = formula;
  if (initial.empty() && compoundFormula) initial = compoundFormula();
  window_ = new IsotopeCalculatorWindow(*this, initial, owner);
  // An x of -32767 marks that no position has been stored yet. In that case the stored size is
  // skipped too, and the window keeps the size its constructor gave it.
  if (owner != nullptr && offset.x() != -32767) {
    window_->resize(size);
    window_->move(owner->mapToGlobal(QPoint(0, 0)) + offset);
  }
  window_->show();
}

namespace {

// Hands the front back to `front` when `behind` is activated, once, within a short while.
class FrontKeeper : public QObject {
 public:
  // Being a child of the front window, the filter cannot outlive it. The timer limits its life to
  // 3000 ms, after which activating the other window works normally again.
  FrontKeeper(QWidget* front, QWidget* behind) : QObject(front), front_(front) {
    behind->installEventFilter(this);
    QTimer::singleShot(3000, this, [this] { deleteLater(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate && front_ != nullptr && front_->isVisible()) {
      watched->removeEventFilter(this);
      // Raising is put off until the event loop runs again, so the activation being delivered can
      // finish first; done at once, it could be overridden by it. With the front window as
      // context, the call is dropped if that window is deleted meanwhile.
      QTimer::singleShot(0, front_, [front = front_] {
        front->raise();
        front->activateWindow();
      });
      deleteLater();
    }
    // The event is only observed, so the activated window still handles it as usual.
    return false;
  }

 private:
  QPointer<QWidget> front_;
};

}  // namespace

void IsotopeCalculator::BringToFront() {
  if (!window_) return;
  window_->raise();
  window_->activateWindow();
  // Covers the case where the owner's window is activated just after this call and would otherwise
  // end up in front again.
  if (owner != nullptr && owner->window() != nullptr) new FrontKeeper(window_, owner->window());
}

void IsotopeCalculator::Close() {
  if (!window_) return;
  IsotopeCalculatorWindow* w = window_;
  // Cleared before the deletion, so HasWindow and the other methods already treat the window as
  // gone while it is being destroyed.
  window_ = nullptr;
  // The position is kept relative to the owner, so the window follows it when reopened. With the
  // owner at (100,100) and the window at (400,250) the offset is (300,150); if the owner has moved
  // to (200,100), the window opens at (500,250).
  if (owner != nullptr) offset = w->pos() - owner->mapToGlobal(QPoint(0, 0));
  size = w->size();
  delete w;
}

// SetFormulaText blocks the combo's signals, so the calculation has to be started here, and it
// runs exactly once.
void IsotopeCalculator::SetFormula(const std::string& formula) {
  if (!window_) return;
  window_->SetFormulaText(QString::fromStdString(formula));
  window_->Recalculate();
}

// The state is set before any window is touched. An open window copies it into its controls, and a
// new one reads it while building them, so both paths show the lock.
void IsotopeCalculator::LockAt(double mz) {
  plot.lockedMz = mz;
  plot.ms = plot.lock = true;
  if (window_) {
    window_->SyncControls();
    window_->Recalculate();
  } else {
    Open({});
  }
}

void IsotopeCalculator::ReplaceFormulaHistory(const std::vector<std::string>& formulas, const std::string& selected) {
  if (!window_) return;
  const auto it = std::find(formulas.begin(), formulas.end(), selected);
  // An index of -1 tells the combo that the selected formula is not in the list. The formula is
  // still put into the edit field below, as long as it is not empty.
  window_->formulaCombo()->ReplaceFormulaHistory(formulas, it == formulas.end() ? -1 : static_cast<int>(it - formulas.begin()));
  if (!selected.empty()) SetFormula(selected);
}

void IsotopeCalculator::SetFonts(const QFont& f) {
  // Stored even without a window, because BuildTableAndPlot and the painting code take the font
  // from here later.
  font = f;
  if (window_) {
    window_->table()->setFont(f);
    window_->table()->horizontalHeader()->setFont(f);
    window_->Recalculate();
  }
}

void IsotopeCalculator::Repaint() {
  if (window_) window_->plotWidget()->update();
}

// ---------------------------------------------------------------- the window

IsotopeCalculatorWindow::IsotopeCalculatorWindow(IsotopeCalculator& calc, const std::string& formula, QWidget* parent)
    : QDialog(parent, Qt::Window), calc_(calc) {
  setWindowTitle("Isotope Calculator");
  desktop::SetHelpContext(this, 131181);  // 0x20000 plus the window's number, 109
  setModal(false);
  BuildControls();
  const platform::Profile ini(calc_.iniPath);
  // The history is loaded first so that a formula passed by the caller is set last and is the one
  // left in the edit field.
  formula_->LoadHistory(ini);
  if (!formula.empty()) SetFormulaText(QString::fromStdString(formula));
  resize(720, 420);
  // The first calculation waits for the event loop. By then Open has placed and shown the window,
  // so a warning box about a bad formula appears over a finished window rather than during
  // construction.
  QMetaObject::invokeMethod(this, [this] { Recalculate(); }, Qt::QueuedConnection);
}

// The child widgets are deleted only later, by the base class, so the formula combo can still be
// read here.
IsotopeCalculatorWindow::~IsotopeCalculatorWindow() {
  platform::Profile ini(calc_.iniPath);
  formula_->SaveHistory(ini, {});
}

// The order matters: SetLevel and SyncControls touch controls from all the rows as well as the
// help line, so everything must exist before they run. The signals are connected last, so that
// filling the controls does not trigger calculations or overwrite the stored state.
void IsotopeCalculatorWindow::BuildControls() {
  QHBoxLayout* top = BuildFormulaRow();
  QSplitter* split = BuildTableAndPlot();
  QHBoxLayout* row0 = BuildStatusRow();
  QHBoxLayout* row1 = BuildSpectrumRow();
  QHBoxLayout* row2 = BuildFitRow();
  help_ = new QLabel(kDefaultHelp);
  help_->setObjectName("help");
  SetHelp(help_, "This is a Quick Help message line");

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(split, 1);
  layout->addLayout(row0);
  layout->addLayout(row1);
  layout->addLayout(row2);
  layout->addWidget(help_);

  // Codes and state into the combos.
  for (int i = 0; i < 2; ++i) level_->addItem(kLevelTexts[i], i + 1);
  // Passing the stored level makes the old and new level equal, so the flag change that SetLevel
  // applies when leaving Expert does not happen at startup.
  SetLevel(calc_.level);
  SyncControls();
  // Runs after the layout has given the widgets their parent, since only descendants of the window
  // are found. Inner widgets such as a combo's edit field are included, and ShowHelp climbs from
  // them to the parent with the text.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  ConnectControls();
}

// Recalculate, the base peak's value and the formula.
QHBoxLayout* IsotopeCalculatorWindow::BuildFormulaRow() {
  auto* top = new QHBoxLayout;
  recalc_ = new QPushButton("Recalculate");
  recalc_->setObjectName("recalculate");
  recalc_->setDefault(true);
  SetHelp(recalc_, "Recalculate an Isotope Pattern (IP) or the fitting of MS with current IP.");
  auto* maxLabel = new QLabel("Max");
  max_ = new FloatCombo(0);
  max_->setObjectName("max");
  max_->edit()->setText(QString::fromStdString(calc_.maxText));
  for (const char* v : {"100", "1000", "10000"}) max_->addItem(v);
  // Qt selects the first item added to an empty combo, and going back to index -1 empties the edit
  // field. That is why the stored maximum is written once more afterwards.
  max_->setCurrentIndex(-1);
  max_->edit()->setText(QString::fromStdString(calc_.maxText));
  SetHelp(max_, "Value of the base peak isotope abundance in the 3rd column of the table");
  formula_ = new FormComboBox(2, kIsotopesFormulaSection);
  formula_->setObjectName("formula");
  formula_->setMinimumWidth(160);
  SetHelp(formula_, "A chemical formula for the isotope pattern");
  top->addWidget(recalc_);
  top->addWidget(maxLabel);
  top->addWidget(max_);
  top->addWidget(formula_, 1);
  return top;
}

// The isotope table beside the plot.
QSplitter* IsotopeCalculatorWindow::BuildTableAndPlot() {
  table_ = new QTableWidget(0, 3);
  table_->setObjectName("isotopeTable");
  table_->setHorizontalHeaderLabels({"Mass", "Abundance", "*Max"});
  table_->verticalHeader()->hide();
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // A default-constructed font stands for no choice made, and the table then keeps the font it
  // inherits.
  if (calc_.font != QFont()) table_->setFont(calc_.font);
  SetHelp(table_, "Isotope abundances table for the chemical formula; R-Click to copy");
  SetHelp(table_->horizontalHeader(), "Isotope abundances table heading.");
  plot_ = new IsotopePlotWidget(calc_, *this);
  plot_->setObjectName("isotopePlot");
  SetHelp(plot_, "The plot; may show isotope pattern, MS, fit results and residuals");
  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(table_);
  split->addWidget(plot_);
  // Only the plot takes up extra width when the window grows; the table keeps its own.
  split->setStretchFactor(1, 1);
  split->setSizes({260, 460});
  return split;
}

// The status line with the legend switch and the legend options.
QHBoxLayout* IsotopeCalculatorWindow::BuildStatusRow() {
  status_ = new QLineEdit;
  status_->setObjectName("status");
  status_->setReadOnly(true);
  legend_ = new QCheckBox("Legend");
  SetHelp(legend_, "Turns the legend On/Off");
  options_ = new QPushButton("Options");
  SetHelp(options_, "Press to review the options and modify them");
  auto* row0 = new QHBoxLayout;
  row0->addWidget(status_, 1);
  row0->addWidget(legend_);
  row0->addWidget(options_);
  return row0;
}

// MS, Lock, the shift and the margins.
QHBoxLayout* IsotopeCalculatorWindow::BuildSpectrumRow() {
  ms_ = new QCheckBox("MS");
  ms_->setObjectName("ms");
  SetHelp(ms_, "Turns On/Off the display of the mass spectrum");
  lock_ = new QCheckBox("Lock");
  lock_->setObjectName("lock");
  SetHelp(lock_, "Lock isotope pattern base peak to the current MS m/z; move it using Shift");
  shiftLabel_ = new QLabel("Shift=");
  shift_ = new QSpinBox;
  shift_->setRange(-9999, 9999);
  SetHelp(shift_, "Difference between current MS position and isotope pattern base peak");
  left_ = new QSpinBox;
  left_->setRange(0, 99);
  SetHelp(left_, "Left Margin: Number of m/z units to expand the plot to the left");
  right_ = new QSpinBox;
  right_->setRange(0, 99);
  SetHelp(right_, "Right Margin: Number of m/z units to expand the plot to the right");
  auto* row1 = new QHBoxLayout;
  row1->addWidget(ms_);
  row1->addWidget(lock_);
  row1->addWidget(shiftLabel_);
  row1->addWidget(shift_);
  row1->addWidget(new QLabel("Margins: L="));
  row1->addWidget(left_);
  row1->addWidget(new QLabel("R="));
  row1->addWidget(right_);
  row1->addStretch(1);
  return row1;
}

// Fit, level, base peak positions, M-1, fit mode and the click action.
QHBoxLayout* IsotopeCalculatorWindow::BuildFitRow() {
  fit_ = new QCheckBox("Fit");
  fit_->setObjectName("fit");
  SetHelp(fit_, "Turns On/Off the fitting of the mass spectrum with the isotope pattern. ");
  level_ = new QComboBox;
  level_->setObjectName("level");
  SetHelp(level_, "Current level: Normal or Expert");
  base_ = new QComboBox;
  SetHelp(base_, "How to set the isotope pattern base peak position(s) for fitting the MS");
  useM1_ = new QCheckBox("Use M-1");
  SetHelp(useM1_, "Add a second fitting isotope pattern with base peak positioned at M-1");
  fitMode_ = new QComboBox;
  fitMode_->setObjectName("fitMode");
  SetHelp(fitMode_, "Which isotope pattern peaks to include into the fitting");
  click_ = new QComboBox;
  click_->setObjectName("clickAction");
  click_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  SetHelp(click_, "Set the action to perform on left button mouse clicking the peak");
  auto* row2 = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{fit_, level_, base_, useM1_, fitMode_, click_}) row2->addWidget(w);
  row2->addStretch(1);
  return row2;
}

void IsotopeCalculatorWindow::ConnectControls() {
  connect(recalc_, &QPushButton::clicked, this, [this] {
    // The button is the only trigger here that resets previousBaseMode. Recalculations caused by
    // typing a formula or a maximum keep it.
    calc_.plot.previousBaseMode = kNoMzIndex;
    Recalculate();
  });
  // Fires on each change of the text, including those Recalculate makes through SetTexts; its
  // recalculating_ guard absorbs the latter.
  connect(formula_, &QComboBox::editTextChanged, this, [this] { Recalculate(); });
  // textEdited reports typing only, not setText, so the correction Recalculate may write into this
  // field does not start another calculation.
  connect(max_->edit(), &QLineEdit::textEdited, this, [this] { Recalculate(); });
  connect(max_, &QComboBox::activated, this, [this](int index) {
    if (!max_->itemText(index).isEmpty()) max_->edit()->setText(max_->itemText(index));
    Recalculate();
  });
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { OnTableSelection(); });
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnTableDoubleClick(row); });
  connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { TableMenu(p); });
  connect(legend_, &QCheckBox::toggled, this, [this](bool on) {
    if (syncing_) return;
    // Only the kLegendOn bit changes. The other bits hold further display choices and the results
    // of the last drawing.
    calc_.plot.displayFlags = static_cast<uint16_t>(on ? calc_.plot.displayFlags | kLegendOn : calc_.plot.displayFlags & ~kLegendOn);
    plot_->update();
  });
  connect(options_, &QPushButton::clicked, this, [this] { ShowLegendOptions(); });
  for (QCheckBox* box : {ms_, fit_}) connect(box, &QCheckBox::toggled, this, [this] { ReadOptions(); });
  connect(lock_, &QCheckBox::toggled, this, [this](bool on) {
    if (syncing_) return;
    calc_.plot.lock = on;
    // Unlocking forgets the locked position. Locking takes the present base position without its
    // sign plus the shift, so a baseMz of 300 or -300 with a shift of 2 locks at 302; if no base
    // position is known, lockedMz stays as it was.
    if (!on) calc_.plot.lockedMz = kNoMzIndex;
    else if (calc_.plot.baseMz != kNoMzIndex) calc_.plot.lockedMz = std::abs(calc_.plot.baseMz) + calc_.plot.shift;
    plot_->update();
  });
  connect(useM1_, &QCheckBox::toggled, this, [this](bool on) {
    if (syncing_) return;
    base_->setCurrentIndex(base_->findData((on ? kBaseUseM1 : kBaseSimple) + 1));
  });
  for (QSpinBox* spin : {shift_, left_, right_}) connect(spin, &QSpinBox::valueChanged, this, [this] { ReadOptions(); });
  connect(level_, &QComboBox::activated, this, [this] { SetLevel(CodeAt(level_)); });
  connect(base_, &QComboBox::currentIndexChanged, this, [this] {
    if (syncing_) return;
    const int old = calc_.plot.baseMode;
    calc_.plot.baseMode = CodeAt(base_);
    {
      // Without the blocker the box would write its new value back into the combo, turning a
      // custom mode into the simple one.
      const QSignalBlocker b(useM1_);
      useM1_->setChecked(calc_.plot.baseMode == kBaseUseM1);
    }
    if (calc_.plot.baseMode >= kBaseCustom) {
      AddClickAction(kClickBasePosition);
      // The click action switches only on entering the custom modes. Moving from one custom mode
      // to the other keeps the action the user has chosen.
      if (old < kBaseCustom) click_->setCurrentIndex(click_->findData(kClickBasePosition + 1));
    } else {
      // Another action is selected before the current one is removed; otherwise Qt would pick a
      // neighbouring item by itself.
      if (calc_.plot.clickAction == kClickBasePosition) click_->setCurrentIndex(click_->findData(kClickPeakOnOff + 1));
      RemoveClickAction(kClickBasePosition);
    }
    // Adding and removing actions happens with signals blocked, so the click combo's handler may
    // not have run. The state is read from the combo to be sure that both agree.
    calc_.plot.clickAction = CodeAt(click_);
    plot_->update();
  });
  connect(fitMode_, &QComboBox::currentIndexChanged, this, [this] {
    if (syncing_) return;
    calc_.plot.fitMode = CodeAt(fitMode_);
    if (calc_.plot.fitMode == kFitCustom) {
      AddClickAction(kClickSelectFit);
      AddClickAction(kClickSelectResiduals);
      // Choosing the custom fit goes straight to selecting peaks by click, since this mode depends
      // on peaks picked by the user.
      click_->setCurrentIndex(click_->findData(kClickSelectFit + 1));
    } else {
      RemoveClickAction(kClickSelectFit);
      RemoveClickAction(kClickSelectResiduals);
    }
    calc_.plot.clickAction = CodeAt(click_);
    plot_->update();
  });
  connect(click_, &QComboBox::currentIndexChanged, this, [this] {
    if (syncing_) return;
    calc_.plot.clickAction = CodeAt(click_);
    plot_->update();
  });
}

// Refills the combo without emitting signals. A selected code that is not offered falls back to
// the first item: with codes {0, 1} and 3 selected, findData(4) gives -1 and index 0 is used. The
// caller must make sure the state follows.
void IsotopeCalculatorWindow::SetComboCodes(QComboBox* combo, const std::vector<int>& codes, const char* const* texts,
                                            int selected) {
  const QSignalBlocker b(combo);
  combo->clear();
  for (int code : codes) combo->addItem(texts[code], code + 1);
  const int at = combo->findData(selected + 1);
  combo->setCurrentIndex(at >= 0 ? at : 0);
}

void IsotopeCalculatorWindow::SetLevel(int level) {
  const int old = calc_.level;
  calc_.level = level;
  IsotopePlotState& st = calc_.plot;
  const bool expert = level == 1;
  // The Normal level does not offer the custom modes, so the state is reduced before the combos
  // are filled from it. Otherwise the combos would show their first item while the plot went on
  // using a hidden mode.
  if (!expert) {
    // Applies only on a real change from Expert, where these three bits may have been switched
    // off; at the Normal level the controls that change them are hidden.
    if (old == 1) st.displayFlags |= 0x380;
    if (st.fitMode == kFitCustom) st.fitMode = kFitBasePeak;
    if (st.baseMode >= kBaseCustom) st.baseMode = kBaseSimple;
  }
  {
    const QSignalBlocker b(level_);
    level_->setCurrentIndex(level);
  }
  legend_->setVisible(!expert);
  options_->setVisible(expert);
  base_->setVisible(expert);
  useM1_->setVisible(!expert);
  SetComboCodes(base_, expert ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 1}, kBaseTexts, st.baseMode);
  SetComboCodes(fitMode_, expert ? std::vector<int>{0, 1, 2, 3, 4, 5} : std::vector<int>{0, 1, 2, 3, 4}, kFitTexts,
                st.fitMode);
  // The list is built from the state as already reduced above, in ascending code order, which
  // AddClickAction relies on when it looks for an insertion point.
  std::vector<int> actions = {kClickMarkIsotopes, kClickPeakOnOff};
  if (expert && st.fitMode == kFitCustom) actions.insert(actions.end(), {kClickSelectFit, kClickSelectResiduals});
  if (expert && st.baseMode >= kBaseCustom) actions.push_back(kClickBasePosition);
  if (!expert && st.clickAction >= kClickSelectFit) st.clickAction = kClickPeakOnOff;
  SetComboCodes(click_, actions, kClickTexts, st.clickAction);
  // SetComboCodes may have fallen back to the first action, so the state takes over what the combo
  // really shows.
  st.clickAction = CodeAt(click_);
  help_->setVisible(!(expert && calc_.hideHelpLineInExpert));
  SyncControls();
  plot_->update();
}

// The option controls show the object's state (without redraw requests of their own).
void IsotopeCalculatorWindow::SyncControls() {
  // Handlers that test syncing_ return at once, and the blockers keep the signals from being sent
  // at all. Without this, setting the first box would make ReadOptions copy the not yet updated
  // controls over the state.
  syncing_ = true;
  const IsotopePlotState& st = calc_.plot;
  const QSignalBlocker b1(ms_), b2(fit_), b3(lock_), b4(shift_), b5(left_), b6(right_), b7(useM1_), b8(legend_);
  ms_->setChecked(st.ms);
  fit_->setChecked(st.fit);
  lock_->setChecked(st.lock);
  shift_->setValue(st.shift);
  left_->setValue(st.leftMargin);
  right_->setValue(st.rightMargin);
  useM1_->setChecked(st.baseMode == kBaseUseM1);
  legend_->setChecked(st.displayFlags & kLegendOn);
  syncing_ = false;
}

// Copies all five values whichever control changed, so the controls must match the state
// beforehand. Code that changes these fields elsewhere has to call SyncControls, or the next click
// here would undo it. Lock is left out because its handler must also maintain lockedMz.
void IsotopeCalculatorWindow::ReadOptions() {
  if (syncing_) return;
  IsotopePlotState& st = calc_.plot;
  st.ms = ms_->isChecked();
  st.fit = fit_->isChecked();
  st.shift = shift_->value();
  st.leftMargin = left_->value();
  st.rightMargin = right_->value();
  plot_->update();
}

// Does nothing if the action is already listed, so it can be called after each drawing.
void IsotopeCalculatorWindow::AddClickAction(int code) {
  if (click_->findData(code + 1) >= 0) return;
  // Finds the place that keeps the codes ascending. With codes 1 and 3 listed, adding 2 passes the
  // first item, stops at the second and inserts at index 1.
  int at = 0;
  while (at < click_->count() && click_->itemData(at).toInt() - 1 < code) ++at;
  const QSignalBlocker b(click_);
  click_->insertItem(at, kClickTexts[code], code + 1);
  if (click_->currentIndex() < 0) click_->setCurrentIndex(0);
}

// If the removed action was the current one, Qt selects another without the handler running.
// Callers therefore read clickAction from the combo again afterwards.
void IsotopeCalculatorWindow::RemoveClickAction(int code) {
  const int at = click_->findData(code + 1);
  if (at < 0) return;
  const QSignalBlocker b(click_);
  click_->removeItem(at);
}

void IsotopeCalculatorWindow::SetFormulaText(const QString& formula) {
  // Keeps editTextChanged from starting a calculation; callers decide when to run one.
  const QSignalBlocker b(formula_);
  formula_->setEditText(formula);
}

void IsotopeCalculatorWindow::Recalculate() {
  // The method changes the formula texts itself and may show a message box with its own event
  // loop. Both can lead back here, and the guard drops such nested calls.
  if (recalculating_) return;
  recalculating_ = true;
  highlighted_ = -1;
  QString max = max_->edit()->text();
  bool ok = false;
  // The maximum must be a number above zero. An empty field, "abc", "0" and "-5" are all replaced
  // by 100, visibly in the field, so that the text and the table agree.
  if (!(max.toDouble(&ok) > 0) || !ok) {
    max = "100";
    max_->edit()->setText(max);
  }
  calc_.maxText = max.toStdString();
  // A click that is still pending refers to positions in the old picture and must not be applied
  // to the new pattern.
  calc_.plot.click = {-1, -1};
  const int last = ComputeIsotopeTable(calc_.engine, calc_.table, formula_->currentText().toStdString(), calc_.maxText);
  if (!calc_.table.error.empty()) QMessageBox::warning(this, "Isotope Calculator", QString::fromStdString(calc_.table.error));
  // Without a pattern there are no peaks to mark, so that action disappears. The formula's texts
  // are written back through SetTexts only when a pattern was computed.
  if (last <= 0) {
    RemoveClickAction(kClickMarkIsotopes);
  } else {
    AddClickAction(kClickMarkIsotopes);
    std::string text, companion;
    formula_->GetTexts(text, companion);
    formula_->SetTexts(text, companion);
  }
  calc_.plot.clickAction = CodeAt(click_);
  FillTable();
  status_->setText(QString::fromStdString(calc_.table.status));
  plot_->update();
  recalculating_ = false;
}

void IsotopeCalculatorWindow::FillTable() {
  // Keeps the refill from reporting selection changes, which would make OnTableSelection replace
  // the highlight that Recalculate has just cleared.
  const QSignalBlocker b(table_);
  const IsotopeTable& t = calc_.table;
  table_->clearContents();
  table_->setRowCount(static_cast<int>(t.rows.size()));
  for (int r = 0; r < static_cast<int>(t.rows.size()); ++r)
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(FormatIsotopeCell(calc_.engine, t, r, c)));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(r, c, item);
    }
  // NoUpdate moves the current cell without selecting it, so the table starts at the caret row
  // with nothing selected.
  if (!t.rows.empty()) table_->setCurrentCell(t.caretRow, 0, QItemSelectionModel::NoUpdate);
  table_->clearSelection();
}

void IsotopeCalculatorWindow::OnTableSelection() {
  const int row = table_->currentRow();
  // highlighted_ takes the value stored in rows, not the table's row number. The range check
  // covers a table with no current row, and -1 means no highlight.
  highlighted_ = row >= 0 && row < static_cast<int>(calc_.table.rows.size()) ? calc_.table.rows[static_cast<size_t>(row)] : -1;
  plot_->update();
}

void IsotopeCalculatorWindow::OnTableDoubleClick(int row) {
  const std::string max = MaxTextForReferenceRow(calc_.engine, calc_.table, row);
  // An empty text means the row cannot serve as the reference, and nothing is changed.
  if (max.empty()) {
    QApplication::beep();
    return;
  }
  // Recalculate rebuilds the table and clears the selection, so the selected ranges are saved
  // first and applied again by row number.
  const QList<QTableWidgetSelectionRange> kept = table_->selectedRanges();
  max_->edit()->setText(QString::fromStdString(max));
  Recalculate();
  for (const auto& range : kept) table_->setRangeSelected(range, true);
  table_->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
}

void IsotopeCalculatorWindow::CopyTable() {
  const std::string text = IsotopeTableText(calc_.engine, calc_.table, formula_->currentText().toStdString(), calc_.maxText);
  QClipboard* clipboard = QApplication::clipboard();
  if (clipboard == nullptr) {
    QMessageBox::warning(this, "Copy Isotope table", "Copy failed. Cannot open Clipboard.");
    return;
  }
  clipboard->setText(QString::fromStdString(text));
}

void IsotopeCalculatorWindow::TableMenu(const QPoint& at) {
  table_->setFocus();
  QMenu menu(this);
  const std::string& name = calc_.engine.tableName;
  // Accepts both separators, so "data/iso.txt" and "data\iso.txt" each show as "iso.txt"; a name
  // without a separator is shown whole.
  const size_t slash = name.find_last_of("\\/");
  QAction* using_ = menu.addAction(QString::fromStdString("Using " + (slash == std::string::npos ? name : name.substr(slash + 1))));
  // Disabled because the entry is only a caption telling which table is in use.
  using_->setEnabled(false);
  menu.addSeparator();
  menu.addAction("&Copy\tCtrl+C", this, [this] { CopyTable(); });
  menu.addAction("&Import Isotope Table\tCtrl+I", this, [this] {
    if (calc_.importTable) calc_.importTable(this);
  });
  menu.addAction("Print...", this, [this] {
    const QString file = QFileDialog::getSaveFileName(this, "Print to PDF", "isotopes.pdf", "PDF Files (*.pdf)");
    if (!file.isEmpty() && !PrintToPdf(file)) QMessageBox::warning(this, "Isotope Calculator", "Cannot write " + file);
  });
  menu.addAction("Cance&l\tEsc");
  menu.exec(table_->viewport()->mapToGlobal(at));
}

void IsotopeCalculatorWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) && table_->hasFocus()) {
    CopyTable();
    return;
  }
  QDialog::keyPressEvent(event);
}

void IsotopeCalculatorWindow::ShowLegendOptions() {
  // The dialog works on a copy gathered from the flags and three separate fields, so Cancel leaves
  // everything as it was.
  LegendOptions o = LegendOptionsFromFlags(calc_.plot.displayFlags);
  o.residualFactorText = calc_.residualFactorText;
  o.residualFactorMode = calc_.residualFactorMode;
  o.hideHelpLineInExpert = calc_.hideHelpLineInExpert;
  IsoLegendDialog dialog(o, this);
  if (dialog.exec() != QDialog::Accepted) return;
  o = dialog.options();
  IsotopePlotState& st = calc_.plot;
  st.displayFlags = ApplyLegendOptions(st.displayFlags, o);
  calc_.residualFactorText = o.residualFactorText;
  calc_.residualFactorMode = o.residualFactorMode;
  // atof gives 0 for text that is not a number, so "abc", "0" and "-3" all yield a factor of 1,
  // while "2.5" yields 2.5. The text itself is kept as typed for the next time the dialog opens.
  st.manualFactor = std::atof(o.residualFactorText.c_str());
  if (!(st.manualFactor > 0)) st.manualFactor = 1;
  // Needs the flags as just updated by ApplyLegendOptions, so it must stay below that assignment.
  st.useManualFactor = UsesManualFactor(st.displayFlags, o.residualFactorMode);
  calc_.hideHelpLineInExpert = o.hideHelpLineInExpert;
  // The same rule as in SetLevel: the line can be hidden only at the Expert level. Both places
  // must change together.
  help_->setVisible(!(calc_.level == 1 && calc_.hideHelpLineInExpert));
  SyncControls();
  plot_->update();
}

// Runs from the queue after each paint, because the kDrew flags tested here are results of that
// drawing. It must not request a repaint of the plot, or painting and this method would keep
// triggering each other.
void IsotopeCalculatorWindow::UpdateActionChoices() {
  const IsotopePlotState& st = calc_.plot;
  const uint16_t f = st.displayFlags;
  legend_->setEnabled(!(f & kLegendDoesNotFit));
  shiftLabel_->setText(st.baseMz <= 0 && st.ms ? " m/z=" : "Shift=");
  const bool canFit = st.ms && calc_.table.patternCount > 0;
  fit_->setEnabled(canFit);
  if (!canFit && fit_->isChecked()) {
    // Blocked because the box's handler, ReadOptions, would request another repaint. The state is
    // cleared by hand instead, and as st refers to the same object, the tests below already see
    // the fit as off.
    const QSignalBlocker b(fit_);
    fit_->setChecked(false);
    calc_.plot.fit = false;
  }
  const bool fitting = st.fit && st.ms;
  // Indexed by click action code, in the order of kClickTexts: each entry tells whether the last
  // drawing contains something that action could apply to.
  const bool present[] = {calc_.table.lastPatternIndex > 0 && (f & kDrewPattern) != 0, st.ms && (f & kDrewMs) != 0,
                          fitting && st.fitMode == kFitCustom && (f & kDrewMs) != 0,
                          fitting && st.fitMode == kFitCustom && (f & kDrewFittable) && (f & kShowResiduals) && !(f & kAtMostTwoPeaks),
                          fitting && st.baseMode >= kBaseCustom && (f & kDrewFittable) != 0};
  for (int code = 0; code < 5; ++code) {
    // The Normal level does not offer these actions, and SetLevel has left them out of the list
    // already.
    if (code >= kClickSelectFit && calc_.level == 0) continue;
    if (present[code]) AddClickAction(code);
    else RemoveClickAction(code);
  }
  calc_.plot.clickAction = CodeAt(click_);
  // The placement may have moved the shift or the margins.
  SyncControls();
}

QString IsotopeCalculatorWindow::statusText() const { return status_->text(); }
QString IsotopeCalculatorWindow::helpText() const { return help_->text(); }

void IsotopeCalculatorWindow::ShowHelp(QWidget* widget) {
  QString text;
  // Takes the nearest text on the way up, so the table's inner viewport shows the table's help.
  // The window itself is excluded, and a widget without a text on its path clears the line.
  for (QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
    const QVariant v = w->property("quickHelp");
    if (v.isValid()) {
      text = v.toString();
      break;
    }
  }
  // The spin box has a second meaning while there is no positive base position;
  // UpdateActionChoices switches its label in the same case.
  if (widget == shift_ && calc_.plot.baseMz <= 0) text = "Mass spectrum current m/z value";
  if (text.isEmpty() && widget == this) text = kDefaultHelp;
  if (text != help_->text()) help_->setText(text);
}

bool IsotopeCalculatorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter)
    if (auto* w = qobject_cast<QWidget*>(watched)) ShowHelp(w);
  // Entering a widget is only noted for the help line, and the event goes on to the widget.
  return QDialog::eventFilter(watched, event);
}

// The window neither hides nor deletes itself; Esc and the close button both end up here. The
// callback is queued on the application object, so it may delete the window without doing so
// inside one of the window's own event handlers. If no callback is set, the window stays open.
void IsotopeCalculatorWindow::reject() {
  if (calc_.closed) QMetaObject::invokeMethod(qApp, calc_.closed, Qt::QueuedConnection);
}

void IsotopeCalculatorWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event stops Qt from hiding the window before the callback has decided what
  // happens to it.
  event->ignore();
  reject();
}

bool IsotopeCalculatorWindow::PrintToPdf(const QString& file) {
  QPdfWriter writer(file);
  writer.setResolution(kPrintResolution);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Landscape);
  writer.setTitle("Isotope Calculator");
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  // From here on the page is laid out in screen pixels, so the same drawing code serves both the
  // page and the window.
  const QSize sheet = ScalePageToScreenPixels(painter, kPrintResolution);
  canvas::QtCanvas qtCanvas(painter, true);
  canvas::Canvas& c = qtCanvas;
  canvas::FontSpec font = PaneCanvasFont(calc_.font);
  // pointSizeF is -1 for a font set in pixels, so 9 points are assumed then. A point is 1/72 inch,
  // which gives the conversion to pixels below.
  const double points = calc_.font.pointSizeF() > 0 ? calc_.font.pointSizeF() : 9;
  font.pixelHeight = std::max(1, static_cast<int>(points * kScreenDotsPerInch / 72));
  c.SetFont(font);
  const int margin = kScreenDotsPerInch / 2;
  const int line = c.Metrics().height;
  int y = margin;
  c.DrawText(margin, y, "Isotope Calculator: " + formula_->currentText().toStdString());
  y += line;
  c.DrawText(margin, y, status_->text().toStdString());
  y += 2 * line;
  // Columns are spaced by text height so that they grow with the font: a line of 16 pixels puts
  // them 0, 96 and 192 pixels from the margin, and the plot starts at 288.
  const int columns[] = {margin, margin + 12 * line / 2, margin + 24 * line / 2};
  const char* heads[] = {"Mass", "Abundance", "*Max"};
  for (int k = 0; k < 3; ++k) c.DrawText(columns[k], y, heads[k]);
  y += line;
  const int tableTop = y;
  // Everything goes on one page, and rows that would start below the bottom margin are left out.
  for (int r = 0; r < static_cast<int>(calc_.table.rows.size()) && y < sheet.height() - margin; ++r, y += line)
    for (int k = 0; k < 3; ++k) c.DrawText(columns[k], y, FormatIsotopeCell(calc_.engine, calc_.table, r, k));
  const canvas::Rect plotRect{margin + 36 * line / 2, tableTop - line, sheet.width() - margin, sheet.height() - margin};
  IsotopePlotState printed = calc_.plot;  // the page must not disturb the screen's state
  IsotopePlotInput in;
  in.engine = &calc_.engine;
  in.table = &calc_.table;
  // The selection on screen is not passed on, so the page does not depend on which rows happen to
  // be selected.
  in.selectedRows.assign(calc_.table.rows.size(), false);
  in.peaks = calc_.peaks ? calc_.peaks() : nullptr;
  in.legendFont = font;
  DrawIsotopePlot(c, plotRect, printed, in, highlighted_);
  return painter.end();
}

// ---------------------------------------------------------------- the plot

IsotopePlotWidget::IsotopePlotWidget(IsotopeCalculator& calc, IsotopeCalculatorWindow& window)
    : calc_(calc), window_(window) {
  setMinimumSize(120, 100);
}

void IsotopePlotWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  canvas::QtCanvas c(painter);
  const canvas::FontSpec plotFont = PaneCanvasFont(calc_.font == QFont() ? font() : calc_.font);
  c.SetFont(plotFont);
  IsotopePlotInput in;
  in.engine = &calc_.engine;
  in.table = &calc_.table;
  const int rows = window_.table_->rowCount();
  // Sized by the widget's row count, because the indexes set below come from that widget's
  // selection.
  in.selectedRows.assign(static_cast<size_t>(rows), false);
  for (const QModelIndex& index : window_.table_->selectionModel()->selectedRows())
    in.selectedRows[static_cast<size_t>(index.row())] = true;
  in.caretRow = window_.table_->currentRow();
  in.peaks = calc_.peaks ? calc_.peaks() : nullptr;
  in.legendFont = plotFont;
  const IsotopePlotOutcome out = DrawIsotopePlot(c, {0, 0, width(), height()}, calc_.plot, in, window_.highlighted_);
  window_.highlighted_ = out.highlighted;
  window_.noSpectrum_ = out.noSpectrum;
  // An empty status means the drawing has nothing to report, and the line keeps the text
  // Recalculate put there.
  if (!out.status.empty()) window_.status_->setText(QString::fromStdString(out.status));
  if (!out.selectRows.empty()) {
    QTableWidget* t = window_.table_;
    // The highlight has just been taken from the drawing's result; OnTableSelection would
    // overwrite it if the selection change were reported.
    const QSignalBlocker b(t);
    // Ctrl alone toggles the clicked rows and keeps the others. With no key, with Shift or with
    // both keys, the new rows replace the old selection.
    const bool toggle = calc_.plot.clickCtrl && !calc_.plot.clickShift;
    if (!toggle) t->clearSelection();
    for (int r : out.selectRows)
      t->selectionModel()->select(t->model()->index(r, 0),
                                  (toggle ? QItemSelectionModel::Toggle : QItemSelectionModel::Select) | QItemSelectionModel::Rows);
    if (out.newCaretRow >= 0) t->setCurrentCell(out.newCaretRow, 0, QItemSelectionModel::NoUpdate);
    // The selection changed after the picture had been drawn from the old one, so a second paint
    // is needed. It is queued because this one is still in progress.
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
  }
  // Queued so that the controls change only after painting has ended. With the window as context,
  // the call is dropped if the window is deleted first.
  QMetaObject::invokeMethod(&window_, [w = &window_] { w->UpdateActionChoices(); }, Qt::QueuedConnection);
}

void IsotopePlotWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && calc_.level == 1) {
    window_.ShowLegendOptions();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Only records the click. What lies under it is worked out during the next paint, where the
  // positions of the drawn peaks are known.
  calc_.plot.click = {event->position().toPoint().x(), event->position().toPoint().y()};
  calc_.plot.clickCtrl = event->modifiers() & Qt::ControlModifier;
  calc_.plot.clickShift = event->modifiers() & Qt::ShiftModifier;
  update();
}

// ---------------------------------------------------------------- the Legend dialog

IsoLegendDialog::IsoLegendDialog(const LegendOptions& o, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Legend");
  desktop::SetHelpContext(this, 131186);  // 0x20000 plus the window's number, 114
  legendOn_ = new QCheckBox("Legend ON");
  presentOnly_ = new QCheckBox("Legend for present peaks only");
  auto* group = new QGroupBox("When fitting, always show peaks if present:");
  pattern_ = new QCheckBox("Isotope pattern");
  msPeaks_ = new QCheckBox("MS peaks: On/Off/On && fitted");
  fitResults_ = new QCheckBox("MS peaks fit results");
  residuals_ = new QCheckBox("Residuals x");
  auto_ = new QRadioButton("Auto");
  // Has no text of its own because the edit field beside it shows the factor it stands for.
  manual_ = new QRadioButton;
  factor_ = new QLineEdit(QString::fromStdString(o.residualFactorText));
  auto* inner = new QGridLayout(group);
  inner->addWidget(pattern_, 0, 0);
  inner->addWidget(msPeaks_, 1, 0);
  inner->addWidget(fitResults_, 2, 0);
  inner->addWidget(residuals_, 3, 0);
  inner->addWidget(auto_, 3, 1);
  inner->addWidget(manual_, 3, 2);
  inner->addWidget(factor_, 3, 3);
  twoPeaks_ = new QCheckBox("When fitting, show no more than 2 peaks for m/z");
  hideHelp_ = new QCheckBox("Don't display Help Line in Expert mode");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(this);
  for (QWidget* w : std::initializer_list<QWidget*>{legendOn_, presentOnly_, group, twoPeaks_, hideHelp_, buttons})
    layout->addWidget(w);
  legendOn_->setChecked(o.legendOn);
  presentOnly_->setChecked(o.presentOnly);
  pattern_->setChecked(o.isotopePattern);
  msPeaks_->setChecked(o.msPeaks);
  fitResults_->setChecked(o.fitResults);
  residuals_->setChecked(o.residuals);
  twoPeaks_->setChecked(o.atMostTwoPeaks);
  hideHelp_->setChecked(o.hideHelpLineInExpert);
  (o.residualFactorMode == 1 ? manual_ : auto_)->setChecked(true);
  // Connected after the initial values are set, so filling in the dialog does not run
  // UpdateEnabling repeatedly; one call at the end covers it. Only these buttons are connected, so
  // a new option that affects the enabling must be added here.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{legendOn_, twoPeaks_, residuals_, auto_, manual_})
    connect(b, &QAbstractButton::toggled, this, [this] { UpdateEnabling(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  UpdateEnabling();
}

// Reads the widgets as they stand, including disabled ones, so a choice that is greyed out for the
// moment is kept and not reset. UpdateEnabling uses the same snapshot while the dialog is open.
LegendOptions IsoLegendDialog::options() const {
  LegendOptions o;
  o.legendOn = legendOn_->isChecked();
  o.presentOnly = presentOnly_->isChecked();
  o.isotopePattern = pattern_->isChecked();
  o.msPeaks = msPeaks_->isChecked();
  o.fitResults = fitResults_->isChecked();
  o.residuals = residuals_->isChecked();
  o.atMostTwoPeaks = twoPeaks_->isChecked();
  o.hideHelpLineInExpert = hideHelp_->isChecked();
  o.residualFactorMode = manual_->isChecked() ? 1 : 0;
  o.residualFactorText = factor_->text().toStdString();
  return o;
}

void IsoLegendDialog::UpdateEnabling() {
  const LegendEnabling e = LegendControlsEnabled(options());
  for (QWidget* w : std::initializer_list<QWidget*>{pattern_, msPeaks_, fitResults_, residuals_}) w->setEnabled(e.kinds);
  auto_->setEnabled(e.factorMode);
  manual_->setEnabled(e.factorMode);
  factor_->setEnabled(e.factorEdit);
  presentOnly_->setEnabled(e.presentOnly);
}

}  // namespace brenzik
