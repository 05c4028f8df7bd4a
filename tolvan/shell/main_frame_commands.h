#pragma once
// The main window's menu bar and "Main Toolbar": command numbers and texts.

#include <span>
#include <string_view>

namespace tolvan {

// Framework commands the main window carries.
namespace command {
inline constexpr unsigned kFileOpen = 57601;
inline constexpr unsigned kPrintSetup = 57606;
inline constexpr unsigned kRecentConfiguration = 57616;  // first of 57616-57631
inline constexpr unsigned kEditCopy = 57634;
inline constexpr unsigned kEditCut = 57635;
inline constexpr unsigned kEditPaste = 57637;
inline constexpr unsigned kAbout = 57664;
inline constexpr unsigned kExit = 57665;
inline constexpr unsigned kHelpFinder = 57667;
inline constexpr unsigned kViewToolBar = 59392;
inline constexpr unsigned kViewStatusBar = 59393;

inline constexpr unsigned kFormulaSearch = 32771;       // first of the identifier searches 32771-32778
inline constexpr unsigned kExactMassSearch = 32778;     // last one the main window forwards
inline constexpr unsigned kPrecursorSearch = 32779;     // the Other Search window's own
inline constexpr unsigned kNameSearch = 32780;
inline constexpr unsigned kLibrarySearchOptions = 32908;
inline constexpr unsigned kSetSearchConstraints = 33022;
inline constexpr unsigned kSetReplicateOptions = 33008;
inline constexpr unsigned kZovOptions = 33048;
inline constexpr unsigned kSendToDrawingProgram = 32989;
inline constexpr unsigned kSendToFirstProgram = 32990;  // one per send-to entry
inline constexpr unsigned kCopyStructure = 32965;
inline constexpr unsigned kRunInterpreterOnSpectrum = 32939;  // "Run Brenzik" of a window's spectrum

// The application's own commands.
inline constexpr unsigned kSaveConfiguration = 32958;
inline constexpr unsigned kRestoreConfiguration = 32959;
inline constexpr unsigned kInterpreter = 32870;
inline constexpr unsigned kWendo = 32871;
inline constexpr unsigned kIsotopeCalculator = 32831;
inline constexpr unsigned kSwitchToCaller = 32938;
inline constexpr unsigned kRebuildStructureDatabases = 33006;
inline constexpr unsigned kReindexExactMass = 33038;
inline constexpr unsigned kReindexAccurateMz = 33049;
inline constexpr unsigned kReindexHybrid = 33065;
inline constexpr unsigned kReindexInChIKey = 33067;
inline constexpr unsigned kReindexRi = 33046;
inline constexpr unsigned kUpdateLibraryList = 33054;
inline constexpr unsigned kCommentFields = 33017;
inline constexpr unsigned kMatchRings = 33026;
inline constexpr unsigned kInsertClipboardSpectra = 33035;
inline constexpr unsigned kInsertClipboardStructure = 32964;
inline constexpr unsigned kImportOptions = 33036;
inline constexpr unsigned kPubChemOptions = 33047;
}  // namespace command

struct MenuItemEntry {
  unsigned id;            // 0: separator
  std::string_view text;  // "&" marks the mnemonic, "\t" precedes the shortcut
};

struct MenuEntry {
  std::string_view title;
  std::span<const MenuItemEntry> items;  // empty for the Window menu, which lists the sheets
};

// The popups of the main menu bar in order; "&Options" is the fifth (index 4).
std::span<const MenuEntry> MainMenuBar();
inline constexpr int kOptionsMenuIndex = 4;
inline constexpr std::string_view kWindowMenuTitle = "&Window";

struct ToolButtonEntry {
  unsigned id;
  std::string_view tip;        // the caption, shown as the button's tooltip
  std::string_view drawing;    // the suite's picture (common/icons)
  std::string_view themeIcon;  // the desktop theme's icon of a standard action; empty for none
};

// The "Main Toolbar" buttons in order.
std::span<const ToolButtonEntry> MainToolbarButtons();

// Status bar: the message pane, then five indicator panes that are always disabled and so
// stay empty; each is as wide as its sizing text.
struct StatusPaneEntry {
  unsigned id;
  std::string_view sizingText;
};
std::span<const StatusPaneEntry> StatusIndicatorPanes();

}  // namespace tolvan
