/*
 * Speaks just enough HTTP over a raw TCP or TLS socket to fetch one small text file and turn it
 * into a status. Start connects and arms the timer, SendRequest writes once the link is up, and
 * ReadSome passes the bytes to TakeHeaders until the blank line and to body_ after it. The
 * outcomes meet in Finish, which resets the state through Abandon before it runs the callback. A
 * null socket_ means that no exchange is under way; handlers test it because an earlier call may
 * already have ended the check.
 */
#include "tolvan/spectrum_dialogs/ui/online_service_check.h"

#include <QEventLoop>
#include <QSslSocket>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

namespace tolvan {

namespace {

// Bytes taken from the socket at a time: the event loop runs between two pieces.
constexpr qint64 kReadPiece = 4096;
// Limit for Qt's own read buffer, so that a fast server is held back by the connection instead of
// filling memory between two reads.
constexpr qint64 kSocketBufferBytes = 64 * 1024;

// The size test must come first, since std::equal reads as many characters of text as prefix has.
// The casts matter too: std::tolower is undefined for a negative char.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// Lines are cut at '\n', so a CRLF line still ends in '\r'; that is why it is dropped at the back
// only. The result points into the caller's buffer and lives no longer than that.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// "HTTP/1.x NNN" with a code of three digits, alone or followed by a blank and its words.
bool IsStatusLine(std::string_view line) {
  // The length test guards the fixed indexes after it. "HTTP/1.1 200" is the shortest match with
  // 12 characters: the minor version at 7, a blank at 8, the code at 9 to 11.
  return line.size() >= 12 && line.substr(0, 7) == "HTTP/1." && std::isdigit(static_cast<unsigned char>(line[7])) &&
         line[8] == ' ' && std::isdigit(static_cast<unsigned char>(line[9])) &&
         std::isdigit(static_cast<unsigned char>(line[10])) && std::isdigit(static_cast<unsigned char>(line[11])) &&
         (line.size() == 12 || line[12] == ' ');
}

// Only a success (2xx) carries the service file: the body of an error page or of a
// redirection is the server's own text, which could read as any state of the service.
bool IsSuccessStatus(std::string_view statusLine) { return statusLine[9] == '2'; }

// "404 Not Found" for the message: the code, and the server's words for it while they are
// a short line of plain text.
std::string HttpStatusText(std::string_view statusLine) {
  // Needs a line that passed IsStatusLine: substr(12) throws on a shorter one and gives an empty
  // text for exactly 12 characters.
  const std::string_view reason = TrimBlanks(statusLine.substr(12));
  const bool plain = reason.size() <= 64 && std::all_of(reason.begin(), reason.end(), [](char c) {
    return c >= ' ' && c <= '~';
  });
  return std::string(statusLine.substr(9, 3)) + (plain && !reason.empty() ? " " + std::string(reason) : "");
}

}  // namespace

// The reasons of a failed check end without a full stop: the message that shows one ends the
// sentence.
OnlineServiceCheck::OnlineServiceCheck(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Finish({-1, {}, "The service did not answer in time"}); });
}

// Drops the connection without running the callback.
OnlineServiceCheck::~OnlineServiceCheck() { Abandon(); }

bool OnlineServiceCheck::Running() const { return !socket_.isNull(); }

