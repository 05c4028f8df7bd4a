// The online service's status file: its four fields, the first 1023 bytes only, the status
// each file gives, and the server addresses the check may be sent to.

#include <gtest/gtest.h>

#include "tolvan/spectrum_dialogs/online_service.h"

namespace tolvan {
namespace {

// Code 0 needs both the exact, case-sensitive action word and a web address, and the text is then
// that address. Otherwise the code is 1 and the text explains: the action as sent, or the address
// that was not accepted.
TEST(ServiceFile, FieldsAndStatus) {
  const struct {
    const char* what;
    // A std::string, since the last case passes a length: from a bare literal the body would end
    // at the zero byte and lose what follows it.
    std::string body;
    int code;
    const char* text;
  } cases[] = {
      {"available, CR LF", "VERSION: 3\r\nACTION: SERVICE_IS_AVAILABLE\r\nURL: https://zov.example/q?\r\nFORMAT: 1\r\n",
       0, "https://zov.example/q?"},
      {"lower case", "ACTION: service_is_available\nURL: http://a/\n", 1, "service_is_available"},
      {"explanation", "ACTION: Closed for maintenance until 14:00\n", 1, "Closed for maintenance until 14:00"},
      {"no keys", "<html>404 Not Found</html>", 1, ""},
      {"key without blank", "ACTION:SERVICE_IS_AVAILABLE\n", 1, ""},
      {"address not a web page", "ACTION: SERVICE_IS_AVAILABLE\nURL: file:///etc/passwd\n", 1,
       "The service gave no web address: file:///etc/passwd"},
      {"no address", "ACTION: SERVICE_IS_AVAILABLE\n", 1, "The service gave no web address: "},
      {"text ends at a zero byte", std::string("ACTION: SERVICE_IS_AVAILABLE\nURL: http://h/\0URL: x", 49), 0,
       "http://h/"},
  };
  for (const auto& c : cases) {
    const OnlineServiceStatus status = ServiceStatusOf(ParseOnlineServiceFile(c.body));
    EXPECT_EQ(status.code, c.code) << c.what;
    EXPECT_EQ(status.text, c.text) << c.what;
  }
  // FORMAT stands before VERSION here, so the fields are found by key and not by position.
  const OnlineServiceFile file = ParseOnlineServiceFile("FORMAT: msp\nVERSION: 2.3\n");
  EXPECT_EQ(file.version, "2.3");
  EXPECT_EQ(file.format, "msp");
  EXPECT_EQ(ReadServiceTextField("A: 1\nA: 2", "A: "), "1");  // the first occurrence
}

TEST(ServiceFile, OnlyTheFirst1023BytesCount) {
  const std::string head = "ACTION: SERVICE_IS_AVAILABLE\n";
  // With a limit of 1023 and a head of 29 bytes, the filler is 984 long; the line break is byte
  // 1014, leaving 9 bytes, just "URL: http".
  std::string body = head + std::string(kServiceFileMaxBytes - head.size() - 10, '#') + "\nURL: http://late/\n";
  EXPECT_EQ(ParseOnlineServiceFile(body).url, "http");  // the line is cut at byte 1023
  // Now the filler alone is as long as the limit, so the URL line lies wholly beyond it while the
  // action before it is still read.
  body = head + std::string(kServiceFileMaxBytes, '#') + "\nURL: http://late/\n";
  const OnlineServiceFile file = ParseOnlineServiceFile(body);
  EXPECT_EQ(file.action, "SERVICE_IS_AVAILABLE");
  EXPECT_EQ(file.url, "");
  EXPECT_EQ(ServiceStatusOf(file).code, 1);  // no address to send spectra to
  body = head + "URL: http://early/\n" + std::string(2000, '#');
  EXPECT_EQ(ParseOnlineServiceFile(body).url, "http://early/");
}

// One closing slash is accepted and not doubled, and the scheme matches in either case but is kept
// as typed. A path, query, fragment, user part, blank or empty host refuses the server.
TEST(ServiceFile, ServerAddresses) {
  const struct {
    const char* server;
    const char* url;  // nullptr: refused
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/mass-spc/tolvan/liveserver/live-zov.txt"},
      {"https://service.example/", "https://service.example/mass-spc/tolvan/liveserver/live-zov.txt"},
      {"HTTP://[::1]:80", "HTTP://[::1]:80/mass-spc/tolvan/liveserver/live-zov.txt"},
      {"ftp://host", nullptr},
      {"http://user@evil", nullptr},
      {"http://host/other/path", nullptr},
      {"http://host?x=1", nullptr},
      {"http://host#frag", nullptr},
      {"http://host name", nullptr},
      {"http://", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> url = ServiceFileUrl(c.server);
    if (c.url == nullptr) {
      EXPECT_FALSE(url) << c.server;
    } else {
      EXPECT_EQ(url.value_or("<refused>"), c.url) << c.server;
    }
  }
  // Unlike a server address, a web address may carry a path and a query.
  EXPECT_TRUE(IsWebAddress("https://a.example/q?x=1"));
  EXPECT_FALSE(IsWebAddress("javascript:alert(1)"));
  EXPECT_FALSE(IsWebAddress("http://a b/"));
  EXPECT_FALSE(IsWebAddress("http://u@a/"));
}

// The query address: precursor part only with a precursor, its polarity and charge, the
// peaks and the retention index; whatever the pieces hold cannot leave the path.
TEST(ServiceFile, QueryAddresses) {
  // An empty precursor drops its whole segment, polarity and charge included. Charge -2 is written
  // as 2 beside the "-", and a zero polarity or charge is left out. Empty peaks keep their slash,
  // as in "88.5//0", so the retention index stays in its place.
  const struct {
    OnlineServiceQuery query;
    const char* url;
  } cases[] = {
      {{"", 'P', 1, "41:100,43:999", 0}, "https://s.example/q/41:100,43:999/0"},
      {{"195.09", 'P', 1, "138.07:999", 1432}, "https://s.example/q/195.09,+,1/138.07:999/1432"},
      {{"301.1", 'N', -2, "1:2", 0}, "https://s.example/q/301.1,-,2/1:2/0"},
      {{"88.5", 0, 0, "", 0}, "https://s.example/q/88.5//0"},
      {{"1 2/../?x#y%", 'P', 0, "a&b=c\xc3\xa9", 7}, "https://s.example/q/1%202%2F..%2F%3Fx%23y%25,+/a%26b%3Dc%C3%A9/7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OnlineServiceQueryUrl("https://s.example/q/", c.query), c.url) << c.url;
  }
}

}  // namespace
}  // namespace tolvan
