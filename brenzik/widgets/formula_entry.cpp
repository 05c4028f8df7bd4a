/*
 * Keeps formula, element set and mass histories behind an editable combo box, and lets its edit
 * take over the current compound's formula from a function installed by the program. Texts given
 * to SetTexts go into the edits first and then into the history lists, from which the drop-down
 * lists are rebuilt. One combo box shows either formulas or element sets, so the selection of the
 * list not on show lives in the history structure. Loading fills lists before edit texts, because
 * selecting an entry overwrites the edit; saving rewrites the whole INI section.
 */
#include "brenzik/widgets/formula_entry.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

#include "brenzik/document/text_utilities.h"
#include "brenzik/widgets/number_entry.h"

namespace brenzik {
namespace {

// A function-local static is built on first use, so the source can be set whatever the order of
// static initialisation. It is empty until then.
std::function<std::string()>& FormulaSource() {
  static std::function<std::string()> source;
  return source;
}

constexpr int kHistoryLimit = 20;
constexpr size_t kValueLimit = 255;

// Sets an edit's text keeping its selection and caret.
void SetKeepingSelection(QLineEdit& edit, const QString& text) {
  // Read before setText, which drops the selection and moves the caret to the end.
  // selectionStart() is -1 without a selection; then only the caret is restored, cut to the new
  // length: caret 7 in a new text of 5 characters becomes 5.
  const int start = edit.selectionStart(), length = static_cast<int>(edit.selectedText().size());
  const int caret = edit.cursorPosition();
  edit.setText(text);
  if (start >= 0)
    edit.setSelection(start, length);
  else
    edit.setCursorPosition(std::min(caret, static_cast<int>(text.size())));
}

// Keys are numbered from 1 and the first empty value ends the list: with Formula1, Formula2 and
// Formula4 stored, only two entries are read. Longer values are cut to kValueLimit bytes.
std::vector<std::string> ReadList(const platform::Profile& ini, const std::string& section, const std::string& key) {
  std::vector<std::string> list;
  for (int i = 1; i <= kHistoryLimit; ++i) {
    const std::string value = ini.GetString(section, key + std::to_string(i), "").substr(0, kValueLimit);
    if (value.empty()) break;
    list.push_back(value);
  }
  return list;
}

bool WriteList(platform::Profile& ini, const std::string& section, const std::string& key,
               const std::vector<std::string>& list) {
  bool ok = true;
  // The write stands before "&& ok", so the remaining entries are still written after one has
  // failed.
  for (size_t i = 0; i < list.size(); ++i) ok = ini.WriteString(section, key + std::to_string(i + 1), list[i]) && ok;
  return ok;
}

}  // namespace

void SetCurrentFormulaSource(std::function<std::string()> source) { FormulaSource() = std::move(source); }

// The first call yields the stored function and the second pair of parentheses runs it, so the
// text is fetched anew each time; without a source it is empty.
std::string CurrentFormulaText() { return FormulaSource() ? FormulaSource()() : std::string(); }

void FillComboFromList(QComboBox& combo, const std::vector<std::string>& list, int selection) {
  // Saved before clear(), which also empties the edit of an editable box.
  const QString text = combo.isEditable() ? combo.currentText() : QString();
  combo.clear();
  for (const std::string& entry : list) combo.addItem(QString::fromStdString(entry));
  if (selection >= 0 && selection < combo.count())
    combo.setCurrentIndex(selection);
  else {
    // Qt selects the first item added to an empty box, so no selection has to be set explicitly.
    // That empties the edit, and the typed text is put back afterwards.
    combo.setCurrentIndex(-1);
    if (combo.isEditable()) combo.setEditText(text);
  }
}

FormEdit::FormEdit(int editMode, QWidget* parent) : QLineEdit(parent), editMode_(editMode) {}

// An empty formula leaves the text alone and sends no signal. setText does not emit textEdited, so
// an owner that listens for typing learns of this change through currentFormulaSet.
void FormEdit::SetCurrentFormula() {
  const std::string formula = CurrentFormulaText();
  if (formula.empty()) return;
  setText(QString::fromStdString(formula));
  emit currentFormulaSet();
}

void FormEdit::FillMenu(QMenu& menu) {
  if (editMode_ == 2) {
    const std::string formula = CurrentFormulaText();
    if (!formula.empty()) {
      // The formula is only the label; choosing the item runs SetCurrentFormula, which asks the
      // source again.
      menu.addAction(QString::fromStdString(formula), this, &FormEdit::SetCurrentFormula);
      menu.addSeparator();
    }
  }
  // The enabled states are fixed while the menu is being filled, so it must be filled anew for
  // each showing.
  const bool selection = hasSelectedText();
  menu.addAction("&Undo", this, &QLineEdit::undo)->setEnabled(isUndoAvailable());
  menu.addAction("Cu&t", this, &QLineEdit::cut)->setEnabled(selection && !isReadOnly());
  menu.addAction("&Copy", this, &QLineEdit::copy)->setEnabled(selection);
  menu.addAction("&Paste", this, &QLineEdit::paste)
      ->setEnabled(!isReadOnly() && !QApplication::clipboard()->text().isEmpty());
  menu.addAction("&Delete", this, &QLineEdit::del)->setEnabled(selection && !isReadOnly());
  menu.addAction("Select &All", this, &QLineEdit::selectAll)->setEnabled(!text().isEmpty());
}

QStringList FormEdit::MenuTexts() const {
  // The const_cast is needed because the actions connect to non-const slots; filling the menu does
  // not change the edit.
  QMenu menu;
  const_cast<FormEdit*>(this)->FillMenu(menu);
  QStringList texts;
  for (const QAction* action : menu.actions()) texts << (action->isSeparator() ? QString() : action->text());
  return texts;
}

void FormEdit::contextMenuEvent(QContextMenuEvent* event) {
  setFocus();
  // Mode 0 returns without calling the base class, so Qt's standard menu does not appear either;
  // the edit has still taken the focus.
  if (editMode_ == 0) return;
  QMenu menu(this);
  FillMenu(menu);
  menu.exec(event->globalPos());
}

FormComboBox::FormComboBox(int editMode, std::string section, QWidget* parent)
    : QComboBox(parent), section_(std::move(section)), edit_(new FormEdit(editMode)) {
  setEditable(true);
  // Pressing Enter must not add an item, since the drop-down list is rebuilt from history_.
  setInsertPolicy(QComboBox::NoInsert);
  // The combo box takes ownership of the edit, which was created without a parent.
  setLineEdit(edit_);
}

void FormComboBox::GetRawTexts(std::string& text, std::string& companionText) const {
  text = edit_->text().toStdString();
  companionText = companion_ != nullptr ? TrimText(companion_->edit()->text().toStdString()) : std::string();
}

void FormComboBox::GetTexts(std::string& text, std::string& companionText) const {
  GetRawTexts(text, companionText);
  text = TrimText(text);
}

void FormComboBox::SetTexts(const std::string& text, const std::string& companionText) {
  SetKeepingSelection(*edit_, QString::fromStdString(text));
  if (companion_ != nullptr) SetKeepingSelection(*companion_->edit(), QString::fromStdString(companionText));
  // Without a companion box the text is set but not recorded.
  if (companion_ == nullptr || (text.empty() && companionText.empty())) return;
  if (!text.empty()) {
    std::vector<std::string>& list = history_.listMode == 1 ? history_.elementSets : history_.formulas;
    PushHistoryItem(list, text);
    FillComboFromList(*this, list, 0);
    SetKeepingSelection(*edit_, QString::fromStdString(text));
  }
  if (!companionText.empty()) {
    // "150." and "150" are the same mass.
    std::string alternate;
    // Gives the other spelling of a whole mass: "150." yields "150" and "150" yields "150.". A
    // mass with decimals such as "150.5" has none, and a null pointer is passed.
    if (companionText.back() == '.')
      alternate = companionText.substr(0, companionText.size() - 1);
    else if (companionText.find('.') == std::string::npos)
      alternate = companionText + ".";
    PushHistoryItem(history_.masses, companionText, alternate.empty() ? nullptr : &alternate);
    FillComboFromList(*companion_, history_.masses, 0);
  }
}

void FormComboBox::SwitchHistory(int mode) {
  if (mode == history_.listMode) return;
  // The index belongs to the list being left, so it is stored before listMode changes and the box
  // is refilled. A stored -1 selects nothing and keeps the typed text.
  if (history_.listMode == 0)
    history_.formulaSelection = currentIndex();
  else
    history_.elementSetSelection = currentIndex();
  history_.listMode = mode;
  if (mode == 0)
    FillComboFromList(*this, history_.formulas, history_.formulaSelection);
  else
    FillComboFromList(*this, history_.elementSets, history_.elementSetSelection);
}

void FormComboBox::ReplaceFormulaHistory(const std::vector<std::string>& list, int selection) {
  history_.formulas = list;
  FillComboFromList(*this, history_.formulas, selection);
}

FormulaComboValues FormComboBox::LoadHistory(const platform::Profile& ini) {
  history_.formulas = ReadList(ini, section_, "Formula");
  history_.elementSets = ReadList(ini, section_, "ElemList");
  history_.masses = ReadList(ini, section_, "Mw");
  // A missing mass selection means none, while the two selections below fall back to the first
  // entry.
  const int massSelection = ini.GetInt(section_, "MwSel", -1);
  if (companion_ != nullptr) FillComboFromList(*companion_, history_.masses, massSelection);
  FormulaComboValues values;
  values.listMode = ini.GetInt(section_, "FormulaOrElemLst", 0);
  history_.listMode = values.listMode;
  history_.elementSetSelection = ini.GetInt(section_, "ElemListSel", 0);
  history_.formulaSelection = ini.GetInt(section_, "FormulaSel", 0);
  if (history_.listMode == 0) FillComboFromList(*this, history_.formulas, history_.formulaSelection);
  if (history_.listMode == 1) FillComboFromList(*this, history_.elementSets, history_.elementSetSelection);
  // After the fills, since selecting an entry puts its text into the edit. The last text need not
  // be in the list.
  edit_->setText(QString::fromStdString(ini.GetString(section_, "LastFormula", "")));
  if (companion_ != nullptr)
    SetComboEditText(*companion_, QString::fromStdString(ini.GetString(section_, "LastMW", "")));
  values.mwOrLoss = ini.GetInt(section_, "MwOrLoss", 0);
  values.exactMwOrDefect = ini.GetInt(section_, "ExactMwOrDefect", 0);
  values.prevMwOrLoss = ini.GetInt(section_, "PrevMwOrLoss", 0);
  return values;
}

bool FormComboBox::SaveHistory(platform::Profile& ini, const FormulaComboValues& values) {
  platform::ProfileBatch batch(ini.path());
  // Deleting the section removes the numbered keys of a formerly longer list. If five formulas
  // shrank to three, Formula4 and Formula5 would otherwise be read back as entries.
  bool ok = ini.DeleteSection(section_);
  ok = WriteList(ini, section_, "Formula", history_.formulas) && ok;
  ok = WriteList(ini, section_, "ElemList", history_.elementSets) && ok;
  ok = WriteList(ini, section_, "Mw", history_.masses) && ok;
  std::string text, companionText;
  GetTexts(text, companionText);
  // An empty text needs no key, because LoadHistory reads a missing one as empty.
  if (!text.empty()) ok = ini.WriteString(section_, "LastFormula", text) && ok;
  if (!companionText.empty()) ok = ini.WriteString(section_, "LastMW", companionText) && ok;
  if (companion_ != nullptr) ok = ini.WriteInt(section_, "MwSel", companion_->currentIndex()) && ok;
  // The index of the list on show is taken from the box itself, as history_ is brought up to date
  // only by SwitchHistory or LoadHistory; the other list's index comes from history_.
  if (values.listMode == 0) {
    ok = ini.WriteInt(section_, "FormulaSel", currentIndex()) && ok;
    ok = ini.WriteInt(section_, "ElemListSel", history_.elementSetSelection) && ok;
  } else if (values.listMode == 1) {
    ok = ini.WriteInt(section_, "ElemListSel", currentIndex()) && ok;
    ok = ini.WriteInt(section_, "FormulaSel", history_.formulaSelection) && ok;
  }
  ok = ini.WriteInt(section_, "FormulaOrElemLst", values.listMode) && ok;
  ok = ini.WriteInt(section_, "MwOrLoss", values.mwOrLoss) && ok;
  ok = ini.WriteInt(section_, "ExactMwOrDefect", values.exactMwOrDefect) && ok;
  ok = ini.WriteInt(section_, "PrevMwOrLoss", values.prevMwOrLoss) && ok;
  // Commit comes first so that it runs even when a write has failed.
  return batch.Commit() && ok;
}

}  // namespace brenzik
