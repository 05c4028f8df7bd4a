#pragma once
// What a start by the user shows: the main window with the files its command line names
// (else the most recent file that still opens), and the Isotope Calculator in front when the
// command line asks for it. Asked for alone, the calculator opens without the main window
// and holds the program until it closes.

#include "brenzik/shell/start_up.h"

namespace brenzik {

class BrenzikAutomation;
class MainFrame;

void StartForUser(MainFrame& frame, BrenzikAutomation& objects, const UserStartRequest& request);

}  // namespace brenzik
