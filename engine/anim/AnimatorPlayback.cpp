// The state machine and pose evaluation of Animator (parameters live in Animator.cpp).
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// A function-local static is built on first use, so Register can run from another file's static
// initialiser without depending on initialisation order.
std::map<std::string, StateMachineBehaviour::Factory>& BehaviourTypes() {
    static std::map<std::string, StateMachineBehaviour::Factory> types;
    return types;
}

// Holds plain pointers and owns nothing. OnEnable adds, OnDisable and OnDestroy remove, and the
// update loop compares a pointer with this list before it dereferences it.
std::vector<Animator*>& LiveAnimators() {
    static std::vector<Animator*> v;
    return v;
}

// Runs on every OnEnable, but the flag makes the registration happen once per process. The reset
// hook empties the list and leaves the flag set, so the system is not added a second time.
void EnsureAnimationSystem() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    PlayerLoop::AddSystem(
        LoopPhase::AfterUpdate, "Animation",
        [] {
            // A copy: a behaviour's callback may enable or destroy animators.
            std::vector<Animator*> list = LiveAnimators();
            float dt = Time::deltaTime();
            // Each pointer in the copy is looked up in the live list again first, because an
            // earlier animator's callback may have destroyed it. An animator newly enabled during
            // the loop is not in the copy and waits for the next run.
            for (Animator* a : list)
                if (std::find(LiveAnimators().begin(), LiveAnimators().end(), a) != LiveAnimators().end() &&
                    a->isActiveAndEnabled())
                    a->Update(dt);
        },
        0);
    PlayerLoop::AddResetHook([] { LiveAnimators().clear(); });
}

// Adds `q` weighted into an accumulator, on the same side of the sphere as what is there.
void AddRotation(Vector4& acc, Quaternion q, float w) {
    // q and -q are the same rotation but would cancel in a sum. With acc.w = 0.5, q.w = -1 and w =
    // 0.5 the dot is -0.5, so the weight flips and acc.w becomes 1 instead of 0. An empty
    // accumulator gives a dot of 0 and takes q as it is.
    float dot = acc.x * q.x + acc.y * q.y + acc.z * q.z + acc.w * q.w;
    if (dot < 0.0f) w = -w;
    acc.x += q.x * w, acc.y += q.y * w, acc.z += q.z * w, acc.w += q.w * w;
}

// Turns a weighted sum back into a unit rotation, so the weights need not add up to one. A sum of
// almost no length has no direction and gives identity instead of a division by zero.
Quaternion NormalizeAcc(Vector4 a) {
    float len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w);
    if (len < 1e-12f) return Quaternion::identity();
    return {a.x / len, a.y / len, a.z / len, a.w / len};
}

}  // namespace

// A second registration under the same name replaces the first. The constant return value lets a
// call serve as the initialiser of a static variable.
bool StateMachineBehaviour::Register(std::string typeName, Factory factory) {
    BehaviourTypes()[std::move(typeName)] = std::move(factory);
    return true;
}

// The caller owns the result. An unknown name gives null, which EnsureBuilt logs and leaves out of
// the state.
std::unique_ptr<StateMachineBehaviour> StateMachineBehaviour::Create(const std::string& typeName) {
    auto it = BehaviourTypes().find(typeName);
    if (it == BehaviourTypes().end()) return nullptr;
    return it->second();
}

// Runtime data behind one Animator, rebuilt from the controller by EnsureBuilt. layers and their
// states run parallel to the controller's own lists, so one index is used on both sides; adding or
// skipping an entry on one side would break that.
struct Animator::PlayState {
    // One animated transform. pos, rot, scale and their weights are sums for the layer being
    // evaluated and are zeroed for each layer; the final values carry the result from one layer to
    // the next and mean something only while their touched flag is set.
    struct Binding {
        Ref<Transform> transform;
        Vector3 pos, scale;
        Vector4 rot;
        float wPos = 0, wRot = 0, wScale = 0;
        Vector3 restPos, restScale;  // the pose found when bound: what a partial weight blends over
        Quaternion restRot;
        Vector3 finalPos, finalScale;
        Quaternion finalRot;
        bool touchedPos = false, touchedRot = false, touchedScale = false;
    };
    // Playable form of one controller state. children matches the state's child list by index, and
    // an entry is null where the child names no clip.
    struct StateRun {
        std::shared_ptr<AnimationClip> clip;
        std::vector<std::shared_ptr<AnimationClip>> children;
        std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours;
    };
    // Playback position of one layer. Times count state lengths and are not wrapped, so 2.25 is a
    // quarter into the third loop; the previous values let a step see which exit times and loop
    // ends it crossed. next is -1 when no fade is running.
    struct LayerRun {
        std::vector<StateRun> states;
        bool started = false;
        int current = 0;
        float norm = 0, prevNorm = 0;
        int next = -1;
        float nextNorm = 0, nextPrevNorm = 0;
        float fade = 0, fadeDuration = 0;
    };
    // Not owned. It is compared with runtimeAnimatorController to notice that another controller
    // was assigned.
    const AnimatorController* controller = nullptr;
    std::vector<LayerRun> layers;
    std::vector<Binding> bindings;
    // Also remembers failures: a path that found no transform maps to -1, so the hierarchy is not
    // searched for it again until the next build.
    std::unordered_map<std::string, int> bindingByPath;
    // For each clip, one binding index per track in track order, with -1 for a track without a
    // transform.
    std::unordered_map<const AnimationClip*, std::vector<int>> clipBindings;
    // Survives a rebuild, unlike the layers and bindings, because EnsureBuilt resolves clip names
    // against it.
    std::unordered_map<std::string, std::shared_ptr<AnimationClip>> addedClips;
    // An index into bindings, or -1 after a build and -2 after a lookup that found no bone.
    int rootBinding = -1;
    bool built = false;
    bool stepping = false;  // inside Update: a behaviour's Rebind waits for the step to end
    // Root motion gathered while evaluating the base layer.
    Vector3 rootDelta;
    Vector4 rootRotDelta;
    float rootWeight = 0;
};

