// A stand-in for the program's start, for the tests of the single-instance hand-over.
//
//   instance_probe first <folder> <log> [listen-delay-ms] [deliver-delay-ms]
//       takes the lock (prints LOCKED), listens (prints READY), blocks for the delivery
//       delay as a long start-up would, then writes one line per request to <log> until a
//       "probe-quit" message arrives.
//   instance_probe start <folder> <command-line arguments...>
//       the program's start-up gate: exit 0 handed over, 10 this is (or became, when the
//       running one went away) the first instance, 12 the hand-over failed.
//   instance_probe send <folder> archive <n> | registry <text> | quit
//       another program's request: exit 0 when confirmed, 12 otherwise.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "platform/single_instance.h"
#include "tolvan/base/command_line.h"
#include "tolvan/shell/hand_over.h"
#include "tolvan/shell/tests/recording_target.h"

using namespace tolvan;

namespace {

constexpr const char* kQuit = "probe-quit";

class LogTarget : public RecordingTarget {
 public:
  explicit LogTarget(const std::string& file) : out_(file, std::ios::binary | std::ios::app) {}
  void Add(const std::string& line) override { out_ << line << '\n' << std::flush; }

 private:
  std::ofstream out_;
};

void Announce(const char* word) {
  std::cout << word << std::endl;
}

int RunFirst(QCoreApplication& app, const std::string& folder, const std::string& log, int listenDelay,
             int deliverDelay) {
  platform::SingleInstance instance(std::string(kMainWindowClass), folder);
  if (!instance.TryBecomePrimary()) return 3;
  Announce("LOCKED");
  std::this_thread::sleep_for(std::chrono::milliseconds(listenDelay));
  std::string error;
  if (!instance.Listen(&error)) {
    std::cerr << error << std::endl;
    return 4;
  }
  Announce("READY");
  std::this_thread::sleep_for(std::chrono::milliseconds(deliverDelay));
  LogTarget target(log);
  instance.StartDelivery([&](const platform::InstanceMessage& message) {
    if (message.name == kQuit) {
      target.Add("quit");
      app.quit();
    } else if (!DispatchHandOver(message, target)) {
      target.Add("ignored " + message.name);
    }
  });
  QTimer::singleShot(60000, &app, [&app] { app.exit(5); });
  return app.exec();
}

int RunStart(const std::string& folder, const std::vector<std::string>& args) {
  const CommandLine line = ReadCommandLineSwitches(args);
  platform::SingleInstance instance(std::string(kMainWindowClass), folder);
  switch (instance.StartOrHandOver(BuildHandOver(line), 20000)) {
    case platform::SingleInstance::StartRole::kHandedOver: return 0;
    case platform::SingleInstance::StartRole::kFirst: return 10;
    case platform::SingleInstance::StartRole::kHandOverFailed: return 12;
  }
  return 12;
}

int RunSend(const std::string& folder, const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  platform::InstanceMessage message;
  if (args[0] == "archive" && args.size() == 2) {
    message = MakeArchiveMessage(std::stoi(args[1]));
  } else if (args[0] == "registry" && args.size() == 2) {
    message = MakeRegistryNumbersMessage(args[1]);
  } else if (args[0] == "quit") {
    message.name = kQuit;
  } else {
    return 2;
  }
  return platform::SendToInstance(folder, kMainWindowClass, {message}, 20000) ? 0 : 12;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return 2;
  const std::string& role = args[0];
  const std::string& folder = args[1];
  const std::vector<std::string> rest(args.begin() + 2, args.end());
  if (role == "first" && !rest.empty()) {
    const int listenDelay = rest.size() > 1 ? std::stoi(rest[1]) : 0;
    const int deliverDelay = rest.size() > 2 ? std::stoi(rest[2]) : 0;
    return RunFirst(app, folder, rest[0], listenDelay, deliverDelay);
  }
  if (role == "start") return RunStart(folder, rest);
  if (role == "send") return RunSend(folder, rest);
  return 2;
}
