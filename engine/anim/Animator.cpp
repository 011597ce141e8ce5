/*
 * Keeps an animator's parameters and hands out their live values. Names become int ids through a
 * table-driven CRC-32, and the declarations in `parameters` are copied lazily into `values_`,
 * keyed by id, on the next lookup. Setters, getters and trigger calls go through Find, which
 * checks that the id exists and has the expected kind; on a miss it logs through Warn and returns
 * null, and the caller then does nothing or returns zero or false.
 */
#include "engine/anim/Animator.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"

namespace engine {

namespace {

// A function-local static, so the table is ready even when a static initialiser elsewhere hashes a
// name before main.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // The bit shifted out decides whether the polynomial is mixed in: n = 128 shifts down
            // to 1 in seven steps, and the eighth turns it into 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

const char* KindName(AnimatorControllerParameterType t) {
    switch (t) {
        case AnimatorControllerParameterType::Float:
            return "float";
        case AnimatorControllerParameterType::Int:
            return "int";
        case AnimatorControllerParameterType::Bool:
            return "bool";
        case AnimatorControllerParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

}  // namespace

// Ids with the top bit set come out negative: "123456789" gives 0xCBF43926, which is -873187034 as
// an int.
int Animator::StringToHash(std::string_view name) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : name) c = CrcTable()[(c ^ ch) & 0xFFu] ^ (c >> 8);
    return static_cast<int>(c ^ 0xFFFFFFFFu);
}

void Animator::AddParameter(std::string name, AnimatorControllerParameterType type, float defaultFloat,
                            int defaultInt, bool defaultBool) {
    // Taken before `name` is moved from; names are compared by id because `values_` is keyed by
    // it.
    int id = StringToHash(name);
    for (const auto& p : parameters)
        if (StringToHash(p.name) == id) return;
    AnimatorControllerParameter p;
    p.name = std::move(name);
    p.type = type;
    p.defaultFloat = defaultFloat;
    p.defaultInt = defaultInt;
    p.defaultBool = defaultBool;
    parameters.push_back(std::move(p));
}

bool Animator::HasParameter(int id) const {
    if (NeedsBuild()) const_cast<Animator*>(this)->EnsureBuilt();
    for (const auto& p : parameters)
        if (StringToHash(p.name) == id) return true;
    return false;
}

Animator::Value* Animator::Find(int id, AnimatorControllerParameterType type, std::string_view name) const {
    // The controller's parameters count from the first touch, before the first step.
    if (NeedsBuild()) const_cast<Animator*>(this)->EnsureBuilt();
    // A size difference is the sign of new declarations. Entries already in `values_` are skipped,
    // so with three parameters and `built_` at 2 the third gets its start value and the first two
    // keep their live ones.
    if (built_ != parameters.size()) {
        for (const auto& p : parameters) {
            int pid = StringToHash(p.name);
            if (values_.count(pid)) continue;
            Value v;
            v.type = p.type;
            v.name = p.name;
            v.f = p.defaultFloat;
            v.i = p.defaultInt;
            v.b = p.defaultBool;
            values_.emplace(pid, std::move(v));
        }
        built_ = parameters.size();
    }
    auto it = values_.find(id);
    if (it == values_.end()) {
        Warn(id, name, "does not exist");
        return nullptr;
    }
    if (it->second.type != type) {
        Warn(id, it->second.name, std::string("is not a ") + KindName(type) + " parameter");
        return nullptr;
    }
    return &it->second;
}

void Animator::Warn(int id, std::string_view name, std::string_view what) const {
    // Keyed by id alone, so a missing and a wrong-kind report for one id share a single log line.
    if (!warned_.insert(id).second) return;
    std::string who = name.empty() ? "hash " + std::to_string(id) : "'" + std::string(name) + "'";
    std::string owner = gameObject() ? gameObject()->name() : std::string("?");
    Log::Warning("[Animator] " + owner + ": parameter " + who + " " + std::string(what) + ".");
}

void Animator::SetFloat(int id, float value, std::string_view name) {
    if (Value* v = Find(id, AnimatorControllerParameterType::Float, name)) {
        v->f = value;
        // A velocity left from SetFloatDamped would otherwise carry into the next damped call.
        v->dampVelocity = 0.0f;
    }
}

void Animator::SetFloatDamped(int id, float value, float dampTime, float deltaTime, std::string_view name) {
    Value* v = Find(id, AnimatorControllerParameterType::Float, name);
    if (!v) return;
    if (dampTime <= 0.0f) {
        v->f = value;
        v->dampVelocity = 0.0f;
        return;
    }
    if (deltaTime <= 0.0f) return;
    v->f = Mathf::SmoothDamp(v->f, value, v->dampVelocity, dampTime, Mathf::Infinity, deltaTime);
}

float Animator::GetFloat(int id, std::string_view name) const {
    Value* v = Find(id, AnimatorControllerParameterType::Float, name);
    return v ? v->f : 0.0f;
}

void Animator::SetBool(int id, bool value, std::string_view name) {
    if (Value* v = Find(id, AnimatorControllerParameterType::Bool, name)) v->b = value;
}

bool Animator::GetBool(int id, std::string_view name) const {
    Value* v = Find(id, AnimatorControllerParameterType::Bool, name);
    return v && v->b;
}

void Animator::SetInteger(int id, int value, std::string_view name) {
    if (Value* v = Find(id, AnimatorControllerParameterType::Int, name)) v->i = value;
}

int Animator::GetInteger(int id, std::string_view name) const {
    Value* v = Find(id, AnimatorControllerParameterType::Int, name);
    return v ? v->i : 0;
}

// Triggers share `b` with bools; the kind check in Find keeps SetBool from reaching them.
void Animator::SetTriggerValue(int id, bool value, std::string_view name) {
    if (Value* v = Find(id, AnimatorControllerParameterType::Trigger, name)) v->b = value;
}

bool Animator::IsTriggerSet(int id) const {
    Value* v = Find(id, AnimatorControllerParameterType::Trigger, {});
    return v && v->b;
}

// The first caller to see a set trigger clears it, so later ones get false until it is set again.
bool Animator::ConsumeTrigger(int id) {
    Value* v = Find(id, AnimatorControllerParameterType::Trigger, {});
    if (!v || !v->b) return false;
    v->b = false;
    return true;
}

}  // namespace engine
