#pragma once
// Particles simulated on the CPU each frame and drawn as camera-facing billboards with the
// renderer's material ("Particle" shader by default). Headless the simulation runs the same;
// only the drawing is skipped.
//
//   auto* ps = go->AddComponent<engine::ParticleSystem>();
//   ps->main.startSpeed = 8; ps->emission.rateOverTime = 40; ps->Play();
//   ps->emission.enabled = false;   // stops emitting, live particles finish their lives
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/MathJson.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

// A constant or a random pick between two values.
struct ParticleRange {
    float min = 0.0f;
    float max = 0.0f;
    ParticleRange() = default;
    ParticleRange(float v) : min(v), max(v) {}  // NOLINT: a constant converts implicitly
    ParticleRange(float lo, float hi) : min(lo), max(hi) {}
    float constant() const { return max; }
    ENGINE_FIELDS(min, max)
};

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemShapeType { Sphere, Hemisphere, Cone, Box, Circle, Edge };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

struct ParticleMainModule {
    float duration = 5.0f;
    bool loop = true;
    ParticleRange startDelay = 0.0f;
    ParticleRange startLifetime = 5.0f;
    ParticleRange startSpeed = 5.0f;
    ParticleRange startSize = 1.0f;
    ParticleRange startRotation = 0.0f;  // degrees
    Color startColor = Color::white();
    float gravityModifier = 0.0f;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    float simulationSpeed = 1.0f;
    bool playOnAwake = true;
    int maxParticles = 1000;
    ENGINE_FIELDS(duration, loop, startDelay, startLifetime, startSpeed, startSize, startRotation, startColor,
                  gravityModifier, simulationSpace, simulationSpeed, playOnAwake, maxParticles)
};

struct ParticleBurst {
    float time = 0.0f;
    int count = 30;
    ENGINE_FIELDS(time, count)
};

struct ParticleEmissionModule {
    bool enabled = true;
    ParticleRange rateOverTime = 10.0f;     // per second
    ParticleRange rateOverDistance = 0.0f;  // per metre the emitter moves
    std::vector<ParticleBurst> bursts;
    ENGINE_FIELDS(enabled, rateOverTime, rateOverDistance, bursts)
};

struct ParticleShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float angle = 25.0f;  // cone half angle, degrees
    float radius = 1.0f;
    Vector3 boxSize{1.0f, 1.0f, 1.0f};
    ENGINE_FIELDS(enabled, shapeType, angle, radius, boxSize)
};

struct ParticleColorOverLifetime {
    bool enabled = false;
    Color start = Color::white();
    Color end{1.0f, 1.0f, 1.0f, 0.0f};
    ENGINE_FIELDS(enabled, start, end)
};

struct ParticleSizeOverLifetime {
    bool enabled = false;
    float start = 1.0f;  // multipliers of the start size
    float end = 0.0f;
    ENGINE_FIELDS(enabled, start, end)
};

struct Particle {
    Vector3 position;
    Vector3 velocity;
    Color startColor = Color::white();
    Color color = Color::white();
    float startSize = 1.0f;
    float size = 1.0f;
    float rotation = 0.0f;
    float startLifetime = 1.0f;
    float remainingLifetime = 1.0f;
};

class ParticleSystem : public Renderer {
public:
    ENGINE_COMPONENT(ParticleSystem)
    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    ParticleColorOverLifetime colorOverLifetime;
    ParticleSizeOverLifetime sizeOverLifetime;
    std::uint32_t randomSeed = 0;
    ENGINE_FIELDS_WITH_BASE(Renderer, main, emission, shape, colorOverLifetime, sizeOverLifetime, randomSeed)

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Emits now, playing or not.
    void Emit(int count);
    // Advances the simulation by `t` seconds (restart rewinds to 0 first).
    void Simulate(float t, bool withChildren = true, bool restart = true);

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_ && particles_.empty(); }
    bool isEmitting() const { return playing_ && emitting_; }
    // Whether any particle is still alive or more will come.
    bool IsAlive() const { return isEmitting() || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }

    Bounds bounds() const override;
    std::shared_ptr<Mesh> GetDrawMesh(const Camera* camera, Matrix4x4& localToWorld) override;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Step(float dt);
    void EmitOne();
    float Pick(const ParticleRange& r);
    template <class F>
    void ForTree(bool withChildren, F f);

    std::vector<Particle> particles_;
    std::mt19937 rng_;
    bool seeded_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
    float time_ = 0.0f;
    float delayLeft_ = 0.0f;
    float emitCarry_ = 0.0f;
    Vector3 lastEmitterPos_;
    bool hasLastPos_ = false;
    int nextBurst_ = 0;
    std::shared_ptr<Mesh> drawMesh_;
};

}  // namespace engine
