/*
 * Connects windows to the one installed ProgramHelp. A window carries its context number as a Qt
 * property; F1 or a Help button looks the number up from the window through its parents, and the
 * installed help finds the page and opens it or tells the user why not. SetProgramHelp comes
 * first: until then requests return false and F1 passes through.
 */
#include "common/desktop_qt/help_requests.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

namespace desktop {

namespace {

constexpr char kHelpContextProperty[] = "helpContext";

// Returns a reference to the single shared slot, so SetProgramHelp can assign through it.
ProgramHelp*& InstalledHelp() {
  static ProgramHelp* help = nullptr;
  return help;
}

// F1 anywhere in the program, in a modal dialog too, asks for the help of the focused window.
class HelpKeyFilter : public QObject {
 protected:
  // Installed on the application, so it sees the events of every object in the GUI thread.
  // Returning true consumes the key; otherwise Qt could offer it to the parent widgets too, and
  // each would ask for help again. A held key asks once, since repeats are let through.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || InstalledHelp() == nullptr) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || key->isAutoRepeat()) return false;
    // The key goes to the focused window, or to the window itself when nothing has the focus.
    const QWidget* from = qobject_cast<const QWidget*>(watched);
    if (from == nullptr) from = QApplication::focusWidget();
    if (from == nullptr) from = QApplication::activeWindow();
    RequestHelpFor(from);
    return true;
  }
};

// Created on the first call with a QApplication present, which then owns it; before that the
// result is null.
HelpKeyFilter* KeyFilter() {
  static HelpKeyFilter* filter = nullptr;
  if (filter == nullptr && qApp != nullptr) {
    filter = new HelpKeyFilter;
    filter->setParent(qApp);
  }
  return filter;
}

}  // namespace

// The default teller captures `this` and reads title_ only when called, after construction is
// complete. That capture is also why a copy would be wrong: its teller would still point to the
// first object.
ProgramHelp::ProgramHelp(QString programTitle, std::filesystem::path folder, uint32_t fallbackContext)
    : opener([](const QUrl& page) { return QDesktopServices::openUrl(page); }),
      teller([this](const QString& text) {
        QMessageBox::information(QApplication::activeWindow(), title_, text);
      }),
      title_(std::move(programTitle)),
      folder_(std::move(folder)),
      fallbackContext_(fallbackContext) {}

// A problem found in the lookup is told without trying the opener, so a failed request gives one
// message.
bool ProgramHelp::Open(const HelpPage& page) {
  if (!page.problem.empty()) {
    teller(QString::fromStdString(page.problem));
    return false;
  }
  if (opener(QUrl::fromLocalFile(QString::fromStdString(page.page.string())))) return true;
  teller(QStringLiteral("The help page %1 could not be opened.").arg(QString::fromStdString(page.page.string())));
  return false;
}

bool ProgramHelp::ShowContext(uint32_t context) { return Open(folder_.PageOfContext(context)); }

bool ProgramHelp::ShowContents() { return Open(folder_.IndexPage()); }

void SetProgramHelp(ProgramHelp* help) {
  InstalledHelp() = help;
  if (HelpKeyFilter* filter = KeyFilter()) {
    // Removing first keeps the filter installed at most once, and with nullptr it leaves F1 to the
    // windows.
    qApp->removeEventFilter(filter);
    if (help != nullptr) qApp->installEventFilter(filter);
  }
}

ProgramHelp* CurrentProgramHelp() { return InstalledHelp(); }

void SetHelpContext(QWidget* window, uint32_t context) {
  window->setProperty(kHelpContextProperty, QVariant::fromValue(context));
}

uint32_t HelpContextOf(const QWidget* window) {
  // Zero counts as unset, so the walk goes on to the parent: an edit field without a number in a
  // dialog of 1128 gives 1128. A null window goes straight to the fallback.
  for (const QWidget* w = window; w != nullptr; w = w->parentWidget()) {
    const QVariant value = w->property(kHelpContextProperty);
    if (value.isValid() && value.toUInt() != 0) return value.toUInt();
  }
  return InstalledHelp() != nullptr ? InstalledHelp()->FallbackContext() : 0;
}

bool RequestHelp(uint32_t context) {
  ProgramHelp* help = InstalledHelp();
  return help != nullptr && help->ShowContext(context);
}

bool RequestHelpFor(const QWidget* window) { return RequestHelp(HelpContextOf(window)); }

bool RequestHelpContents() {
  ProgramHelp* help = InstalledHelp();
  return help != nullptr && help->ShowContents();
}

void ConnectHelpButton(QDialogButtonBox* buttons) {
  // With `buttons` as context object the connection ends when it is destroyed, so the captured
  // pointer stays valid. The number is looked up at the click, so it may be set after this call.
  QObject::connect(buttons, &QDialogButtonBox::helpRequested, buttons, [buttons] { RequestHelpFor(buttons); });
}

}  // namespace desktop
