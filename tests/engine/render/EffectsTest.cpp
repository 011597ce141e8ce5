/*
 * Runs particles, trails, lens flares, projectors and lights through the player loop in fixed time
 * steps and compares what is left with counts worked out from rates and lifetimes. Components are
 * set up first, since a step is what applies the elapsed time to them. Nothing is drawn; results
 * are read from the components, or from the mesh a particle system builds for a camera.
 */
#include "RenderTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/Projector.h"
#include "engine/render/TrailRenderer.h"

using engine::GameObject;
using engine::PlayerLoop;
using engine::Vector3;

namespace {

class EffectsTest : public RenderTest {};

TEST_F(EffectsTest, ParticlesEmitAtRateExpireAndStop) {
    auto* go = GameObject::Create("Smoke");
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    EXPECT_TRUE(ps->isPlaying());  // plays on awake
    // At 0.1 s a step this is one particle a step. The lifetime of 0.45 s falls between two steps,
    // so rounding in the summed time cannot tip a particle over its limit.
    ps->emission.rateOverTime = 10.0f;
    ps->main.startLifetime = 0.45f;
    ps->main.startSpeed = 2.0f;
    ps->main.startColor = engine::Color::red();
    ps->main.startSize = 0.5f;
    PlayerLoop::Step(5, 0.1f);  // 0.5 s: five particles, none expired
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_EQ(ps->particles()[0].color, engine::Color::red());
    EXPECT_FLOAT_EQ(ps->particles()[0].size, 0.5f);
    float speed = ps->particles()[0].velocity.magnitude();
    EXPECT_NEAR(speed, 2.0f, 1e-4f);
    PlayerLoop::Step(5, 0.1f);  // each lives 0.45 s: the oldest five are gone
    // Ten have been emitted by 1.0 s; those from 0.6 s on are at most 0.4 s old and remain.
    EXPECT_EQ(ps->particleCount(), 5);

    ps->emission.enabled = false;
    // One second is longer than any particle lives, so the system empties while it is still
    // playing.
    PlayerLoop::Step(10, 0.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());  // still playing, emitting nothing
    ps->emission.enabled = true;
    // Stop ends emission at once; whether the system still plays is read after some steps.
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    PlayerLoop::Step(3, 0.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());

    ps->main.maxParticles = 3;
    // Emit works on a stopped system too, but the surplus over maxParticles is dropped: 3 of 10
    // stay.
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), 3);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(EffectsTest, ParticlesDrawAsBillboardsForACamera) {
    auto* camGo = GameObject::Create("Cam");
    auto* cam = camGo->AddComponent<engine::Camera>();
    camGo->transform()->set_position({0, 0, -10});
    auto* go = GameObject::Create("Sparks");
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->main.playOnAwake = false;
    // Playing began when the component was added, so clearing playOnAwake comes too late for this
    // one; the stop makes sure that just the three emitted below exist.
    ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    ps->main.startSpeed = 0.0f;
    ps->main.startSize = 2.0f;
    // With no shape and no speed all three stay at the origin, so the bounds below are those of a
    // single particle of size 2.
    ps->shape.enabled = false;
    ps->Emit(3);
    engine::Matrix4x4 m;
    auto mesh = ps->GetDrawMesh(cam, m);
    ASSERT_NE(mesh, nullptr);
    // One quad a particle: 3 * 4 vertices and 3 * 6 indices.
    EXPECT_EQ(mesh->vertexCount(), 12);
    EXPECT_EQ(mesh->GetIndexCount(0), 18u);
    EXPECT_EQ(mesh->bounds().size(), Vector3(2, 2, 0));  // faces the camera
    // The system's own bounds belong to no camera, so they extend by the particle's size on all
    // axes, where the mesh facing the camera is flat in z.
    EXPECT_EQ(ps->bounds().size(), Vector3(2, 2, 2));
}

