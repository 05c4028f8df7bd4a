/*
 * Keeps the program-wide choice of where messages go, and implements the sinks that log or delay
 * them. CurrentMessageSink reads one atomic pointer, where null stands for a shared log on stderr.
 * LogMessageSink writes under a mutex so that lines from several threads do not mix, while
 * HeldMessageSink queues requests without a lock.
 */
#include "tolvan/base/message_sink.h"

#include <atomic>
#include <iostream>

namespace tolvan {

namespace {

std::atomic<MessageSink*> g_sink{nullptr};

// Built on first use, so a message sent while other globals are still being constructed finds it
// ready.
LogMessageSink& StderrSink() {
  static LogMessageSink sink(std::cerr);
  return sink;
}

std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool lineBreak = false;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      // A break is only remembered here and written when more text follows: "\nA\r\n\nB\n" becomes
      // "A | B".
      lineBreak = !out.empty();
      continue;
    }
    if (lineBreak) out += " | ";
    lineBreak = false;
    out += c;
  }
  return out;
}

}  // namespace

void MessageSink::LogProblem(const std::string& problem) { StderrSink().LogProblem(problem); }

void HeldMessageSink::Show(const MessageBoxRequest& request) {
  if (request.kind == MessageKind::Fatal) {
    target_.Show(request);
  } else {
    held_.push_back(request);
  }
}

void HeldMessageSink::Release() {
  // A box shown here may run an event loop that brings more messages: take them in turn.
  while (!held_.empty()) {
    // Copied and removed before it is shown: Show may add to `held_`, which can move its elements,
    // and a nested Release must not show the same request again.
    const MessageBoxRequest next = held_.front();
    held_.erase(held_.begin());
    target_.Show(next);
  }
}

void LogMessageSink::Show(const MessageBoxRequest& request) {
  std::lock_guard lock(mutex_);
  out_ << MessageKindName(request.kind) << ' ' << request.id << ": " << OneLine(request.text);
  if (request.kind == MessageKind::Fatal) out_ << " (exit status " << request.exitCode << ')';
  out_ << '\n' << std::flush;
}

void LogMessageSink::LogProblem(const std::string& problem) {
  std::lock_guard lock(mutex_);
  out_ << "message text problem: " << OneLine(problem) << '\n' << std::flush;
}

MessageSink& CurrentMessageSink() {
  MessageSink* sink = g_sink.load();
  return sink ? *sink : StderrSink();
}

MessageSink* SetMessageSink(MessageSink* sink) { return g_sink.exchange(sink); }

const char* MessageKindName(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error: return "error";
    case MessageKind::Warning: return "warning";
    case MessageKind::Fatal: return "fatal";
    case MessageKind::Plain: return "message";
  }
  // Reached only for a value outside the enumeration.
  return "message";
}

}  // namespace tolvan
