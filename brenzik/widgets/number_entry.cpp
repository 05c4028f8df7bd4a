/*
 * Restricts what can be entered in whole-number and decimal fields, and builds on the decimal
 * field a combo box and a variant that keeps its history in an INI section. Key presses are
 * checked before the base class sees them, mostly against the text they would produce, while a
 * validator covers other ways of input; a refusal on either path ends in the replaceable error
 * beep. Values set by the program are formatted as text and read back by parsing that text, so the
 * edit's text is the only copy of the value.
 */
#include "brenzik/widgets/number_entry.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brenzik/document/text_utilities.h"

namespace brenzik {
namespace {

// Beeps through Qt by default. SetErrorBeep replaces this, and an empty function silences it,
// which is why ErrorBeep tests the hook before calling it.
std::function<void()>& BeepHook() {
  static std::function<void()> hook = [] { QApplication::beep(); };
  return hook;
}

// Backspace, Tab, Enter and Ctrl+letter arrive as single characters below 32; the key handlers
// must pass them on to the edit instead of refusing them as text.
bool IsControl(const QString& text) { return text.size() == 1 && text[0].unicode() < 32; }

}  // namespace

void SetErrorBeep(std::function<void()> beep) { BeepHook() = std::move(beep); }
void ErrorBeep() {
  if (BeepHook()) BeepHook()();
}

std::string FormatWholeFieldValue(double value, int decimals) {
  char text[64];
  // The clamp limits the decimals to 0 to 10; 3.7 with 0 decimals becomes "4".
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 10), value);
  return text;
}

std::string FormatDecimalFieldValue(double value) {
  // Written as !(value > 0) so that NaN also gives "0", along with zero and negative values.
  if (!(value > 0) || !std::isfinite(value)) return "0";
  // Room for the largest double in %f form: 309 digits, a point, 6 decimals and the terminator.
  char text[400];
  std::snprintf(text, sizeof text, "%f", value);
  return TrimTrailingZeros(text);
}

// Works out the text that typing or pasting would give, without changing the edit. The selection
// is replaced, otherwise the insertion goes in at the caret: "1234" with "23" selected and "9"
// inserted gives "194".
QString TextWithInsertion(const QLineEdit& edit, const QString& inserted) {
  const QString text = edit.text();
  int start = edit.cursorPosition(), end = start;
  if (edit.hasSelectedText()) {
    start = edit.selectionStart();
    end = start + static_cast<int>(edit.selectedText().size());
  }
  return text.left(start) + inserted + text.mid(end);
}

NumEdit::NumEdit(bool allowNegative, bool clearOnDoubleClick, QWidget* parent)
    : QLineEdit(parent), allowNegative_(allowNegative), clearOnDoubleClick_(clearOnDoubleClick) {
  // The same rule for what arrives by other ways (the context menu, a drop).
  setValidator(new QRegularExpressionValidator(QRegularExpression(allowNegative ? "-?[0-9]*" : "[0-9]*"), this));
  // A key refused in keyPressEvent never reaches the base class, so it does not beep a second time
  // here.
  connect(this, &QLineEdit::inputRejected, this, [] { ErrorBeep(); });
}

bool NumEdit::Acceptable(const QString& text) const {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // isDigit() also accepts digits of other scripts, which strtol cannot read; the limit of 128
    // keeps to ASCII. An empty text and a lone "-" pass, being stages of typing.
    if (c.isDigit() && c.unicode() < 128) continue;
    if (c == '-' && i == 0 && allowNegative_) continue;
    return false;
  }
  return true;
}

bool NumEdit::SetValue(double value) {
  // A refused value leaves the old text in place.
  if (!std::isfinite(value) || (value < 0 && !allowNegative_)) return false;
  setText(QString::fromStdString(FormatWholeFieldValue(value, displayDecimals_)));
  return true;
}

// Parsing stops at the first character that does not fit: "12.50" gives 12, and an empty text or a
// lone "-" gives 0.
long NumEdit::GetIntValue() const { return std::strtol(text().toStdString().c_str(), nullptr, 10); }

void NumEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    // The whole resulting text is tested, not just the clipboard: "-5" pasted at the end of "12"
    // would give "12-5" and is refused.
    if (Acceptable(TextWithInsertion(*this, QApplication::clipboard()->text())))
      QLineEdit::keyPressEvent(event);
    else
      ErrorBeep();
    return;
  }
  const QString typed = event->text();
  // Arrow keys and the like carry no text and go straight to the edit.
  if (typed.size() != 1 || IsControl(typed)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QChar c = typed[0];
  const bool allowed = (c.isDigit() && c.unicode() < 128) || (c == '-' && allowNegative_);
  // A minus anywhere but first is refused, whatever the selection replaces.
  if (!allowed || (!text().isEmpty() && TextWithInsertion(*this, typed).lastIndexOf('-') > 0)) {
    ErrorBeep();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void NumEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base class is not called when clearing, so no word selection follows.
  if (clearOnDoubleClick_)
    SetValue(0);
  else
    QLineEdit::mouseDoubleClickEvent(event);
}

FloatEdit::FloatEdit(QWidget* parent) : QLineEdit(parent) {
  // Empty text and a lone "." match too, so that a number can be typed from its point onwards;
  // GetValue reads both as 0.
  setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*\\.?[0-9]*"), this));
  connect(this, &QLineEdit::inputRejected, this, [] { ErrorBeep(); });
}

bool FloatEdit::SetValue(double value) {
  setText(QString::fromStdString(FormatDecimalFieldValue(value)));
  return true;
}

double FloatEdit::GetValue() const { return std::strtod(text().toStdString().c_str(), nullptr); }

void FloatEdit::PasteChecked() {
  // Trimmed because text copied from elsewhere often brings spaces or a line end.
  const QString clip = QApplication::clipboard()->text().trimmed();
  const QString result = TextWithInsertion(*this, clip);
  int digits = 0, points = 0, other = 0;
  for (const QChar c : result) {
    if (c.isDigit() && c.unicode() < 128)
      ++digits;
    else if (c == '.')
      ++points;
    else
      ++other;
  }
  // The counts are of the resulting text: ".5" at the end of "12" gives "12.5" and is accepted,
  // but at the end of "1.5" it would make two points. A result without digits is refused, although
  // a lone point may be typed.
  if (clip.isEmpty() || other > 0 || points > 1 || digits == 0) {
    ErrorBeep();
    return;
  }
  insert(clip);
}

void FloatEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    PasteChecked();
    return;
  }
  const QString typed = event->text();
  if (typed.size() != 1 || IsControl(typed)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QChar c = typed[0];
  // A second point is refused even when the first one is selected.
  if ((c == '.' && text().contains('.')) || !(c == '.' || (c.isDigit() && c.unicode() < 128))) {
    ErrorBeep();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void FloatEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // After the click that gave the focus has placed the caret.
  QTimer::singleShot(0, this, [this] { selectAll(); });
}

void FloatEdit::contextMenuEvent(QContextMenuEvent* event) {
  setFocus();
  if (menuMode_ != 1) return;
  QMenu menu(this);
  // Rounds to the nearest whole mass, 150.5 to 151. The actions capture the number, so they send
  // the mass as it was when the menu opened.
  const int mass = static_cast<int>(std::floor(GetValue() + 0.5));
  if (characteristicLinks_) {
    menu.addAction("Show characteristic ions", this, [this, mass] { emit characteristicIonsRequested(mass); });
    // The loss is what remains of the parent mass: 200 with a mass of 150 gives 50. Any fraction
    // is dropped.
    const int loss = static_cast<int>(parentMass_ - mass);
    menu.addAction("Show characteristic losses", this, [this, loss] { emit characteristicLossesRequested(loss); });
    menu.addSeparator();
  }
  const bool selection = hasSelectedText();
  menu.addAction("&Undo", this, &QLineEdit::undo)->setEnabled(isUndoAvailable());
  menu.addAction("Cu&t", this, &QLineEdit::cut)->setEnabled(selection);
  menu.addAction("&Copy", this, &QLineEdit::copy)->setEnabled(selection);
  // Goes through PasteChecked so that the menu follows the same rule as the paste key.
  menu.addAction("&Paste", this, [this] { PasteChecked(); })->setEnabled(!QApplication::clipboard()->text().isEmpty());
  menu.addAction("&Delete", this, &QLineEdit::del)->setEnabled(selection);
  const bool everything = selection && selectionStart() == 0 && selectedText().size() >= text().size() - 1;
  menu.addAction("Select &All", this, &QLineEdit::selectAll)->setEnabled(!text().isEmpty() && !everything);
  // Has no handler; choosing it just closes the menu.
  menu.addAction("Cance&l");
  menu.exec(event->globalPos());
}

FloatCombo::FloatCombo(int menuMode, QWidget* parent) : QComboBox(parent), edit_(new FloatEdit) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setLineEdit(edit_);
  edit_->SetMenuMode(menuMode);
}

