#pragma once
// The device's back button for the whole game: one stack of closing actions. A back press
// runs and removes the top action; with nothing stacked the fallback runs (the quit
// confirmation). A gate refuses presses for a while (animations, blocking waits). The back
// key is read as Escape once per frame. Main thread only.
//
//   XQ::BackManager::RegisterBack([this] { Hide(); });   // when opened
//   XQ::BackManager::RemoveBack();                        // when closed by its own button
//   XQ::BackManager::SetCanBack(false, nullptr);          // ... and (true, nullptr) when done
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Common/Util/Singleton.h"

namespace XQ {

class BackManager : public Common::Singleton<BackManager> {
public:
    ENGINE_COMPONENT(BackManager)

    // Whether a press on an empty stack runs the fallback.
    static inline bool LastBackCallEnabled = true;
    // Whether a single-mode scene load empties the stack.
    static inline bool RemoveAllOnSceneLoad = true;

    static void Init(VoidCallback lastBackCall, bool lastBackCallEnabled, bool removeAllOnSceneLoad);
    // One back press: true when an action (or the fallback) was taken. The action runs after
    // it has been removed, so it may register or remove entries itself.
    static bool PerformBack();
    // Pushes an action (an empty one is allowed: a press consumes it and runs nothing).
    static void RegisterBack(VoidCallback backCall);
    // Drops the top action without running it.
    static void RemoveBack();
    static void RemoveAll();
    static bool CanBack();
    // Sets the gate and the refused-press callback (both on every call).
    static void SetCanBack(bool canBack, VoidCallback backCall);
    static void SetLastBackCall(VoidCallback lastBackCall);
    // Entries on the stack (diagnostics and tests).
    static int Count();

    void Initialize(bool lastBackCallEnabled, VoidCallback lastCall, bool removeAllOnSceneLoad);

    void Update() override;

private:
    void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);

    std::vector<VoidCallback> backCalls;
    VoidCallback lastBackCall;
    bool canBack = true;
    VoidCallback canNotBackCall;
    engine::Subscription sceneLoadedSubscription;
};

}  // namespace XQ
