#pragma once
// Runs the structure-database builder while Tolvan's main window is hidden: the window
// comes back when the builder ends.

#include "tolvan/shell/structure_database_builder.h"

class QWidget;

namespace tolvan {

// False when the program cannot be started (the window stays as it is).
bool RunStructureDatabaseBuilder(QWidget& mainWindow, const BuilderStart& start);

}  // namespace tolvan
