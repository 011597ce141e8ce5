#pragma once
// The application-state notice: the app came to the foreground or went to the background.
// Fed by the engine's focus notice (Application::focusChanged) and, in tests or by the phone
// layer, by Notify. Only changes are announced, through the SDK's event delivery.
#include "engine/core/Event.h"

namespace engine::ads {

enum class AppState { Foreground, Background };
// "Foreground", "Background".
const char* AppStateName(AppState state);

class AppStateEventNotifier {
public:
    // The notice; subscribe through here so the engine's focus notice is connected.
    static Event<AppState>& appStateChanged();
    static AppState state();
    static void Notify(AppState state);
};

}  // namespace engine::ads
