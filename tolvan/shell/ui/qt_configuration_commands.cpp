/*
 * Installs the save, restore and recent-configuration commands as handlers on the main frame and
 * keeps the recent entries in the menu current. The handlers reach the user through the functions
 * in ConfigurationDialogs and leave the saving and restoring itself to CTolvanApp. Both ways of
 * restoring first offer to save the current configuration. The recent items are rebuilt from the
 * application's list whenever their menu is about to show, and each stands for a position in that
 * list, given as an offset from command::kRecentConfiguration.
 */
#include "tolvan/shell/ui/qt_configuration_commands.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

#include "tolvan/base/string_table.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/tolvan_app.h"

namespace tolvan {

namespace {

constexpr unsigned kCommandSaveConfiguration = 32958;
constexpr unsigned kCommandRestoreConfiguration = 32959;
constexpr unsigned kQuestionSaveCurrent = 357;
constexpr const char* kFilter = "INI Files(*.ini)";
constexpr const char* kRecentPlaceholder = "Recent Configurations";

QString FolderText(const std::filesystem::path& folder) { return QString::fromStdString(folder.string()); }

// Qt's file dialogs report Cancel as an empty string, which becomes nullopt here.
std::optional<std::filesystem::path> Chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return std::filesystem::path(path.toStdString());
}

void SaveConfigurationAs(CMainFrame& frame, CTolvanApp& app, const ConfigurationDialogs& dialogs) {
  if (!dialogs.saveAs) return;
  if (const std::optional<std::filesystem::path> target = dialogs.saveAs(&frame, app.WorkingFolder())) {
    app.SaveConfiguration(*target);
  }
}

// Answering No, or cancelling the save dialog, does not stop the caller: the restore goes on
// either way.
void AskToSaveCurrent(CMainFrame& frame, CTolvanApp& app, const ConfigurationDialogs& dialogs) {
  if (dialogs.askSaveCurrent && dialogs.askSaveCurrent(&frame)) SaveConfigurationAs(frame, app, dialogs);
}

// The File menu shows the recent configurations in place of the placeholder item.
void ShowRecentConfigurations(CMainFrame& frame, CTolvanApp& app) {
  QAction* first = frame.CommandAction(command::kRecentConfiguration);
  QMenu* menu = first != nullptr ? qobject_cast<QMenu*>(first->parent()) : nullptr;
  if (menu == nullptr) return;
  // actions() returns a copy of the list, so items can be removed inside the loop. They leave the
  // menu at once and are deleted later, so the index search below no longer meets them.
  for (QAction* action : menu->actions()) {
    if (action->property("recentConfiguration").toBool()) {
      menu->removeAction(action);
      action->deleteLater();
    }
  }
  const std::vector<std::string>& entries = app.Recent().Entries();
  if (entries.empty()) {
    first->setText(QString::fromLatin1(kRecentPlaceholder));
    return;
  }
  first->setText(QStringLiteral("&1 %1").arg(QString::fromStdString(entries[0])));
  QAction* before = nullptr;
  const QList<QAction*> actions = menu->actions();
  const qsizetype at = actions.indexOf(first);
  // Further entries all go in front of the item that followed the first one, which keeps their
  // order: with entries A, B, C and a separator next, B and then C land before the separator. With
  // nothing after the first item, before stays null and insertAction appends.
  if (at + 1 < actions.size()) before = actions[at + 1];
  for (size_t i = 1; i < entries.size(); ++i) {
    // For i = 1 the item shows the digit 2 and the path, and runs kRecentConfiguration + 1, whose
    // handler looks up entry 1.
    auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(entries[i])), menu);
    action->setProperty("recentConfiguration", true);
    const unsigned id = command::kRecentConfiguration + static_cast<unsigned>(i);
    QObject::connect(action, &QAction::triggered, &frame, [&frame, id] { frame.RunCommand(id); });
    menu->insertAction(before, action);
  }
}

}  // namespace

ConfigurationDialogs DesktopConfigurationDialogs() {
  ConfigurationDialogs dialogs;
  dialogs.saveAs = [](QWidget* parent, const std::filesystem::path& folder) {
    QFileDialog dialog(parent, QString(), FolderText(folder), QString::fromLatin1(kFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "lab" comes back as "lab.ini".
    dialog.setDefaultSuffix(QStringLiteral("ini"));
    dialog.setFileMode(QFileDialog::AnyFile);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? Chosen(dialog.selectedFiles().front())
               : std::nullopt;
  };
  dialogs.open = [](QWidget* parent, const std::filesystem::path& folder) {
    return Chosen(QFileDialog::getOpenFileName(parent, QString(), FolderText(folder), QString::fromLatin1(kFilter)));
  };
  dialogs.askSaveCurrent = [](QWidget* parent) {
    const std::string_view text = AppString(kQuestionSaveCurrent);
    return QMessageBox::question(parent, QStringLiteral("Tolvan"),
                                 QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) ==
           QMessageBox::Yes;
  };
  return dialogs;
}

// The handlers keep their own copy of dialogs but refer to frame and app, so both must exist as
// long as a handler can run.
void InstallConfigurationCommands(CMainFrame& frame, CTolvanApp& app, const ConfigurationDialogs& dialogs) {
  frame.SetCommandHandler(kCommandSaveConfiguration, [&frame, &app, dialogs] { SaveConfigurationAs(frame, app, dialogs); });
  frame.SetCommandHandler(kCommandRestoreConfiguration, [&frame, &app, dialogs] {
    AskToSaveCurrent(frame, app, dialogs);
    if (!dialogs.open) return;
    if (const std::optional<std::filesystem::path> source = dialogs.open(&frame, app.WorkingFolder())) {
      app.RestoreConfiguration(*source);
    }
  });
  for (unsigned i = 0; i < kRecentConfigurationCount; ++i) {
    frame.SetCommandHandler(
        command::kRecentConfiguration + i,
        [&frame, &app, dialogs, i] {
          if (i >= app.Recent().Entries().size()) return;
          // Copied before the question, since a save made there may change the recent list and put
          // another path at position i.
          const std::filesystem::path path = app.Recent().Entries()[i];
          AskToSaveCurrent(frame, app, dialogs);
          // An entry that cannot be restored is taken off the recent list.
          if (!app.RestoreConfiguration(path)) app.ForgetRecentConfiguration(path);
        },
        [&app, i] { return i < app.Recent().Entries().size(); });
  }
  if (QAction* first = frame.CommandAction(command::kRecentConfiguration)) {
    if (auto* menu = qobject_cast<QMenu*>(first->parent())) {
      QObject::connect(menu, &QMenu::aboutToShow, &frame, [&frame, &app] { ShowRecentConfigurations(frame, app); });
    }
  }
}

}  // namespace tolvan
