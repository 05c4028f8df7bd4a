#pragma once
// Helpers the dialogs share for their report lists and recent-entry boxes.

#include <QStringList>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;
class QTreeWidget;

namespace tolvan {

// Makes the columns of a report list the first time it is called for that list (later calls
// change nothing): the captions, and either equal widths or each column as wide as its caption
// and "ww" with the last taking the rest; rows selected whole or cell by cell.
void SetupListControl(QTreeWidget* list, const QStringList& captions, bool equalWidths, bool fullRowSelect);

// Appends every text, in order.
void FillComboFromArray(const std::vector<std::string>& texts, QComboBox* combo);

// Deletes every selected row.
void DeleteSelectedListItems(QListWidget* list);

}  // namespace tolvan
