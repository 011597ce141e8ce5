#pragma once
// Code that runs when an animator's state is entered or left. A controller names behaviour
// types per state ("behaviours": ["MyResetter"]); each animator makes its own instances, which
// the game finds with Animator::GetBehaviour<T>() to give them their references.
//
//   class MyResetter : public engine::StateMachineBehaviour {
//   public:
//       void OnStateEnter(engine::Animator& a, const engine::AnimatorStateInfo&, int) override { ... }
//   };
//   ENGINE_STATE_BEHAVIOUR(MyResetter)   // in the .cpp: registers the type name
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Animator;

struct AnimatorStateInfo {
    std::string name;
    int shortNameHash = 0;
    float normalizedTime = 0.0f;  // 1 = one pass of the clip; keeps counting on loops
    float length = 0.0f;          // seconds of one pass
    float speed = 1.0f;
    bool loop = true;
    bool IsName(std::string_view stateName) const { return name == stateName; }
};

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
    virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}

    using Factory = std::function<std::unique_ptr<StateMachineBehaviour>()>;
    static bool Register(std::string typeName, Factory factory);
    // Null for an unregistered name.
    static std::unique_ptr<StateMachineBehaviour> Create(const std::string& typeName);
};

#define ENGINE_STATE_BEHAVIOUR(Type)                                                                       \
    namespace {                                                                                            \
    const bool Type##_behaviourRegistered = ::engine::StateMachineBehaviour::Register(                     \
        #Type, [] { return std::unique_ptr<::engine::StateMachineBehaviour>(std::make_unique<Type>()); }); \
    }

}  // namespace engine
