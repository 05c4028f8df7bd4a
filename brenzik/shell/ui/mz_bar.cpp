/*
 * Puts the resolution selector, the tolerance box, the fragment arrows and the fragment list on a
 * tool bar and ties them to the document through a model. User input goes to the model first, and
 * Refresh then copies the model's state back into the selector and the tolerance box. The arrows
 * and the list bypass the model: they emit signals and leave the move to whoever is connected. A
 * hidden history combo, with the tolerance box as its companion, loads and saves the settings.
 */
#include "brenzik/shell/ui/mz_bar.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "brenzik/shell/brenzik_doc.h"
#include "brenzik/widgets/formula_entry.h"
#include "brenzik/widgets/number_entry.h"

namespace brenzik {

MzBar::MzBar(BrenzikDoc& doc, QToolBar& toolBar)
    : QObject(&toolBar),
      doc_(doc),
      selector_(new QComboBox(&toolBar)),
      tolerance_(new FloatCombo(1, &toolBar)),
      previous_(new QToolButton(&toolBar)),
      next_(new QToolButton(&toolBar)),
      fragments_(new QComboBox(&toolBar)),
      history_(new FormComboBox(2, kToleranceHistorySection, &toolBar)) {
  MzBarModel::Sink sink;
  sink.announce = [this](int hint, const HintPayload& payload) { doc_.UpdateAllViews(nullptr, hint, payload); };
  // Puts the new text in the companion's place and hands the history's own text back unchanged,
  // since SetTexts takes both.
  sink.pushHistory = [this](const std::string& text) {
    std::string own, companion;
    history_->GetTexts(own, companion);
    const QSignalBlocker block(tolerance_);
    history_->SetTexts(own, text);
  };
  model_ = std::make_unique<MzBarModel>(doc_.tolerance, doc_.resolutionChanged, doc_.values.options.showFragments,
                                        std::move(sink));
  selector_->setObjectName("resolutionSelector");
  selector_->setFixedWidth(80);
  selector_->setToolTip("Resolution and tolerance unit");
  tolerance_->setObjectName("toleranceBox");
  tolerance_->setFixedWidth(65);
  tolerance_->setToolTip("Mass tolerance");
  previous_->setObjectName("previousFragment");
  previous_->setArrowType(Qt::LeftArrow);
  previous_->setToolTip("Previous fragment");
  next_->setObjectName("nextFragment");
  next_->setArrowType(Qt::RightArrow);
  next_->setToolTip("Next fragment");
  fragments_->setObjectName("fragmentList");
  fragments_->setFixedWidth(170);
  history_->hide();
  history_->SetCompanion(tolerance_);
  toolBar.addWidget(selector_);
  toolBar.addWidget(tolerance_);
  toolBar.addSeparator();
  toolBar.addWidget(previous_);
  toolBar.addWidget(next_);
  toolBar.addSeparator();
  // A tool bar shows and hides an added widget through its action, so the action is kept and
  // FillFragmentCombo switches that instead of the combo box.
  fragmentsAction_ = toolBar.addWidget(fragments_);
  fragmentsAction_->setVisible(false);

  // The activated signal comes from a user's choice, not from setCurrentIndex, so the rebuild in
  // Refresh does not run this handler again. The item's data must be read before Refresh, which
  // clears the items.
  connect(selector_, &QComboBox::activated, this, [this](int index) {
    model_->SetSelectorIndex(index);
    model_->SetToleranceMode(selector_->itemData(index).toInt());
    Refresh();
  });
  connect(tolerance_->edit(), &QLineEdit::textEdited, this, &MzBar::OnEdited);
  connect(tolerance_, &QComboBox::activated, this, [this](int index) {
    model_->ToleranceSelChange(tolerance_->itemText(index).toStdString());
    Refresh();
  });
  connect(previous_, &QToolButton::clicked, this, [this] { emit fragmentStep(false); });
  connect(next_, &QToolButton::clicked, this, [this] { emit fragmentStep(true); });
  connect(fragments_, &QComboBox::activated, this,
          [this](int index) { emit fragmentSelected(fragments_->itemData(index).toInt()); });
}

MzBar::~MzBar() = default;

// The model may alter what was typed, so its text and caret replace the box's. The caret is set
// last because setText moves it to the end.
void MzBar::OnEdited(const QString& text) {
  const MzBarModel::Edit edit = model_->ToleranceEditChange(text.toStdString(), tolerance_->edit()->cursorPosition());
  const QSignalBlocker block(tolerance_->edit());
  tolerance_->edit()->setText(QString::fromStdString(edit.text));
  tolerance_->edit()->setCursorPosition(edit.caret);
  Refresh();
}

void MzBar::Load(const platform::Profile& ini) {
  const FormulaComboValues values = history_->LoadHistory(ini);
  // Kept so that Save can write the same list mode back.
  listMode_ = values.listMode;
  model_->Start(tolerance_->edit()->GetValue(), values.mwOrLoss != 0, values.exactMwOrDefect);
  Refresh();
}

bool MzBar::Save(platform::Profile& ini) {
  return history_->SaveHistory(ini, {listMode_, doc_.tolerance.lowResolution ? 1 : 0, model_->UnitMode(), 0});
}

void MzBar::Refresh() {
  {
    const QSignalBlocker block(selector_);
    selector_->clear();
    for (const SelectorItem& item : model_->selector()) selector_->addItem(QString::fromStdString(item.text), item.data);
    selector_->setCurrentIndex(model_->selectorIndex());
  }
  const QSignalBlocker block(tolerance_);
  tolerance_->setEnabled(model_->boxEnabled());
  const QString box = QString::fromStdString(model_->boxText());
  // An empty model text leaves the box as it is, and an equal one is not written again, which
  // would disturb the caret and the undo history.
  if (!box.isEmpty() && tolerance_->edit()->text() != box) {
    const int caret = tolerance_->edit()->cursorPosition();
    tolerance_->edit()->setText(box);
    // Keeps the caret within a shorter text: a caret at 5 goes to 3 when the box becomes "0.5".
    tolerance_->edit()->setCursorPosition(std::min(caret, static_cast<int>(box.size())));
  }
}

void MzBar::ToggleResolution() {
  model_->ToggleResolution();
  Refresh();
}

void MzBar::SwitchUnit() {
  model_->SwitchUnit();
  Refresh();
}

// A list of fewer than two fragments offers no choice and is hidden, already emptied. Otherwise
// each entry carries its fragment index, or -1 where fragmentIndexes is too short: a count of 3
// with indexes {4, 7} stores 4, 7 and -1, and fragmentSelected passes that number on.
void MzBar::FillFragmentCombo(double mz, int count, int selection, const std::vector<int>& fragmentIndexes,
                              bool hide) {
  fragments_->clear();
  if (hide || count < 2) {
    fragmentsAction_->setVisible(false);
    return;
  }
  const std::vector<std::string> texts = FragmentComboTexts(mz, count);
  for (int i = 0; i < count; ++i)
    fragments_->addItem(QString::fromStdString(texts[static_cast<size_t>(i)]),
                        i < static_cast<int>(fragmentIndexes.size()) ? fragmentIndexes[static_cast<size_t>(i)] : -1);
  fragments_->setCurrentIndex(selection);
  fragmentsAction_->setVisible(true);
}

}  // namespace brenzik
