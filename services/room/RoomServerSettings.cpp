/*
 * Turns text into room server settings, from the command line, from a settings file or one name
 * and value at a time. Command-line options and file lines both end in the same setter, which
 * checks the range before it stores anything. Most numeric limits live in one table that drives
 * parsing, the usage text and the settings dump, so a new row there reaches all three. Sources
 * apply in the order they are met and a later value replaces an earlier one. The first bad entry
 * stops the work, but values stored before it stay.
 */
#include "services/room/RoomServerSettings.h"

#include <charconv>
#include <fstream>

namespace roomsvc {

namespace {
// Text of only whitespace returns early, because substr would throw on a start of npos. The end
// index is inclusive, hence the +1: " a b " gives b = 1, e = 3 and a length of 3.
std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The whole text must be one decimal number in range: "12x" stops at the x and fails, and so do
// empty text, a leading '+' and overflow. On failure *out is left alone.
bool ParseInt(const std::string& text, long long min, long long max, long long* out) {
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < min || v > max) return false;
    *out = v;
    return true;
}
// The accessors are plain function pointers, so the lambdas that fill them must not capture
// anything.
struct IntSetting {
    const char* key;
    long long min, max;
    void (*set)(RoomServerSettings&, long long);
    long long (*get)(const RoomServerSettings&);
};

// The setter casts without checking, so MIN and MAX must fit TYPE and callers must check the range
// first.
#define ROOM_LIMIT(KEY, FIELD, MIN, MAX, TYPE)                                                             \
    IntSetting {                                                                                           \
        KEY, MIN, MAX, [](RoomServerSettings& s, long long v) { s.FIELD = static_cast<TYPE>(v); },         \
            [](const RoomServerSettings& s) { return static_cast<long long>(s.FIELD); }                    \
    }

// The limits against hostile or runaway clients, each settable by name.
const IntSetting kLimits[] = {
    ROOM_LIMIT("max-rooms-total", max_rooms_total, 1, 1000000, int),
    ROOM_LIMIT("max-game-versions", max_game_versions, 1, 10000, int),
    ROOM_LIMIT("max-buffered-calls-per-room", max_cached_events_per_room, 1, 1000000, int),
    ROOM_LIMIT("max-buffered-bytes-per-room", max_cached_bytes_per_room, 1024, 1LL << 32, std::size_t),
    ROOM_LIMIT("max-buffered-bytes-per-actor", max_cached_bytes_per_actor, 1024, 1LL << 32, std::size_t),
    ROOM_LIMIT("max-objects-per-room", max_objects_per_room, 1, 100000, int),
    ROOM_LIMIT("hello-timeout-ms", hello_timeout_ms, 50, 600000, int),
    ROOM_LIMIT("max-pending-connections", max_pending_connections, 1, 4095, int),
    ROOM_LIMIT("max-connections-per-address", max_connections_per_address, 1, 4095, int),
    ROOM_LIMIT("master-silence-ms", master_silence_ms, 0, 600000, int),
    ROOM_LIMIT("secret-tries", secret_tries_per_connection, 1, 1000, int),
    ROOM_LIMIT("secret-backoff-ms", secret_backoff_ms, 0, 600000, int),
    ROOM_LIMIT("secret-tries-per-room-per-minute", secret_tries_per_room_per_minute, 1, 100000, int),
};
#undef ROOM_LIMIT

const IntSetting* IntLimit(const std::string& key) {
    for (const auto& l : kLimits)
        if (key == l.key) return &l;
    return nullptr;
}
}  // namespace

// On failure no field changes and false comes back; error may be null. The named settings are
// tested before the table, so a table row reusing one of those names would never be reached.
bool RoomServerSettings::Set(const std::string& key, const std::string& value, std::string* error) {
    auto bad = [&](const char* what) {
        if (error) *error = "bad value '" + value + "' for " + key + " (" + what + ")";
        return false;
    };
    long long v = 0;
    if (key == "bind") {
        if (value.empty()) return bad("an address");
        bind_address = value;
    } else if (key == "port") {
        if (!ParseInt(value, 0, 65535, &v)) return bad("0..65535");
        port = static_cast<std::uint16_t>(v);
    } else if (key == "max-connections") {
        if (!ParseInt(value, 1, 4095, &v)) return bad("1..4095");
        max_connections = static_cast<int>(v);
    } else if (key == "max-users") {
        if (!ParseInt(value, 0, 1000000, &v)) return bad("0..1000000");
        max_users = static_cast<int>(v);
    } else if (key == "peer-timeout-ms") {
        if (!ParseInt(value, 100, 600000, &v)) return bad("100..600000");
        peer_timeout_ms = static_cast<int>(v);
    } else if (key == "max-rooms") {
        if (!ParseInt(value, 1, 100000, &v)) return bad("1..100000");
        max_rooms_per_version = static_cast<int>(v);
    } else if (auto* limit = IntLimit(key)) {
        // The range text is a temporary, which lives long enough because bad copies it into the
        // message before returning. For secret-tries = 0 the message ends in "(1..1000)".
        if (!ParseInt(value, limit->min, limit->max, &v))
            return bad((std::to_string(limit->min) + ".." + std::to_string(limit->max)).c_str());
        limit->set(*this, v);
    } else {
        if (error) *error = "unknown setting '" + key + "'";
        return false;
    }
    return true;
}

bool RoomServerSettings::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read settings file " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A '#' starts a comment anywhere on the line, so a value cannot contain one.
        auto hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        // Splitting at the first '=' leaves any later ones in the value.
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            if (error) *error = path + ":" + std::to_string(number) + ": expected key = value";
            return false;
        }
        // Collected locally so that the path and line number can be put in front.
        std::string e;
        if (!Set(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), &e)) {
            if (error) *error = path + ":" + std::to_string(number) + ": " + e;
            return false;
        }
    }
    return true;
}

// Arguments are taken in pairs, left to right, so a --config file overrides options before it and
// is overridden by those after it. As config is handled here and not in Set, a settings file
// cannot load another.
bool RoomServerSettings::ParseArgs(const std::vector<std::string>& args, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option in last place has no value and is refused here too.
        if (a.rfind("--", 0) != 0 || i + 1 >= args.size()) {
            if (error) *error = "unexpected argument '" + a + "'";
            return false;
        }
        std::string key = a.substr(2);
        // The next argument is taken as the value even if it starts with "--".
        const std::string& value = args[++i];
        if (key == "config") {
            if (!LoadFile(value, error)) return false;
        } else if (!Set(key, value, error)) {
            return false;
        }
    }
    return true;
}

std::string RoomServerSettings::Usage() {
    std::string text =
        "room_server [--bind ADDR] [--port N] [--max-connections N] [--max-users N]\n"
        "            [--peer-timeout-ms N] [--max-rooms N] [--config FILE]\n"
        "Limits (--NAME N):";
    for (const auto& l : kLimits) text += std::string("\n  ") + l.key;
    return text + "\nThe settings file holds the same names as key = value lines.\n";
}

// Writes the same key = value form that LoadFile reads; the bind address and port are left out.
std::string RoomServerSettings::Describe() const {
    std::string text = "max-connections = " + std::to_string(max_connections) +
                       "\nmax-users = " + std::to_string(max_users) +
                       "\npeer-timeout-ms = " + std::to_string(peer_timeout_ms) +
                       "\nmax-rooms = " + std::to_string(max_rooms_per_version);
    for (const auto& l : kLimits) text += std::string("\n") + l.key + " = " + std::to_string(l.get(*this));
    return text;
}

}  // namespace roomsvc
