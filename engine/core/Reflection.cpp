/*
 * Tracks the state of one JSON load and reads the number lists behind the math types. Readers push
 * a field name, read the value and pop it, so an error can give the full path. References are only
 * queued while reading; ResolveDeferred runs them once the objects they name are registered.
 */
#include "engine/core/Reflection.h"

#include "engine/core/Log.h"

namespace engine {

void ReadContext::Fail(const std::string& message) {
    // Later errors are dropped, so the log shows the first cause and not its consequences.
    if (failed_) return;
    failed_ = true;
    std::string where = fieldPath();
    Log::Error(file_ + (where.empty() ? "" : ": field '" + where + "'") + ": " + message);
}

void ReadContext::Warn(const std::string& message) {
    std::string where = fieldPath();
    Log::Warning(file_ + (where.empty() ? "" : ": field '" + where + "'") + ": " + message);
}

void ReadContext::PushField(std::string_view name) { fieldStack_.emplace_back(name); }
void ReadContext::PopField() {
    if (!fieldStack_.empty()) fieldStack_.pop_back();
}

std::string ReadContext::fieldPath() const {
    std::string out;
    for (const auto& f : fieldStack_) {
        // Index parts join without a dot: wheels, [2], radius gives wheels[2].radius.
        if (!out.empty() && f.front() != '[') out += '.';
        out += f;
    }
    return out;
}

Object* ReadContext::Lookup(long long id) const {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
}

void ReadContext::ResolveDeferred() {
    // Moved out first because a fix may call Defer, and growing the vector during the loop would
    // invalidate its iterators.
    auto fixes = std::move(deferred_);
    deferred_.clear();
    for (auto& f : fixes) {
        if (failed_) break;
        f(*this);
    }
}

long long WriteContext::IdOf(const Object* object) const {
    auto it = ids_.find(object);
    // Reference fields write id 0 as null, so 0 can't serve as a real id.
    return it == ids_.end() ? 0 : it->second;
}

namespace detail {

const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::binary: return "binary data";
        case Json::value_t::discarded: return "invalid JSON";
        default: return "a number";
    }
}

// On failure out may be partly overwritten, so callers pass a scratch buffer and use it only on
// true.
bool ReadFloats(const Json& j, float* out, int n, const char* const* names, ReadContext& ctx) {
    if (j.is_array()) {
        if (static_cast<int>(j.size()) != n) {
            ctx.Fail("expected " + std::to_string(n) + " numbers, found " + std::to_string(j.size()));
            return false;
        }
        for (int i = 0; i < n; ++i) {
            if (!j[i].is_number()) {
                ctx.Fail("expected numbers only");
                return false;
            }
            out[i] = j[i].get<float>();
        }
        return true;
    }
    if (j.is_object()) {
        for (int i = 0; i < n; ++i) {
            auto it = j.find(names[i]);
            // Absent components keep the caller's values: {"y": 5} over (1, 2, 3) gives (1, 5, 3).
            if (it == j.end()) continue;
            if (!it->is_number()) {
                ctx.Fail(std::string("expected a number for ") + names[i]);
                return false;
            }
            out[i] = it->get<float>();
        }
        return true;
    }
    ctx.Fail(std::string("expected an array of numbers, found ") + JsonTypeName(j));
    return false;
}

}  // namespace detail

void JsonTraits<Quaternion>::Read(const Json& j, Quaternion& q, ReadContext& ctx) {
    // Three numbers mean Euler angles, four the raw components. Null names are fine here, as the
    // array branch doesn't use them.
    if (j.is_array() && j.size() == 3) {
        Vector3 e;
        if (detail::ReadFloats(j, &e.x, 3, nullptr, ctx)) q = Quaternion::Euler(e);
        return;
    }
    static const char* const names[] = {"x", "y", "z", "w"};
    float f[4] = {q.x, q.y, q.z, q.w};
    if (detail::ReadFloats(j, f, 4, names, ctx)) q = Quaternion(f[0], f[1], f[2], f[3]);
}

}  // namespace engine
