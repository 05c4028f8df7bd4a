#pragma once
// What leaves the program for a web service: the permission answers kept in the settings
// and the addresses of the PubChem queries. A user's text reaches an address only
// percent-encoded, so it can never add a parameter, a fragment or a path of its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolvan {

// Percent-encodes every byte of `text` (UTF-8) but the unreserved characters A-Z a-z 0-9 - . _ ~.
std::string PercentEncoded(std::string_view text);

// The browser address of a PubChem query: for an InChIKey query the compound database's
// search for the whole key in quotes, else PubChem's text search for the text up to its first
// "-" (all of it when it holds none).
std::string PubChemQueryAddress(bool inchiKeyQuery, std::string_view text);

// The permission dialog: the answer chosen on OK, nullopt on Cancel.
using AskPermissionFn = std::function<std::optional<int32_t>(int32_t current)>;

// Whether a query may send its data now, by the stored permission (`permission`: 0 ask each
// time, 1 always, 2 never): "never" sends nothing; "ask" runs the dialog, whose answer on OK
// is stored, and sends unless that answer is "never".
bool MayQueryWeb(int32_t& permission, const AskPermissionFn& ask);

// The permission dialog over the stored answer: OK stores the choice and returns true.
bool EditWebPermission(int32_t& permission, const AskPermissionFn& ask);

}  // namespace tolvan
