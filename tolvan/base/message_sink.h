#pragma once
// Where ShowMessage's boxes go: a modal Qt box when a person is watching (tolvan_gui),
// a log when nobody is (automation runs must never wait on a modal box), a recorder in tests.

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace tolvan {

enum class MessageKind { Error, Warning, Fatal, Plain };
enum class MessageIcon { Exclamation, Information };

struct MessageBoxRequest {
  unsigned id = 0;               // the string identifier asked for
  MessageKind kind = MessageKind::Plain;
  MessageIcon icon = MessageIcon::Exclamation;
  std::string caption;           // the application title
  std::string text;              // the full text shown, prefix and suffix included
  int exitCode = 0;              // for a fatal message, the program's exit status
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows one message; returns when it has been dealt with (a modal box closed).
  virtual void Show(const MessageBoxRequest& request) = 0;
  // A programming error found while composing a message (a text and its arguments that do
  // not match). The message is still shown, with a marker in place of the bad value.
  virtual void LogProblem(const std::string& problem);
};

// Writes each message as one line: the lines of a text are joined by " | " (a box shows
// them one below the other), line ends at either end are dropped.
class LogMessageSink : public MessageSink {
 public:
  explicit LogMessageSink(std::ostream& out) : out_(out) {}
  void Show(const MessageBoxRequest& request) override;
  void LogProblem(const std::string& problem) override;

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

class RecordingMessageSink : public MessageSink {
 public:
  void Show(const MessageBoxRequest& request) override { messages.push_back(request); }
  void LogProblem(const std::string& problem) override { problems.push_back(problem); }

  std::vector<MessageBoxRequest> messages;
  std::vector<std::string> problems;
};

// Hands each message to `unattended` while `isUnattended()` holds (an automation run, where
// nobody would close a box), else to `attended`.
class ChoosingMessageSink : public MessageSink {
 public:
  ChoosingMessageSink(MessageSink& attended, MessageSink& unattended, std::function<bool()> isUnattended)
      : attended_(attended), unattended_(unattended), isUnattended_(std::move(isUnattended)) {}
  void Show(const MessageBoxRequest& request) override { Current().Show(request); }
  void LogProblem(const std::string& problem) override { Current().LogProblem(problem); }

 private:
  MessageSink& Current() { return isUnattended_ && isUnattended_() ? unattended_ : attended_; }
  MessageSink& attended_;
  MessageSink& unattended_;
  std::function<bool()> isUnattended_;
};

// Holds every message but a fatal one (which ends the program and so goes to `target` at
// once) until Release, which hands them to `target` in their order; the destructor
// releases what is still held. For a stretch of work during which a box must not stop the
// program's event loop yet.
class HeldMessageSink : public MessageSink {
 public:
  explicit HeldMessageSink(MessageSink& target) : target_(target) {}
  ~HeldMessageSink() override { Release(); }
  HeldMessageSink(const HeldMessageSink&) = delete;
  HeldMessageSink& operator=(const HeldMessageSink&) = delete;
  void Show(const MessageBoxRequest& request) override;
  void LogProblem(const std::string& problem) override { target_.LogProblem(problem); }
  void Release();

 private:
  MessageSink& target_;
  std::vector<MessageBoxRequest> held_;
};

// The sink ShowMessage uses. Until one is installed, messages go to a log on stderr.
MessageSink& CurrentMessageSink();
// Installs `sink` (nullptr: back to the stderr log) and returns the previous one, or
// nullptr when that was the stderr log. The caller keeps the sink alive while installed.
MessageSink* SetMessageSink(MessageSink* sink);

// Installs a sink for one scope and puts the previous one back.
class ScopedMessageSink {
 public:
  explicit ScopedMessageSink(MessageSink& sink) : previous_(SetMessageSink(&sink)) {}
  ~ScopedMessageSink() { SetMessageSink(previous_); }
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

 private:
  MessageSink* previous_;
};

const char* MessageKindName(MessageKind kind);

}  // namespace tolvan
