// The click tracker under a fake clock: each sequence of button, move and timer messages
// against the events the pane receives and the timer calls it makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenzik/shell/click_tracker.h"

namespace brenzik {
namespace {

// Each test feeds a ClickTracker a scripted list of messages and compares the calls its owner
// received with an expected log. Deliver builds a fresh recorder and tracker for each sequence, so
// no state passes between cases. Time is just the number given with a button message, and the
// click timer fires only where a step says so. As logs are compared whole, the order of timer
// calls and pane events counts too.
constexpr int kDoubleClickTime = 400;

// The tracker gets this function, not its result. With 4 and 4, a move from (10,10) to (13,6) is
// still inside, while (15,10), five to the side, starts a drag.
DoubleClickSettings Settings() { return {kDoubleClickTime, 4, 4}; }

// Records what the tracker delivers as short words: "P", "R", "D", "M", "O2", and the
// timer calls "start", "stop".
struct Recorder : ClickTrackerOwner {
  std::vector<std::string> log;
  // False makes StartTimer report failure; the attempt is logged all the same.
  bool timerWorks = true;
  // Only a press logs its position, which tells the held-back click (P10,10) from the one after it
  // (P50,50).
  void Press(int, int x, int y) override { log.push_back("P" + std::to_string(x) + "," + std::to_string(y)); }
  void Release(int, int, int) override { log.push_back("R"); }
  void DoubleClick(int, int, int) override { log.push_back("D"); }
  void Move(int, int, int) override { log.push_back("M"); }
  void OtherTimer(int id) override { log.push_back("O" + std::to_string(id)); }
  bool StartTimer(int, int interval) override {
    log.push_back("start" + std::to_string(interval));
    return timerWorks;
  }
  void StopTimer(int) override { log.push_back("stop"); }
  // Warnings share the log, so their place among the other calls is checked as well.
  void Warn(const char* text) override { log.push_back(text); }
};

// One message of a sequence: d(own), u(p), 2 (double click), m(ove), t(imer 1), o (timer 2).
struct Step {
  char what;
  // Moves and timer steps ignore the time, and timer steps ignore the position too; the tables
  // fill these with 0.
  int time, x, y;
};

std::vector<std::string> Deliver(const std::vector<Step>& steps, bool timerWorks = true) {
  Recorder r;
  r.timerWorks = timerWorks;
  ClickTracker t(r, Settings);
  for (const Step& s : steps) {
    switch (s.what) {
      case 'd': t.ButtonDown(s.time, 0, s.x, s.y); break;
      case 'u': t.ButtonUp(s.time, 0, s.x, s.y); break;
      case '2': t.DoubleClick(s.time, 0, s.x, s.y); break;
      case 'm': t.MouseMove(0, s.x, s.y); break;
      case 't': t.TimerFired(kClickTimerId); break;
      case 'o': t.TimerFired(2); break;
    }
  }
  return r.log;
}

// In the second-press case "start400" is expected once, so P50,50 goes out without a new timer
// start.
TEST(ClickTracker, Sequences) {
  using L = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    L expected;
  };
  const Case cases[] = {
      {"a click is delivered once the double-click time has passed",
       {{'d', 0, 10, 10}, {'u', 100, 10, 10}, {'t', 0, 0, 0}},
       {"start400", "stop", "P10,10", "R"}},
      {"a double click arrives alone",
       {{'d', 0, 10, 10}, {'u', 100, 10, 10}, {'2', 200, 10, 10}, {'u', 250, 10, 10}},
       {"start400", "stop", "D"}},
      {"a press held past the double-click time: Press on the timer, the release later",
       {{'d', 0, 10, 10}, {'t', 0, 0, 0}, {'u', 900, 10, 10}},
       {"start400", "stop", "P10,10", "R"}},
      {"a release after the double-click time without the timer: Press and Release at once",
       {{'d', 0, 10, 10}, {'u', 500, 10, 10}},
       {"start400", "stop", "P10,10", "R"}},
      {"moving within the double-click rectangle is no drag",
       {{'d', 0, 10, 10}, {'m', 0, 13, 6}, {'u', 100, 13, 6}, {'t', 0, 0, 0}},
       {"start400", "M", "stop", "P10,10", "R"}},
      {"leaving the rectangle delivers the press at once: a drag",
       {{'d', 0, 10, 10}, {'m', 0, 15, 10}, {'m', 0, 30, 20}, {'u', 100, 30, 20}},
       {"start400", "stop", "P10,10", "M", "M", "R"}},
      {"a second press after a click delivers the click first",
       {{'d', 0, 10, 10}, {'u', 100, 10, 10}, {'d', 1000, 50, 50}, {'u', 1100, 50, 50}, {'t', 0, 0, 0}},
       {"start400", "stop", "P10,10", "R", "P50,50", "R"}},
      {"presses above the pane are ignored",
       {{'d', 0, 10, -3}, {'u', 100, 10, -3}},
       {}},
      {"another timer goes to the owner", {{'o', 0, 0, 0}}, {"O2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Deliver(c.steps), c.expected) << c.what;
}

// Two presses and one release go in, but one P and one R come out: the press at 2000 resolves the
// first click and is itself still held back. No "stop" is expected, as no timer ever ran.
TEST(ClickTracker, ATimerThatCannotBeMadeIsReportedAndTheNextMessageResolves) {
  const auto log = Deliver({{'d', 0, 10, 10}, {'u', 100, 10, 10}, {'d', 2000, 10, 10}}, false);
  EXPECT_EQ(log, (std::vector<std::string>{"start400", "Can't create timer", "P10,10", "R"}));
}

// The release comes 10 after the press, well within 400, yet nothing is held back and no timer
// call is logged.
TEST(ClickTracker, DisabledPassesEverythingOn) {
  Recorder r;
  ClickTracker t(r, Settings);
  t.SetEnabled(false);
  EXPECT_EQ(t.state(), ClickTracker::kDisabled);
  t.ButtonDown(0, 0, 1, 2);
  t.ButtonUp(10, 0, 1, 2);
  t.DoubleClick(20, 0, 1, 2);
  EXPECT_EQ(r.log, (std::vector<std::string>{"P1,2", "R", "D"}));
}

}  // namespace
}  // namespace brenzik
