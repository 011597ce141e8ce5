#pragma once
// The parameters of an animation state machine, as the code that drives a model sees them:
// named bools, floats, ints and triggers, read and written by name or by id (StringToHash of
// the name). No clips or states are played here; a model's states read these values.
//
//   auto* anim = go->AddComponent<engine::Animator>();
//   anim->AddParameter("Steer", engine::AnimatorControllerParameterType::Float);
//   anim->SetFloat("Steer", 0.5f);
//   anim->SetFloat(engine::Animator::StringToHash("Steer"), 1.0f, 0.1f, dt);  // damped
//
// Parameters are declared in `parameters` (scene and prefab files) or with AddParameter.
// Writing or reading an undeclared parameter, or one of another kind, does nothing (a neutral
// value is read) and logs one warning per animator and parameter.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
    ENGINE_FIELDS(name, type, defaultFloat, defaultInt, defaultBool)
};

class Animator : public Component {
    ENGINE_COMPONENT(Animator)
public:
    // Declared parameters with their start values.
    std::vector<AnimatorControllerParameter> parameters;
    float speed = 1.0f;
    ENGINE_FIELDS(parameters, speed)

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

    // Every parameter back to its start value.
    void Rebind();

private:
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
