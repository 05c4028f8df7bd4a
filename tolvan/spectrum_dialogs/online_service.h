#pragma once
// Whether the online spectrum service may be used and where it is: a small text file on the
// service's web server names its state ("ACTION: ") and its address ("URL: "). Reading the
// file needs no window; fetching it is in online_service_check.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

inline constexpr std::string_view kServiceFilePath = "/mass-spc/tolvan/liveserver/live-zov.txt";
inline constexpr std::string_view kServiceAvailable = "SERVICE_IS_AVAILABLE";
inline constexpr size_t kServiceFileMaxBytes = 1023;

struct OnlineServiceFile {
  std::string version;
  std::string action;
  std::string url;
  std::string format;
};

// The value after the first occurrence of `key` (case matters) up to the end of its line;
// empty when the key is missing.
std::string ReadServiceTextField(std::string_view text, std::string_view key);
// The four fields of the file's first 1023 bytes.
OnlineServiceFile ParseOnlineServiceFile(std::string_view bytes);

// The outcome of a check: 0 available (`text` is the address), 1 not available (`text` is
// the server's explanation), -1 the file could not be fetched (`text` empty, `error` why).
struct OnlineServiceStatus {
  int code = -1;
  std::string text;
  std::string error;
};
// The status a fetched file gives. An address that is not an http or https URL is not used:
// the status is 1 with a text that says so.
OnlineServiceStatus ServiceStatusOf(const OnlineServiceFile& file);

// The service file's URL on `server` ("http://host", "https://host:port"); nullopt for a
// server text that is not a bare http or https origin (no user, path, query or fragment).
std::optional<std::string> ServiceFileUrl(std::string_view server);

// Whether an address the server gave may be opened: http or https with a host.
bool IsWebAddress(std::string_view url);

// What the query address carries of a spectrum.
struct OnlineServiceQuery {
  std::string precursor;  // the precursor m/z as text; empty when unset
  int8_t ionMode = 0;     // 'P' positive, 'N' negative
  int32_t charge = 0;
  std::string peaks;      // "m/z:abundance" items joined by ","
  int32_t retentionIndex = 0;
};
OnlineServiceQuery OnlineServiceQueryOf(const SpectrumRef& spectrum, int32_t retentionIndex);
// The address the service is opened at: `address` (the status file's URL) followed by
// "precursor[,+ or ,-][,charge]/" when there is a precursor, the peaks, "/" and the
// retention index. Every piece taken from the spectrum is percent-encoded but for letters,
// digits and "-._~,:+", so no text of it can end the path or start a query.
std::string OnlineServiceQueryUrl(std::string_view address, const OnlineServiceQuery& query);

}  // namespace tolvan
