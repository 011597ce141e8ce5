#include "services/room/RoomServerSettings.h"

#include <charconv>
#include <fstream>

namespace roomsvc {

namespace {
std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool ParseInt(const std::string& text, long long min, long long max, long long* out) {
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < min || v > max) return false;
    *out = v;
    return true;
}
}  // namespace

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
        auto hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            if (error) *error = path + ":" + std::to_string(number) + ": expected key = value";
            return false;
        }
        std::string e;
        if (!Set(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), &e)) {
            if (error) *error = path + ":" + std::to_string(number) + ": " + e;
            return false;
        }
    }
    return true;
}

bool RoomServerSettings::ParseArgs(const std::vector<std::string>& args, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0 || i + 1 >= args.size()) {
            if (error) *error = "unexpected argument '" + a + "'";
            return false;
        }
        std::string key = a.substr(2);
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
    return "room_server [--bind ADDR] [--port N] [--max-connections N] [--max-users N]\n"
           "            [--peer-timeout-ms N] [--max-rooms N] [--config FILE]\n"
           "The settings file holds the same names as key = value lines.\n";
}

}  // namespace roomsvc