Animator::Animator() : rt_(std::make_unique<PlayState>()) {}
// Defined here because unique_ptr needs the complete PlayState to delete it.
Animator::~Animator() = default;

void Animator::OnEnable() {
    EnsureAnimationSystem();
    auto& v = LiveAnimators();
    // The check keeps an animator from being listed twice, which would advance it twice per frame.
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}
void Animator::OnDisable() {
    std::erase(LiveAnimators(), this);
}
void Animator::OnDestroy() {
    std::erase(LiveAnimators(), this);
}

// Only marks the data as stale; the layers go away in the next EnsureBuilt. During a step that
// call returns early, so the layers being walked stay in place until the step is over. Clips given
// to AddClip are kept.
void Animator::Rebind() {
    values_.clear();
    built_ = 0;
    rt_->built = false;
}

// A null clip is ignored, and a repeated name replaces the earlier clip. Clearing the flag makes
// the states resolve their clips again, which also puts every layer back at its default state, not
// yet started.
void Animator::AddClip(std::shared_ptr<AnimationClip> clip, std::string name) {
    if (!clip) return;
    if (name.empty()) name = clip->name;
    rt_->addedClips[name] = std::move(clip);
    rt_->built = false;
}

// Mirrors the early return in EnsureBuilt, except that having no controller counts as nothing to
// build. Keep the two tests in step.
bool Animator::NeedsBuild() const {
    return runtimeAnimatorController && !rt_->stepping &&
           (!rt_->built || rt_->controller != runtimeAnimatorController.get());
}

void Animator::EnsureBuilt() {
    PlayState& r = *rt_;
    // No rebuild while stepping: Update holds references into layers, and clearing them from a
    // behaviour's callback would leave those dangling.
    if (r.stepping || (r.built && r.controller == runtimeAnimatorController.get())) return;
    r.controller = runtimeAnimatorController.get();
    r.layers.clear();
    // Dropping the bindings also drops their rest poses. They are taken again from the transforms
    // as they stand when each path is next bound.
    r.bindings.clear();
    r.bindingByPath.clear();
    r.clipBindings.clear();
    r.rootBinding = -1;
    // Set before the null check, so an animator without a controller returns early on later calls
    // until one is assigned.
    r.built = true;
    const AnimatorController* c = r.controller;
    if (!c) return;
    for (const auto& p : c->parameters)
        AddParameter(p.name, p.type, p.defaultFloat, p.defaultInt, p.defaultBool);
    std::string owner = gameObject() ? gameObject()->name() : std::string("?");
    // Lookup order is added clips, then the controller's source, then the name as a full resource
    // path if it contains '#'. With source "hero" and clip "Walk" the second step loads
    // "hero#Walk". An empty name yields null without an error, while a missing clip is logged and
    // replaced by a placeholder.
    auto resolve = [&](const std::string& clipName,
                       const std::string& stateName) -> std::shared_ptr<AnimationClip> {
        if (clipName.empty()) return nullptr;
        if (auto it = r.addedClips.find(clipName); it != r.addedClips.end()) return it->second;
        std::shared_ptr<AnimationClip> clip;
        if (!c->clipSource.empty()) clip = Resources::Load<AnimationClip>(c->clipSource + "#" + clipName);
        if (!clip && clipName.find('#') != std::string::npos) clip = Resources::Load<AnimationClip>(clipName);
        if (clip) return clip;
        Log::Error("[Animator] " + owner + ": state \"" + stateName + "\" of controller \"" + c->path +
                   "\" names a missing clip \"" + clipName + "\"; it plays an empty clip");
        return AnimationClip::Placeholder(clipName);
    };
    for (const auto& layer : c->layers) {
        PlayState::LayerRun lr;
        // Set before the layer starts, so a state query made between the build and the first
        // Update already reports the default state.
        lr.current = layer.defaultState;
        for (const auto& st : layer.states) {
            PlayState::StateRun sr;
            sr.clip = resolve(st.clip, st.name);
            for (const auto& ch : st.children) sr.children.push_back(resolve(ch.clip, st.name));
            for (const auto& bname : st.behaviours) {
                auto b = StateMachineBehaviour::Create(bname);
                if (!b) {
                    Log::Error("[Animator] " + owner + ": state \"" + st.name +
                               "\" names an unknown behaviour \"" + bname + "\"");
                    continue;
                }
                sr.behaviours.push_back(std::move(b));
            }
            lr.states.push_back(std::move(sr));
        }
        r.layers.push_back(std::move(lr));
    }
}

