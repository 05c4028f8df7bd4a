/*
 * Turns the service's status file into a status and builds two addresses: the one the file is
 * fetched from and the one that carries a spectrum. ParseOnlineServiceFile feeds ServiceStatusOf,
 * whose text at code 0 is the address OnlineServiceQueryUrl extends.
 */
#include "tolvan/spectrum_dialogs/online_service.h"

#include <algorithm>
#include <cctype>

#include "tolvan/engine_client/spectrum_info_texts.h"

namespace tolvan {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// The part after "http://" or "https://", or nullopt.
std::optional<std::string_view> AfterScheme(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (StartsWithNoCase(url, scheme)) return url.substr(scheme.size());
  }
  return std::nullopt;
}

// Percent-encodes every byte that is no letter, digit or one of "-._~,:+".
std::string EncodePathPiece(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // In some locales isalnum accepts bytes above 0x7F; the second test keeps those
    // percent-encoded.
    if (std::isalnum(byte) != 0 && byte < 0x80) {
      out += c;
    } else if (std::string_view("-._~,:+").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

bool IsHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':' || c == '[' || c == ']';
}

}  // namespace

std::string ReadServiceTextField(std::string_view text, std::string_view key) {
  const size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = text.substr(at + key.size());
  // Stopping at either CR or LF keeps a CR out of the value when lines end in CR LF.
  return std::string(rest.substr(0, rest.find_first_of("\r\n")));
}

OnlineServiceFile ParseOnlineServiceFile(std::string_view bytes) {
  bytes = bytes.substr(0, kServiceFileMaxBytes);
  bytes = bytes.substr(0, bytes.find('\0'));  // the text ends at its first zero byte
  return {ReadServiceTextField(bytes, "VERSION: "), ReadServiceTextField(bytes, "ACTION: "),
          ReadServiceTextField(bytes, "URL: "), ReadServiceTextField(bytes, "FORMAT: ")};
}

bool IsWebAddress(std::string_view url) {
  const std::optional<std::string_view> rest = AfterScheme(url);
  if (!rest || rest->empty()) return false;
  const std::string_view host = rest->substr(0, rest->find_first_of("/?#"));
  if (host.empty() || host.find('@') != std::string_view::npos) return false;
  return std::all_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) > ' ' && c != 0x7F; });
}

OnlineServiceStatus ServiceStatusOf(const OnlineServiceFile& file) {
  // Any other action text becomes the explanation, an empty one from a missing field included.
  if (file.action != kServiceAvailable) return {1, file.action, {}};
  if (!IsWebAddress(file.url)) return {1, "The service gave no web address: " + file.url, {}};
  return {0, file.url, {}};
}

std::optional<std::string> ServiceFileUrl(std::string_view server) {
  while (!server.empty() && server.back() == '/') server.remove_suffix(1);
  const std::optional<std::string_view> host = AfterScheme(server);
  if (!host || host->empty() || !std::all_of(host->begin(), host->end(), IsHostChar)) return std::nullopt;
  return std::string(server) + std::string(kServiceFilePath);
}

OnlineServiceQuery OnlineServiceQueryOf(const SpectrumRef& spectrum, int32_t retentionIndex) {
  return {FormatPrecursorMz(spectrum), spectrum->IonMode, spectrum->Charge, FormatPeakPairs(spectrum), retentionIndex};
}

std::string OnlineServiceQueryUrl(std::string_view address, const OnlineServiceQuery& query) {
  // No "/" is put after `address`, so it must end with its own separator. Precursor "100.5", mode
  // 'P', charge 1, peaks "41:999" and index 0 append "100.5,+,1/41:999/0".
  std::string url(address);
  if (!query.precursor.empty()) {
    url += EncodePathPiece(query.precursor);
    if (query.ionMode == 'P') url += ",+";
    if (query.ionMode == 'N') url += ",-";
    // The charge goes out without its sign. Widening to 64 bits before negating matters for the
    // lowest int32_t, whose negative does not fit in 32 bits.
    if (query.charge != 0) url += "," + std::to_string(query.charge < 0 ? -static_cast<int64_t>(query.charge) : query.charge);
    url += "/";
  }
  url += EncodePathPiece(query.peaks);
  url += "/" + std::to_string(query.retentionIndex);
  return url;
}

}  // namespace tolvan