void FloatCombo::hidePopup() {
  QComboBox::hidePopup();
  // Once the combo's own handling of the pick is over: no selection, the caret at the end.
  QTimer::singleShot(100, this, [this] {
    edit_->deselect();
    edit_->setCursorPosition(static_cast<int>(edit_->text().size()));
  });
}

PersistFltCombo::PersistFltCombo(int menuMode, std::string section, int historySize, QWidget* parent)
    : FloatCombo(menuMode, parent),
      section_(section.empty() ? "FragmtLimits" : std::move(section)),
      historySize_(historySize < 1 ? 5 : historySize) {}

std::string PersistFltCombo::ValueText() const {
  std::string text = TrimText(edit()->text().toStdString());
  // Drops one trailing point, so "5." counts as "5" and a lone "." as empty.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

namespace {
std::string ItemKey(int i) { return "FragmDetectLimit" + std::to_string(i); }
constexpr const char* kSelectionKey = "MwSel";
constexpr const char* kLastValueKey = "LastMW";
}  // namespace

void PersistFltCombo::LoadHistory(const platform::Profile& ini) {
  history_.clear();
  for (int i = 1; i <= historySize_; ++i) {
    const std::string value = ini.GetString(section_, ItemKey(i), "").substr(0, 255);
    // The first empty value ends the list.
    if (value.empty()) break;
    const std::string trimmed = TrimTrailingZeros(TrimText(value));
    if (!trimmed.empty()) history_.push_back(trimmed);
  }
  if (history_.empty())
    for (int i = 0; i < historySize_; ++i) history_.push_back(std::to_string(i));
  const int selection = ini.GetInt(section_, kSelectionKey, -1);
  clear();
  for (const std::string& h : history_) addItem(QString::fromStdString(h));
  setCurrentIndex(selection >= 0 && selection < count() ? selection : -1);
  const std::string last = ini.GetString(section_, kLastValueKey, "");
  // Comes after the selection, whose text it replaces; when no last value is stored, the selected
  // entry's text stays.
  if (!last.empty()) SetComboEditText(*this, QString::fromStdString(last));
}

bool PersistFltCombo::SaveHistory(platform::Profile& ini) {
  platform::ProfileBatch batch(ini.path());
  bool ok = ini.DeleteSection(section_);
  std::string value = TrimTrailingZeros(TrimText(ValueText()));
  if (value.empty()) value = "0";
  // The current value joins the history before writing, and the stored selection is index 0 to
  // match.
  PushHistoryItem(history_, value);
  int key = 1;
  for (const std::string& entry : history_) {
    if (key > historySize_) break;
    // The key number advances only with a written entry, so a skipped one leaves no gap that
    // LoadHistory would take for the end.
    if (entry.empty()) continue;
    // History entries are limits in percent.
    const float read = std::strtof(entry.c_str(), nullptr);
    const float limit = std::clamp(read, 0.0f, 99.0f);
    std::string stored = entry;
    // Only a value outside 0 to 99 is written anew, 150 as 99. Others keep their own text, which
    // spares "0.05" a trip through float rounding.
    if (limit != read) {
      char text[64];
      std::snprintf(text, sizeof text, "%f", static_cast<double>(limit));
      stored = TrimTrailingZeros(text);
    }
    ok = ini.WriteString(section_, ItemKey(key++), stored) && ok;
  }
  for (; key <= historySize_; ++key) ok = ini.WriteString(section_, ItemKey(key), "") && ok;
  ok = ini.WriteString(section_, kLastValueKey, value) && ok;
  ok = ini.WriteString(section_, kSelectionKey, "0") && ok;
  return batch.Commit() && ok;
}

void SetComboEditText(FloatCombo& combo, const QString& text) {
  // Setting an equal text would still drop the selection and move the caret, so it is skipped.
  if (combo.edit()->text() != text) combo.edit()->setText(text);
}

}  // namespace brenzik
