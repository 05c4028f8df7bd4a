#pragma once
// "More MS/MS and In-source HiRes search options": three display switches of the tandem and
// high-resolution searches, reached from the "MS/MS" page of the search options sheet.

#include "tolvan/engine_client/other_search_options.h"

class QWidget;

namespace tolvan {

// Edits a copy of the switches and writes them back on OK; true on OK.
bool EditMsmsDisplayOptions(QWidget* parent, PeptideSearchOptions& options);

}  // namespace tolvan
