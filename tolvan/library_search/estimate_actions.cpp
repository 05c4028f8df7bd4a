#include "tolvan/library_search/estimate_actions.h"

#include <QMenu>

#include "tolvan/engine_client/spectrum_estimates.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

void AddEstimateActions(QMenu& menu, const SpectrumRef& spectrum) {
  const bool hasPeaks = !spectrum->Peaks.empty();
  // The box shows the spectrum the menu was opened on, whatever the pane shows meanwhile.
  menu.addAction(QStringLiteral("&MW Estimation"), &menu, [spectrum] { ShowEstimatedMW(spectrum); })
      ->setEnabled(hasPeaks);
  menu.addAction(QStringLiteral("Cl and/or Br &Estimation"), &menu, [spectrum] { ShowClBrEstimate(spectrum); })
      ->setEnabled(hasPeaks);
}

}  // namespace tolvan
