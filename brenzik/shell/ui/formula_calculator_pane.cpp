/*
 * Turns a mass, a tolerance and a formula or element set into a list of candidate formulas,
 * searched on a worker thread. Edits, buttons and document hints change the fields and then lead
 * to StartSearch, at once or after a typing pause. It packs the fields into a request, and the
 * finished thread hands its result to TakeSearch, which fills the list. Only the search held in
 * running_ may deliver; a replaced one is told to stop and stays in threads_ until its thread
 * ends. The fields and labels are working state too: the loss label and some button captions are
 * read back as values.
 */
#include "brenzik/shell/ui/formula_calculator_pane.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QThread>

#include <cmath>

#include "brenzik/shell/brenzik_doc.h"
#include "brenzik/shell/ui/isotope_calculator.h"
#include "brenzik/shell/ui/panes.h"
#include "brenzik/widgets/formula_entry.h"
#include "brenzik/widgets/number_entry.h"
#include "common/canvas_qt/qt_canvas.h"
#include "common/chem/exact_mass.h"
#include "platform/profile.h"

namespace brenzik {
namespace {

constexpr char kFormulaListsSection[] = "Formula and Element Lists";
constexpr size_t kToleranceHistorySize = 20;
// A typed mass above this is not calculated: the candidates of larger masses take too long.
constexpr int kHighestTypedMass = 10000;
// Typed input is calculated once the typing pauses this long.
constexpr int kTypingPauseMs = 400;

// The number after the first "=" of a label, or 0 without one.
double LabelNumber(const QString& text, bool* found = nullptr) {
  // "= 180.0634" gives 180.0634. Text that is no number gives 0 as well, so a caller who must tell
  // a missing "=" from a zero passes `found`.
  const int eq = text.indexOf('=');
  if (found) *found = eq >= 0;
  return eq < 0 ? 0 : text.mid(eq + 1).trimmed().toDouble();
}

QPushButton* FlatButton(const char* text, const char* name) {
  auto* b = new QPushButton(text);
  b->setFlat(true);
  b->setObjectName(name);
  return b;
}

}  // namespace

// One search and its stop flag, shared by the pane, the worker's function and the finished
// handler, so that it lives until the last of them lets go. The flag is atomic because the pane
// sets it while the worker's engine reads it through a pointer.
struct FormulaCalculatorPane::RunningSearch {
  FormulaResultList::Search search;
  std::atomic<bool> stop{false};
};

FormulaCalculatorPane::FormulaCalculatorPane(BrenzikDoc& doc, std::filesystem::path iniPath,
                                             FormComboBox* toleranceHistory, QWidget* parent)
    : QWidget(parent), doc_(doc), iniPath_(std::move(iniPath)), toleranceHistory_(toleranceHistory) {
  engine_.AllocateBuffers();
  massButton_ = FlatButton("Mass", "massButton");
  chargeButton_ = FlatButton("+", "chargeButton");
  unitButton_ = FlatButton("ppm", "unitButton");
  formulaButton_ = FlatButton("Formula", "formulaButton");
  mass_ = new FloatCombo(1);
  mass_->setObjectName("mass");
  mass_->setMinimumWidth(100);
  tolerance_ = new FloatCombo(1);
  tolerance_->setObjectName("tolerance");
  // Room for a tolerance of four digits beside the arrow ("500" mDa in low resolution).
  tolerance_->setFixedWidth(QFontMetrics(tolerance_->font()).horizontalAdvance("00000") + 44);
  formula_ = new FormComboBox(2, kFormulaListsSection);
  formula_->setObjectName("formula");
  formula_->SetCompanion(mass_);
  parentCaption_ = new QLabel("Parent");
  parentLabel_ = new QLabel("= 0");
  parentLabel_->setObjectName("parentLabel");
  lossCaption_ = new QLabel("Loss Mass");
  lossCaption_->setObjectName("lossCaption");
  lossLabel_ = new QLabel("= 0");
  lossLabel_->setObjectName("lossLabel");
  notice_ = new QLabel;
  notice_->setObjectName("notice");
  notice_->setWordWrap(true);
  notice_->hide();
  heading_ = new HscrLbHeading;
  list_ = new HscrListBox;
  list_->setObjectName("results");
  list_->SetHeading(heading_);
  list_->SetRowDrawer(this);
  list_->setUniformItemSizes(true);
  heading_->SetOwnerList(list_);
  mass_->setStatusTip("Enter or select an ion's mass");
  tolerance_->setStatusTip("Enter or select an ion's mass");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setHorizontalSpacing(3);
  grid->setVerticalSpacing(2);
  grid->addWidget(massButton_, 0, 0);
  grid->addWidget(chargeButton_, 0, 1);
  grid->addWidget(new QLabel("="), 0, 2);
  grid->addWidget(mass_, 0, 3);
  grid->addWidget(tolerance_, 0, 4);
  grid->addWidget(unitButton_, 0, 5);
  grid->addWidget(formulaButton_, 1, 0, 1, 2);
  grid->addWidget(formula_, 1, 2, 1, 4);
  auto* labels = new QHBoxLayout;
  labels->setSpacing(6);
  lossCaption_->setContentsMargins(12, 0, 0, 0);
  for (QWidget* w : std::initializer_list<QWidget*>{parentCaption_, parentLabel_, lossCaption_, lossLabel_}) labels->addWidget(w);
  labels->addStretch(1);
  grid->addLayout(labels, 2, 0, 1, 6);
  grid->addWidget(heading_, 3, 0, 1, 6);
  grid->addWidget(list_, 4, 0, 1, 6);
  grid->addWidget(notice_, 5, 0, 1, 6);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(3, 1);

  const QFontMetrics fm(font());
  const int rowHeight = fm.height() + fm.descent();
  heading_->setFixedHeight(rowHeight + 3);

  // Histories and modes; the pane always starts in parent-formula mode, listing ions.
  const platform::Profile ini(iniPath_);
  const FormulaComboValues values = formula_->LoadHistory(ini);
  if (values.listMode != 0) SwitchFormulaHistory(0);
  prevMwOrLoss_ = values.prevMwOrLoss;
  // A stored unit other than mDa, including an unknown value, is taken as ppm.
  exactMwOrDefect_ = values.exactMwOrDefect == kUnitMda ? kUnitMda : kUnitPpm;
  if (exactMwOrDefect_ == kUnitMda) {
    // The document keeps the absolute tolerance in units a thousand times larger: 0.05 becomes 50
    // mDa. Values that are not positive or exceed 1000 mDa are replaced by 500.
    double v = doc_.tolerance.absoluteTolerance * 1000;
    if (v <= 0 || v > 1000) v = 500;
    unitButton_->setText("mDa");
    tolerance_->edit()->setText(QString::number(static_cast<int>(std::floor(v + 0.5))));
  } else {
    tolerance_->edit()->setText(QString::number(static_cast<int>(std::floor(doc_.tolerance.ppm))));
  }
  if (toleranceHistory_ != nullptr)
    for (const std::string& t : toleranceHistory_->history().masses) tolerance_->addItem(QString::fromStdString(t));
  // Runs after the history is loaded, so that a listed entry can be chosen. The field was filled
  // with a rounded number: a tolerance of 0.5 ppm shows as 0 there, and this falls back to the
  // document's 0.5.
  SelectToleranceValue(ToleranceValue() > 0 ? ToleranceValue() : doc_.tolerance.ppm);

  // The peaks are looked up at each call, so the calculator follows the document as its spectrum
  // changes. The second peak set is preferred, and the first one serves while the second is empty.
  iso_ = std::make_unique<IsotopeCalculator>(engine_, iniPath_, this, [this]() -> const std::vector<DocPeak>* {
    const DocSpectrum& s = doc_.Slot(0);
    return s.secondPeaks.peaks.empty() ? &s.firstPeaks.peaks : &s.secondPeaks.peaks;
  });
  iso_->font = font();
  iso_->compoundFormula = [this] { return doc_.IsFormulaEmpty() ? std::string() : doc_.GetIonFormulaText(); };
  iso_->closed = [this] {
    iso_->Close();
    emit isotopeCalculatorToggled(false);
  };
  iso_->importTable = [this](QWidget* owner) { ImportIsotopeTable(owner); };

  connect(massButton_, &QPushButton::clicked, this, [this] { OnMassButton(); });
  connect(chargeButton_, &QPushButton::clicked, this, [this] { OnChargeButton(); });
  connect(unitButton_, &QPushButton::clicked, this, [this] { OnUnitButton(); });
  connect(formulaButton_, &QPushButton::clicked, this, [this] { OnFormulaButton(); });
  // textEdited fires for the user's typing and not for setText. Code that fills a field must
  // therefore update the labels and request the calculation itself, as SetMass and SetTolerance
  // do.
  connect(mass_->edit(), &QLineEdit::textEdited, this, [this] { OnMassEdited(true); });
  connect(mass_, &QComboBox::activated, this, [this] { OnMassEdited(); });
  connect(tolerance_->edit(), &QLineEdit::textEdited, this, [this] { OnToleranceEdited(true); });
  connect(tolerance_, &QComboBox::activated, this, [this] { OnToleranceEdited(); });
  connect(formula_->edit(), &QLineEdit::textEdited, this, [this] { OnFormulaEdited(true); });
  connect(formula_->edit(), &FormEdit::currentFormulaSet, this, [this] { OnFormulaEdited(); });
  connect(formula_, &QComboBox::activated, this, [this] { OnFormulaEdited(); });
  connect(heading_, &HscrLbHeading::headingMouse, this, [this](int code, int flags, QPoint at) { OnHeadingMouse(code, flags, at); });
  connect(list_, &HscrListBox::horizontalOriginChanged, this, [this](int origin) {
    results_.SetHorizontalOffset(origin);
    heading_->update();
  });
  connect(list_, &HscrListBox::hover, this, [this](int, QPoint at) {
    const bool inHeading = heading_->rect().contains(at);
    emit prompt(QString::fromStdString(ResultListPrompt(inHeading, results_.ColumnAt(at.x()), results_.Count() > 0,
                                                        mwOrLoss_ == 1, formulaOrElemLst_ == 1, exactMwOrDefect_ != kUnitMda)));
  });
  // Moving through the rows feeds an Isotope Calculator that is already visible, but doesn't open
  // one; a double click does.
  connect(list_, &QListWidget::currentRowChanged, this, [this] {
    if (iso_->HasWindow() && iso_->window()->isVisible()) SendFormulaToIsotopeCalculator();
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { SendFormulaToIsotopeCalculator(); });

  // Every start of the timer begins the pause anew, so a search follows the last keystroke and not
  // each one.
  typingPause_.setSingleShot(true);
  typingPause_.setInterval(kTypingPauseMs);
  connect(&typingPause_, &QTimer::timeout, this, [this] { RequestCalculation(); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape reaches StopSearch while the focus is in this pane or one of its children; elsewhere in
  // the window the key keeps its other uses.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { StopSearch(); });

  doc_.AddView(this);
  initialised_ = true;
  // The mode and the parent label must be settled first, because the search that follows reads
  // them.
  RefreshFormulaMode();
  Calculate();
}

FormulaCalculatorPane::~FormulaCalculatorPane() {
  // The order matters: the workers end before any member goes, and the view is removed so that no
  // hint arrives during the teardown. The `closed` callback is cleared before the calculator is
  // destroyed, since it would call Close on it and emit a signal from a pane that is going away.
  EndSearches();
  doc_.RemoveView(this);
  iso_->closed = {};
  iso_.reset();
  platform::Profile ini(iniPath_);
  // The tolerance history belongs to the m/z bar, which writes it; only the formulas here.
  formula_->SaveHistory(ini, {formulaOrElemLst_, mwOrLoss_, exactMwOrDefect_, prevMwOrLoss_});
}

QString FormulaCalculatorPane::massText() const { return mass_->edit()->text(); }
QString FormulaCalculatorPane::formulaText() const { return formula_->currentText(); }
// isVisibleTo asks whether the notice would show inside the pane, so its text is reported even
// while the window is hidden. parentLabel uses isVisible and is empty in that case.
QString FormulaCalculatorPane::notice() const { return notice_->isVisibleTo(this) ? notice_->text() : QString(); }
QString FormulaCalculatorPane::parentLabel() const { return parentLabel_->isVisible() ? parentLabel_->text() : QString(); }
QString FormulaCalculatorPane::lossLabel() const { return lossLabel_->text(); }

// The list of the formula box changes between formulas and element sets; the text in its
// field stays what the user typed.
void FormulaCalculatorPane::SwitchFormulaHistory(int mode) {
  const QString typed = formula_->currentText();
  const int caret = formula_->edit()->cursorPosition();
  // Without the blockers the exchange of list and text could pass for a user's choice and run
  // OnFormulaEdited, which leads through RefreshFormulaMode back to this method.
  const QSignalBlocker b1(formula_), b2(formula_->edit());
  formula_->SwitchHistory(mode);
  formula_->setEditText(typed);
  formula_->edit()->setCursorPosition(caret);
}

// The button's caption is the state here: "-" adds an electron's mass, while "+" and "0" add
// nothing.
double FormulaCalculatorPane::ChargeCorrection() const { return chargeButton_->text() == "-" ? chem::kElectronMass : 0; }

double FormulaCalculatorPane::ParentFormulaMass(const std::string& formula) const {
  // The document's own parent mass applies as long as the text equals its ion formula exactly.
  // Once the user changes a character, the mass is calculated from the text.
  if (doc_.HasExactParentIon() && !doc_.IsFormulaEmpty() && formula == doc_.GetIonFormulaText())
    return doc_.ParentIonMass();
  return ParentMassFromFormula(formula, ChargeCorrection());
}

double FormulaCalculatorPane::ToleranceValue() const { return tolerance_->edit()->text().toDouble(); }

void FormulaCalculatorPane::ShowParentLabels(bool shown) {
  for (QLabel* l : {parentCaption_, parentLabel_, lossCaption_, lossLabel_}) l->setVisible(shown);
}

// The label holds parent minus the mass field: the loss while ions are listed, the ion while
// losses are; "= 0" when there is none, so that no number of an earlier mass stays.
void FormulaCalculatorPane::UpdateLossLabel() {
  bool found = false;
  const double exactParent = LabelNumber(parentLabel_->text(), &found);
  // A mass without a fraction counts as a unit mass. With a parent of 194.0804 and a nominal mass
  // of 194, a typed 137 gives a loss of 57, while 137.0458 gives 57.0346. A mass above the
  // parent's gives a negative difference, which the label shows as 0.
  const double mass = mass_->edit()->GetValue();
  // Masses of one kind: a unit mass is taken from the parent's nominal mass.
  const double d = found && mass > 0 ? (mass == std::floor(mass) ? parentNominal_ : exactParent) - mass : 0;
  lossLabel_->setText(QString::fromStdString("= " + TrimmedNumber(std::max(d, 0.0), 4)));
  // When the difference is zero or negative, the labels keep the visibility they had; the callers
  // that know the parent's mass set it afterwards.
  if (!found) ShowParentLabels(false);
  else if (d > 0) ShowParentLabels(d > 0.01);
}

void FormulaCalculatorPane::SetParentMass(double x) {
  parentLabel_->setText(QString::fromStdString("= " + TrimmedNumber(x, doc_.GetNumOfDec())));
  // Only a mass is known here, not a formula, so the nominal mass is the rounded one: 194.0804
  // gives 194. Label and nominal mass must both be set before UpdateLossLabel, which subtracts
  // from one or the other.
  parentNominal_ = std::round(x);
  UpdateLossLabel();
  ShowParentLabels(x > 0.01);
}

void FormulaCalculatorPane::SetMass(double x) {
  // Zero and negative values leave the field and the list as they are.
  if (x <= 0) return;
  mass_->edit()->SetValue(x);
  mass_->edit()->setText(QString::fromStdString(TrimmedNumber(x, std::max<int>(doc_.GetNumOfDec(), 4))));
  // Comes before the request, because in loss mode the search takes the ion's mass from this
  // label.
  UpdateLossLabel();
  RequestCalculation();
}

void FormulaCalculatorPane::SetFormula(const QString& formula) {
  formula_->setEditText(formula);
  OnFormulaEdited();
}

void FormulaCalculatorPane::SetTolerance(double value) {
  tolerance_->edit()->setText(QString::fromStdString(ToleranceText(value)));
  OnToleranceEdited();
}

// Flips the mode and the buttons but not the history list, so callers pair it with
// SwitchFormulaHistory. Element sets have no parent to lose a part from, hence loss mode is left;
// the mass button still reads "Loss Mass", and on the way back that caption restores it.
void FormulaCalculatorPane::ToggleFormulaOrElements() {
  if (formulaOrElemLst_ == 0) {
    formulaOrElemLst_ = 1;
    if (mwOrLoss_ == 1) mwOrLoss_ = 0;
    formulaButton_->setText("Elements");
    massButton_->setEnabled(false);
  } else {
    formulaOrElemLst_ = 0;
    formulaButton_->setText("Formula");
    if (massButton_->text().contains("Loss") && mwOrLoss_ == 0) mwOrLoss_ = 1;
    massButton_->setEnabled(true);
    mass_->setEnabled(true);
  }
}

// Lets the text decide the mode: text with a mass of at least 0.1 is a parent formula, anything
// else an element set. The button caption is also set when the mode was right already.
void FormulaCalculatorPane::RefreshFormulaMode() {
  const std::string formula = formula_->currentText().trimmed().toStdString();
  const double m = ParentFormulaMass(formula);
  parentLabel_->setText(m > 0 ? QString::fromStdString("= " + TrimmedNumber(m, 4)) : QString());
  // Taken from the formula rather than by rounding, since the two can differ: C60H122 has an exact
  // mass near 842.95, which rounds to 843, but a nominal mass of 842.
  parentNominal_ = m > 0 ? NominalMassFromFormula(formula) : 0;
  UpdateLossLabel();
  if (m < 0.1) {
    if (formulaOrElemLst_ == 0) {
      ToggleFormulaOrElements();
      SwitchFormulaHistory(1);
    }
    formulaButton_->setText("Elements");
    massButton_->setEnabled(false);
  } else if (formulaOrElemLst_ == 1) {
    ToggleFormulaOrElements();
    SwitchFormulaHistory(0);
  } else {
    formulaButton_->setText("Formula");
    massButton_->setEnabled(true);
  }
  ShowParentLabels(m >= 0.1);
  formula_->setStatusTip(formulaOrElemLst_ == 1 ? "Enter or select a set of elements to construct ions or use R-Click"
                         : mwOrLoss_ == 1     ? "Enter or select a parent formula to find neutral losses or use R-Click"
                                              : "Enter or select a parent formula to find its fragment ions or use R-Click");
}

// Follows the user's choice and leaves RefreshFormulaMode out, because that method would judge the
// text again and could flip the mode straight back.
void FormulaCalculatorPane::OnFormulaButton() {
  ToggleFormulaOrElements();
  SwitchFormulaHistory(formulaOrElemLst_);
  const double m = formulaOrElemLst_ == 0 ? ParentFormulaMass(formula_->currentText().toStdString()) : 0;
  ShowParentLabels(m >= 1);
  RequestCalculation();
}

void FormulaCalculatorPane::OnFormulaEdited(bool typed) {
  QLineEdit* edit = formula_->edit();
  int caret = edit->cursorPosition();
  const std::string text = FilterFormulaText(edit->text().toStdString(), caret);
  // QLineEdit::setText clears the undo history and moves the caret to the end, so it is called
  // only when the filter changed something, and the caret is put back.
  if (QString::fromStdString(text) != edit->text()) {
    edit->setText(QString::fromStdString(text));
    edit->setCursorPosition(caret);
  }
  // The test uses the mode from before this edit; RefreshFormulaMode, which may change it, runs
  // afterwards.
  if (formulaOrElemLst_ == 0 && iso_->HasWindow()) iso_->SetFormula(text);
  RefreshFormulaMode();
  if (typed) RequestCalculationAfterTyping();
  else RequestCalculation();
}

void FormulaCalculatorPane::ShowEmptyList(const QString& why) {
  // The timer and the running search go first, or a late answer would fill the list again. The
  // notice is set last, since dropping a search can hide it.
  typingPause_.stop();
  DropRunningSearch();
  FormulaRequest nothing;
  nothing.mwOrLoss = mwOrLoss_;
  nothing.unit = exactMwOrDefect_;
  // Mode and unit still travel with the empty request, so the empty result belongs to the current
  // settings.
  results_.CalculateIntoList({}, {}, nothing);
  FillList();
  notice_->setText(why);
  notice_->show();
}

void FormulaCalculatorPane::OnMassEdited(bool typed) {
  const double m = mass_->edit()->GetValue();
  if (m > kHighestTypedMass) {
    // Refused, and said so: the list of a shorter mass typed on the way would stay.
    ShowEmptyList(QString("The Formula Calculator takes masses up to %1: %2 is beyond them.")
                      .arg(kHighestTypedMass)
                      .arg(mass_->edit()->text().trimmed()));
    return;
  }
  // A mass below 1, such as the start of a number or an empty field, changes nothing: the list and
  // a running search stay.
  if (m < 1) return;
  UpdateLossLabel();
  if (typed) RequestCalculationAfterTyping();
  else RequestCalculation();
}

// Looks for a listed entry that stands for x and adds one if none does. Below 10 the numbers must
// agree to within 0.00005; from 10 on equal whole parts are enough. So 12.7 picks a listed "12.3",
// and without such an entry it is added as "12". The field then shows the chosen text, not x.
void FormulaCalculatorPane::SelectToleranceValue(double x) {
  QString chosen;
  for (int i = 0; i < tolerance_->count(); ++i) {
    const double v = tolerance_->itemText(i).toDouble();
    if (std::fabs(v - x) < 0.00005 || (x >= 10 && std::fabs(std::floor(v) - std::floor(x)) < 0.00005)) {
      chosen = tolerance_->itemText(i);
      break;
    }
  }
  if (chosen.isEmpty()) {
    chosen = QString::fromStdString(ToleranceText(x >= 10 ? std::trunc(x) : x));
    tolerance_->insertItem(0, chosen, exactMwOrDefect_ == kUnitMda ? -1 : 1);
  }
  const int caret = tolerance_->edit()->cursorPosition();
  tolerance_->edit()->setText(chosen);
  tolerance_->edit()->setCursorPosition(std::min(caret, static_cast<int>(chosen.size())));
  // The shared tolerance history: the value goes to its head.
  if (toleranceHistory_ != nullptr) {
    auto& h = toleranceHistory_->history().masses;
    const std::string t = chosen.toStdString();
    // Erasing equal texts before the insert keeps the value from appearing twice; beyond the size
    // limit the oldest entries drop off the end.
    h.erase(std::remove(h.begin(), h.end(), t), h.end());
    h.insert(h.begin(), t);
    if (h.size() > kToleranceHistorySize) h.resize(kToleranceHistorySize);
  }
}

void FormulaCalculatorPane::OnToleranceEdited(bool typed) {
  const QString text = tolerance_->edit()->text();
  if (text.endsWith('.')) return;  // still typing
  const double v = ToleranceValue();
  // Written as a negated comparison so that NaN is turned away together with zero and negative
  // numbers.
  if (!(v > 0)) return;
  SelectToleranceValue(std::stod(ToleranceText(v)));
  if (typed) RequestCalculationAfterTyping();
  else RequestCalculation();
}

// Converts the tolerance at the current mass, so its width stays about the same: at mass 200, 5
// ppm become 200 * 5 / 1000 = 1 mDa, and 1 mDa goes back to 1 * 1000 / 200 = 5 ppm. Without a mass
// the number is kept and only the unit changes.
void FormulaCalculatorPane::OnUnitButton() {
  const double m = mass_->edit()->GetValue();
  const double v = ToleranceValue();
  double next;
  if (exactMwOrDefect_ == kUnitPpm) {
    exactMwOrDefect_ = kUnitMda;
    unitButton_->setText("mDa");
    next = m > 0 ? m * v / 1000 : v;
  } else {
    exactMwOrDefect_ = kUnitPpm;
    unitButton_->setText("ppm");
    next = m > 0 ? v * 1000 / m : v;
  }
  tolerance_->edit()->setText(QString::fromStdString(ToleranceText(next)));
  // From 10 on the value is matched or cut by its whole part, so switching there and back need not
  // return the same number.
  SelectToleranceValue(std::stod(ToleranceText(next)));
  RequestCalculation();
}

void FormulaCalculatorPane::OnMassButton() {
  if (formulaOrElemLst_ == 0) mwOrLoss_ = mwOrLoss_ == 0 ? 1 : 0;
  // Field and label trade places, so both are read before either is written. With a parent of
  // 194.0804, a mass of 137.0458 and a loss of 57.0346, the field then shows 57.0346 and the label
  // 137.0458.
  const double o = mass_->edit()->GetValue();
  const double l = LabelNumber(lossLabel_->text());
  massButton_->setText(mwOrLoss_ == 0 ? "Mass" : "Loss Mass");
  lossCaption_->setText(mwOrLoss_ == 0 ? "Loss Mass" : "Mass");
  lossLabel_->setText(QString::fromStdString("= " + TrimmedNumber(o, std::max<int>(doc_.GetNumOfDec(), 4))));
  // Without a loss (the mass not below the parent's) the field stays empty: the ion's mass
  // is no loss.
  if (l > 0) mass_->edit()->setText(QString::fromStdString(TrimmedNumber(l, std::max<int>(doc_.GetNumOfDec(), 4))));
  else mass_->edit()->clear();
  // UpdateLossLabel is left out on purpose of the empty case: it would turn the label into "= 0",
  // and StartSearch still needs the ion's mass there for its notice.
  RequestCalculation();
}

// Returns to listing ions but touches neither the mass field nor the loss label and starts no
// search; the callers do that next.
void FormulaCalculatorPane::ListIons() {
  if (mwOrLoss_ == 1) {
    massButton_->setEnabled(true);
    mass_->setEnabled(true);
  }
  // Also the loss mode the button's caption keeps through the element-list mode.
  mwOrLoss_ = 0;
  massButton_->setText("Mass");
  lossCaption_->setText("Loss Mass");
}

// Steps through "+", "-", "0" and back to "+". The ionisation mode is saved on leaving "+" and
// restored on the return; a saved mode of 0 means none was kept, and protonation is taken.
void FormulaCalculatorPane::OnChargeButton() {
  IonisationState& ion = doc_.ionisation;
  const QString c = chargeButton_->text();
  if (c == "+") {
    ion.savedMode = ion.mode;
    ion.mode = kNoIonisation;
    ion.deprotonated = true;
    chargeButton_->setText("-");
  } else if (c == "-") {
    ion.mode = kNoIonisation;
    ion.deprotonated = false;
    chargeButton_->setText("0");
  } else {
    ion.mode = ion.savedMode == 0 ? kProtonated : ion.savedMode;
    ion.savedMode = 0;
    ion.deprotonated = false;
    chargeButton_->setText("+");
  }
  ion.Choose(ion.mode, ion.deprotonated);
  if (!doc_.IsFormulaEmpty()) formula_->setEditText(QString::fromStdString(doc_.GetIonFormulaText()));
  // Must follow the change of the caption, from which ChargeCorrection derives the electron's
  // mass.
  RefreshFormulaMode();
  RequestCalculation();
}

std::string FormulaCalculatorPane::NoticeNamingTheCharge(const std::string& notice) const {
  // A precursor without a charge is the cause before any tolerance: its ion is not the molecule.
  const std::string reason =
      UnchargedPrecursorReason(doc_.ionisation, doc_.compound.precursorMz, doc_.compound.precursorType);
  const std::string noFit = "No formula fits ";
  // rfind from position 0 tests for a prefix, so other notices pass unchanged. In "No formula fits
  // X: cause", the text up to and including ": " stays and the reason replaces the cause.
  if (reason.empty() || notice.rfind(noFit, 0) != 0) return notice;
  const size_t colon = notice.find(": ");
  return colon == std::string::npos ? notice : notice.substr(0, colon + 2) + reason;
}

void FormulaCalculatorPane::RequestCalculation() {
  // busy_ is set while StartSearch works on the fields, whose changes can lead back here. Such a
  // request waits for the event loop, and pending_ folds several of them into one calculation that
  // sees the final values.
  if (busy_) {
    if (!pending_) {
      pending_ = true;
      QMetaObject::invokeMethod(this, [this] {
        pending_ = false;
        Calculate();
      }, Qt::QueuedConnection);
    }
    return;
  }
  Calculate();
}

void FormulaCalculatorPane::RequestCalculationAfterTyping() {
  // The running search goes at the first keystroke, because its answer would belong to the earlier
  // input.
  DropRunningSearch();
  typingPause_.start();
}

void FormulaCalculatorPane::DropRunningSearch() {
  if (!running_) return;
  // Doesn't wait for the worker. The thread stays in threads_ until its finished handler removes
  // it, and because running_ is empty its result is ignored.
  running_->stop = true;
  running_.reset();
  ShowSearching(false);
}

// Unlike DropRunningSearch, this leaves running_ set, so a stopped search still delivers through
// TakeSearch.
void FormulaCalculatorPane::StopSearch() {
  // Typed input still waiting for the pause is searched as stopped: the list says so rather
  // than keep the answer of the input before.
  if (typingPause_.isActive()) StartSearch(true);
  else if (running_) running_->stop = true;  // its answer says it was stopped
}

void FormulaCalculatorPane::ShowSearching(bool shown) {
  searching_ = shown;
  if (shown) {
    // The busy sign on the pane alone: the rest of the window answers as ever.
    setCursor(Qt::BusyCursor);
    notice_->setText(QString::fromUtf8("Calculating\u2026 (Esc stops the search)"));
    notice_->show();
  } else {
    unsetCursor();
    // Hides just the text set above: a notice that TakeSearch has written before this call must
    // remain.
    if (notice_->text().startsWith("Calculating")) notice_->hide();
  }
}

void FormulaCalculatorPane::EndSearches() {
  typingPause_.stop();
  // All workers are told to stop before the first wait, so they wind down together. After wait
  // returns the thread can be deleted directly. A finished call that is already queued finds no
  // entry in threads_ and does nothing. No new search is started, which is left to the caller.
  for (auto& [thread, search] : threads_) search->stop = true;
  for (auto& [thread, search] : threads_) {
    thread->wait();
    delete thread;
  }
  threads_.clear();
  if (running_) {
    running_.reset();
    ShowSearching(false);
  }
}

void FormulaCalculatorPane::TakeSearch(const std::shared_ptr<RunningSearch>& search) {
  // `search` must not refer to running_ itself, or this reset would empty it. The finished handler
  // passes its own copy, which keeps the result alive.
  running_.reset();
  results_.TakeSearch(search->search);
  const std::string notice = NoticeNamingTheCharge(results_.notice());
  notice_->setText(QString::fromStdString(notice));
  notice_->setVisible(!notice.empty());
  FillList();
  ShowSearching(false);
  emit calculated();
}

void FormulaCalculatorPane::Calculate() { StartSearch(false); }

// Reads the fields, records usable input in the histories and starts one worker, replacing the
// search before it. With `stopped` set, the search begins with its stop flag raised but takes the
// same way through the thread and TakeSearch, so list and notice change as for any other.
void FormulaCalculatorPane::StartSearch(bool stopped) {
  if (formulaOrElemLst_ == 0 && mwOrLoss_ == 1 && !(mass_->edit()->GetValue() > 0)) {
    // The ion is not lighter than the parent, or there is none: no loss to search.
    const double ion = LabelNumber(lossLabel_->text());
    ShowEmptyList(ion > 0 ? QString("No loss to search: the mass %1 is not below the parent's mass.")
                                .arg(QString::fromStdString(TrimmedNumber(ion, 4)))
                          : QString("No loss to search: enter a loss mass, or pick a peak."));
    return;
  }
  typingPause_.stop();
  busy_ = true;
  FormulaRequest request;
  request.formulaOrElemLst = formulaOrElemLst_;
  request.mwOrLoss = mwOrLoss_;
  request.unit = exactMwOrDefect_;
  request.chargeCorrection = ChargeCorrection();
  request.lowResolution = doc_.tolerance.lowResolution;
  const double m = mass_->edit()->GetValue();
  const double v = ToleranceValue();
  // The request carries the tolerance in ppm: at mass 200, 1 mDa is passed as 5. Without a mass
  // the number goes through unconverted.
  request.ppm = exactMwOrDefect_ == kUnitPpm ? v : (m > 0 ? v * 1000 / m : v);
  std::string f, mass;
  if (formulaOrElemLst_ == 1) formula_->GetRawTexts(f, mass);
  else formula_->GetTexts(f, mass);
  bool isNumber = false;
  const double mv = QString::fromStdString(mass).toDouble(&isNumber);
  // Parses the element set with an engine of its own, so that the check leaves engine_ untouched.
  auto acceptsElements = [&] {
    FormulaEngine scratch;
    std::vector<FormulaConstraint> elements;
    return scratch.ParseConstraint(elements, f) > 0;
  };
  // This decides whether the texts enter the histories, not whether a search runs: incomplete
  // input is searched too, and the result's notice is shown.
  const bool valid = !f.empty() && !mass.empty() && isNumber && mv != 0 &&
                     (formulaOrElemLst_ == 1 ? acceptsElements() : ParentMassFromFormula(f, 0) > 0);
  if (valid) {
    // The histories take the trimmed texts; the fields keep what the user is typing.
    const QString typed = formula_->currentText(), typedMass = mass_->edit()->text();
    const int caret = formula_->edit()->cursorPosition(), massCaret = mass_->edit()->cursorPosition();
    formula_->SetTexts(f, mass);
    const QSignalBlocker b1(formula_), b2(formula_->edit()), b3(mass_), b4(mass_->edit());
    if (formula_->currentText() != typed) {
      formula_->setEditText(typed);
      formula_->edit()->setCursorPosition(caret);
    }
    if (mass_->edit()->text() != typedMass) {
      mass_->edit()->setText(typedMass);
      mass_->edit()->setCursorPosition(massCaret);
    }
    // In loss mode the field holds the loss, but the search is given the ion's mass from the
    // label: a loss of 57.0346 from 194.0804 is searched as 137.0458.
    if (mwOrLoss_ == 1) mass = TrimmedNumber(LabelNumber(lossLabel_->text()), 6);
  }
  if (mwOrLoss_ == 1 && doc_.HasExactParentIon() && !doc_.IsFormulaEmpty() && f == doc_.GetIonFormulaText())
    request.parentIonMz = doc_.ParentIonMass();
  DropRunningSearch();
  auto search = std::make_shared<RunningSearch>();
  search->stop = stopped;
  search->search = results_.PrepareSearch(f, mass, request);
  // Set after the prepared search has been assigned, which replaces the engine as a whole. The
  // pointer leads into the same shared object, so flag and engine live equally long.
  search->search.engine.stopRequest = &search->stop;
  running_ = search;
  // The worker's function holds the search and not the pane, so it touches no widget.
  QThread* thread = QThread::create([search] { FormulaResultList::RunSearch(search->search); });
  threads_.emplace_back(thread, search);
  // Connected before the start, so that even a very short search is noticed. The signal comes from
  // the worker thread while the pane lives in the GUI thread, so Qt queues the call and the
  // widgets are changed in the GUI thread.
  connect(thread, &QThread::finished, this, [this, thread, search] {
    // A thread that EndSearches waited for is gone already (and a new one may have its
    // address): the search tells them apart.
    const auto it = std::find_if(threads_.begin(), threads_.end(),
                                 [&search](const auto& t) { return t.second == search; });
    if (it == threads_.end()) return;
    threads_.erase(it);
    thread->deleteLater();
    // A search that was replaced meanwhile is just cleaned up; its result is not shown.
    if (search == running_) TakeSearch(search);
  });
  ShowSearching(true);
  thread->start();
  // Covers the start alone, not the time the worker runs. A request made during the search
  // therefore replaces it at once instead of waiting.
  busy_ = false;
}

void FormulaCalculatorPane::FillList() {
  list_->ResetContent();
  // The one-pixel pixmap gives the canvas something to measure text on; nothing drawn there is
  // used.
  QPixmap probe(1, 1);
  QPainter painter(&probe);
  canvas::QtCanvas c(painter);
  c.SetFont(PaneCanvasFont(list_->font()));
  const int extent = results_.MeasureColumns(c, 0);
  const QFontMetrics fm(list_->font());
  const int rowHeight = fm.height() + fm.descent();
  // An empty result still gets three rows. They carry -1 instead of an index, which tells the
  // drawing and CollectFormulas that no formula stands behind them.
  const int rows = results_.Count() > 0 ? results_.Count() : 3;
  for (int i = 0; i < rows; ++i) {
    auto* item = new QListWidgetItem(list_);
    item->setData(Qt::UserRole, results_.Count() > 0 ? i : -1);
    item->setSizeHint(QSize(extent, rowHeight));
  }
  heading_->update();
}

void FormulaCalculatorPane::DrawResultRow(QPainter& painter, const QRect& rect, int row) {
  canvas::QtCanvas c(painter);
  c.SetFont(PaneCanvasFont(list_->font()));
  const QListWidgetItem* item = list_->item(row);
  const bool selected = item != nullptr && item->isSelected();
  const QPalette& p = list_->palette();
  auto colour = [](const QColor& q) { return canvas::Rgb(q.red(), q.green(), q.blue()); };
  // The index comes from the item, not from `row`, so the placeholder rows of an empty result pass
  // -1. An item that is missing passes -1 as well.
  const int shown = item != nullptr ? item->data(Qt::UserRole).toInt() : -1;
  // QRect::right() is the last pixel inside, while the canvas takes the edge behind it: a row from
  // 0 with a width of 100 has right() 99 and is passed as 100. The bottom edge is treated alike.
  results_.DrawRow(c, {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, shown, selected, 0,
                   colour(selected ? p.highlight().color() : p.base().color()),
                   colour(selected ? p.highlightedText().color() : p.text().color()));
}

void FormulaCalculatorPane::DrawResultHeading(QPainter& painter, const QRect& rect, int, const HscrListBox&) {
  canvas::QtCanvas c(painter);
  c.SetFont(PaneCanvasFont(list_->font()));
  const QPalette& p = palette();
  const QColor bg = p.window().color(), fg = p.windowText().color();
  results_.DrawHeading(c, {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, 0,
                       canvas::Rgb(bg.red(), bg.green(), bg.blue()), canvas::Rgb(fg.red(), fg.green(), fg.blue()));
}

void FormulaCalculatorPane::OnHeadingMouse(int code, int flags, QPoint at) {
  // The tracker sees every mouse event, but an action follows on release only: 1 asks for a new
  // calculation, a higher value sorts by the column it names.
  const int a = results_.TrackHeadingMouse(code, at.x(), heading_->rect().contains(at));
  if (code == kHeadingUp && a == 1) {
    RequestCalculation();
  } else if (code == kHeadingUp && a > 1) {
    const int r = results_.SortByColumn(a, flags != 0, list_->currentRow());
    if (r == -99) return;
    if (r >= 0) {
      // Sorting moves the current formula to another row without changing it, so the move is kept
      // from the Isotope Calculator. The items hold nothing but indices, and a repaint is enough
      // to show the new order.
      const QSignalBlocker b(list_);
      list_->setCurrentRow(r);
    }
    list_->viewport()->update();
  }
  if (a != 0) heading_->update();
}

std::vector<std::string> FormulaCalculatorPane::CollectFormulas(std::string& selected) const {
  std::vector<std::string> formulas;
  selected.clear();
  for (int i = 0; i < results_.Count() && i < list_->count(); ++i) {
    // An item that doesn't carry its own row number means that list and results are out of step;
    // no formulas are returned then, and `selected` is still empty.
    if (list_->item(i)->data(Qt::UserRole).toInt() != i) return {};
    formulas.push_back(results_.FormulaAt(i));
  }
  const int row = list_->currentRow();
  // The current row can exist without being selected, so both are checked before its formula
  // counts as the user's choice.
  if (row >= 0 && row < static_cast<int>(formulas.size()) && list_->item(row)->isSelected()) selected = formulas[static_cast<size_t>(row)];
  return formulas;
}

void FormulaCalculatorPane::ToggleIsotopeCalculator() {
  if (iso_->HasWindow()) {
    iso_->Close();
    emit isotopeCalculatorToggled(false);
    return;
  }
  std::string selected;
  // A list that isn't visible contributes no formulas, and the calculator opens without a
  // selection.
  const std::vector<std::string> formulas = list_->isVisible() ? CollectFormulas(selected) : std::vector<std::string>{};
  iso_->Open(selected);
  iso_->ReplaceFormulaHistory(formulas, selected);
  emit isotopeCalculatorToggled(true);
}

void FormulaCalculatorPane::SendFormulaToIsotopeCalculator() {
  std::string selected;
  const std::vector<std::string> formulas = CollectFormulas(selected);
  if (formulas.empty()) return;
  // Read before Open creates the window, so that the signal reports a real change and is not
  // repeated for a window already open.
  const bool opening = !iso_->HasWindow();
  iso_->Open(selected);
  iso_->ReplaceFormulaHistory(formulas, selected);
  if (opening) emit isotopeCalculatorToggled(true);
}

void FormulaCalculatorPane::OnUpdate(DocView*, int hint, const HintPayload& payload) {
  switch (hint) {
    case kHintNewData: {
      const DocSpectrum& s = doc_.Slot(3);
      // A new compound (not a change of resolution) brings its own mass, an ion's: the
      // previous compound's would list formulas for a peak that is not there.
      if (!doc_.tolerance.changed) {
        ListIons();
        mass_->edit()->clear();
      }
      // Reached with a value when only the resolution changed: the user's mass then stays, and
      // just an empty field is filled from the spectrum.
      if (mass_->edit()->GetValue() == 0) {
        // The largest peak at its accurate m/z when the spectrum has them.
        const bool firstAccurate = s.firstPeaks.decimals != 0 && !s.firstPeaks.peaks.empty();
        const bool secondAccurate = s.secondPeaks.decimals != 0 && !s.secondPeaks.peaks.empty();
        // The first set wins if it is accurate, then the second if that is accurate. With neither
        // accurate, the first is used unless it is empty.
        const DocPeakSet& set = firstAccurate || (!secondAccurate && !s.firstPeaks.peaks.empty()) ? s.firstPeaks
                                                                                                : s.secondPeaks;
        const DocPeak* best = nullptr;
        for (const DocPeak& p : set.peaks)
          if (best == nullptr || p.abundance > best->abundance) best = &p;
        // Of equally large peaks the first one wins. A peak that rounds to 0, such as m/z 0.4, is
        // not entered.
        if (best != nullptr && std::lround(best->mz) > 0) {
          char text[32];
          std::snprintf(text, sizeof text, "%.4f", best->mz);
          mass_->edit()->setText(text);
          UpdateLossLabel();
        }
      }
      if (!doc_.IsFormulaEmpty()) {
        compoundFormula_ = QString::fromStdString(doc_.GetIonFormulaText());
        formula_->setEditText(compoundFormula_);
        chargeButton_->setText(doc_.ionisation.mode != kNoIonisation ? "+" : doc_.ionisation.deprotonated ? "-" : "0");
        RefreshFormulaMode();
      } else if (!doc_.tolerance.changed && !compoundFormula_.isEmpty()) {
        // A compound without a formula: the previous compound's formula, unless the user
        // changed it, would bound the candidates to its parts.
        if (formula_->currentText() == compoundFormula_) {
          formula_->setEditText(QString());
          RefreshFormulaMode();
        }
        compoundFormula_.clear();
      }
      iso_->Repaint();
      // A change of resolution brings the m/z bar's tolerance: in low resolution 500 mDa,
      // so that a unit mass finds the formulas within half a unit of it.
      if (doc_.tolerance.changed) {
        const MassTolerance& t = doc_.tolerance;
        exactMwOrDefect_ = t.ppmMode ? kUnitPpm : kUnitMda;
        unitButton_->setText(t.ppmMode ? "ppm" : "mDa");
        SetTolerance(t.ppmMode ? t.ppm : t.absoluteTolerance * 1000);
      }
      // SetTolerance may have started a search just before; this one replaces it and is needed
      // when no tolerance was brought along.
      RequestCalculation();
      break;
    }
    case kHintNominalMass:
    case kHintStructureMass: {
      if (!payload.values) return;
      ListIons();
      const auto [value, selector] = *payload.values;
      // An odd selector marks the value as the mass for the field, an even one as the parent's
      // mass: 1 leads to SetMass, 2 to SetParentMass.
      if (static_cast<int>(selector) % 2 != 0) SetMass(value);
      else SetParentMass(value);
      // If element sets are listed but the text has a mass as a formula, the pane returns to
      // formula mode, so that the given mass is used with a parent.
      if (formulaOrElemLst_ == 1 && ParentMassFromFormula(formula_->currentText().toStdString(), 0) > 0) {
        ToggleFormulaOrElements();
        SwitchFormulaHistory(0);
        RefreshFormulaMode();
      }
      RequestCalculation();
      if (iso_->HasWindow() && formulaOrElemLst_ == 0) iso_->SetFormula(formula_->currentText().toStdString());
      break;
    }
    case kHintToleranceChanged:
      if (!payload.tolerance) return;
      // The unit arrives as a number beside the tolerance: above 0.5 means ppm. It is set before
      // SetTolerance, which adds the value and searches in the unit in force.
      exactMwOrDefect_ = payload.tolerance->second > 0.5 ? kUnitPpm : kUnitMda;
      unitButton_->setText(exactMwOrDefect_ == kUnitPpm ? "ppm" : "mDa");
      SetTolerance(payload.tolerance->first);
      break;
    case kHintWindowShown:
      // A window hidden through automation takes the Isotope Calculator with it.
      if (payload.value && *payload.value == 0 && iso_->HasWindow()) {
        iso_->Close();
        emit isotopeCalculatorToggled(false);
      }
      break;
    case kHintIsotopeCalculator:
      if (!payload.values) return;
      // A second value from 0 up to but not including 1 locks the calculator at the first value;
      // otherwise it opens with the compound's formula, cut to its first 24 characters.
      if (std::floor(payload.values->second) == 0) iso_->LockAt(payload.values->first);
      else iso_->Open(doc_.IsFormulaEmpty() ? std::string() : doc_.compound.formula.substr(0, 24));
      emit isotopeCalculatorToggled(true);
      break;
    case kHintIsotopeTableImported:
      // Works out the parent's mass anew with the imported masses and then searches, although the
      // text itself is unchanged.
      OnFormulaEdited();
      break;
    default:
      update();
  }
}

int FormulaCalculatorPane::ImportIsotopeTable(QWidget* owner,
                                              const std::function<std::optional<std::filesystem::path>()>& askForFile) {
  // A caller can supply the path through askForFile and so run the import without the file dialog.
  const auto ask = askForFile ? askForFile : [owner]() -> std::optional<std::filesystem::path> {
    const QString file = QFileDialog::getOpenFileName(owner, "Import Isotope Table", {},
                                                      "Table of Isotopes (*.itbl);;All Files (*)");
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
  };
  // The searches read the tables the import replaces: they end before it.
  bool ended = false;
  // The searches end inside the callback, once a file has been chosen and before the import goes
  // on. A cancelled dialog thus leaves a running search alone.
  const int result = engine_.RunIsotopeTableImport([this, &ask, &ended]() -> std::optional<std::filesystem::path> {
    std::optional<std::filesystem::path> file = ask();
    if (file) {
      EndSearches();
      ended = true;
    }
    return file;
  });
  // 1 is success and 0 a failure the user is told about; other results, such as those of a
  // cancelled choice, pass without a message.
  if (result == 1) {
    // The new masses reach the open Isotope Calculator and, through the hint, this pane.
    if (iso_->HasWindow()) iso_->window()->Recalculate();
    doc_.UpdateAllViews(nullptr, kHintIsotopeTableImported);
  } else if (result == 0) {
    QMessageBox::warning(owner, "Import Isotope Table", "Import failed. Please see the log file for details.");
  }
  // The search the import ended runs again on the tables in force (after a success the hint
  // has asked for it).
  if (ended && result != 1) RequestCalculation();
  return result;
}

PageFormat FormulaCalculatorPane::PrintFormat() const {
  return {QPageSize::A4, QPageLayout::Portrait, kPrintResolution, QStringLiteral("Formula Calculation")};
}

bool FormulaCalculatorPane::PrintToPdf(const QString& file) {
  // PDF and preview use the same format and the same page painter, so a change to PaintPrintPage
  // shows in both.
  return PrintPageToPdf(file, PrintFormat(), [this](QPainter& painter, const QPaintDevice& page) {
    return PaintPrintPage(painter, page);
  });
}

QString FormulaCalculatorPane::PrintPreview(QWidget* parent) {
  return PreviewPage(parent, PrintFormat(), [this](QPainter& painter, const QPaintDevice& page) {
    return PaintPrintPage(painter, page);
  });
}

bool FormulaCalculatorPane::PaintPrintPage(QPainter& painter, const QPaintDevice& writer) {
  canvas::QtCanvas c(painter, true);
  canvas::FontSpec pageFont = PaneCanvasFont(list_->font());
  // pointSizeF is -1 for a font whose size was set in pixels, and 8 points are used then. At 300
  // dots per inch, for example, 8 points would come to 8 * 300 / 72 * 10 / 7, or 48 pixels after
  // rounding.
  const double points = list_->font().pointSizeF() > 0 ? list_->font().pointSizeF() : 8;
  // Printed text is 10/7 of the screen size.
  pageFont.pixelHeight = std::max(1, static_cast<int>(std::lround(points * kPrintResolution / 72 * 10 / 7)));
  c.SetFont(pageFont);
  // Half the number of dots per inch makes a margin of half an inch on each side.
  const int margin = kPrintResolution / 2;
  // A parent label that isn't visible comes as an empty string, so the title gets no parent mass
  // from a hidden label.
  const std::string title =
      FormulaPrintTitle(massText().toStdString(), formulaText().toStdString(), parentLabel().toStdString());
  PrintFormulaCalculation(c, {margin, margin, writer.width() - margin, writer.height() - margin}, title, results_);
  return true;
}

}  // namespace brenzik
