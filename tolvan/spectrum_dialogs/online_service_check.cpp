/*
 * Fetches the status file without blocking and hands one outcome to the callback. Start sends the
 * request and arms the timer, and ReadSome collects the body up to its limit. The first of
 * time-out, full body or finished reply calls Finish, which drops the reply and thereby silences
 * the others.
 */
#include "tolvan/spectrum_dialogs/online_service_check.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace tolvan {

OnlineServiceCheck::OnlineServiceCheck(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Finish({-1, {}, "The service did not answer in time."}); });
}

OnlineServiceCheck::~OnlineServiceCheck() { Abandon(); }

bool OnlineServiceCheck::Running() const { return !reply_.isNull(); }

void OnlineServiceCheck::Abandon() {
  timer_.stop();
  if (QNetworkReply* reply = reply_) {
    reply_ = nullptr;
    // Disconnecting comes before abort because abort emits finished, which would enter the handler
    // again.
    reply->disconnect(this);
    reply->abort();
    // Abandon can run inside one of the reply's own signals, so the reply must not be deleted at
    // once.
    reply->deleteLater();
  }
  body_.clear();
}

void OnlineServiceCheck::Start(const std::string& server, Done done, int timeoutMs) {
  Abandon();
  done_ = std::move(done);
  const std::optional<std::string> url = ServiceFileUrl(server);
  if (!url) {
    // Reported from the event loop as every other outcome.
    QTimer::singleShot(0, this, [this, server] { Finish({-1, {}, "Not a web server address: " + server}); });
    return;
  }
  QNetworkRequest request(QUrl(QString::fromStdString(*url), QUrl::StrictMode));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setRawHeader("User-Agent", "Tolvan");
  reply_ = network_->get(request);
  connect(reply_, &QNetworkReply::readyRead, this, [this] { ReadSome(); });
  connect(reply_, &QNetworkReply::finished, this, [this] {
    ReadSome();
    // ReadSome may have filled the body and finished the check already.
    if (!reply_) return;
    // Any HTTP answer is the file as sent (an error page has no ACTION); without one the
    // fetch failed.
    if (!reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
      Finish({-1, {}, reply_->errorString().toStdString()});
      return;
    }
    Finish(ServiceStatusOf(ParseOnlineServiceFile(body_)));
  });
  timer_.start(timeoutMs);
}

void OnlineServiceCheck::ReadSome() {
  if (!reply_) return;
  const qint64 room = static_cast<qint64>(kServiceFileMaxBytes - body_.size());
  if (room > 0) body_ += reply_->read(room).toStdString();
  reply_->readAll();  // the rest is not read into the file
  // A full body is enough to decide, so the rest of a long answer is not awaited.
  if (body_.size() >= kServiceFileMaxBytes && reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
    Finish(ServiceStatusOf(ParseOnlineServiceFile(body_)));
  }
}

void OnlineServiceCheck::Finish(OnlineServiceStatus status) {
  Abandon();
  // Moving the callback out first makes it run once and lets it call Start again without its new
  // callback being cleared.
  if (Done done = std::move(done_)) {
    done_ = nullptr;
    done(status);
  }
}

OnlineServiceStatus CheckOnlineServiceStatus(const std::string& server, int timeoutMs) {
  OnlineServiceCheck check;
  QEventLoop loop;
  OnlineServiceStatus result;
  check.Start(server, [&](const OnlineServiceStatus& status) {
    result = status;
    loop.quit();
  }, timeoutMs);
  // A quit before exec would have no effect, which is why Start reports even a bad address through
  // a timer.
  loop.exec();
  return result;
}

}  // namespace tolvan
