/*
 * Simulates particles on the CPU and turns them into camera-facing quads in one mesh. Update
 * scales the frame time and calls Step, which first ages, moves and removes the live particles and
 * then emits new ones through EmitOne; Simulate drives the same Step by hand. Timed emission needs
 * both playing_ and emitting_, while paused_ stops Update and makes Play resume instead of
 * restart. Positions are kept in world or emitter space according to main.simulationSpace, so code
 * that reads them has to check which one applies.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;

std::shared_ptr<Material> DefaultParticleMaterial() {
    // Created on first use and then shared by all systems without a material of their own, so a
    // change to it shows in all of them.
    static std::shared_ptr<Material> m = [] {
        auto p = std::make_shared<Material>(Shader::Find("Particle"));
        p->name = "Default-Particle";
        return p;
    }();
    return m;
}
}  // namespace

template <class F>
void ParticleSystem::ForTree(bool withChildren, F f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    for (ParticleSystem* ps : GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

float ParticleSystem::Pick(const ParticleRange& r) {
    // A fixed value is returned without drawing a random number. Otherwise the ends are put in
    // order first, because the distribution requires its lower bound not to exceed the upper.
    if (r.min == r.max) return r.max;
    std::uniform_real_distribution<float> d(std::min(r.min, r.max), std::max(r.min, r.max));
    return d(rng_);
}

void ParticleSystem::Awake() {
    if (sharedMaterials.empty()) sharedMaterials.push_back(DefaultParticleMaterial());
    if (!seeded_) {
        rng_.seed(randomSeed);
        seeded_ = true;
    }
    if (main.playOnAwake) Play(false);
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    // Forgets the last position, so a move made while disabled does not count as distance
    // travelled and release a burst of particles.
    hasLastPos_ = false;
}

void ParticleSystem::Play(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
        if (ps.playing_ && !ps.paused_) return;
        // Only a fresh start resets the clock, the emission remainder and the burst index and
        // picks a new delay. A paused system keeps them and goes on where it stopped.
        if (!ps.paused_) {
            ps.time_ = 0.0f;
            ps.emitCarry_ = 0.0f;
            ps.nextBurst_ = 0;
            ps.delayLeft_ = ps.Pick(ps.main.startDelay);
        }
        ps.playing_ = true;
        ps.paused_ = false;
        ps.emitting_ = true;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForTree(withChildren, [behavior](ParticleSystem& ps) {
        ps.emitting_ = false;
        ps.paused_ = false;
        // Has to come before playing_ is worked out below, so that a cleared system stops at once.
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.particles_.clear();
        // Stays "playing" while live particles finish unless cleared.
        ps.playing_ = !ps.particles_.empty();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
        if (ps.playing_) {
            ps.paused_ = true;
            ps.playing_ = false;
        }
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

// Creates one particle from the shape and the start ranges, or does nothing once maxParticles are
// alive. Without a shape it starts at the emitter's origin and flies along forward.
void ParticleSystem::EmitOne() {
    if (static_cast<int>(particles_.size()) >= std::max(0, main.maxParticles)) return;
    Particle p;
    Vector3 localPos = Vector3::zero();
    Vector3 dir = Vector3::forward();
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    if (shape.enabled) {
        switch (shape.shapeType) {
            case ParticleSystemShapeType::Sphere:
            case ParticleSystemShapeType::Hemisphere: {
                Vector3 d;
                // Draws points in a cube until one falls inside the unit ball, which spreads them
                // evenly through the volume. Points very close to the centre are rejected too,
                // since they give no usable direction.
                do {
                    d = Vector3(u(rng_) * 2 - 1, u(rng_) * 2 - 1, u(rng_) * 2 - 1);
                } while (d.sqrMagnitude() > 1.0f || d.sqrMagnitude() < 1e-6f);
                if (shape.shapeType == ParticleSystemShapeType::Hemisphere && d.z < 0) d.z = -d.z;
                dir = d.normalized();
                localPos = d * shape.radius;
                break;
            }
            case ParticleSystemShapeType::Cone: {
                float a = u(rng_) * 2.0f * Mathf::PI;
                // The square root spreads points evenly over the disc; a plain random radius would
                // crowd them at the centre.
                float r = std::sqrt(u(rng_));
                Vector3 base(std::cos(a) * r, std::sin(a) * r, 0.0f);
                localPos = base * shape.radius;
                // The lean grows with the distance from the axis and reaches the full angle at the
                // rim: with 45 degrees, a particle at (1, 0, 0) heads along (1, 0, 1). The clamp
                // to 89 keeps the tangent finite.
                float spread = std::tan(Mathf::Clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad);
                dir = (Vector3::forward() + base * spread).normalized();
                break;
            }
            case ParticleSystemShapeType::Box:
                localPos = Vector3((u(rng_) - 0.5f) * shape.boxSize.x, (u(rng_) - 0.5f) * shape.boxSize.y,
                                   (u(rng_) - 0.5f) * shape.boxSize.z);
                break;
            case ParticleSystemShapeType::Circle: {
                float a = u(rng_) * 2.0f * Mathf::PI;
                dir = Vector3(std::cos(a), std::sin(a), 0.0f);
                localPos = dir * (shape.radius * std::sqrt(u(rng_)));
                break;
            }
            case ParticleSystemShapeType::Edge:
                localPos = Vector3((u(rng_) * 2.0f - 1.0f) * shape.radius, 0.0f, 0.0f);
                dir = Vector3::up();
                break;
        }
    }
    float speed = Pick(main.startSpeed);
    // World particles are converted once at birth and no longer follow the emitter. Local ones
    // stay in its space and move with it.
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        p.position = transform()->TransformPoint(localPos);
        p.velocity = transform()->TransformDirection(dir) * speed;
    } else {
        p.position = localPos;
        p.velocity = dir * speed;
    }
    p.startColor = p.color = main.startColor;
    p.startSize = p.size = Pick(main.startSize);
    p.rotation = Pick(main.startRotation);
    // The lower limit keeps the age division in Step away from zero.
    p.startLifetime = p.remainingLifetime = std::max(Pick(main.startLifetime), 1e-4f);
    particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
    // Emit may be called before Awake, so the generator is seeded here as well if needed.
    if (!seeded_) {
        rng_.seed(randomSeed);
        seeded_ = true;
    }
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::Step(float dt) {
    if (dt <= 0.0f) return;
    // Age and move the live particles.
    Vector3 gravity(0.0f, -kGravity * main.gravityModifier, 0.0f);
    // Local velocities are stored in the emitter's space, so gravity is turned into that space to
    // keep pulling down in the world.
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local)
        gravity = transform()->InverseTransformDirection(gravity);
    for (auto& p : particles_) {
        p.remainingLifetime -= dt;
        // Velocity is updated before position, so the move already includes this step's gravity.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        // Runs from 0 at birth to 1 at death. Colour and size are worked out from the start values
        // each time, not from the previous step: start size 2 with a curve from 1 to 0 gives 1.5
        // at age 0.25.
        float age = 1.0f - Mathf::Clamp01(p.remainingLifetime / p.startLifetime);
        p.color = colorOverLifetime.enabled
                      ? p.startColor * Color::Lerp(colorOverLifetime.start, colorOverLifetime.end, age)
                      : p.startColor;
        p.size = sizeOverLifetime.enabled
                     ? p.startSize * Mathf::Lerp(sizeOverLifetime.start, sizeOverLifetime.end, age)
                     : p.startSize;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0.0f; });

    Vector3 pos = transform()->position();
    // Measured before the delay check below, so distance covered during the start delay is not
    // saved up for later.
    float moved = hasLastPos_ ? (pos - lastEmitterPos_).magnitude() : 0.0f;
    lastEmitterPos_ = pos;
    hasLastPos_ = true;

    if (playing_ && emitting_) {
        if (delayLeft_ > 0.0f) {
            delayLeft_ -= dt;
            if (delayLeft_ > 0.0f) return;
            // Only the time left after the delay counts for emission: with 0.05 of delay left and
            // a step of 0.08, 0.03 remains.
            dt = -delayLeft_;
            delayLeft_ = 0.0f;
        }
        float before = time_;
        time_ += dt;
        // Bursts due in this step.
        for (; nextBurst_ < static_cast<int>(emission.bursts.size()); ++nextBurst_) {
            const auto& b = emission.bursts[static_cast<size_t>(nextBurst_)];
            // Stops at the first burst still to come, so the list must be sorted by time. Bursts
            // that fall due while emission is disabled are passed over, not kept for later.
            if (b.time > time_) break;
            if (emission.enabled && b.time >= before) Emit(b.count);
        }
        if (emission.enabled) {
            emitCarry_ += Pick(emission.rateOverTime) * dt + Pick(emission.rateOverDistance) * moved;
            // Whole particles are emitted and the fraction is carried over: 90 a second at 1/60 s
            // gives 1.5, so one now and, with the 0.5 kept, two in the next step.
            int n = static_cast<int>(emitCarry_);
            emitCarry_ -= static_cast<float>(n);
            for (int i = 0; i < n; ++i) EmitOne();
        }
        if (time_ >= main.duration) {
            if (main.loop) {
                // Keeps the overshoot, so a duration of 5 reached at 5.02 goes on from 0.02. The
                // lower limit avoids a zero divisor.
                time_ = std::fmod(time_, std::max(main.duration, 1e-3f));
                nextBurst_ = 0;
            } else {
                emitting_ = false;
            }
        }
    }
    // After emission ends, the system counts as playing until its last particle is gone.
    if (!emitting_ && playing_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    ForTree(withChildren, [t, restart](ParticleSystem& ps) {
        // Both flags are cleared so that Play takes its full reset path. It is called without
        // children because ForTree already visits them.
        if (restart) {
            ps.particles_.clear();
            ps.playing_ = false;
            ps.paused_ = false;
            ps.Play(false);
        }
        const float step = 1.0f / 60.0f;
        float left = t;
        // Advances in steps of at most 1/60 s, so a long time does not become one coarse jump:
        // 0.04 runs as two full steps and one of about 0.0067. The system is left paused, which
        // keeps Update from moving it on.
        while (left > 0.0f) {
            float dt = std::min(step, left);
            ps.Step(dt);
            left -= dt;
        }
        ps.paused_ = true;
        ps.playing_ = false;
    });
}

void ParticleSystem::Update() {
    // Only a pause stops the stepping. A system that is not playing still ages particles, such as
    // those added through Emit.
    if (paused_) return;
    Step(Time::deltaTime() * main.simulationSpeed);
}

Bounds ParticleSystem::bounds() const {
    if (particles_.empty()) return Bounds(transform()->position(), Vector3::zero());
    bool local = main.simulationSpace == ParticleSystemSimulationSpace::Local;
    Bounds b;
    bool first = true;
    for (const auto& p : particles_) {
        Vector3 w = local ? transform()->TransformPoint(p.position) : p.position;
        Bounds pb(w, Vector3::one() * p.size);
        // The first box replaces b outright, so its default value takes no part in the union.
        if (first)
            b = pb, first = false;
        else
            b.Encapsulate(pb);
    }
    return b;
}

// Rebuilds one quad per particle, facing the given camera. The same mesh object is refilled on
// each call, so a result holds only until the next one.
std::shared_ptr<Mesh> ParticleSystem::GetDrawMesh(const Camera* camera, Matrix4x4& localToWorld) {
    if (particles_.empty() || !camera) return nullptr;
    if (!drawMesh_) drawMesh_ = std::make_shared<Mesh>();
    Mesh& m = *drawMesh_;
    m.Clear();
    bool local = main.simulationSpace == ParticleSystemSimulationSpace::Local;
    Transform* cam = camera->transform();
    Vector3 right = cam->right(), up = cam->up(), fwd = cam->forward();
    // Back to front so alpha blending layers right.
    std::vector<std::pair<float, Vector3>> order;
    order.reserve(particles_.size());
    std::vector<size_t> idx(particles_.size());
    for (size_t i = 0; i < particles_.size(); ++i) {
        Vector3 w = local ? transform()->TransformPoint(particles_[i].position) : particles_[i].position;
        // Depth is measured along the view direction, not as distance to the camera. The world
        // position is stored with it for the quad below.
        order.emplace_back(Vector3::Dot(w - cam->position(), fwd), w);
        idx[i] = i;
    }
    std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return order[a].first > order[b].first; });
    std::vector<std::uint32_t> tris;
    for (size_t k : idx) {
        const Particle& p = particles_[k];
        Vector3 c = order[k].second;
        float h = p.size * 0.5f;
        float a = p.rotation * Mathf::Deg2Rad;
        // Turns the camera's right and up axes by the particle's rotation and scales them to half
        // its size; at 90 degrees, r points along the camera's up.
        Vector3 r = (right * std::cos(a) + up * std::sin(a)) * h;
        Vector3 u = (up * std::cos(a) - right * std::sin(a)) * h;
        auto base = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.insert(m.vertices.end(), {c - r - u, c - r + u, c + r + u, c + r - u});
        m.uv.insert(m.uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        m.colors.insert(m.colors.end(), {p.color, p.color, p.color, p.color});
        m.normals.insert(m.normals.end(), {-fwd, -fwd, -fwd, -fwd});
        // Two triangles share the corners base and base + 2, so the second quad, with base 4, uses
        // 4, 5, 6 and 4, 6, 7. Quads are appended in sorted order, which makes the index order the
        // drawing order.
        tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    m.SetTriangles(std::move(tris), 0, true);
    // The vertices are already in world space, so the emitter's own matrix must not be applied
    // again.
    localToWorld = Matrix4x4::identity();
    return drawMesh_;
}

}  // namespace engine
