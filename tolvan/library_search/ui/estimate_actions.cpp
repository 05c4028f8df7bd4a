#include "tolvan/library_search/ui/estimate_actions.h"

#include <QMenu>

#include "tolvan/engine_client/spectrum_estimates.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

void AddEstimateActions(QMenu& menu, const SpectrumRef& spectrum) {
  const bool hasPeaks = !spectrum->Peaks.empty();
  // A greyed estimate says why in the status bar and its tooltip.
  const QString off = hasPeaks ? QString() : QStringLiteral("The spectrum has no peaks");
  // The box shows the spectrum the menu was opened on, whatever the pane shows meanwhile.
  for (QAction* action :
       {menu.addAction(QStringLiteral("&MW Estimation"), &menu, [spectrum] { ShowEstimatedMW(spectrum); }),
        menu.addAction(QStringLiteral("Cl and/or Br &Estimation"), &menu, [spectrum] { ShowClBrEstimate(spectrum); })}) {
    action->setEnabled(hasPeaks);
    action->setStatusTip(off);
    if (!hasPeaks) action->setToolTip(off);
  }
}

}  // namespace tolvan
