#include "services/backend/AccessRules.h"

#include <cctype>
#include <functional>
#include <map>
#include <string_view>

namespace services::backend {

namespace {

struct RuleContext {
    const std::optional<std::string>& uid;
    std::map<std::string, std::string> vars;  // "$name" segments of the pattern
    const Json& data;                         // stored value (null when absent)
    const Json& newData;                      // value being written (null: delete)
    const JsonTree& tree;

    bool signedIn() const { return uid.has_value(); }
    bool exists(const Keys& keys) const { return tree.Exists(keys); }
    bool isAdmin() const { return signedIn() && exists({"Chat-Settings", "Chat-Admins", *uid}); }
};

using Condition = std::function<bool(const RuleContext&)>;

// Texts are bounded in characters (UTF-8 code points), the way players see them.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

bool IsText(const Json& obj, const char* key, size_t maxChars, bool required = true) {
    auto it = obj.find(key);
    if (it == obj.end()) return !required;
    return it->is_string() && CodePoints(it->get_ref<const std::string&>()) <= maxChars;
}

bool OnlyKeys(const Json& obj, std::initializer_list<std::string_view> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (auto a : allowed) ok = ok || it.key() == a;
        if (!ok) return false;
    }
    return true;
}

// A stored chat message: the record the chat service writes, nothing more.
bool IsChatMessage(const Json& m) {
    if (!m.is_object() || !OnlyKeys(m, {"SenderUserId", "SenderName", "SenderFlag", "Message", "TimeSent", "MessagePath"}))
        return false;
    if (!IsText(m, "SenderUserId", 128) || !IsText(m, "SenderName", 64) || !IsText(m, "Message", 150) ||
        !IsText(m, "MessagePath", 256, /*required=*/false))
        return false;
    auto flag = m.find("SenderFlag");  // becomes a resource name on every reader: two letters, "" or "_unknown"
    if (flag != m.end()) {
        if (!flag->is_string()) return false;
        const auto& f = flag->get_ref<const std::string&>();
        const bool letters = f.size() == 2 && std::isalpha(static_cast<unsigned char>(f[0])) &&
                             std::isalpha(static_cast<unsigned char>(f[1]));
        if (!letters && !f.empty() && f != "_unknown") return false;
    }
    auto time = m.find("TimeSent");
    return time != m.end() && time->is_object() && OnlyKeys(*time, {"Timestamp"}) && time->contains("Timestamp") &&
           (*time)["Timestamp"].is_number_integer();
}

// The leaderboards the game keeps; rows of any other board are refused.
const std::string_view kBoards[] = {"Drift-Points"};

bool IsBoard(const std::string& name) {
    for (auto b : kBoards)
        if (name == b) return true;
    return false;
}

// A leaderboard row: a bounded name, a number score of at least 0, and the writer's own id,
// so nobody can post a row under another player's id. The one exception is the zero row the
// game writes for a viewer who has none yet: score 0 and an empty id.
bool IsLeaderboardRow(const Json& r, const std::string& uid) {
    if (!r.is_object() || !OnlyKeys(r, {"PlayerId", "UserName", "Score"})) return false;
    if (!IsText(r, "UserName", 64, /*required=*/false)) return false;
    auto score = r.find("Score");
    if (score == r.end() || !score->is_number() || !(score->get<double>() >= 0.0)) return false;
    auto id = r.find("PlayerId");
    if (id == r.end() || !id->is_string()) return false;
    const auto& text = id->get_ref<const std::string&>();
    return text == uid || (text.empty() && score->get<double>() == 0.0);
}

const Condition never = [](const RuleContext&) { return false; };
const Condition signedIn = [](const RuleContext& c) { return c.signedIn(); };

const Condition chatMessageWrite = [](const RuleContext& c) {
    if (!c.signedIn()) return false;
    if (c.newData.is_null()) return c.isAdmin();  // only admins remove messages
    if (!c.data.is_null()) return false;          // a message is never rewritten
    return c.newData.is_object() && c.newData.value("SenderUserId", std::string()) == *c.uid &&
           !c.exists({"Chat-Blocked-Users", *c.uid}) && IsChatMessage(c.newData);
};

const Condition blockEntryWrite = [](const RuleContext& c) {
    return c.isAdmin() && (c.newData.is_null() || c.newData.is_number());
};

const Condition leaderboardRowWrite = [](const RuleContext& c) {
    return c.signedIn() && *c.uid == c.vars.at("$uid") && IsBoard(c.vars.at("$board")) &&
           (c.newData.is_null() || IsLeaderboardRow(c.newData, *c.uid));
};

struct Rule {
    std::string_view pattern;  // keys; "$name" matches any one key
    Condition read;            // granted here grants everything below as well
    Condition write;           // only for a write at exactly this node
};

// The policy. A read is allowed when the node or one of its ancestors has a rule whose read
// condition holds; a write only when the node itself matches a rule whose write condition holds.
// Everything else, parents of these nodes included, is denied.
const Rule kRules[] = {
    // pattern                       read      write
    {"Public-Chat/Messages",         signedIn, never},
    {"Public-Chat/Messages/$key",    signedIn, chatMessageWrite},
    {"Chat-Blocked-Users/$uid",      signedIn, blockEntryWrite},
    {"Chat-Settings",                signedIn, never},
    {"Leaderboards/$board",          signedIn, never},
    {"Leaderboards/$board/$uid",     signedIn, leaderboardRowWrite},
};

bool Match(std::string_view pattern, const Keys& keys, size_t count, std::map<std::string, std::string>* vars) {
    size_t i = 0;
    while (!pattern.empty()) {
        const size_t slash = pattern.find('/');
        const std::string_view part = pattern.substr(0, slash);
        pattern = slash == std::string_view::npos ? std::string_view() : pattern.substr(slash + 1);
        if (i >= count) return false;
        if (!part.empty() && part.front() == '$') {
            if (vars) (*vars)[std::string(part)] = keys[i];
        } else if (part != keys[i]) {
            return false;
        }
        ++i;
    }
    return i == count;
}

}  // namespace

bool AccessRules::CanRead(const std::optional<std::string>& uid, const Keys& keys, const JsonTree& tree) {
    const Json none;
    for (size_t depth = 1; depth <= keys.size(); ++depth) {
        for (const auto& rule : kRules) {
            RuleContext ctx{uid, {}, none, none, tree};
            if (Match(rule.pattern, keys, depth, &ctx.vars) && rule.read(ctx)) return true;
        }
    }
    return false;
}

bool AccessRules::CanWrite(const std::optional<std::string>& uid, const Keys& keys, const Json& newData,
                           const JsonTree& tree) {
    const Json data = tree.Get(keys);
    for (const auto& rule : kRules) {
        RuleContext ctx{uid, {}, data, newData, tree};
        if (Match(rule.pattern, keys, keys.size(), &ctx.vars)) return rule.write(ctx);
    }
    return false;
}

}  // namespace services::backend