namespace {

// The transform a track path names: the path under `root`, else the first descendant whose
// name is the path's last segment (clips made for the model stay usable when the animator sits
// on an object above it).
Transform* FindBone(Transform* root, const std::string& path) {
    if (path.empty()) return root;
    if (Transform* t = root->Find(path)) return t;
    // Without a slash find_last_of returns npos, and adding 1 wraps to 0, so the whole path is the
    // leaf. "Hips/Spine" gives "Spine".
    std::string leaf = path.substr(path.find_last_of('/') + 1);
    // Children are pushed in reverse so the first child is popped first. The search is depth-first
    // in hierarchy order, which decides the winner when several descendants share a name.
    std::vector<Transform*> stack(root->children().rbegin(), root->children().rend());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject()->name() == leaf) return t;
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

}  // namespace

// The declared type of the parameter picks the comparison, and an undeclared parameter makes the
// condition false. Triggers are only read here; Update consumes them once the whole transition is
// accepted.
bool Animator::ConditionHolds(const AnimatorCondition& c) const {
    int id = StringToHash(c.parameter);
    for (const auto& p : parameters) {
        if (p.name != c.parameter) continue;
        switch (p.type) {
            case AnimatorControllerParameterType::Trigger:
                // Any mode other than If asks for the trigger to be unset.
                return (c.mode == AnimatorConditionMode::If) == IsTriggerSet(id);
            case AnimatorControllerParameterType::Bool:
                return (c.mode == AnimatorConditionMode::If) == GetBool(id);
            case AnimatorControllerParameterType::Float: {
                float v = GetFloat(id);
                // Any mode other than Greater is treated as less-than. Both tests are strict, so a
                // value equal to the threshold passes neither.
                return c.mode == AnimatorConditionMode::Greater ? v > c.threshold : v < c.threshold;
            }
            case AnimatorControllerParameterType::Int: {
                int v = GetInteger(id);
                float f = static_cast<float>(v);
                switch (c.mode) {
                    case AnimatorConditionMode::Greater:
                        return f > c.threshold;
                    case AnimatorConditionMode::Less:
                        return f < c.threshold;
                    case AnimatorConditionMode::Equals:
                        // The threshold is stored as a float, so it is rounded to the nearest
                        // integer first: 2.9999 matches 3, where a plain cast would give 2.
                        return v == static_cast<int>(std::lround(c.threshold));
                    case AnimatorConditionMode::NotEqual:
                        return v != static_cast<int>(std::lround(c.threshold));
                    default:
                        return false;
                }
            }
        }
    }
    return false;
}

namespace {

// One clip's share of a layer's pose. The clip pointer is borrowed from the StateRun that holds
// it, and the times stay unwrapped because root motion counts the loop ends between them.
struct Contribution {
    const AnimationClip* clip;
    float prevTime, time;  // seconds, unwrapped
    bool loop;
    float weight;
};

float BlendFloat(const Animator& a, const std::string& param) {
    return a.GetFloat(param);
}

}  // namespace

