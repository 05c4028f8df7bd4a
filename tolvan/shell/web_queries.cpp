/*
 * Builds the addresses of PubChem queries and settles whether a query may be sent.
 * PubChemQueryAddress passes its text through PercentEncoded before joining it to a fixed address.
 * MayQueryWeb works on the caller's stored permission and may change it through EditWebPermission.
 */
#include "tolvan/shell/web_queries.h"

#include "tolvan/shell/app_settings.h"

namespace tolvan {

namespace {

constexpr std::string_view kCompoundDatabaseSearch = "https://www.ncbi.nlm.nih.gov/sites/entrez";
constexpr std::string_view kPubChemTextSearch = "https://pubchem.ncbi.nlm.nih.gov/search/index.html";

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char ch : text) {
    // The unsigned copy keeps both table indexes within 0 to 15 for bytes above 0x7F: C3 gives
    // "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return encoded;
}

std::string PubChemQueryAddress(bool inchiKeyQuery, std::string_view text) {
  if (inchiKeyQuery) {
    return std::string(kCompoundDatabaseSearch) + "?cmd=search&db=pccompound&term=%22" + PercentEncoded(text) +
           "%22[InChIKey]";
  }
  // Without a "-" find returns npos and substr takes the whole text.
  const std::string_view firstBlock = text.substr(0, text.find('-'));
  return std::string(kPubChemTextSearch) + "#collection=compounds&query_type=text&query=" + PercentEncoded(firstBlock);
}

bool EditWebPermission(int32_t& permission, const AskPermissionFn& ask) {
  if (!ask) return false;
  const std::optional<int32_t> answer = ask(permission);
  if (!answer) return false;
  permission = *answer;
  return true;
}

bool MayQueryWeb(int32_t& permission, const AskPermissionFn& ask) {
  if (permission == kWebNeverSend) return false;
  // Cancel, or an empty `ask`, sends nothing and leaves the permission as it was.
  if (permission == kWebAskEachTime && !EditWebPermission(permission, ask)) return false;
  return permission != kWebNeverSend;
}

}  // namespace tolvan
