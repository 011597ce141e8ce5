#pragma once
// Building query strings and form bodies, and masking secrets in addresses before they are
// logged. Every key and value is percent-encoded, so a value holding "&", "=" or "#" can
// never add or change a parameter.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// An ordered list of key/value texts (query parameters or form fields).
using HttpParams = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte except the unreserved ones (A-Z a-z 0-9 - _ . ~); UTF-8 text is
// encoded byte by byte, a space becomes "%20".
std::string UrlEncode(std::string_view text);
// Reverses UrlEncode; "+" reads as a space (form bodies). Malformed escapes are kept as written.
std::string UrlDecode(std::string_view text);

// "k1=v1&k2=v2" with every key and value encoded; empty for no entries.
std::string BuildQuery(const HttpParams& params);
// The url followed by the encoded query: nothing is added for no entries; a url ending in "?"
// or "&" gets the entries directly, one that already has a query gets "&", otherwise "?".
std::string AppendQuery(std::string_view url, const HttpParams& params);

// The address with the values of secret-looking query keys (api keys, tokens, passwords,
// signatures, ...) and any user:password part replaced by "***". Use it for every logged URL.
std::string MaskSecrets(std::string_view url);
// True for a key whose value is masked by MaskSecrets (case-insensitive).
bool IsSecretKey(std::string_view key);

}  // namespace engine
