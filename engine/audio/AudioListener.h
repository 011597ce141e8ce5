#pragma once
// The ears of the scene, usually on the camera. The most recently enabled active listener
// hears; with none, nothing is heard. Pause and volume are global, like the listener itself.
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
    ENGINE_COMPONENT(AudioListener)
public:
    ~AudioListener() override;

    // Holds every source that does not ignore the listener's pause.
    static bool pause();
    static void set_pause(bool value);
    // Scales every source that does not ignore the listener's volume; kept within 0..1.
    static float volume();
    static void set_volume(float value);

    // The listener that hears now; null when none is active.
    static AudioListener* current();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