// Brings the object back to its idle state. socket_ is cleared and the signals are cut before
// abort(), so nothing that abort() sets off can re-enter the handlers. deleteLater() is needed
// because this may run inside a signal of that same socket. done_ is left alone, as Finish still
// has to call it.
void OnlineServiceCheck::Abandon() {
  timer_.stop();
  if (QSslSocket* socket = socket_) {
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
  request_.clear();
  head_.clear();
  status_.clear();
  inBody_ = false;
  bodyLeft_ = -1;
  body_.clear();
}

void OnlineServiceCheck::Start(const std::string& server, Done done, int timeoutMs) {
  Abandon();
  done_ = std::move(done);
  const std::optional<std::string> url = ServiceFileUrl(server);
  // A refused address is parsed as an empty text here; the test of url below catches it.
  const QUrl parsed(QString::fromStdString(url.value_or(std::string())), QUrl::StrictMode);
  const bool secure = parsed.scheme() == QLatin1String("https");
  if (!url || !parsed.isValid() || parsed.host().isEmpty()) {
    // Reported from the event loop as every other outcome.
    QTimer::singleShot(0, this, [this, server] { Finish({-1, {}, "Not a web server address: " + server}); });
    return;
  }
  if (secure && !QSslSocket::supportsSsl()) {
    QTimer::singleShot(0, this, [this] { Finish({-1, {}, "This system offers no TLS for https addresses"}); });
    return;
  }
  const QString host = parsed.host();
  const int port = parsed.port(secure ? 443 : 80);
  std::string hostHeader = parsed.host(QUrl::FullyEncoded).toStdString();
  // The Host header names the port only when the address does: port 8080 gives "host:8080", while
  // a default 80 or 443 is left out.
  if (parsed.port() != -1) hostHeader += ":" + std::to_string(port);
  // HTTP/1.0 with "Connection: close" lets the end of the connection mark the end of a body that
  // declares no length.
  request_ = "GET " + parsed.path(QUrl::FullyEncoded).toStdString() + " HTTP/1.0\r\nHost: " + hostHeader +
             "\r\nUser-Agent: Tolvan\r\nAccept: text/plain, */*\r\nConnection: close\r\n\r\n";

  socket_ = new QSslSocket(this);
  socket_->setReadBufferSize(kSocketBufferBytes);
  connect(socket_, &QSslSocket::readyRead, this, [this] { ReadSome(); });
  connect(socket_, &QSslSocket::disconnected, this, [this] { Ended(); });
  // A close by the server is a normal end of an answer, so the bytes still buffered are read first
  // and Ended judges the result. If ReadSome has finished the check by then, Ended finds no socket
  // and does nothing.
  connect(socket_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    if (!socket_) return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
      ReadSome();
      Ended();
      return;
    }
    // The error text is copied before Finish lets go of the socket.
    Finish({-1, {}, socket_->errorString().toStdString()});
  });
  // With TLS the request waits for the end of the handshake, without it for the plain connection.
  if (secure) {
    connect(socket_, &QSslSocket::encrypted, this, [this] { SendRequest(); });
    socket_->connectToHostEncrypted(host, static_cast<quint16>(port));
  } else {
    connect(socket_, &QSslSocket::connected, this, [this] { SendRequest(); });
    socket_->connectToHost(host, static_cast<quint16>(port));
  }
  // One span covers connecting, sending and the whole answer. Arriving data does not restart it,
  // so a server that trickles bytes gains no time.
  timer_.start(timeoutMs);
}

void OnlineServiceCheck::SendRequest() {
  if (socket_) socket_->write(request_.data(), static_cast<qint64>(request_.size()));
}

void OnlineServiceCheck::ReadSome() {
  char piece[kReadPiece];
  while (socket_ && socket_->bytesAvailable() > 0) {
    if (!inBody_) {
      // The 4 extra bytes leave space for the blank line after headers of full length. TakeHeaders
      // ends the check once head_ passes the limit without a blank line, so the room is at least 4
      // here and the subtraction cannot wrap.
      const qint64 room = static_cast<qint64>(kServiceHeaderMaxBytes + 4 - head_.size());
      const qint64 n = socket_->read(piece, std::min(kReadPiece, room));
      if (n <= 0) return;
      head_.append(piece, static_cast<size_t>(n));
      if (!TakeHeaders()) return;
      continue;
    }
    // Stays above 0, because a full body_ or a bodyLeft_ of 0 has already ended the check. With
    // 5000 declared bytes left and the file limit further off, the reads take at most 4096 and
    // then 904.
    qint64 want = static_cast<qint64>(kServiceFileMaxBytes - body_.size());
    if (bodyLeft_ >= 0) want = std::min<qint64>(want, bodyLeft_);
    const qint64 n = socket_->read(piece, std::min(kReadPiece, want));
    if (n <= 0) return;
    body_.append(piece, static_cast<size_t>(n));
    if (bodyLeft_ >= 0) bodyLeft_ -= n;
    if (body_.size() >= kServiceFileMaxBytes || bodyLeft_ == 0) {
      FinishWithFile();  // the rest of the file is not read
      return;
    }
  }
}

