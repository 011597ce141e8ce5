#pragma once
// Plays an AnimatorController on the transforms under its object: per layer a current state
// (and, while cross-fading, the next one), clips sampled and blended into the bones' local
// poses, transitions taken on parameter conditions and exit time, state behaviours told of
// entered and left states, and root motion (the root bone's per-step motion handed out as
// deltaPosition / deltaRotation). Parameters are named bools, floats, ints and triggers, read
// and written by name or by id (StringToHash of the name).
//
//   auto* anim = go->AddComponent<engine::Animator>();
//   anim->AddParameter("Steer", engine::AnimatorControllerParameterType::Float);
//   anim->SetFloat("Steer", 0.5f);
//   anim->SetFloat(engine::Animator::StringToHash("Steer"), 1.0f, 0.1f, dt);  // damped
//
//   anim->runtimeAnimatorController = engine::Resources::Load<engine::AnimatorController>("Characters/Hero");
//   anim->applyRootMotion = true;
//   anim->onAnimatorMove = [&](engine::Animator& a) { mover->Move(a.deltaPosition()); };
//
// Every enabled animator steps after Update by the frame time times `speed`; Update(dt) steps
// one by hand. With applyRootMotion and no onAnimatorMove hook, the motion moves this object.
// Parameters are declared by the controller, in `parameters` (scene and prefab files) or with
// AddParameter.
// Writing or reading an undeclared parameter, or one of another kind, does nothing (a neutral
// value is read) and logs one warning per animator and parameter.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Transform;

class Animator : public Component {
    ENGINE_COMPONENT(Animator)
public:
    // Declared parameters with their start values.
    std::vector<AnimatorControllerParameter> parameters;
    float speed = 1.0f;
    std::shared_ptr<AnimatorController> runtimeAnimatorController;
    bool applyRootMotion = false;
    // The transform whose motion is root motion (a path or name under this object); empty
    // takes the controller's "rootBone".
    std::string rootMotionBone;
    ENGINE_FIELDS(parameters, speed, runtimeAnimatorController, applyRootMotion, rootMotionBone)

    Animator();
    ~Animator() override;

