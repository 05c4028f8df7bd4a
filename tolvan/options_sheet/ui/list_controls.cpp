/*
 * Sets up, fills and trims list widgets for the dialogs; the functions work apart from each other,
 * and the only state kept between calls is a mark on the list widget itself.
 */
#include "tolvan/options_sheet/ui/list_controls.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>

namespace tolvan {

namespace {

constexpr const char* kSetUp = "listColumnsMade";

}  // namespace

void SetupListControl(QTreeWidget* list, const QStringList& captions, bool equalWidths, bool fullRowSelect) {
  // A property that was never set reads as false, so the first call passes and marks the list.
  if (list->property(kSetUp).toBool()) return;
  list->setProperty(kSetUp, true);
  list->setRootIsDecorated(false);
  list->setColumnCount(static_cast<int>(captions.size()));
  list->setHeaderLabels(captions);
  list->setSelectionBehavior(fullRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  QHeaderView* header = list->header();
  if (equalWidths) {
    // Equal shares of the width, also when the list is resized.
    header->setSectionResizeMode(QHeaderView::Stretch);
    return;
  }
  const QFontMetrics metrics(header->font());
  // The last column is left out because it stretches over the remaining width; with no captions
  // the loop does not run.
  for (int column = 0; column + 1 < captions.size(); ++column) {
    header->resizeSection(column, metrics.horizontalAdvance(captions[column]) + metrics.horizontalAdvance("ww"));
  }
  header->setStretchLastSection(true);
}

void FillComboFromArray(const std::vector<std::string>& texts, QComboBox* combo) {
  for (const std::string& text : texts) combo->addItem(QString::fromStdString(text));
}

// Deleting an item also takes it out of its widget, so the selection is asked for anew each time.
void DeleteSelectedListItems(QListWidget* list) {
  // The first selected row each time, until none is left.
  while (!list->selectedItems().isEmpty()) delete list->selectedItems().front();
}

}  // namespace tolvan
