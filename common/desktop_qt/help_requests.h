#pragma once
// The help of a program: every window, sheet page and dialog carries a help context number;
// F1, a dialog's Help button and the Help menu hand that number to the program's help folder
// (help_file.h), whose page opens in the desktop's browser. Where the folder, its map or the
// page is missing the user is told once which file was looked for.

#include <QString>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "common/desktop_qt/help_file.h"

class QDialogButtonBox;
class QWidget;

namespace desktop {

class ProgramHelp {
 public:
  // Opens a page; QDesktopServices by default (tests put their own in).
  using Opener = std::function<bool(const QUrl& page)>;
  // Tells the user why no page opened; a message box by default.
  using Teller = std::function<void(const QString& text)>;

  // `fallbackContext`: the main window's, for F1 where no window on the way up has one.
  ProgramHelp(QString programTitle, std::filesystem::path folder, uint32_t fallbackContext);
  ProgramHelp(const ProgramHelp&) = delete;
  ProgramHelp& operator=(const ProgramHelp&) = delete;

  uint32_t FallbackContext() const { return fallbackContext_; }
  // True when a page opened.
  bool ShowContext(uint32_t context);
  bool ShowContents();

  Opener opener;
  Teller teller;

 private:
  bool Open(const HelpPage& page);

  QString title_;
  HelpFolder folder_;
  uint32_t fallbackContext_;
};

// The program's help, which F1 and the Help buttons reach (nullptr: none; the caller keeps it
// alive while set). Setting one makes F1 ask it for the context of the focused window.
void SetProgramHelp(ProgramHelp* help);
ProgramHelp* CurrentProgramHelp();

// A window's help context number; 0 for none.
void SetHelpContext(QWidget* window, uint32_t context);
// The context of `window` or of the nearest window above it that has one, else the program
// help's fallback context.
uint32_t HelpContextOf(const QWidget* window);

// Hands `context` (or the context of `window`) to the program's help; false when no page
// opened or the program has no help.
bool RequestHelp(uint32_t context);
bool RequestHelpFor(const QWidget* window);
// The contents page (Help Topics, Index).
bool RequestHelpContents();

// The Help button of `buttons` asks for the help of the window it sits in.
void ConnectHelpButton(QDialogButtonBox* buttons);

}  // namespace desktop