// Everything below works on one PlayState; kept as members so they see the private parts.
namespace animdetail {

struct Access {
    // Seconds that one unit of normalized time takes. The result is always above 1e-6, with 1
    // standing in for an empty or missing clip, so callers can divide by it. The weights are
    // filled for blend trees only; a plain state leaves that vector untouched.
    static float StateLength(Animator& a, const AnimatorState& st, Animator::PlayState::StateRun& sr,
                             std::vector<float>* weights) {
        if (!st.isBlendTree()) {
            float len = sr.clip ? sr.clip->length : 0.0f;
            return len > 1e-6f ? len : 1.0f;
        }
        size_t n = st.children.size();
        std::vector<float> w(n, 0.0f);
        float v = BlendFloat(a, st.blendParameter);
        // The children must be sorted by rising threshold. A value outside their range plays the
        // nearest end child alone.
        if (n == 1 || v <= st.children.front().threshold) {
            w.front() = 1.0f;
        } else if (v >= st.children.back().threshold) {
            w.back() = 1.0f;
        } else {
            for (size_t i = 0; i + 1 < n; ++i) {
                float lo = st.children[i].threshold, hi = st.children[i + 1].threshold;
                if (v >= lo && v <= hi) {
                    // Thresholds 2 and 6 with v = 3 give t = 0.25, so the weights are 0.75 and
                    // 0.25. Equal neighbours do not divide by zero: with 0, 1, 1, 2 and v = 1 the
                    // first interval already matches with t = 1 and the loop ends.
                    float t = (v - lo) / (hi - lo);
                    w[i] = 1.0f - t;
                    w[i + 1] = t;
                    break;
                }
            }
        }
        float len = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            float cl = sr.children[i] ? sr.children[i]->length : 0.0f;
            if (cl <= 1e-6f) cl = 1.0f;
            // Averages the time each child takes at its own speed. Clips of 1.0 and 0.6 seconds at
            // speed 1 and equal weights give 0.8. The lower bound keeps a child of speed 0 from
            // dividing by zero.
            len += w[i] * cl / std::max(std::fabs(st.children[i].speed), 1e-3f);
        }
        if (weights) *weights = std::move(w);
        return len > 1e-6f ? len : 1.0f;
    }
};

}  // namespace animdetail

namespace {

// What a state is, and where it is in its time, for callers and behaviours.
AnimatorStateInfo InfoOf(Animator& a, Animator::PlayState& r, int layer, int state, float normalizedTime);

}  // namespace

// Does not build: it returns a default info until the layers belong to the assigned controller,
// since the indices would otherwise refer to a different one. During a fade this is still the
// outgoing state.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    const PlayState& r = *rt_;
    if (!runtimeAnimatorController || r.controller != runtimeAnimatorController.get() || layer < 0 ||
        layer >= static_cast<int>(r.layers.size()))
        return {};
    const auto& lr = r.layers[static_cast<size_t>(layer)];
    return InfoOf(const_cast<Animator&>(*this), *rt_, layer, lr.current, lr.norm);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    const PlayState& r = *rt_;
    if (!runtimeAnimatorController || r.controller != runtimeAnimatorController.get() || layer < 0 ||
        layer >= static_cast<int>(r.layers.size()) || r.layers[static_cast<size_t>(layer)].next < 0)
        return {};
    const auto& lr = r.layers[static_cast<size_t>(layer)];
    return InfoOf(const_cast<Animator&>(*this), *rt_, layer, lr.next, lr.nextNorm);
}

bool Animator::IsInTransition(int layer) const {
    const PlayState& r = *rt_;
    if (layer < 0 || layer >= static_cast<int>(r.layers.size())) return false;
    return r.layers[static_cast<size_t>(layer)].next >= 0;
}

int Animator::layerCount() const {
    return runtimeAnimatorController ? static_cast<int>(runtimeAnimatorController->layers.size()) : 0;
}

// Builds first, so the behaviours exist even before the first Update. The pointers are borrowed
// and last until the next rebuild.
std::vector<StateMachineBehaviour*> Animator::AllBehaviours() const {
    const_cast<Animator*>(this)->EnsureBuilt();
    std::vector<StateMachineBehaviour*> out;
    for (const auto& l : rt_->layers)
        for (const auto& s : l.states)
            for (const auto& b : s.behaviours) out.push_back(b.get());
    return out;
}

namespace {

// Does no range checks; layer and state must already be valid. For a blend tree the length follows
// the current parameter value, so it can differ between two calls.
AnimatorStateInfo InfoOf(Animator& a, Animator::PlayState& r, int layer, int state, float normalizedTime) {
    const AnimatorState& st =
        a.runtimeAnimatorController->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
    AnimatorStateInfo info;
    info.name = st.name;
    info.shortNameHash = Animator::StringToHash(st.name);
    info.normalizedTime = normalizedTime;
    info.speed = st.speed;
    info.loop = st.loop;
    info.length = animdetail::Access::StateLength(
        a, st, r.layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)], nullptr);
    return info;
}

// Enter and exit callbacks; the state info is built fresh for each.
void TellState(Animator& a, Animator::PlayState& r, int layer, int state, bool enter) {
    AnimatorStateInfo info = InfoOf(a, r, layer, state,
                                    r.layers[static_cast<size_t>(layer)].current == state
                                        ? r.layers[static_cast<size_t>(layer)].norm
                                        : r.layers[static_cast<size_t>(layer)].nextNorm);
    // Index access each time: a callback may not keep the vector stable (it cannot rebuild
    // it, but stay safe).
    auto& behaviours = r.layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)].behaviours;
    for (size_t i = 0; i < behaviours.size(); ++i) {
        if (enter)
            behaviours[i]->OnStateEnter(a, info, layer);
        else
            behaviours[i]->OnStateExit(a, info, layer);
    }
}

