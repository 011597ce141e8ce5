/*
 * Turns the engine's focus notice into foreground and background events. Each access goes through
 * one lazily built state, which hooks itself to the focus notice, and Notify drops repeats before
 * passing a change to the SDK's event delivery.
 */
#include "engine/ads/AppStateEventNotifier.h"

#include "engine/ads/AdsRuntime.h"
#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"

namespace engine::ads {
namespace {

struct State {
    Event<AppState> changed;
    AppState state = AppState::Foreground;
    // The engine reset clears the focus notice's handlers, so this is set up again after it.
    bool connected = false;
};

State& S() {
    static State s;
    static bool hooked = [] {
        // Replacing the whole state drops the subscribers and clears `connected`, so the next
        // access connects again.
        PlayerLoop::AddResetHook([] { S() = State{}; });
        return true;
    }();
    (void)hooked;
    if (!s.connected) {
        s.connected = true;
        Application::focusChanged.Add([](bool focused) {
            AppStateEventNotifier::Notify(focused ? AppState::Foreground : AppState::Background);
        });
    }
    return s;
}

}  // namespace

const char* AppStateName(AppState state) {
    return state == AppState::Foreground ? "Foreground" : "Background";
}

Event<AppState>& AppStateEventNotifier::appStateChanged() {
    return S().changed;
}

AppState AppStateEventNotifier::state() {
    return S().state;
}

void AppStateEventNotifier::Notify(AppState state) {
    State& s = S();
    if (s.state == state) return;
    // Stored before the event is raised, so a handler that asks for state() sees the new value.
    s.state = state;
    // The state is looked up again at delivery, so the handlers called are those subscribed then.
    AdsRuntime::Get().Raise([state] { S().changed.Invoke(state); });
}

}  // namespace engine::ads
