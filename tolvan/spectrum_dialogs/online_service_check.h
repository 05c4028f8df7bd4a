#pragma once
// Fetches the online service's status file over HTTP(S) from the configured server only,
// without blocking the window: the answer comes through a callback from the event loop,
// within the time-out whatever the server does (no answer, a slow or a malformed one).
// Redirections are not followed: the body of a redirection reply is read as the file.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

#include "tolvan/spectrum_dialogs/online_service.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace tolvan {

inline constexpr int kServiceCheckTimeoutMs = 10000;

class OnlineServiceCheck : public QObject {
 public:
  using Done = std::function<void(const OnlineServiceStatus&)>;
  explicit OnlineServiceCheck(QObject* parent = nullptr);
  ~OnlineServiceCheck() override;

  // Starts a check of `server` (see ServiceFileUrl); `done` runs once, later, from the event
  // loop. A check still running is abandoned (its callback never runs).
  void Start(const std::string& server, Done done, int timeoutMs = kServiceCheckTimeoutMs);
  bool Running() const;

 private:
  void ReadSome();
  void Finish(OnlineServiceStatus status);
  void Abandon();

  QNetworkAccessManager* network_;
  QPointer<QNetworkReply> reply_;
  QTimer timer_;
  std::string body_;
  Done done_;
};

// Runs a check and waits for it in a local event loop (the windows keep repainting).
OnlineServiceStatus CheckOnlineServiceStatus(const std::string& server, int timeoutMs = kServiceCheckTimeoutMs);

}  // namespace tolvan