// The index of a state of a layer the animator plays, or -1.
int StateIndex(const Animator& a, const Animator::PlayState& r, int layer, std::string_view stateName) {
    // Checks the layer against the built layers, so EnsureBuilt has to run first, as it does in
    // Play and CrossFade.
    const AnimatorController* c = a.runtimeAnimatorController.get();
    if (!c || layer < 0 || layer >= static_cast<int>(r.layers.size())) return -1;
    return c->layers[static_cast<size_t>(layer)].FindState(std::string(stateName));
}

}  // namespace

// Switches at once, ending a running fade. Exit callbacks for the current and the incoming state
// come before the change and the enter callback after it, also when the state restarts itself. The
// pose follows at the next Update.
bool Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    EnsureBuilt();
    int s = StateIndex(*this, *rt_, layer, stateName);
    if (s < 0) return false;
    auto& lr = rt_->layers[static_cast<size_t>(layer)];
    // A layer that has not started has entered no state, so nothing is told to exit. Setting
    // started below also stops Update from entering the default state over this one.
    if (lr.started) {
        TellState(*this, *rt_, layer, lr.current, false);
        if (lr.next >= 0) TellState(*this, *rt_, layer, lr.next, false);
    }
    lr.started = true;
    lr.current = s;
    // Both times are equal, so a start at 0.5 does not hand out the skipped first half as root
    // motion.
    lr.norm = lr.prevNorm = normalizedTime;
    lr.next = -1;
    TellState(*this, *rt_, layer, s, true);
    return true;
}

bool Animator::CrossFade(std::string_view stateName, float duration, int layer) {
    EnsureBuilt();
    int s = StateIndex(*this, *rt_, layer, stateName);
    if (s < 0) return false;
    auto& lr = rt_->layers[static_cast<size_t>(layer)];
    // A fade needs a running state to fade from and a free next slot. Without them, or with no
    // duration, the switch is immediate, which also cuts short a fade in progress.
    if (!lr.started || duration <= 0.0f || lr.next >= 0) return Play(stateName, layer);
    lr.next = s;
    lr.nextNorm = lr.nextPrevNorm = 0.0f;
    lr.fade = 0.0f;
    lr.fadeDuration = duration;
    TellState(*this, *rt_, layer, s, true);
    return true;
}

// Advances every layer, finishes fades, picks transitions and then evaluates the pose.
void Animator::Update(float deltaTime) {
    // Cleared before the early return, so a step that is refused reports no root motion instead of
    // the last one's.
    deltaPosition_ = Vector3::zero();
    deltaRotation_ = Quaternion::identity();
    EnsureBuilt();
    const AnimatorController* c = runtimeAnimatorController.get();
    // One NaN or infinite step would stay in the normalized times for good. A step of zero is
    // allowed and still evaluates the pose.
    if (!c || !std::isfinite(deltaTime) || deltaTime < 0.0f) return;
    PlayState& r = *rt_;
    r.stepping = true;
    // The destructor clears the flag however the step ends, and covers Evaluate and its root
    // motion callback too.
    struct EndStep {
        PlayState& r;
        ~EndStep() { r.stepping = false; }
    } endStep{r};
    // speed scales the fades as well as the states: at 0.5 a fade of 0.2 seconds takes 0.4.
    float dt = deltaTime * speed;
    for (int li = 0; li < static_cast<int>(r.layers.size()); ++li) {
        auto& lr = r.layers[static_cast<size_t>(li)];
        const auto& layer = c->layers[static_cast<size_t>(li)];
        auto tell = [&](int state, bool enter) { TellState(*this, r, li, state, enter); };
        if (!lr.started) {
            lr.started = true;
            lr.current = layer.defaultState;
            lr.norm = lr.prevNorm = 0.0f;
            tell(lr.current, true);
        }
        // A 2 second state at speed 1 moves by 0.25 for a dt of 0.5. The length is measured anew
        // each step, so a blend tree keeps its phase while its parameter changes its length.
        auto advance = [&](int state, float& norm, float& prev) {
            const AnimatorState& st = layer.states[static_cast<size_t>(state)];
            float len =
                animdetail::Access::StateLength(*this, st, lr.states[static_cast<size_t>(state)], nullptr);
            prev = norm;
            norm += dt * st.speed / len;
        };
        advance(lr.current, lr.norm, lr.prevNorm);
        if (lr.next >= 0) {
            advance(lr.next, lr.nextNorm, lr.nextPrevNorm);
            lr.fade += dt;
            if (lr.fade >= lr.fadeDuration) {
                int old = lr.current;
                lr.current = lr.next;
                lr.norm = lr.nextNorm;
                lr.prevNorm = lr.nextPrevNorm;
                // Cleared before the exit callback, so a CrossFade made from there finds the slot
                // free. It also lets transitions be tested in this same step.
                lr.next = -1;
                tell(old, false);
            }
        }
        // Transitions are not tested during a fade, so a fade is cut short by Play or CrossFade,
        // not by another transition.
        if (lr.next < 0) {
            // Transitions from any state come first, then those of the current state.
            for (int pass = 0; pass < 2 && lr.next < 0; ++pass) {
                for (const auto& t : layer.transitions) {
                    // Within a pass the order of the list is the priority, as the first match ends
                    // it. An immediate switch leaves next at -1, so the second pass then looks at
                    // the transitions of the new state.
                    if (pass == 0 ? t.from != -1 : t.from != lr.current) continue;
                    if (t.from == -1 && t.to == lr.current && !t.canTransitionToSelf) continue;
                    if (t.hasExitTime) {
                        // For a looping state an exit time below 1 comes round in every loop and
                        // is met only in the step that crosses it. With 0.75, going from 1.70 to
                        // 1.80 gives floor(1.05) > floor(0.95) and passes; 1.80 to 1.90 does not.
                        // Otherwise the test stays true once the time is reached.
                        const AnimatorState& st = layer.states[static_cast<size_t>(lr.current)];
                        bool ok = st.loop && t.exitTime < 1.0f ? std::floor(lr.norm - t.exitTime) >
                                                                     std::floor(lr.prevNorm - t.exitTime)
                                                               : lr.norm >= t.exitTime;
                        if (!ok) continue;
                    }
                    // A transition without conditions passes here, so its exit time, if it has
                    // one, is all that holds it back.
                    bool all = true;
                    for (const auto& cond : t.conditions)
                        if (!ConditionHolds(cond)) {
                            all = false;
                            break;
                        }
                    // Triggers are spent only past this point, so one paired with a failing
                    // condition stays set for a later step. They are spent before the callbacks
                    // run, so a trigger set by a callback is not lost.
                    if (!all) continue;
                    // The triggers this transition used are spent.
                    for (const auto& cond : t.conditions)
                        for (const auto& p : parameters)
                            if (p.name == cond.parameter &&
                                p.type == AnimatorControllerParameterType::Trigger)
                                ConsumeTrigger(StringToHash(cond.parameter));
                    if (t.duration <= 0.0f) {
                        int old = lr.current;
                        lr.current = t.to;
                        lr.norm = lr.prevNorm = 0.0f;
                        tell(old, false);
                        tell(t.to, true);
                    } else {
                        // With a fade the new state is entered now, and the old one exits when the
                        // fade completes; an immediate switch does both at once, exit first.
                        lr.next = t.to;
                        lr.nextNorm = lr.nextPrevNorm = 0.0f;
                        lr.fade = 0.0f;
                        lr.fadeDuration = t.duration;
                        tell(t.to, true);
                    }
                    break;
                }
            }
        }
    }
    Evaluate();
}

}  // namespace engine

