/*
 * Turns an Escape press or a direct PerformBack call into one outcome: the refused callback while
 * the gate is shut, else the newest stacked action, else the fallback. The static functions that
 * touch the stack, gate or callbacks fetch the manager through Manager() and check it for null
 * first. Scene loads empty the stack only once Initialize has subscribed to them.
 */
#include "game/Common/Util/BackManager/BackManager.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/input/Input.h"

namespace XQ {

namespace {
// The two flags are statics and outlive any manager object, so a reset hook puts them back to
// true; the local flag keeps that hook from being added twice.
void AddStaticsReset() {
    static bool added = false;
    if (added) return;
    added = true;
    engine::PlayerLoop::AddResetHook([] {
        BackManager::LastBackCallEnabled = true;
        BackManager::RemoveAllOnSceneLoad = true;
    });
}
BackManager* Manager() {
    AddStaticsReset();
    return BackManager::Instance();
}
}  // namespace

void BackManager::Init(VoidCallback lastBackCall, bool lastBackCallEnabled, bool removeAllOnSceneLoad) {
    if (BackManager* m = Manager())
        m->Initialize(lastBackCallEnabled, std::move(lastBackCall), removeAllOnSceneLoad);
}

void BackManager::Initialize(bool lastBackCallEnabled, VoidCallback lastCall, bool removeAllOnSceneLoad) {
    LastBackCallEnabled = lastBackCallEnabled;
    RemoveAllOnSceneLoad = removeAllOnSceneLoad;
    lastBackCall = std::move(lastCall);
    // One subscription however often this runs.
    sceneLoadedSubscription = engine::Subscription(
        engine::SceneManager::sceneLoaded,
        [this](engine::Scene scene, engine::LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
}

bool BackManager::PerformBack() {
    BackManager* m = Manager();
    if (!m) return false;
    if (!m->canBack) {
        VoidCallback refused = m->canNotBackCall;  // a copy: the callback may call SetCanBack
        refused.Invoke();
        return false;
    }
    if (!m->backCalls.empty()) {
        // Moved out and popped before the call, because a RegisterBack inside the action may
        // reallocate the vector under a callback still running. With A and then B stacked, a press
        // runs B and leaves A.
        VoidCallback top = std::move(m->backCalls.back());
        m->backCalls.pop_back();
        top.Invoke();
        return true;
    }
    if (!LastBackCallEnabled) return false;
    // Copied, since the fallback may itself call SetLastBackCall. The true returned below means
    // that the fallback was enabled, not that one had been set.
    VoidCallback fallback = m->lastBackCall;
    fallback.Invoke();
    return true;
}

void BackManager::RegisterBack(VoidCallback backCall) {
    if (BackManager* m = Manager()) m->backCalls.push_back(std::move(backCall));
}

void BackManager::RemoveBack() {
    BackManager* m = Manager();
    if (m && !m->backCalls.empty()) m->backCalls.pop_back();
}

void BackManager::RemoveAll() {
    if (BackManager* m = Manager()) m->backCalls.clear();
}

bool BackManager::CanBack() {
    BackManager* m = Manager();
    return m && m->canBack;
}

void BackManager::SetCanBack(bool canBack, VoidCallback backCall) {
    BackManager* m = Manager();
    if (!m) return;
    m->canBack = canBack;
    // Replaced when the gate opens too, so SetCanBack(true, nullptr) also drops the callback given
    // when it was shut.
    m->canNotBackCall = std::move(backCall);
}

void BackManager::SetLastBackCall(VoidCallback lastBackCall) {
    if (BackManager* m = Manager()) m->lastBackCall = std::move(lastBackCall);
}

int BackManager::Count() {
    BackManager* m = Manager();
    return m ? static_cast<int>(m->backCalls.size()) : 0;
}

void BackManager::Update() {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    // A failing action must not take the frame loop down with it; its entry is gone already.
    try {
        PerformBack();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[BackManager] back action failed: ") + e.what());
    }
}

void BackManager::OnSceneLoaded(engine::Scene, engine::LoadSceneMode mode) {
    if (mode == engine::LoadSceneMode::Single && RemoveAllOnSceneLoad) RemoveAll();
}

}  // namespace XQ
