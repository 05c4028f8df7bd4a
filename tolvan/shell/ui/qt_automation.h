#pragma once
// The automation requests of calling programs in the running program: the application's
// "run the automation" and "molecular-weight request" services, the check after each
// activation of the program, and the desktop side of the requests (wait cursor, main
// window, starting the program of "THIRDPARTY.MSD" with an argument list, never through a
// shell). The Spec List import and the Lib. Search window's searches are bound to the
// application's engine connection once start-up has opened it.

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tolvan/automation/automation_run.h"
#include "tolvan/base/spectrum_locator.h"

class QWidget;

namespace tolvan {

class CTolvanApp;
struct LibrarySearchSheetServices;
class QtTolvanShell;
class ContextHitServices;
class LibrarySearchDocument;
class MessageSink;

class QtAutomationHost : public AutomationHost {
 public:
  void SetWaitCursor(bool on) override;
  void ShowLibrarySearchWindow() override;
  bool StartProgram(const platform::ProgramStart& start, std::string* why) override;
  void SwitchToCaller(uint32_t callerWindow) override;
  SpectrumImportUi& ImportUi() override;
  void ClearLibrarianRows() override {
    if (librarianRowsChanged) librarianRowsChanged();
  }
  void SelectFirstLibrarianEntry() override {
    if (librarianEntriesAdded) librarianEntriesAdded();
  }

  std::function<void()> showMainWindow;  // restores and raises the main window
  // The Librarian window, when it is open, shows the list again / selects its first entry.
  std::function<void()> librarianRowsChanged;
  std::function<void()> librarianEntriesAdded;
  // The import's dialogs on the screen; unset: the defaults of a run without a screen.
  std::unique_ptr<SpectrumImportUi> importUi;
};

class QtAutomation : public QObject {
 public:
  // Sets the application's services; `log` takes the messages of automation runs.
  QtAutomation(CTolvanApp& app, MessageSink& log);
  ~QtAutomation() override;

  QtAutomationHost& Host() { return host_; }
  // Null until start-up has opened the engine connection.
  LibrarySearchDocument* LibrarySearch() const { return libSearch_.get(); }
  // The same, made (with its history read) once the engine connection is open.
  LibrarySearchDocument* LibrarySearchDocumentNow();
  // The user's File → Open: the chosen spectrum file goes into the Spec List, searched when
  // "Automatic" is on. Returns the spectra added.
  int OpenSpectrumFile(QWidget* parent);
  int ImportSpectrumFile(const std::string& path);
  // Every spectrum of the file in front of the Spec List, without a dialog or a question.
  int ImportAllSpectra(const std::string& path);
  // The window of the program whose request came last; 0 when none did.
  uint32_t CallerWindow() const;
  // A search the user started from the window: the hit log is written when it is on.
  int RunUserSearch(const std::vector<SpectrumLocator>& locators, int searchType, bool standardWeights = true);

  // Adds the in-memory spectra the other windows hold (the Compare list) to those in use,
  // so that idle processing keeps them.
  std::function<void(std::vector<int32_t>& inUse)> collectSpectraInUse;

 private:
  // How long a request waits for the engine command under way, between looks.
  static constexpr int kEngineBusyRetryMs = 200;

  TolvanAutomation* Automation();
  // `run` now, or once the engine command under way (whose status procedure turns the event
  // loop) is over.
  void WhenEngineFree(std::function<void()> run);
  // The look for a request after an activation, once the start is over and the engine free.
  void RunActivationCheck();
  void RunAutoImport();
  void DropUnusedMemorySpectra();

  CTolvanApp& app_;
  MessageSink& log_;
  QtAutomationHost host_;
  std::unique_ptr<ContextHitServices> services_;
  std::unique_ptr<LibrarySearchDocument> libSearch_;
  std::unique_ptr<TolvanAutomation> automation_;
  bool activated_ = false;  // an activation whose look for a request is still to come
};

// The "Librarian" window opens files into the Spec List and searches through the automation.
void ConnectLibrarianWindow(QtTolvanShell& shell, QtAutomation& automation);
// The application's File → Open, clipboard import and "Switch to Caller" go through the automation.
void ConnectApplicationCommands(QtTolvanShell& shell, QtAutomation& automation);
// The "Lib. Search" window works on the automation's document, imports and searches.
void ConnectLibrarySearchWindow(LibrarySearchSheetServices& window, QtAutomation& automation);

}  // namespace tolvan
