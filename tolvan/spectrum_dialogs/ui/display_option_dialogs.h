#pragma once
// Small dialogs over settings their callers own: the comment tags shown as lines of their
// own (and on the plot), and the weights of the structural groups for the custom-weighted
// structure similarity search (the MS/MS display switches are the options sheet's). Each
// works on copies and writes back only on OK.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tolvan/engine_client/other_search_options.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

namespace tolvan {

class CDlgCommentFields : public QDialog {
 public:
  CDlgCommentFields(const PeptideSearchOptions& options, QWidget* parent = nullptr);
  // The tags one per line ("\r\n" between them, empty lines dropped) and the plot switch.
  void Store(PeptideSearchOptions& options) const;
  QPlainTextEdit* TagsEdit() const { return tags_; }
  QCheckBox* OnPlotBox() const { return onPlot_; }

 private:
  QPlainTextEdit* tags_;
  QCheckBox* onPlot_;
};
// "Display comment field options"; true on OK when a value changed.
bool EditCommentFields(QWidget* parent, PeptideSearchOptions& options);

inline constexpr int32_t kMaxGroupWeight = 10000;  // weights are kept times 10000
inline constexpr unsigned kMsgWeightRange = 968;

// The list order: the groups found in the query structure in their order, then every other
// group in ascending order.
std::vector<int32_t> WeightRowOrder(const std::vector<std::pair<int32_t, int32_t>>& present, int32_t groupCount);

class CDlgWeights;
struct Molecule;
struct SearchContext;

inline constexpr unsigned kMsgNoGroups = 571;
// Runs the dialog; true on OK.
using WeightsDialogRunner = std::function<bool(CDlgWeights& dialog)>;

// "Customize weights" before a structure similarity search of `structure`: its groups first,
// each weight shown as w x 10000. False at once when the library folder has no group
// weights, after message 571 when the structure's groups cannot be listed, and on Cancel;
// on OK the edited weights become the context's working weights (the search then uses them).
bool EditStructureWeights(QWidget* parent, SearchContext& context, const Molecule& structure,
                          const WeightsDialogRunner& run = {});

class CDlgWeights : public QDialog {
 public:
  CDlgWeights(const std::vector<std::string>& names, const std::vector<std::pair<int32_t, int32_t>>& present,
              const std::vector<int32_t>& defaults, const std::vector<int32_t>& current, QWidget* parent = nullptr);
  const std::vector<int32_t>& Weights() const { return current_; }
  // Enter in the weight edit: the selected row's group takes the typed weight (0..10000).
  bool EnterWeight();
  void SetDefaultWeights();
  QTreeWidget* List() const { return list_; }
  QLineEdit* WeightEdit() const { return weight_; }
  QLabel* GroupName() const { return groupName_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowSelected();
  std::vector<int32_t> defaults_;
  std::vector<int32_t> current_;
  std::vector<int32_t> order_;
  QTreeWidget* list_;
  QLineEdit* weight_;
  QLabel* groupName_;
};

}  // namespace tolvan
