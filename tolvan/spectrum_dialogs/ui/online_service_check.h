#pragma once
// Fetches the online service's status file over HTTP(S) from the configured server only,
// without blocking the window: the answer comes through a callback from the event loop,
// within the time-out whatever the server does (no answer, a slow or a malformed one).
// Only a success (2xx) answer's body is read as the file: any other status, a redirection
// too (never followed), is a failed check whose reason names the status.
//
// The request is a plain HTTP/1.0 GET on a socket of its own, and the answer is read in
// bounded pieces: at most kServiceHeaderMaxBytes of status line and headers (a server that
// sends more is refused at once) and the file's first kServiceFileMaxBytes, so neither the
// memory nor the time a check takes depends on what the server sends.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <string>

#include "tolvan/spectrum_dialogs/online_service.h"

class QSslSocket;

namespace tolvan {

inline constexpr int kServiceCheckTimeoutMs = 10000;
inline constexpr size_t kServiceHeaderMaxBytes = 16 * 1024;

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
  void SendRequest();
  void ReadSome();
  void Ended();
  // Takes the status line and headers once they are whole; false (finished) when they
  // are no HTTP answer or too long.
  bool TakeHeaders();
  void FinishWithFile();
  void Finish(OnlineServiceStatus status);
  void Abandon();

  QPointer<QSslSocket> socket_;
  QTimer timer_;
  std::string request_;
  std::string head_;       // status line and headers, while they come
  std::string status_;     // the answer's status code and words, once they came
  bool inBody_ = false;
  long long bodyLeft_ = -1;  // bytes the answer declares (Content-Length); -1: until it ends
  std::string body_;
  Done done_;
};

// Runs a check and waits for it in a local event loop (the windows keep repainting).
OnlineServiceStatus CheckOnlineServiceStatus(const std::string& server, int timeoutMs = kServiceCheckTimeoutMs);

}  // namespace tolvan
