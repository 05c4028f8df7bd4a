#pragma once
// "MW Estimation" and "Cl and/or Br Estimation" of the spectrum panes' context menus: the
// engine's estimates for the spectrum on show, each in a box, offered when it has peaks.

class QMenu;

namespace tolvan {

class SpectrumRef;

void AddEstimateActions(QMenu& menu, const SpectrumRef& spectrum);

}  // namespace tolvan
