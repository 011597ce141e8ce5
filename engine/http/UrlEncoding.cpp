/*
 * Converts text to and from percent-encoding, joins parameters into queries and blanks out secrets
 * in addresses meant for the log. BuildQuery encodes each key and value through UrlEncode, and
 * AppendQuery fits the result into an existing address. MaskSecrets walks the query pair by pair
 * and asks IsSecretKey about each key, leaving the order and the harmless pairs as they were.
 */
#include "engine/http/UrlEncoding.h"

#include <array>
#include <cctype>

namespace engine {

namespace {

// Takes an unsigned char because std::isalnum is undefined for negative values, which a plain char
// can hold for UTF-8 bytes.
bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

// Returns -1 for a character that is no hex digit, which UrlDecode uses to spot malformed escapes.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // An encoded byte takes three characters at most, so the string never has to grow.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High half first: a slash is 0x2F and becomes "%2F".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // UrlEncode writes a real plus as "%2B", so reading "+" as a space does not harm its
            // output.
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // Both digits were checked above: "%4A" gives 4 * 16 + 10 = 74, the letter J. A
            // cut-off "%4" or a "%zz" falls through and is copied character by character.
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string BuildQuery(const HttpParams& params) {
    std::string out;
    for (const auto& [key, value] : params) {
        if (!out.empty()) out.push_back('&');
        out += UrlEncode(key);
        out.push_back('=');
        out += UrlEncode(value);
    }
    return out;
}

std::string AppendQuery(std::string_view url, const HttpParams& params) {
    std::string out(url);
    if (params.empty()) return out;
    // A fragment must stay at the end of the address.
    std::string fragment;
    if (const auto hash = out.find('#'); hash != std::string::npos) {
        // Cut off here and put back at the end: "p?a=1#top" with b=2 becomes "p?a=1&b=2#top".
        fragment = out.substr(hash);
        out.resize(hash);
    }
    if (out.empty() || (out.back() != '?' && out.back() != '&'))
        out.push_back(out.find('?') == std::string::npos ? '?' : '&');
    out += BuildQuery(params);
    return out + fragment;
}

bool IsSecretKey(std::string_view key) {
    // Decoded before the comparison, so a key spelled "%74oken" is recognised as "token".
    const std::string k = Lower(UrlDecode(key));
    // Masking one harmless value too many costs nothing; leaking one key does.
    static constexpr std::array<std::string_view, 6> kContains = {"token",     "secret", "password",
                                                                  "signature", "auth",   "passwd"};
    for (auto part : kContains)
        if (k.find(part) != std::string::npos) return true;
    // These are too short to search for inside a key: "sid" would also match "inside".
    static constexpr std::array<std::string_view, 5> kExact = {"sig", "pwd", "pass", "session", "sid"};
    for (auto exact : kExact)
        if (k == exact) return true;
    // Covers "key", "apikey" and "api_key", and also "monkey"; "keyword" is not matched.
    return EndsWith(k, "key");
}

std::string MaskSecrets(std::string_view url) {
    std::string out(url);

    // user:password@host
    if (const auto scheme = out.find("://"); scheme != std::string::npos) {
        const auto start = scheme + 3;
        const auto end = out.find_first_of("/?#", start);
        // The search goes backwards from the end of the host part, so a password that itself holds
        // an "@" is masked whole. An "@" further on in the path or query is not taken for a login.
        const auto at = out.rfind('@', end == std::string::npos ? out.size() : end);
        if (at != std::string::npos && at >= start) out.replace(start, at - start, "***");
    }

    // Looked up only after the login was replaced, since that shifts every later position.
    const auto q = out.find('?');
    if (q == std::string::npos) return out;
    const auto hash = out.find('#', q);
    const std::string query = out.substr(q + 1, hash == std::string::npos ? std::string::npos : hash - q - 1);
    std::string masked;
    size_t pos = 0;
    // The comparison includes the end, so an empty last pair is visited too and "a=1&" keeps its
    // trailing "&".
    while (pos <= query.size()) {
        auto amp = query.find('&', pos);
        if (amp == std::string::npos) amp = query.size();
        const std::string_view pair(query.data() + pos, amp - pos);
        const auto eq = pair.find('=');
        const std::string_view key = pair.substr(0, eq);
        if (pos > 0) masked.push_back('&');
        // A key without "=" has no value to hide and is copied as it is. For "id=7&token=abc" the
        // result is "id=7&token=***".
        if (eq != std::string_view::npos && IsSecretKey(key)) {
            masked.append(key);
            masked += "=***";
        } else {
            masked.append(pair);
        }
        pos = amp + 1;
    }
    out.replace(q + 1, query.size(), masked);
    return out;
}

}  // namespace engine
