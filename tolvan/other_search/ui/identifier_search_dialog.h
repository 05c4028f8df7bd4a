#pragma once
// The three dialogs of the lookup searches: "ID Number Search" (a number or a range, and
// the one library to look in, with its spectrum count and ID range), "CAS registry number
// Search" and "Kesp registry number Search" (a number or a range, and the libraries to
// search). Each keeps the texts used during this run, newest first; the runners open them
// again while a search finds nothing. CheckIdentifierText holds their rules without a window.

#include <QDialog>
#include <optional>
#include <string>

#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/options_sheet/field_checks.h"

class QComboBox;
class QLabel;

namespace tolvan {

class LibraryChild;

// The text of a dialog of search type 3, 6 or 10 as the runner takes it. An "F=" text
// passes as it stands. Otherwise ID and registry numbers read as n or n-m (n > 0, m >= n;
// messages 4042 and 4052), a CAS number with its hyphens ignored (4014); `casCheckDigitWrong`
// says that the CAS number's check digit is wrong (the dialog asks whether to go on).
FieldCheck CheckIdentifierText(int32_t searchType, const std::string& text, IdentifierInput& input,
                               bool* casCheckDigitWrong = nullptr);

class IdentifierSearchDialog : public QDialog {
 public:
  IdentifierSearchDialog(SearchContext& context, int32_t searchType, const std::string& preset,
                         QWidget* parent = nullptr);

  QComboBox* TextBox() const { return text_; }
  QComboBox* LibraryBox() const { return library_; }
  const IdentifierInput& Input() const { return input_; }
  void accept() override;

 private:
  void ShowStatistics();

  SearchContext& context_;
  const int32_t searchType_;
  QComboBox* text_;
  QComboBox* library_ = nullptr;        // ID search: the one library
  QLabel* statistics_ = nullptr;
  LibraryChild* libraries_ = nullptr;   // CAS and registry searches
  IdentifierInput input_;
};

// The runners' dialogs on the screen: the options sheets, these dialogs, the wait cursor.
class QtOtherSearchDialogs : public OtherSearchDialogs {
 public:
  explicit QtOtherSearchDialogs(QWidget* parent) : parent_(parent) {}
  bool EditSearchOptions(SearchContext& context, int32_t searchType) override;
  std::optional<IdentifierInput> AskIdentifier(int32_t searchType, const std::string& preset) override;
  void SearchRunning(bool begin) override;
  void SetContext(SearchContext* context) { context_ = context; }

 private:
  QWidget* parent_;
  SearchContext* context_ = nullptr;
};

}  // namespace tolvan
