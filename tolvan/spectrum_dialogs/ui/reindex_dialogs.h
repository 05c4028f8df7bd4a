#pragma once
// The library choice of the "(Re)Index" commands: the libraries offered as check boxes, all
// unchecked, with those in upper case probably up to date; OK hands back the checked names
// in the box's order, as the caller wrote them. The RI dialog also asks for the RI type of
// spectra whose column type is not given.

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "tolvan/engine_client/index_builders.h"

class QComboBox;
class QListWidget;

namespace tolvan {

struct SearchContext;

// "(Re)Index Exact Mass" and its three siblings (the caption follows the kind).
class DlgIndexMWExact : public QDialog {
 public:
  DlgIndexMWExact(LibraryIndexKind kind, const std::vector<std::string>& names, QWidget* parent = nullptr);
  // The checked names after OK; empty before and after Cancel.
  const std::vector<std::string>& Checked() const { return checked_; }
  QListWidget* Libraries() const { return list_; }
  void accept() override;

 private:
  QListWidget* list_;
  std::vector<std::string> checked_;
};

// "(Re)Index RI".
class DlgIndexRI : public QDialog {
 public:
  DlgIndexRI(const std::vector<std::string>& names, int32_t riType, QWidget* parent = nullptr);
  const std::vector<std::string>& Checked() const { return checked_; }
  // The combo box's choice after OK (0 standard non-polar .. 3 unspecified); the caller's before.
  int32_t RiType() const { return riType_; }
  QListWidget* Libraries() const { return list_; }
  QComboBox* RiTypeBox() const { return riTypeBox_; }
  void accept() override;

 private:
  QListWidget* list_;
  QComboBox* riTypeBox_;
  std::vector<std::string> checked_;
  int32_t riType_;
};

// The index builders' choices through the two dialogs above.
class QtIndexBuildDialogs : public IndexBuildDialogs {
 public:
  explicit QtIndexBuildDialogs(QWidget* parent) : parent_(parent) {}
  bool ChooseLibraries(LibraryIndexKind kind, const std::vector<std::string>& candidates,
                       std::vector<std::string>& chosen) override;
  bool ChooseRiLibraries(const std::vector<std::string>& candidates, int32_t& unspecifiedRiType,
                         std::vector<std::string>& chosen) override;

 private:
  QWidget* parent_;
};

// One "(Re)Index" command of the menus: the dialog of `kind`, then the builds of the libraries
// checked. Returns the names of the libraries built.
std::vector<std::string> RunReindexDialog(SearchContext& context, LibraryIndexKind kind, QWidget* parent);

}  // namespace tolvan