    // ---- playback ----
    using Component::Update;
    // One animation step of `deltaTime` seconds (times `speed`).
    void Update(float deltaTime);
    // A clip the controller's states may name, found before any resource of that name.
    void AddClip(std::shared_ptr<AnimationClip> clip, std::string name = "");
    // Jumps to a state (no fade); false when the layer has no such state.
    bool Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);
    // Fades to a state over `duration` seconds.
    bool CrossFade(std::string_view stateName, float duration, int layer = 0);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    int layerCount() const;
    bool hasController() const { return runtimeAnimatorController != nullptr; }

    // ---- root motion ----
    // The root bone's motion over the last step, in world space.
    Vector3 deltaPosition() const { return deltaPosition_; }
    Quaternion deltaRotation() const { return deltaRotation_; }
    // Called after each step while applyRootMotion is on, instead of moving this object: the
    // hook may apply the deltas itself (through a character mover, say) or ignore them.
    std::function<void(Animator&)> onAnimatorMove;
    // What happens without a hook: this object moves and turns by the deltas.
    void ApplyBuiltinRootMotion();

    // ---- state behaviours ----
    template <class T>
    T* GetBehaviour() const {
        for (StateMachineBehaviour* b : AllBehaviours())
            if (auto* t = dynamic_cast<T*>(b)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetBehaviours() const {
        std::vector<T*> out;
        for (StateMachineBehaviour* b : AllBehaviours())
            if (auto* t = dynamic_cast<T*>(b)) out.push_back(t);
        return out;
    }
    std::vector<StateMachineBehaviour*> AllBehaviours() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // A stable id of a parameter name (CRC-32 of its bytes, as a signed int).
    static int StringToHash(std::string_view name);

    // Declares a parameter (a second declaration of the same name changes nothing).
    void AddParameter(std::string name, AnimatorControllerParameterType type, float defaultFloat = 0.0f,
                      int defaultInt = 0, bool defaultBool = false);
    bool HasParameter(std::string_view name) const { return HasParameter(StringToHash(name)); }
    bool HasParameter(int id) const;
    int parameterCount() const { return static_cast<int>(parameters.size()); }

    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value, name); }
    void SetFloat(int id, float value) { SetFloat(id, value, {}); }
    // Moves toward `value` with a critically damped spring that takes about `dampTime` seconds
    // (a smooth follow); a dampTime of 0 or less sets the value at once.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
        SetFloatDamped(StringToHash(name), value, dampTime, deltaTime, name);
    }
    void SetFloat(int id, float value, float dampTime, float deltaTime) {
        SetFloatDamped(id, value, dampTime, deltaTime, {});
    }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name), name); }
    float GetFloat(int id) const { return GetFloat(id, {}); }

    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value, name); }
    void SetBool(int id, bool value) { SetBool(id, value, {}); }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name), name); }
    bool GetBool(int id) const { return GetBool(id, {}); }

    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value, name); }
    void SetInteger(int id, int value) { SetInteger(id, value, {}); }
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name), name); }
    int GetInteger(int id) const { return GetInteger(id, {}); }

    // A trigger stays set until a state takes it (ConsumeTrigger) or it is reset.
    void SetTrigger(std::string_view name) { SetTriggerValue(StringToHash(name), true, name); }
    void SetTrigger(int id) { SetTriggerValue(id, true, {}); }
    void ResetTrigger(std::string_view name) { SetTriggerValue(StringToHash(name), false, name); }
    void ResetTrigger(int id) { SetTriggerValue(id, false, {}); }
    bool IsTriggerSet(int id) const;
    bool IsTriggerSet(std::string_view name) const { return IsTriggerSet(StringToHash(name)); }
    // True once per SetTrigger: clears the trigger it reports.
    bool ConsumeTrigger(int id);
    bool ConsumeTrigger(std::string_view name) { return ConsumeTrigger(StringToHash(name)); }

    // Every parameter back to its start value, the bones found again and every layer back to
    // its default state.
    void Rebind();
    // Whether a trigger, bool, float or int condition holds now.
    bool ConditionHolds(const AnimatorCondition& c) const;

    // Internal: the playing state of the layers and the bound bones.
    struct PlayState;

private:
    std::unique_ptr<PlayState> rt_;
    void Evaluate();
    int BindingFor(const std::string& path);
    // Whether the controller changed since the states were built (its parameters then wait to
    // be declared).
    bool NeedsBuild() const;
    Vector3 deltaPosition_;
    Quaternion deltaRotation_ = Quaternion::identity();
    void EnsureBuilt();

    struct Value {
        AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
        std::string name;
        float f = 0.0f;
        int i = 0;
        bool b = false;
        float dampVelocity = 0.0f;
    };
    // The live value of a declared parameter of `type`; null (with one warning) otherwise.
    Value* Find(int id, AnimatorControllerParameterType type, std::string_view name) const;
    void SetFloat(int id, float value, std::string_view name);
    void SetFloatDamped(int id, float value, float dampTime, float deltaTime, std::string_view name);
    float GetFloat(int id, std::string_view name) const;
    void SetBool(int id, bool value, std::string_view name);
    bool GetBool(int id, std::string_view name) const;
    void SetInteger(int id, int value, std::string_view name);
    int GetInteger(int id, std::string_view name) const;
    void SetTriggerValue(int id, bool value, std::string_view name);
    void Warn(int id, std::string_view name, std::string_view what) const;

    // Built lazily from `parameters`, so fields read from files after creation count too.
    mutable std::unordered_map<int, Value> values_;
    mutable size_t built_ = 0;
    mutable std::set<int> warned_;
};

}  // namespace engine
