/*
 * Holds a press and its release back in a small state machine until the timer, a movement or a
 * further message decides what they were. ButtonDown stores the press and starts the wait,
 * ButtonUp stores the release or delivers both when the press is too old, and Resolve hands on
 * what is stored. The state, the two stored events and the timer flag belong together: change one
 * and the others must follow. While disabled, messages go straight to the owner.
 */
#include "brenzik/shell/click_tracker.h"

#include <cstdlib>

namespace brenzik {

ClickTracker::ClickTracker(ClickTrackerOwner& owner, DoubleClickSettings (*settings)())
    : owner_(owner), settings_(settings) {
  if (settings_ != nullptr) current_ = settings_();
}

// A click still held back is dropped here, not delivered.
void ClickTracker::SetEnabled(bool enabled) {
  StopTimer();
  Empty();
  state_ = enabled ? kIdle : kDisabled;
}

void ClickTracker::StopTimer() {
  if (timerRunning_) owner_.StopTimer(kClickTimerId);
  timerRunning_ = false;
}

void ClickTracker::Empty() {
  press_.reset();
  release_.reset();
}

void ClickTracker::Resolve() {
  if (state_ == kPressed && press_) owner_.Press(press_->flags, press_->x, press_->y);
  if (state_ == kReleased) {
    // Local copies keep the release deliverable even if the owner's Press calls back into the
    // tracker.
    const std::optional<Event> press = press_, release = release_;
    if (press && release) owner_.Press(press->flags, press->x, press->y);
    if (release) owner_.Release(release->flags, release->x, release->y);
  }
  Empty();
  state_ = kIdle;
}

void ClickTracker::ButtonDown(int32_t time, int flags, int x, int y) {
  if (state_ == kDisabled) {
    owner_.Press(flags, x, y);
    return;
  }
  if (y < 0) return;
  lastMessageTime_ = time;
  if (settings_ != nullptr) current_ = settings_();
  StopTimer();
  if (state_ == kReleased) {
    // The click before this press was not yet delivered: it goes out now, and this press
    // waits without a timer for the next message.
    Resolve();
    state_ = kPressed;
    press_ = Event{time, flags, x, y};
    return;
  }
  Empty();
  state_ = kPressed;
  press_ = Event{time, flags, x, y};
  timerRunning_ = owner_.StartTimer(kClickTimerId, current_.timeMs);
  if (!timerRunning_) owner_.Warn("Can't create timer");
}

void ClickTracker::ButtonUp(int32_t time, int flags, int x, int y) {
  if (state_ == kDisabled) {
    owner_.Release(flags, x, y);
    return;
  }
  if (y < 0) return;
  lastMessageTime_ = time;
  switch (state_) {
    // The press has already gone out through the timer or a drag, so its release follows at once.
    case kIdle:
      Empty();
      owner_.Release(flags, x, y);
      break;
    case kPressed:
      // With 400 ms, a release 401 ms after the press sends both now; one at exactly 400 ms is
      // stored.
      if (press_ && time - press_->time > current_.timeMs) {
        StopTimer();
        const Event press = *press_;
        Empty();
        owner_.Press(press.flags, press.x, press.y);
        owner_.Release(flags, x, y);
        state_ = kIdle;
      } else {
        state_ = kReleased;
        release_ = Event{time, flags, x, y};
      }
      break;
    case kReleased:
      StopTimer();
      Empty();
      state_ = kIdle;
      owner_.Release(flags, x, y);
      break;
    // This release ends the double click, which was already delivered, so it is swallowed.
    case kAfterDoubleClick:
      StopTimer();
      Empty();
      state_ = kIdle;
      break;
    case kDisabled: break;
  }
}

void ClickTracker::DoubleClick(int32_t time, int flags, int x, int y) {
  if (state_ == kDisabled) {
    owner_.DoubleClick(flags, x, y);
    return;
  }
  if (y < 0) return;
  lastMessageTime_ = time;
  StopTimer();
  Empty();
  state_ = kAfterDoubleClick;
  owner_.DoubleClick(flags, x, y);
}

void ClickTracker::TimerFired(int id) {
  if (id != kClickTimerId) {
    owner_.OtherTimer(id);
    return;
  }
  if (state_ == kDisabled) return;
  StopTimer();
  Resolve();
}

void ClickTracker::MouseMove(int flags, int x, int y) {
  // With cx 4 and a press at x 10, a move to 14 keeps waiting and one to 15 ends the wait. Resolve
  // runs before Move so that the owner sees the press first.
  if (state_ != kDisabled && press_ &&
      (std::abs(x - press_->x) > current_.cx || std::abs(y - press_->y) > current_.cy)) {
    StopTimer();
    Resolve();
  }
  owner_.Move(flags, x, y);
}

}  // namespace brenzik
