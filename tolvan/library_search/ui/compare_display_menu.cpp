/*
 * Builds the context menu of a compare display and prints the display between its two spectra.
 * InstallCompareDisplayMenu asks the window for its commands at each request, and
 * FillCompareDisplayMenu turns them into items that call back with their number.
 * CompareDisplayPrintJob cuts the page into three bands and hands each to its own drawer.
 */
#include "tolvan/library_search/ui/compare_display_menu.h"

#include <QAction>
#include <QMenu>

#include <utility>

#include "tolvan/views/ui/tolvan_view.h"

namespace tolvan {

void FillCompareDisplayMenu(QMenu& menu, QObject* context, const CompareDisplayMenuCommands& commands) {
  using namespace compare_display;
  const auto add = [&](unsigned id, const QString& text) {
    QAction* action = menu.addAction(text);
    action->setData(id);
    action->setEnabled(commands.enabled(id));
    // `run` is copied into the connection because `commands` may be a temporary that is gone
    // before the user picks an item, as it is when the installed handler fills the menu.
    QObject::connect(action, &QAction::triggered, context, [run = commands.run, id] { run(id); });
    return action;
  };
  add(kZoomOut, QStringLiteral("Zoom &Out"));
  add(kCopyColor, QStringLiteral("Copy Picture in &Color"));
  add(kCopyBlackAndWhite, QStringLiteral("Copy Picture in &Black and White"));
  menu.addSeparator();
  QAction* neutralLoss = add(kNeutralLoss, QStringLiteral("Neutral Loss Display"));
  neutralLoss->setCheckable(true);
  // Setting the check mark from code does not emit triggered, so the command connected above does
  // not run here.
  neutralLoss->setChecked(commands.neutralLoss);
  add(kSetAnchors, QStringLiteral("Set Anchors"));
  add(kMzRange, QStringLiteral("m/&z range"));
  if (commands.subtraction) {
    menu.addSeparator();
    add(kCopySubtraction, QStringLiteral("&Copy"));
    add(kSpecList, QStringLiteral("Spec List"));
    add(kCompareList, QStringLiteral("Compare List"));
    add(kInterpreter, QStringLiteral("Brenzik"));
    add(kLibrarySearch, QStringLiteral("&Library Search"));
  }
  menu.addSeparator();
  add(kPrint, QStringLiteral("&Print..."));
  add(kPrintPreview, QStringLiteral("Print Pre&view"));
  add(kProperties, QStringLiteral("&Properties"));
}

void InstallCompareDisplayMenu(CTolvanView& display, QObject* context,
                               std::function<CompareDisplayMenuCommands()> commands) {
  display.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&display, &QWidget::customContextMenuRequested, context,
                   [&display, context, commands = std::move(commands)](const QPoint& at) {
                     // The commands act on the pane with the focus.
                     display.setFocus();
                     // A new menu for each request keeps the enabled states and the check mark
                     // current.
                     QMenu menu(&display);
                     FillCompareDisplayMenu(menu, context, commands());
                     menu.exec(display.viewport()->mapToGlobal(at));
                   });
}

CompareDisplayPrintJob::CompareDisplayPrintJob(DrawBand upper, CTolvanView& display, DrawBand lower)
    : upper_(std::move(upper)), display_(display), lower_(std::move(lower)) {}

void CompareDisplayPrintJob::Begin(canvas::Canvas&, PrintInfo& info) { info.maxPage = 1; }

void CompareDisplayPrintJob::PrintPage(canvas::Canvas& c, PrintInfo& info) {
  const canvas::Rect page = info.drawRect;
  const int gap = info.pixelsPerInch / 4;
  // At 600 pixels an inch a page 6302 high has gaps of 150 and bands of 6002 / 3 = 2000. The last
  // band runs to the page's bottom and takes the 2 left over.
  const int band = (page.bottom - page.top - 2 * gap) / 3;
  if (band <= 0) return;
  canvas::Rect rect{page.left, page.top, page.right, page.top + band};
  upper_(c, rect);
  rect.top = rect.bottom + gap;
  rect.bottom = rect.top + band;
  display_.Draw(c, rect, false);
  rect.top = rect.bottom + gap;
  rect.bottom = page.bottom;
  lower_(c, rect);
}

}  // namespace tolvan
