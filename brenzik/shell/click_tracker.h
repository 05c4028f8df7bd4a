#pragma once
// Turns a pane's raw left-button messages into delayed events: a click arrives as Press and
// Release once the double-click time has passed without a second click, a double click
// alone as DoubleClick, and a drag as Press, Move..., Release. Pure logic: the message
// times come with the messages and the owner runs the one timer (identifier 1), so tests
// drive it with a fake clock.

#include <cstdint>
#include <optional>

namespace brenzik {

inline constexpr int kClickTimerId = 1;

class ClickTrackerOwner {
 public:
  virtual ~ClickTrackerOwner() = default;
  virtual void Press(int flags, int x, int y) = 0;
  virtual void Release(int flags, int x, int y) = 0;
  virtual void DoubleClick(int flags, int x, int y) = 0;
  virtual void Move(int flags, int x, int y) = 0;
  virtual void OtherTimer(int id) = 0;
  // Starts (or restarts) timer `id`; false when it could not be made.
  virtual bool StartTimer(int id, int intervalMs) = 0;
  virtual void StopTimer(int id) = 0;
  virtual void Warn(const char* text) = 0;
};

struct DoubleClickSettings {
  int timeMs = 400;
  int cx = 4, cy = 4;  // half-size of the rectangle a second click must fall in
};

class ClickTracker {
 public:
  enum State { kDisabled = -1, kIdle = 1, kPressed = 2, kReleased = 3, kAfterDoubleClick = 4 };

  // `settings` is read again at every press, as the user may change them.
  ClickTracker(ClickTrackerOwner& owner, DoubleClickSettings (*settings)() = nullptr);

  void SetEnabled(bool enabled);
  State state() const { return state_; }

  // Messages with their time in milliseconds; presses and releases above the pane (y < 0)
  // are ignored.
  void ButtonDown(int32_t time, int flags, int x, int y);
  void ButtonUp(int32_t time, int flags, int x, int y);
  void DoubleClick(int32_t time, int flags, int x, int y);
  void MouseMove(int flags, int x, int y);
  void TimerFired(int id);

 private:
  struct Event {
    int32_t time;
    int flags, x, y;
  };
  void StopTimer();
  void Empty();
  // Delivers what a state holds when the wait ends (timer or a drag), back to idle.
  void Resolve();

  ClickTrackerOwner& owner_;
  DoubleClickSettings (*settings_)();
  DoubleClickSettings current_;
  State state_ = kIdle;
  std::optional<Event> press_, release_;
  bool timerRunning_ = false;
  int32_t lastMessageTime_ = 0;
};

}  // namespace brenzik