namespace engine {

// Paths that lead to the same transform share one binding, so their values blend instead of
// overwriting each other. A new binding can move the vector's storage, so hold no reference into
// bindings across this call.
int Animator::BindingFor(const std::string& path) {
    PlayState& r = *rt_;
    if (auto it = r.bindingByPath.find(path); it != r.bindingByPath.end()) return it->second;
    Transform* t = FindBone(transform(), path);
    int idx = -1;
    if (t) {
        for (size_t i = 0; i < r.bindings.size(); ++i)
            if (r.bindings[i].transform.get() == t) idx = static_cast<int>(i);
        if (idx < 0) {
            PlayState::Binding b;
            b.transform = t;
            // Taken once, when the transform is bound, and not refreshed by later steps, so
            // animated values do not creep into the rest pose.
            b.restPos = t->localPosition();
            b.restRot = t->localRotation();
            b.restScale = t->localScale();
            r.bindings.push_back(b);
            idx = static_cast<int>(r.bindings.size()) - 1;
        }
    }
    r.bindingByPath.emplace(path, idx);
    return idx;
}

// Gathers each layer's weighted clips, sums them per binding and blends the result over the layers
// below, then writes each transform once and works out root motion. The controller must not be
// null; Update checks that.
void Animator::Evaluate() {
    PlayState& r = *rt_;
    const AnimatorController* c = runtimeAnimatorController.get();
    if (r.rootBinding < 0) {
        const std::string& root = rootMotionBone.empty() ? c->rootBone : rootMotionBone;
        if (!root.empty()) r.rootBinding = BindingFor(root);
        if (r.rootBinding < 0) r.rootBinding = -2;  // none: looked once
    }
    for (auto& b : r.bindings) b.touchedPos = b.touchedRot = b.touchedScale = false;
    r.rootDelta = Vector3::zero();
    r.rootRotDelta = Vector4(0, 0, 0, 0);
    r.rootWeight = 0.0f;
    std::vector<Contribution> parts;
    std::vector<float> weights;
    for (int li = 0; li < static_cast<int>(r.layers.size()); ++li) {
        auto& lr = r.layers[static_cast<size_t>(li)];
        const auto& layer = c->layers[static_cast<size_t>(li)];
        parts.clear();
        // Every child of a blend tree gets the same normalized time scaled by its own length,
        // which keeps their cycles aligned: at 0.5, clips of 1.0 and 0.6 seconds are read at 0.5
        // and 0.3. A child weight of 0.4 in a state faded in to 0.25 counts 0.1.
        auto gather = [&](int state, float prevNorm, float norm, float weight) {
            if (weight <= 0.0f) return;
            const AnimatorState& st = layer.states[static_cast<size_t>(state)];
            auto& sr = lr.states[static_cast<size_t>(state)];
            if (!st.isBlendTree()) {
                if (!sr.clip) return;
                float len = sr.clip->length;
                parts.push_back({sr.clip.get(), prevNorm * len, norm * len, st.loop, weight});
                return;
            }
            animdetail::Access::StateLength(*this, st, sr, &weights);
            for (size_t i = 0; i < weights.size(); ++i) {
                if (weights[i] <= 0.0f || !sr.children[i]) continue;
                float len = sr.children[i]->length;
                parts.push_back(
                    {sr.children[i].get(), prevNorm * len, norm * len, st.loop, weight * weights[i]});
            }
        };
        // 0.05 seconds into a fade of 0.2 gives 0.25 for the incoming state and 0.75 for the
        // outgoing one.
        float w =
            lr.next >= 0 && lr.fadeDuration > 0.0f ? std::clamp(lr.fade / lr.fadeDuration, 0.0f, 1.0f) : 0.0f;
        gather(lr.current, lr.prevNorm, lr.norm, 1.0f - w);
        if (lr.next >= 0) gather(lr.next, lr.nextPrevNorm, lr.nextNorm, w);

        for (auto& b : r.bindings) {
            b.pos = b.scale = Vector3::zero();
            b.rot = Vector4(0, 0, 0, 0);
            b.wPos = b.wRot = b.wScale = 0.0f;
        }
        for (const Contribution& p : parts) {
            auto& map = r.clipBindings[p.clip];
            // Filled on the clip's first use. All tracks are bound before the loop below takes
            // references into bindings, since binding may reallocate them.
            if (map.size() != p.clip->tracks.size()) {
                map.clear();
                for (const auto& t : p.clip->tracks) map.push_back(BindingFor(t.path));
            }
            float len = p.clip->length;
            // With a length of 2, a looping time of 5 becomes 1 and -0.5 becomes 1.5, while
            // without looping they clamp to 2 and 0.
            auto wrap = [&](float t) {
                if (len <= 0.0f) return 0.0f;
                if (!p.loop) return std::clamp(t, 0.0f, len);
                float m = std::fmod(t, len);
                return m < 0.0f ? m + len : m;
            };
            float t = wrap(p.time);
            for (size_t ti = 0; ti < p.clip->tracks.size(); ++ti) {
                int bi = map[ti];
                if (bi < 0) continue;
                const AnimationTrack& tr = p.clip->tracks[ti];
                auto& b = r.bindings[static_cast<size_t>(bi)];
                // Root motion comes from the base layer alone; on higher layers the root bone is
                // an ordinary bone.
                bool isRoot = bi == r.rootBinding && li == 0;
                switch (tr.property) {
                    case TrackProperty::Position: {
                        Vector3 v = tr.SamplePosition(t);
                        if (isRoot) {
                            // Horizontal motion leaves the pose for root motion; the bob stays.
                            Vector3 start = tr.SamplePosition(0.0f);
                            float prev = p.prevTime, cur = p.time;
                            Vector3 d;
                            if (p.loop && len > 0.0f) {
                                // Adds a full loop's travel for each loop end crossed. For a 1
                                // second clip moving 1.5 units, 0.9 to 1.1 gives 0.15 - 1.35 + 1.5
                                // = 0.3. Played backwards the count is -1 and the result -0.3.
                                float loops = std::floor(cur / len) - std::floor(prev / len);
                                d = tr.SamplePosition(t) - tr.SamplePosition(wrap(prev)) +
                                    (tr.SamplePosition(len) - start) * loops;
                            } else {
                                d = tr.SamplePosition(wrap(cur)) - tr.SamplePosition(wrap(prev));
                            }
                            // Collected even when applyRootMotion is off, so the delta can still
                            // be read; only the pinning of the pose depends on the flag.
                            r.rootDelta += Vector3(d.x, 0.0f, d.z) * p.weight;
                            if (applyRootMotion) v = Vector3(start.x, v.y, start.z);
                        }
                        b.pos += v * p.weight;
                        b.wPos += p.weight;
                        break;
                    }
                    case TrackProperty::Rotation: {
                        Quaternion q = tr.SampleRotation(t);
                        if (isRoot) {
                            Quaternion start = tr.SampleRotation(0.0f);
                            float prev = p.prevTime, cur = p.time;
                            Quaternion qp = tr.SampleRotation(wrap(prev));
                            // The turn from the previous to the current sample, multiplied on the
                            // left and therefore in the parent's space. When a loop end was
                            // crossed, the rest of the old loop is followed by the start of the
                            // new one: for a clip turning 90 degrees, 80 to 10 gives 10 + 10 = 20.
                            Quaternion d = q * Quaternion::Inverse(qp);
                            if (p.loop && len > 0.0f && std::floor(cur / len) > std::floor(prev / len))
                                d = (q * Quaternion::Inverse(start)) *
                                    (tr.SampleRotation(len) * Quaternion::Inverse(qp));
                            AddRotation(r.rootRotDelta, d, p.weight);
                            r.rootWeight += p.weight;
                            if (applyRootMotion) q = start;
                        }
                        AddRotation(b.rot, q, p.weight);
                        b.wRot += p.weight;
                        break;
                    }
                    case TrackProperty::Scale:
                        b.scale += tr.SamplePosition(t) * p.weight;
                        b.wScale += p.weight;
                        break;
                }
            }
        }
        // The base layer ignores its weight and always counts in full.
        float layerWeight = li == 0 ? 1.0f : layer.weight;
        for (auto& b : r.bindings) {
            Transform* tf = b.transform.get();
            if (!tf) continue;
            if (b.wPos > 0.0f) {
                // The base is what the lower layers produced, or the rest pose if none touched
                // this bone.
                Vector3 base = b.touchedPos ? b.finalPos : b.restPos;
                // The base fills the missing weight: a value of 4 at weight 0.25 over a base of 2
                // gives 1 + 1.5 = 2.5. Above 1, as when two tracks reach one bone, the sum is
                // averaged instead. A layer weight of 0.5 then yields 2.25.
                Vector3 v = b.pos + base * std::max(0.0f, 1.0f - b.wPos);
                if (b.wPos > 1.0f) v = b.pos / b.wPos;
                b.finalPos = Vector3::Lerp(base, v, layerWeight);
                b.touchedPos = true;
            }
            if (b.wRot > 0.0f) {
                Quaternion base = b.touchedRot ? b.finalRot : b.restRot;
                Vector4 acc = b.rot;
                // Only missing weight is filled in; a sum above 1 needs no division because
                // normalizing removes the scale.
                if (b.wRot < 1.0f) AddRotation(acc, base, 1.0f - b.wRot);
                b.finalRot = Quaternion::Slerp(base, NormalizeAcc(acc), layerWeight);
                b.touchedRot = true;
            }
            if (b.wScale > 0.0f) {
                Vector3 base = b.touchedScale ? b.finalScale : b.restScale;
                Vector3 v = b.scale + base * std::max(0.0f, 1.0f - b.wScale);
                if (b.wScale > 1.0f) v = b.scale / b.wScale;
                b.finalScale = Vector3::Lerp(base, v, layerWeight);
                b.touchedScale = true;
            }
        }
    }
    for (auto& b : r.bindings) {
        Transform* tf = b.transform.get();
        if (!tf) continue;
        // Written after all layers are blended, and only for channels some clip touched, so values
        // set elsewhere on the other channels stay.
        if (b.touchedPos && b.touchedRot)
            tf->SetLocalPositionAndRotation(b.finalPos, b.finalRot);
        else if (b.touchedPos)
            tf->set_localPosition(b.finalPos);
        else if (b.touchedRot)
            tf->set_localRotation(b.finalRot);
        if (b.touchedScale) tf->set_localScale(b.finalScale);
    }
    // Root motion: the root bone's motion in its parent's space, handed out in world space.
    if (r.rootBinding >= 0) {
        Transform* root = r.bindings[static_cast<size_t>(r.rootBinding)].transform.get();
        Transform* space = root ? root->parent() : nullptr;
        Quaternion dq = r.rootWeight > 0.0f ? NormalizeAcc(r.rootRotDelta) : Quaternion::identity();
        if (space) {
            deltaPosition_ = space->TransformVector(r.rootDelta);
            Quaternion sr = space->rotation();
            // Conjugating by the parent's rotation expresses the same turn about world axes.
            // Without a parent the local space is already world space and the deltas pass through.
            deltaRotation_ = sr * dq * Quaternion::Inverse(sr);
        } else {
            deltaPosition_ = r.rootDelta;
            deltaRotation_ = dq;
        }
    }
    // The deltas are complete by now. A callback replaces the built-in move, so nothing moves the
    // object here unless the callback does.
    if (applyRootMotion) {
        if (onAnimatorMove)
            onAnimatorMove(*this);
        else
            ApplyBuiltinRootMotion();
    }
}

void Animator::ApplyBuiltinRootMotion() {
    Transform* t = transform();
    // The rotation delta is in world space and so goes on the left; on the right it would turn
    // about the object's own axes.
    t->SetPositionAndRotation(t->position() + deltaPosition_, deltaRotation_ * t->rotation());
}

}  // namespace engine
