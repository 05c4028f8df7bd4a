/*
 * Holds the main window's menus, toolbar buttons and status panes as constant tables and hands
 * them out as spans. The tables have static storage, so a span stays valid for the whole run and
 * nothing is copied or freed. Menu and toolbar meet only in the command number: an entry carries
 * no handler, and the same number in both tables means the same command.
 */
#include "tolvan/shell/main_frame_commands.h"

#include <array>

namespace tolvan {

namespace {

// Some entries give the number directly although the header names it: 32958 is kSaveConfiguration
// and 32959 is kRestoreConfiguration. A change of either has to be made in both places. The single
// recent-configurations entry carries 57616, the first number of the range 57616-57631.
constexpr MenuItemEntry kFile[] = {
    {command::kFileOpen, "&Open...\tCtrl+O"},
    {0, ""},
    {32958, "Save Configuration"},
    {32959, "Restore Configuration"},
    {command::kRecentConfiguration, "Recent Configurations"},
    {0, ""},
    {32956, "Print Report"},
    {33005, "Print &Auto Report"},
    {command::kPrintSetup, "P&rint Setup..."},
    {0, ""},
    {command::kExit, "E&xit"},
};

constexpr MenuItemEntry kEdit[] = {
    {command::kEditCut, "Cu&t\tCtrl+X"},
    {command::kEditCopy, "&Copy\tCtrl+C"},
    {command::kEditPaste, "&Paste\tCtrl+V"},
    {0, ""},
    {33035, "Insert Clipboard Spectra"},
    {32964, "Insert Clipboard Structure"},
};

// The numbers from 32796 to 32980 have no constant in the header. Default Layout, Change Layout
// and m/z Range appear again in kToolbar, so renumbering one here without the other would split
// the button from its menu item.
constexpr MenuItemEntry kView[] = {
    {command::kViewToolBar, "&Toolbar"},
    {command::kViewStatusBar, "&Status Bar"},
    {0, ""},
    {32918, "Default Layout"},
    {32878, "Change Layout"},
    {32962, "&Compare Pane"},
    {32969, "m/z Range"},
    {32977, "Neutral Loss Display"},
    {32980, "Set Anchors"},
    {0, ""},
    {32796, "&Properties"},
};

// The order shown is not the numeric order. The eight identifier searches 32771-32778 are all here
// but shuffled, and the precursor search (32779) and the name search (32780) lie just outside that
// range, so code that tests the range must go by number and not by position.
constexpr MenuItemEntry kSearch[] = {
    {32905, "&Library Search"},
    {32963, "Structure Similarity Search"},
    {0, ""},
    {command::kNameSearch, "Na&me"},
    {0, ""},
    {32771, "Formula"},
    {32773, "MW (Nominal Mass)"},
    {32778, "Exact Mass"},
    {command::kPrecursorSearch, "MS/MS Precursor m/z"},
    {32774, "Any Peaks"},
    {32776, "Sequential Method"},
    {32775, "CAS Number"},
    {32777, "Kesp Number"},
    {32772, "ID Number"},
};

constexpr MenuItemEntry kOptions[] = {
    {command::kLibrarySearchOptions, "Library &Search Options"},
    {command::kSetSearchConstraints, "Set search constraints"},
    {33026, "Match number of rings"},
    {33017, "Comment fields options"},
    {command::kSetReplicateOptions, "Set replicates display options"},
    {33036, "Spectrum Import Options"},
    {33044, "Derivative Precursor"},
    {33047, "Pubchem search options"},
    {command::kZovOptions, "ZOV options"},
};

// The five (Re)Index texts are repeated as dialog captions in ReindexCaption; a reworded item
// needs the same change there to keep menu and dialog alike.
constexpr MenuItemEntry kTools[] = {
    {32870, "&Brenzik"},
    {32871, "&Wendo"},
    {32831, "Isotope Calculator"},
    {32938, "Switch to Caller"},
    {0, ""},
    {33006, "&Rebuild Structure Search Databases"},
    {33038, "(Re)Index Exact Mass"},
    {33049, "(Re)Index Accurate m/z"},
    {33065, "(Re)Index EI Hybrid Search"},
    {33067, "(Re)Index InChIKey"},
    {33046, "(Re)Index RI"},
    {33054, "Update List of Libraries"},
};

constexpr MenuItemEntry kHelp[] = {
    {command::kHelpFinder, "&Help Topics"},
    {0, ""},
    {command::kAbout, "&About Tolvan..."},
};

// Position matters: counting from 0, File, Edit, View and Search take 0 to 3 and Options takes 4,
// which is kOptionsMenuIndex. A popup inserted before Options needs that constant raised, and the
// array size of 8 raised with it.
constexpr std::array<MenuEntry, 8> kMenuBar = {{
    {"&File", kFile},
    {"&Edit", kEdit},
    {"&View", kView},
    {"&Search", kSearch},
    {"&Options", kOptions},
    {"&Tools", kTools},
    {kWindowMenuTitle, {}},
    {"&Help", kHelp},
}};

// Each button repeats the number of a menu item. An empty last field means that the desktop theme
// has no icon for the action, which leaves the suite's own drawing.
constexpr ToolButtonEntry kToolbar[] = {
    {command::kEditCut, "Cut", "edit-cut", "edit-cut"},
    {command::kEditCopy, "Copy", "edit-copy", "edit-copy"},
    {command::kEditPaste, "Paste", "edit-paste", "edit-paste"},
    {32956, "Print Report", "document-print", "document-print"},
    {32870, "Brenzik", "brenzik", ""},
    {32871, "Wendo", "wendo", ""},
    {32918, "Default Layout", "default-layout", ""},
    {32878, "Change Layout", "change-layout", ""},
    {32969, "m/z Range", "mz-range", ""},
    {32938, "Switch to Caller", "switch-to-caller", ""},
    {command::kAbout, "About", "help-about", "help-about"},
};

// The texts serve as measures of width, so their blanks count: trimming the run of spaces or the
// end of "Rev  " would narrow the pane.
constexpr StatusPaneEntry kIndicators[] = {
    {32936, "Neutral Loss\\ Joback"},
    {32931, "                          "},
    {32932, "Rev  "},
    {32933, "9999"},
    {32935, "Penalize"},
};

}  // namespace

std::span<const MenuEntry> MainMenuBar() { return kMenuBar; }

std::span<const ToolButtonEntry> MainToolbarButtons() { return kToolbar; }

std::span<const StatusPaneEntry> StatusIndicatorPanes() { return kIndicators; }

}  // namespace tolvan