TEST_F(EffectsTest, TrailDropsPointsWhileMovingAndForgetsOldOnes) {
    auto* go = GameObject::Create("Car");
    auto* trail = go->AddComponent<engine::TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.5f;
    // Each move of 1 exceeds the minimum distance and drops a point. At the end the oldest is 0.4
    // s old, just inside the 0.5 s the trail keeps.
    for (int i = 0; i < 5; ++i) {
        go->transform()->set_position({static_cast<float>(i), 0, 0});
        PlayerLoop::Step(1, 0.1f);
    }
    EXPECT_EQ(trail->positionCount(), 5);
    go->transform()->set_position({4.2f, 0, 0});  // closer than minVertexDistance
    PlayerLoop::Step(1, 0.1f);
    EXPECT_EQ(trail->positionCount(), 5);
    EXPECT_EQ(trail->GetPosition(4), Vector3(4, 0, 0));
    trail->emitting = false;
    // One second with no new points outlasts the trail's time, so the points run out by age.
    PlayerLoop::Step(10, 0.1f);
    EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(EffectsTest, LensFlareFadesInAndOutAtItsSpeed) {
    auto* camGo = GameObject::Create("Cam");
    camGo->AddComponent<engine::Camera>();
    auto* go = GameObject::Create("Lamp");
    go->transform()->set_position({0, 0, 10});
    auto* flare = go->AddComponent<engine::LensFlare>();
    // Visibility changes by speed times step: 2 * 0.25 = 0.5, so two steps take it from dark to
    // full.
    flare->fadeSpeed = 2.0f;
    PlayerLoop::Step(1, 0.25f);
    EXPECT_FLOAT_EQ(flare->visibility(), 0.5f);
    PlayerLoop::Step(1, 0.25f);
    EXPECT_FLOAT_EQ(flare->visibility(), 1.0f);
    go->transform()->set_position({0, 0, -10});  // behind the camera
    PlayerLoop::Step(1, 0.25f);
    EXPECT_FLOAT_EQ(flare->visibility(), 0.5f);
    // In front of the camera again, so the occlusion hook is the one reason left for the fade to
    // go on down to 0.
    go->transform()->set_position({0, 0, 10});
    engine::LensFlare::occluded = [](Vector3, Vector3) { return true; };
    PlayerLoop::Step(1, 0.25f);
    EXPECT_FLOAT_EQ(flare->visibility(), 0.0f);
}

TEST_F(EffectsTest, ProjectorReachesRenderersInItsFrustumExceptIgnoredLayers) {
    auto* pgo = GameObject::Create("Blob");
    pgo->transform()->set_position({0, 5, 0});
    pgo->transform()->set_rotation(engine::Quaternion::Euler(90, 0, 0));  // looks down
    auto* proj = pgo->AddComponent<engine::Projector>();
    proj->orthographic = true;
    // The box reaches 1 to each side of the axis. The cube at x = 5 begins at 4.5 and stays
    // outside; the one at the origin lies within the depth range, 5 below the projector.
    proj->orthographicSize = 1.0f;
    proj->farClipPlane = 10.0f;
    auto* below = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    auto* aside = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    aside->transform()->set_position({5, 0, 0});
    auto* r = below->GetComponent<engine::MeshRenderer>();
    EXPECT_TRUE(proj->Affects(*r));
    EXPECT_FALSE(proj->Affects(*aside->GetComponent<engine::MeshRenderer>()));
    below->set_layer(3);
    // A bit per layer to leave out, the reverse of a camera's culling mask, which lists the layers
    // to keep.
    proj->ignoreLayers = 1 << 3;
    EXPECT_FALSE(proj->Affects(*r));
    // With a half size of 1, clip coordinates equal the offset from the axis. The sign of y
    // depends on how the turn laid out the up axis, so just its size is checked.
    Vector3 c = proj->worldToProjectorClip().MultiplyPoint({0.5f, 0, 0.5f});
    EXPECT_NEAR(c.x, 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(c.y), 0.5f, 1e-4f);
}

TEST_F(EffectsTest, LightsAndTheShadowCaster) {
    auto* a = GameObject::Create("Sun")->AddComponent<engine::Light>();
    a->type = engine::LightType::Directional;
    EXPECT_EQ(engine::Light::ShadowCaster(), nullptr);
    a->shadows = engine::LightShadows::Soft;
    auto* b = GameObject::Create("Moon")->AddComponent<engine::Light>();
    b->type = engine::LightType::Directional;
    b->shadows = engine::LightShadows::Hard;
    b->intensity = 2.0f;
    auto* spot = GameObject::Create("Spot")->AddComponent<engine::Light>();
    spot->type = engine::LightType::Spot;
    spot->shadows = engine::LightShadows::Hard;
    spot->intensity = 5.0f;
    // The strongest enabled directional light with shadows wins. The spot light is brighter at 5
    // but not directional, so it is passed over.
    EXPECT_EQ(engine::Light::ShadowCaster(), b);
    b->set_enabled(false);
    EXPECT_EQ(engine::Light::ShadowCaster(), a);
    // Three lights exist, but the disabled one is not listed.
    EXPECT_EQ(engine::Light::All().size(), 2u);
    engine::Object::Destroy(a->gameObject());
    PlayerLoop::Step(1);
    EXPECT_EQ(engine::Light::All().size(), 1u);
}

}  // namespace
