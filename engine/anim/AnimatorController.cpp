/*
 * Turns a JSON description into an AnimatorController, checking it so that users can rely on its
 * state indices, parameter kinds and rising blend thresholds. ReadJson takes the parameters first,
 * then for each layer the states, the default state and the transitions, since later parts refer
 * by name to earlier ones. A Reader carries the path of the current element and writes the error
 * that stops the reading. LoadFromContent wraps this for a file: a broken one becomes a one-state
 * placeholder, a missing one is null, and LoadAssetForField swaps a null for the placeholder.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Field readers that name what was wrong; each returns false with `error` set.
struct Reader {
    std::string& error;
    // Path of the element being read, kept up to date by ReadJson; a stale entry would put the
    // wrong place in the message.
    std::vector<std::string> where;

    // Joins the path with dots and ends it with a colon: "layers[0]" and "states[2]" give
    // "layers[0].states[2]: ", and an empty path gives nothing.
    std::string Where() const {
        std::string w;
        for (const auto& s : where) w += (w.empty() ? "" : ".") + s;
        return w.empty() ? "" : w + ": ";
    }
    bool Fail(const std::string& why) {
        error = Where() + why;
        return false;
    }
    // An absent optional key leaves `out` alone, so the caller's preset serves as the default. An
    // empty text passes even when required, which is why ReadJson checks names for emptiness
    // itself.
    bool Text(const Json& j, const char* key, std::string& out, bool required) {
        auto it = j.find(key);
        if (it == j.end()) return required ? Fail(std::string("needs \"") + key + "\"") : true;
        if (!it->is_string()) return Fail(std::string("\"") + key + "\" must be a text");
        out = it->get<std::string>();
        return true;
    }
    bool Number(const Json& j, const char* key, float& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_number()) return Fail(std::string("\"") + key + "\" must be a number");
        float v = it->get<float>();
        // A literal too large for a float can turn into infinity, which would pass later checks
        // such as duration < 0.
        if (!std::isfinite(v)) return Fail(std::string("\"") + key + "\" must be finite");
        out = v;
        return true;
    }
    bool Flag(const Json& j, const char* key, bool& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_boolean()) return Fail(std::string("\"") + key + "\" must be true or false");
        out = it->get<bool>();
        return true;
    }
    // Null with a true result means the key is absent, so callers test the pointer before looping.
    // `out` points into `j` and is valid only as long as that document is.
    bool Array(const Json& j, const char* key, const Json*& out) {
        auto it = j.find(key);
        out = nullptr;
        if (it == j.end()) return true;
        if (!it->is_array()) return Fail(std::string("\"") + key + "\" must be an array");
        out = &*it;
        return true;
    }
};

bool ParseType(const std::string& s, AnimatorControllerParameterType& t) {
    if (s == "float")
        t = AnimatorControllerParameterType::Float;
    else if (s == "int")
        t = AnimatorControllerParameterType::Int;
    else if (s == "bool")
        t = AnimatorControllerParameterType::Bool;
    else if (s == "trigger")
        t = AnimatorControllerParameterType::Trigger;
    else
        return false;
    return true;
}

bool ParseMode(const std::string& s, AnimatorConditionMode& m) {
    if (s == "if")
        m = AnimatorConditionMode::If;
    else if (s == "ifNot")
        m = AnimatorConditionMode::IfNot;
    else if (s == "greater")
        m = AnimatorConditionMode::Greater;
    else if (s == "less")
        m = AnimatorConditionMode::Less;
    else if (s == "equals")
        m = AnimatorConditionMode::Equals;
    else if (s == "notEqual")
        m = AnimatorConditionMode::NotEqual;
    else
        return false;
    return true;
}

// Whether a condition mode makes sense for a parameter kind.
bool ModeFits(AnimatorConditionMode m, AnimatorControllerParameterType t) {
    using M = AnimatorConditionMode;
    using T = AnimatorControllerParameterType;
    // Bools and triggers are just on or off, so they take if and ifNot; a float takes greater and
    // less but not equals, where an exact match would be fragile.
    switch (m) {
        case M::If:
        case M::IfNot:
            return t == T::Bool || t == T::Trigger;
        case M::Greater:
        case M::Less:
            return t == T::Float || t == T::Int;
        case M::Equals:
        case M::NotEqual:
            return t == T::Int;
    }
    return false;
}

}  // namespace

// -1 means not found, the same number AnimatorTransition::from uses for any state, so a caller
// filling `from` must tell the two apart.
int AnimatorControllerLayer::FindState(const std::string& stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

bool AnimatorController::ReadJson(const Json& j, std::string& error) {
    Reader r{error, {}};
    if (!j.is_object()) return r.Fail("expected an object");
    // Everything is read into a local and moved over at the end, so a failure on the way leaves
    // this controller as it was.
    AnimatorController out;
    if (!r.Text(j, "clipSource", out.clipSource, false) || !r.Text(j, "rootBone", out.rootBone, false))
        return false;
    const Json* params = nullptr;
    if (!r.Array(j, "parameters", params)) return false;
    if (params) {
        for (size_t i = 0; i < params->size(); ++i) {
            const Json& pj = (*params)[i];
            r.where = {"parameters[" + std::to_string(i) + "]"};
            if (!pj.is_object()) return r.Fail("expected an object");
            AnimatorControllerParameter p;
            std::string type;
            if (!r.Text(pj, "name", p.name, true) || !r.Text(pj, "type", type, true)) return false;
            if (p.name.empty()) return r.Fail("the name is empty");
            if (!ParseType(type, p.type)) return r.Fail("unknown type \"" + type + "\"");
            for (const auto& q : out.parameters)
                if (q.name == p.name) return r.Fail("\"" + p.name + "\" is declared twice");
            if (auto d = pj.find("default"); d != pj.end()) {
                // A boolean sets the bool default; a number sets both number defaults, whatever
                // the declared type: 2.5 gives a float 2.5 and an int 3, since lround rounds
                // halves away from zero.
                if (d->is_boolean())
                    p.defaultBool = d->get<bool>();
                else if (d->is_number()) {
                    double v = d->get<double>();
                    // 2e9 is below the 32-bit int limit of 2147483647, so the rounding and cast
                    // below cannot overflow.
                    if (!std::isfinite(v) || std::fabs(v) > 2e9) return r.Fail("\"default\" out of range");
                    p.defaultFloat = static_cast<float>(v);
                    p.defaultInt = static_cast<int>(std::lround(v));
                } else {
                    return r.Fail("\"default\" must be a number or true/false");
                }
            }
            out.parameters.push_back(std::move(p));
        }
    }
    // Finds the kind of a declared parameter; this works because the parameters are all in `out`
    // before the first layer is read.
    auto paramType = [&](const std::string& name, AnimatorControllerParameterType& t) {
        for (const auto& p : out.parameters)
            if (p.name == name) {
                t = p.type;
                return true;
            }
        return false;
    };
    const Json* layerList = nullptr;
    // Drops the last "parameters[i]" entry, which would otherwise prefix errors about the layer
    // list.
    r.where.clear();
    if (!r.Array(j, "layers", layerList)) return false;
    if (!layerList || layerList->empty()) return r.Fail("needs at least one layer in \"layers\"");
    for (size_t li = 0; li < layerList->size(); ++li) {
        const Json& lj = (*layerList)[li];
        r.where = {"layers[" + std::to_string(li) + "]"};
        if (!lj.is_object()) return r.Fail("expected an object");
        AnimatorControllerLayer layer;
        layer.name = "Layer " + std::to_string(li);
        if (!r.Text(lj, "name", layer.name, false) || !r.Number(lj, "weight", layer.weight)) return false;
        // Out-of-range weights are clamped, not rejected: 1.5 becomes 1.
        layer.weight = std::clamp(layer.weight, 0.0f, 1.0f);
        const Json* states = nullptr;
        if (!r.Array(lj, "states", states)) return false;
        // With at least one state, the preset defaultState of 0 is a valid index.
        if (!states || states->empty()) return r.Fail("needs at least one state in \"states\"");
        for (size_t si = 0; si < states->size(); ++si) {
            const Json& sj = (*states)[si];
            r.where = {"layers[" + std::to_string(li) + "]", "states[" + std::to_string(si) + "]"};
            if (!sj.is_object()) return r.Fail("expected an object");
            AnimatorState st;
            if (!r.Text(sj, "name", st.name, true) || !r.Text(sj, "clip", st.clip, false) ||
                !r.Number(sj, "speed", st.speed) || !r.Flag(sj, "loop", st.loop))
                return false;
            // "Any" is reserved because a transition's "from" uses it for any state; a state of
            // that name could not be addressed there.
            if (st.name.empty() || st.name == "Any") return r.Fail("a state needs a name other than \"Any\"");
            if (layer.FindState(st.name) >= 0) return r.Fail("state \"" + st.name + "\" is declared twice");
            if (auto bt = sj.find("blendTree"); bt != sj.end()) {
                r.where.push_back("blendTree");
                if (!bt->is_object()) return r.Fail("expected an object");
                if (!r.Text(*bt, "parameter", st.blendParameter, true)) return false;
                AnimatorControllerParameterType t{};
                // Parameter names cannot be empty, so this also rejects an empty "parameter";
                // isBlendTree relies on blendParameter being non-empty.
                if (!paramType(st.blendParameter, t) || t != AnimatorControllerParameterType::Float)
                    return r.Fail("\"" + st.blendParameter + "\" is not a declared float parameter");
                const Json* children = nullptr;
                if (!r.Array(*bt, "children", children)) return false;
                if (!children || children->empty()) return r.Fail("needs at least one child in \"children\"");
                for (size_t ci = 0; ci < children->size(); ++ci) {
                    const Json& cj = (*children)[ci];
                    if (!cj.is_object())
                        return r.Fail("children[" + std::to_string(ci) + "]: expected an object");
                    BlendTreeChild c;
                    if (!r.Text(cj, "clip", c.clip, true) || !r.Number(cj, "threshold", c.threshold) ||
                        !r.Number(cj, "speed", c.speed))
                        return false;
                    // Strictly rising, so neighbouring thresholds have a non-zero gap: 0, 0.5, 1
                    // passes and 0, 0.5, 0.5 fails. An omitted threshold counts as 0, so it fits
                    // the first child or one that follows a negative threshold.
                    if (!st.children.empty() && c.threshold <= st.children.back().threshold)
                        return r.Fail("children[" + std::to_string(ci) + "]: thresholds must rise");
                    st.children.push_back(std::move(c));
                }
                r.where.pop_back();
            }
            const Json* behaviours = nullptr;
            if (!r.Array(sj, "behaviours", behaviours)) return false;
            if (behaviours)
                for (const Json& b : *behaviours) {
                    // Only the JSON type is checked; whether a behaviour of that name is
                    // registered is not looked up here.
                    if (!b.is_string()) return r.Fail("\"behaviours\" holds type names");
                    st.behaviours.push_back(b.get<std::string>());
                }
            layer.states.push_back(std::move(st));
        }
        r.where = {"layers[" + std::to_string(li) + "]"};
        // Resolved after the states are read, so "defaultState" may name any of them; an omitted
        // or empty one keeps index 0, the first state.
        std::string def;
        if (!r.Text(lj, "defaultState", def, false)) return false;
        if (!def.empty()) {
            layer.defaultState = layer.FindState(def);
            if (layer.defaultState < 0) return r.Fail("no state \"" + def + "\" for \"defaultState\"");
        }
        const Json* transitions = nullptr;
        if (!r.Array(lj, "transitions", transitions)) return false;
        if (transitions) {
            for (size_t ti = 0; ti < transitions->size(); ++ti) {
                const Json& tj = (*transitions)[ti];
                r.where = {"layers[" + std::to_string(li) + "]", "transitions[" + std::to_string(ti) + "]"};
                if (!tj.is_object()) return r.Fail("expected an object");
                AnimatorTransition t;
                std::string from, to;
                if (!r.Text(tj, "from", from, true) || !r.Text(tj, "to", to, true)) return false;
                t.from = from == "Any" ? -1 : layer.FindState(from);
                // -1 is right for "Any" and a failed lookup for anything else, hence the second
                // look at `from`.
                if (from != "Any" && t.from < 0) return r.Fail("no state \"" + from + "\" for \"from\"");
                t.to = layer.FindState(to);
                // "to" has no wildcard: "Any" is never a state name, so it fails here.
                if (t.to < 0) return r.Fail("no state \"" + to + "\" for \"to\"");
                // The key's presence turns exit time on; `exitTime` is preset to 1 either way, so
                // its value alone could not tell.
                t.hasExitTime = tj.contains("exitTime");
                if (!r.Number(tj, "exitTime", t.exitTime) || !r.Number(tj, "duration", t.duration) ||
                    !r.Flag(tj, "canTransitionToSelf", t.canTransitionToSelf))
                    return false;
                if (t.duration < 0.0f) return r.Fail("\"duration\" must not be negative");
                if (t.exitTime < 0.0f) return r.Fail("\"exitTime\" must not be negative");
                const Json* conds = nullptr;
                if (!r.Array(tj, "conditions", conds)) return false;
                if (conds) {
                    for (size_t ci = 0; ci < conds->size(); ++ci) {
                        const Json& cj = (*conds)[ci];
                        if (!cj.is_object())
                            return r.Fail("conditions[" + std::to_string(ci) + "]: expected an object");
                        AnimatorCondition c;
                        std::string mode;
                        if (!r.Text(cj, "parameter", c.parameter, true) || !r.Text(cj, "mode", mode, true) ||
                            !r.Number(cj, "threshold", c.threshold))
                            return false;
                        if (!ParseMode(mode, c.mode))
                            return r.Fail("unknown condition mode \"" + mode + "\"");
                        AnimatorControllerParameterType pt{};
                        if (!paramType(c.parameter, pt))
                            return r.Fail("condition names an undeclared parameter \"" + c.parameter + "\"");
                        if (!ModeFits(c.mode, pt))
                            return r.Fail("mode \"" + mode + "\" does not fit parameter \"" + c.parameter +
                                          "\"");
                        t.conditions.push_back(std::move(c));
                    }
                }
                // With neither, the transition would have nothing to wait for.
                if (t.conditions.empty() && !t.hasExitTime)
                    return r.Fail("a transition needs conditions or an exit time");
                layer.transitions.push_back(std::move(t));
            }
        }
        out.layers.push_back(std::move(layer));
    }
    // `path`, `name` and `isPlaceholder` are not touched; LoadFromContent sets the first two
    // itself.
    parameters = std::move(out.parameters);
    layers = std::move(out.layers);
    clipSource = std::move(out.clipSource);
    rootBone = std::move(out.rootBone);
    return true;
}

// Meets the rule ReadJson enforces, at least one layer with at least one state, so the default
// index 0 is valid. The state names no clip, and `path` is kept so the asset still carries the
// requested location.
std::shared_ptr<AnimatorController> AnimatorController::Placeholder(const std::string& path) {
    auto c = std::make_shared<AnimatorController>();
    c->path = path;
    c->name = "placeholder";
    c->isPlaceholder = true;
    AnimatorControllerLayer layer;
    layer.name = "Base";
    AnimatorState st;
    st.name = "Placeholder";
    layer.states.push_back(std::move(st));
    c->layers.push_back(std::move(layer));
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadFromContent(const std::string& path) {
    std::string file = path + ".controller.json";
    auto text = Resources::ReadText(file);
    if (!text) return nullptr;
    // With exceptions turned off, bad syntax yields a discarded value instead of a throw.
    Json j = Json::parse(*text, nullptr, false);
    auto c = std::make_shared<AnimatorController>();
    std::string error = j.is_discarded() ? "not valid JSON" : "";
    // The return value can be ignored: each false return has gone through Fail, which leaves
    // `error` non-empty.
    if (error.empty()) c->ReadJson(j, error);
    if (!error.empty()) {
        Log::Error("[Animator] cannot read \"" + file + "\": " + error + "; using an empty controller");
        return Placeholder(path);
    }
    c->path = path;
    auto slash = path.find_last_of('/');
    // "Characters/Hero" gets the name "Hero"; a path without a slash is used whole.
    c->name = slash == std::string::npos ? path : path.substr(slash + 1);
    return c;
}

template <>
std::shared_ptr<AnimatorController> LoadAssetForField<AnimatorController>(const std::string& path,
                                                                          ReadContext&) {
    // A broken file comes back from LoadFromContent as a placeholder with its error already
    // logged, so the message below is for a null result alone.
    if (auto c = Resources::Load<AnimatorController>(path)) return c;
    Log::Error("[Animator] no controller \"" + path + "\" under content/; using an empty controller");
    return AnimatorController::Placeholder(path);
}

bool detail::RegisterAnimatorControllerLoader() {
    // The header's inline constant calls this during static initialisation; the local static keeps
    // registration to a single run however often the function is called.
    static const bool done = [] {
        Resources::RegisterLoader<AnimatorController>(&AnimatorController::LoadFromContent);
        return true;
    }();
    return done;
}

}  // namespace engine
