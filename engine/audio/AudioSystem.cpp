/*
 * Keeps one shared record of the current output, the live sources and the enabled listeners, and
 * drives them all once per frame. Components add and remove themselves, and the first one to do so
 * also hooks the frame step into the loop. Each step places the listener first, then ticks and
 * pushes every source, then lets the output tidy up. Any change of output must release the
 * sources' voices while the old backend still exists.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/OpenALAudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

struct ListenerPose {
    Vector3 position;
    bool valid = false;
};

// Lives outside AudioState so that it can still be read after that object is destroyed at exit. It
// is also false before the state is first used.
bool gAlive = false;

struct AudioState {
    AudioState() { gAlive = true; }
    ~AudioState() { gAlive = false; }
    std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;  // most recently enabled last
    // Position at the previous step, from which Update derives the listener's velocity.
    ListenerPose lastListener;
    bool installed = false;
    bool warnedNoListener = false;
};

AudioState& S() {
    static AudioState s;
    return s;
}

}  // namespace

bool AudioSystem::alive() {
    return gAlive;
}

void AudioSystem::Install() {
    auto& s = S();
    if (s.installed) return;
    s.installed = true;
    PlayerLoop::AddSystem(
        LoopPhase::AfterLate, "Audio", [] { Update(Time::unscaledDeltaTime()); }, 100);
    PlayerLoop::AddResetHook([] { Reset(); });
}

// Voice ids belong to the backend that made them, so they go back to it before it is replaced. The
// listener's last position is dropped too, so the first step on the new output sees no motion.
void AudioSystem::SwapBackend(std::unique_ptr<AudioBackend> next) {
    auto& s = S();
    for (auto* src : s.sources) src->ReleaseVoices(s.backend.get());
    s.backend = std::move(next);
    s.lastListener = {};
}

bool AudioSystem::OpenDevice(const std::string& deviceName) {
    Install();
    if (const char* env = std::getenv("CARGAME_AUDIO"); env && std::strcmp(env, "off") == 0) {
        UseSilent();
        Log::Info("[Audio] sound is off (CARGAME_AUDIO=off)");
        return false;
    }
    auto device = OpenALAudioBackend::OpenDevice(deviceName);
    if (!device) {
        UseSilent();
        Log::Info("[Audio] no audio device; sound is silent");
        return false;
    }
    SwapBackend(std::move(device));
    return true;
}

// Unlike OpenDevice, a failure here leaves the current output as it was.
bool AudioSystem::OpenLoopback(int frequency) {
    Install();
    auto device = OpenALAudioBackend::OpenLoopback(frequency);
    if (!device) return false;
    SwapBackend(std::move(device));
    return true;
}

// An output that is already silent is kept, along with its voices.
void AudioSystem::UseSilent() {
    if (dynamic_cast<SilentAudioBackend*>(S().backend.get())) return;
    SwapBackend(std::make_unique<SilentAudioBackend>());
}

// The reference holds only until the next change of output or Reset.
AudioBackend& AudioSystem::backend() {
    return *S().backend;
}
bool AudioSystem::silent() {
    return S().backend->silent();
}
SilentAudioBackend* AudioSystem::silentBackend() {
    return dynamic_cast<SilentAudioBackend*>(S().backend.get());
}
OpenALAudioBackend* AudioSystem::openALBackend() {
    return dynamic_cast<OpenALAudioBackend*>(S().backend.get());
}

void AudioSystem::Register(AudioSource* source) {
    Install();
    auto& v = S().sources;
    if (std::find(v.begin(), v.end(), source) == v.end()) v.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
    // Components may be destroyed after the state at process exit; the lists are gone by then.
    if (!gAlive) return;
    auto& v = S().sources;
    v.erase(std::remove(v.begin(), v.end(), source), v.end());
}

void AudioSystem::Register(AudioListener* listener) {
    Install();
    // Removing first prevents duplicates and moves a listener that registers again to the end,
    // where it takes precedence.
    Unregister(listener);
    S().listeners.push_back(listener);
}

void AudioSystem::Unregister(AudioListener* listener) {
    if (!gAlive) return;
    auto& v = S().listeners;
    v.erase(std::remove(v.begin(), v.end(), listener), v.end());
}

AudioListener* AudioSystem::currentListener() {
    auto& v = S().listeners;
    // With A then B enabled, B is heard; once B is inactive, A takes over.
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if ((*it)->isActiveAndEnabled()) return *it;
    return nullptr;
}

const std::vector<AudioSource*>& AudioSystem::sources() {
    return S().sources;
}

void AudioSystem::Update(float dt) {
    auto& s = S();
    // Written as a negation so that NaN becomes 0 as well as negative steps.
    if (!(dt >= 0.0f)) dt = 0.0f;
    AudioListener* listener = currentListener();
    AudioListenerState ls;
    Vector3 listenerVelocity;
    if (listener) {
        ls.position = listener->transform()->position();
        ls.rotation = listener->transform()->rotation();
        ls.gain = 1.0f;
        // Moving 0.5 units in 0.02 s gives 25 units per second. A zero step or a missing earlier
        // position leaves the velocity at zero.
        if (s.lastListener.valid && dt > 0.0f)
            listenerVelocity = (ls.position - s.lastListener.position) / dt;
        s.lastListener = {ls.position, true};
    } else {
        ls.gain = 0.0f;
        // Forgotten, so a listener that appears elsewhere later does not count as a huge movement.
        s.lastListener = {};
    }
    s.backend->UpdateListener(ls);

    bool paused = AudioListener::pause();
    // A source may be switched off by nothing here, but walk a copy all the same.
    std::vector<AudioSource*> list = s.sources;
    bool anyPlaying = false;
    for (auto* src : list) {
        // Runs without a listener too, so sources keep time while the gain is 0.
        src->Tick(dt, paused);
        src->Push(*s.backend, listenerVelocity);
        anyPlaying = anyPlaying || src->isPlaying();
    }
    // Given once until Reset, and not on the silent output, where hearing nothing is expected.
    if (!listener && anyPlaying && !s.warnedNoListener && !s.backend->silent()) {
        s.warnedNoListener = true;
        Log::Warning("[Audio] sources are playing but no audio listener is active: nothing is heard");
    }
    s.backend->EndFrame();
}

void AudioSystem::Reset() {
    auto& s = S();
    // Sources and listeners leave the lists themselves when they are destroyed.
    for (auto* src : s.sources) src->ReleaseVoices(s.backend.get());
    // Destroys the old backend, so the voices must have been released above.
    s.backend = std::make_unique<SilentAudioBackend>();
    s.lastListener = {};
    s.warnedNoListener = false;
    AudioListener::set_pause(false);
    AudioListener::set_volume(1.0f);
}

}  // namespace engine
