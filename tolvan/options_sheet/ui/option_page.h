#pragma once
// The base of the search options sheet's pages. The sheet loads a page's controls from its
// records each time the page comes to front, stores them when the page is left or OK is
// pressed (a refusal keeps the page in front), and asks every page that was shown to apply
// on OK. A page that refuses shows one message and gives its field the focus.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string_view>

#include "tolvan/options_sheet/field_checks.h"
#include "tolvan/options_sheet/mass_field_checks.h"
#include "tolvan/options_sheet/sheet_pages.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace tolvan {

// A UTF-8 text as a QString.
inline QString Utf8ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class OptionPage : public QWidget {
 public:
  explicit OptionPage(OptionPageId id);

  OptionPageId Id() const { return id_; }
  int32_t HelpContext() const { return PageHelpContext(id_); }

  // Controls from the records.
  virtual void Load() = 0;
  // Records from the controls; false after a refusal was shown.
  virtual bool Store() = 0;
  // OK was pressed and every page stored: false keeps the sheet open with this page in front.
  virtual bool Apply() { return true; }
  // The sheet was cancelled.
  virtual void Cancelled() {}

  // Gives the field of the last refusal the focus (once the page is in front again).
  void FocusRefusedField();

 protected:
  // Shows the refusal's message, remembers the field and returns false.
  bool Refuse(QWidget* field, const Refusal& refusal);
  // True when `check` accepted; else as Refuse.
  bool Accept(QWidget* field, const FieldCheck& check) { return !check || Refuse(field, *check); }

  // Integer and real fields with the standard prompts.
  bool StoreInteger(QLineEdit* edit, int32_t lo, int32_t hi, int32_t& field);
  bool StoreNumber(QLineEdit* edit, NumberRange range, double& field);
  static std::string TextOf(const QLineEdit* edit);
  static void SetText(QLineEdit* edit, const std::string& text);
  static void SetNumber(QLineEdit* edit, double value);  // "%g"

  // Building blocks of the pages' layouts.
  static QCheckBox* NewCheck(const QString& text, QWidget* parent = nullptr);
  static QLineEdit* NewEdit(int maxLength = 0, bool digitsOnly = false);
  static QComboBox* NewList(const QStringList& items);

 private:
  OptionPageId id_;
  QPointer<QWidget> refusedField_;
};

}  // namespace tolvan
