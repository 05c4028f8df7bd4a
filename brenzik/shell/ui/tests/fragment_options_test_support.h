#pragma once
// Fragments switched on as the user does it: through the "Fragment options" dialog.

#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>

#include "brenzik/shell/ui/fragment_options_dialog.h"
#include "brenzik/shell/ui/main_frame.h"

namespace brenzik_test {

inline void SwitchFragmentsOn(brenzik::MainFrame& frame) {
  frame.ShowFragmentOptions([](brenzik::CSetFragmDetectLimit& d) {
    QTimer::singleShot(0, &d, [&d] {
      d.findChild<QCheckBox*>("control1048")->setChecked(true);
      d.findChild<QRadioButton*>("control1099")->setChecked(true);
      d.accept();
    });
  });
}

}  // namespace brenzik_test
