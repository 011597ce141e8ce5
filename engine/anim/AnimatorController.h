#pragma once
// The state machine an Animator plays: parameters, and layers of states (a clip or a blend
// tree on one float each, with speed and loop) joined by transitions on parameter conditions,
// exit time and cross-fade. Content files: content/<path>.controller.json
//
//   {"clipSource": "Characters/Hero",            // model whose clips states name ("Walk")
//    "rootBone": "Hips",                         // transform whose motion is root motion
//    "parameters": [{"name": "Speed", "type": "float"}, {"name": "Jump", "type": "trigger"},
//                   {"name": "Custom-Anim-Id", "type": "int", "default": -1}],
//    "layers": [{"name": "Base", "defaultState": "Locomotion",
//      "states": [{"name": "Locomotion", "blendTree": {"parameter": "Speed",
//                    "children": [{"clip": "Idle", "threshold": 0}, {"clip": "Run", "threshold": 1}]},
//                  "behaviours": ["MyResetter"]},
//                 {"name": "Jump", "clip": "Jump", "loop": false, "speed": 1}],
//      "transitions": [{"from": "Locomotion", "to": "Jump", "duration": 0.1,
//                       "conditions": [{"parameter": "Jump", "mode": "if"}]},
//                      {"from": "Jump", "to": "Locomotion", "exitTime": 0.9, "duration": 0.2},
//                      {"from": "Any", "to": "Dance1", "conditions": [
//                          {"parameter": "Custom-Anim-Id", "mode": "equals", "threshold": 1}]}]}]}
//
// Condition modes: "if" / "ifNot" (bool, trigger), "greater" / "less" (float, int),
// "equals" / "notEqual" (int). "exitTime" is in normalised state time (1 = one pass of the
// clip) and may stand alone or with conditions; "duration" is the cross-fade in seconds.
// Clip names are looked up on the animator first (Animator::AddClip), then as
// "<clipSource>#<name>", then as a resource path of their own.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"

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

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    int from = -1;  // state index; -1 is any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;             // normalised
    float duration = 0.0f;             // seconds
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct BlendTreeChild {
    std::string clip;
    float threshold = 0.0f;
    float speed = 1.0f;
};

struct AnimatorState {
    std::string name;
    std::string clip;  // empty for a blend tree or an empty state
    float speed = 1.0f;
    bool loop = true;
    std::string blendParameter;            // set for a 1D blend tree
    std::vector<BlendTreeChild> children;  // ascending thresholds
    std::vector<std::string> behaviours;   // registered behaviour type names
    bool isBlendTree() const { return !blendParameter.empty(); }
};

struct AnimatorControllerLayer {
    std::string name;
    float weight = 1.0f;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int FindState(const std::string& stateName) const;
};

class AnimatorController : public Asset {
public:
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;
    std::string clipSource;
    std::string rootBone;
    bool isPlaceholder = false;

    // Reads a controller description; false with `error` naming the field when malformed.
    bool ReadJson(const Json& j, std::string& error);
    // content/<path>.controller.json: missing reads as null; broken logs one error and gives
    // the placeholder (one layer with one empty state).
    static std::shared_ptr<AnimatorController> LoadFromContent(const std::string& path);
    static std::shared_ptr<AnimatorController> Placeholder(const std::string& path = "");
};

template <>
std::shared_ptr<AnimatorController> LoadAssetForField<AnimatorController>(const std::string& path,
                                                                          ReadContext& ctx);

namespace detail {
bool RegisterAnimatorControllerLoader();
inline const bool animatorControllerLoaderRegistered = RegisterAnimatorControllerLoader();
}  // namespace detail

}  // namespace engine