// True means "go on reading", either for more headers or for more of the body; false means that
// Finish has run and the state is reset.
bool OnlineServiceCheck::TakeHeaders() {
  size_t end = head_.find("\r\n\r\n");
  size_t bodyAt = end == std::string::npos ? end : end + 4;
  // Some servers end lines with a bare '\n'. The earlier of the two blank lines wins, since the
  // other form may well occur inside the body.
  if (const size_t bare = head_.find("\n\n"); bare != std::string::npos && (end == std::string::npos || bare < end)) {
    end = bare;
    bodyAt = bare + 2;
  }
  if (end == std::string::npos) {
    if (head_.size() <= kServiceHeaderMaxBytes) return true;  // more to come
    Finish({-1, {}, "The service's answer has more than " + std::to_string(kServiceHeaderMaxBytes / 1024) +
                        " KiB of headers"});
    return false;
  }
  // A view into head_, as are the lines cut from it: they must not be used after head_ is cleared.
  std::string_view headers(head_.data(), end);
  const size_t lineEnd = headers.find('\n');
  const std::string_view statusLine = TrimBlanks(headers.substr(0, lineEnd));
  if (!IsStatusLine(statusLine)) {
    Finish({-1, {}, "The service's answer is not an HTTP answer"});
    return false;
  }
  status_ = HttpStatusText(statusLine);
  if (!IsSuccessStatus(statusLine)) {
    Finish({-1, {}, "The service answered with the status " + status_ + " instead of its status file"});
    return false;
  }
  // at stands on the '\n' before the line to be read. The last line has no '\n' after it, so next
  // is npos, which takes the remainder and ends the loop.
  for (size_t at = lineEnd; at != std::string_view::npos && at < headers.size();) {
    const size_t next = headers.find('\n', at + 1);
    const std::string_view line = TrimBlanks(headers.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
    at = next;
    if (StartsWithNoCase(line, "Content-Length:")) {
      const std::string_view value = TrimBlanks(line.substr(15));
      long long length = 0;
      const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
      // The whole value must be a number: "120" counts, while "12x", a negative or an overflowing
      // one is ignored and the body then runs until the connection closes.
      if (ec == std::errc() && p == value.data() + value.size() && length >= 0) bodyLeft_ = length;
    } else if (StartsWithNoCase(line, "Transfer-Encoding:")) {
      // Not for an HTTP/1.0 request: the body could not be read as sent.
      Finish({-1, {}, "The service's answer is in a transfer coding an HTTP/1.0 request does not take"});
      return false;
    }
  }
  const std::string rest = head_.substr(bodyAt);
  head_.clear();
  inBody_ = true;
  // What came behind the headers already belongs to the body. If 10 bytes are declared and 25 are
  // here, 10 are taken (file limit permitting), bodyLeft_ falls to 0 and the check ends without
  // another read.
  const size_t take = std::min({rest.size(), kServiceFileMaxBytes,
                                bodyLeft_ >= 0 ? static_cast<size_t>(bodyLeft_) : rest.size()});
  body_.assign(rest, 0, take);
  if (bodyLeft_ >= 0) bodyLeft_ -= static_cast<long long>(take);
  if (body_.size() >= kServiceFileMaxBytes || bodyLeft_ == 0) {
    FinishWithFile();
    return false;
  }
  return true;
}

// Reached from the disconnected signal and from the error handler, so the second call for one
// connection must find socket_ null and return.
void OnlineServiceCheck::Ended() {
  if (!socket_) return;
  if (inBody_) {
    FinishWithFile();
    return;
  }
  Finish({-1, {}, head_.empty() ? "The service closed the connection without an answer"
                                : "The service's answer ended inside its headers"});
}

void OnlineServiceCheck::FinishWithFile() {
  // A success without the file (204 No Content, an empty or foreign text) tells nothing of
  // the service's state: not "not available" without a reason.
  const OnlineServiceFile file = ParseOnlineServiceFile(body_);
  // An empty action is the mark of a text that is no service file. The message is built from
  // status_ and body_ before Finish clears them.
  if (file.action.empty()) {
    Finish({-1, {}, "The service answered with the status " + status_ +
                        (body_.empty() ? " and an empty text" : " and a text that names no state of the service") +
                        " instead of its status file"});
    return;
  }
  Finish(ServiceStatusOf(file));
}

// The state is reset first, so the callback sees Running() false and may call Start again. done_
// is emptied before the call: a later Finish has nothing to run, and a callback set by a nested
// Start is not wiped out. status is taken by value, so clearing the members cannot touch it.
void OnlineServiceCheck::Finish(OnlineServiceStatus status) {
  Abandon();
  if (Done done = std::move(done_)) {
    done_ = nullptr;
    done(status);
  }
}

OnlineServiceStatus CheckOnlineServiceStatus(const std::string& server, int timeoutMs) {
  OnlineServiceCheck check;
  QEventLoop loop;
  OnlineServiceStatus result;
  // The lambda refers to locals of this function. Start reports a refused address through the
  // event loop, not at once; a quit() before exec() would be lost and the wait would not end.
  check.Start(server, [&](const OnlineServiceStatus& status) {
    result = status;
    loop.quit();
  }, timeoutMs);
  loop.exec();
  return result;
}

}  // namespace tolvan
