#pragma once
// The small dialogs that choose or name a library: pick an existing user library (to
// delete), pick a writable user library or type the name of a new one (to copy, move or
// save to), and name a new library. Each shows the spectrum count and identifier range of
// the library under the cursor.

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tolvan {

struct SearchContext;

// "List of libraries" with the "Library Statistics" group below it.
class LibraryStatisticsDialog : public QDialog {
 public:
  LibraryStatisticsDialog(SearchContext& context, QWidget* parent);
  QLabel* CountText() const { return count_; }
  QLabel* RangeText() const { return range_; }

 protected:
  // Shows the statistics of `name`; both texts empty when it is no library.
  void ShowStatistics(const QString& name);
  QWidget* StatisticsGroup();

  SearchContext& context_;

 private:
  QLabel* count_ = nullptr;
  QLabel* range_ = nullptr;
};

// Pick kind 0: the user libraries, read-only ones included.
class CDlgPickTheLib : public LibraryStatisticsDialog {
 public:
  CDlgPickTheLib(SearchContext& context, int pickKind, QWidget* parent = nullptr);
  QListWidget* List() const { return list_; }
  std::string PickedName() const { return picked_; }
  void accept() override;

 private:
  QListWidget* list_ = nullptr;
  std::string picked_;
};

// Pick kinds 1 and 3: a writable user library, or a new name typed over the list.
class CDlgPickTheLibWithCreate : public LibraryStatisticsDialog {
 public:
  CDlgPickTheLibWithCreate(SearchContext& context, int pickKind, QWidget* parent = nullptr);
  QLineEdit* NameEdit() const { return edit_; }
  QListWidget* List() const { return list_; }
  QComboBox* RiTypeBox() const { return riType_; }
  std::string PickedName() const { return picked_; }
  void accept() override;

 private:
  QLineEdit* edit_ = nullptr;
  QListWidget* list_ = nullptr;
  QComboBox* riType_ = nullptr;
  std::string picked_;
};

// "Create library".
class CDlgCreateLib : public LibraryStatisticsDialog {
 public:
  explicit CDlgCreateLib(SearchContext& context, QWidget* parent = nullptr);
  QLineEdit* NameEdit() const { return edit_; }
  std::string NewName() const { return name_; }
  void accept() override;

 private:
  QLineEdit* edit_ = nullptr;
  QListWidget* list_ = nullptr;
  std::string name_;
};

// The caption of a pick kind; empty for a kind without one.
QString PickLibraryCaption(int pickKind);
// The library name the create-capable pick dialog preselects; empty at start, never saved.
std::string& LastPickedLibraryName();

}  // namespace tolvan
