// Characters animated and skinned on the CPU each frame: every character has a chain of 20
// bones, a blend tree on "Speed" mixing a walk and a run (every bone keyed), and a skinned mesh
// of 12 vertices a bone (240), each vertex on two bones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace {

// Measures how long a crowd of characters takes to animate and skin. Crowd builds everything up
// front: two clips from Cycle, one controller and one mesh used by all characters, then a bone
// chain, a body and an animator for each. Frame updates an animator and then bakes the same
// character's mesh, so the vertices follow the pose just set. Only calls to Frame fall inside the
// timed loop.
constexpr int kBones = 20;
constexpr int kVerticesPerBone = 12;

// Builds a one-second clip in which every bone swings about x by up to amplitude, while the root
// travels stride along z.
std::shared_ptr<engine::AnimationClip> Cycle(const char* name, float amplitude, float stride) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = name;
    std::vector<float> times;
    // Nine keys, at 0, 0.125 and so on up to 1, cover one full sine period, so the last pose meets
    // the first.
    for (int k = 0; k <= 8; ++k) times.push_back(k / 8.0f);
    std::string path;
    for (int b = 0; b < kBones; ++b) {
        // The path grows with each pass: "Bone0", then "Bone0/Bone1". It has to match the names
        // and nesting of the chain built in Crowd.
        path += (b ? "/" : "") + std::string("Bone") + std::to_string(b);
        std::vector<engine::Vector4> rot;
        // The bone number shifts the phase in radians, so the bend runs along the chain. For Walk
        // at t = 0, Bone0 gets 0 and Bone1 gets 20 * sin(1), about 16.8.
        for (float t : times)
            rot.push_back(
                engine::ToVector4(engine::Quaternion::Euler(amplitude * std::sin(6.2832f * t + b), 0, 0)));
        clip->AddTrack(path, engine::TrackProperty::Rotation, times, rot);
    }
    clip->AddTrack("Bone0", engine::TrackProperty::Position, {0.0f, 1.0f},
                   {engine::Vector4(0, 0, 0, 0), engine::Vector4(0, 0, stride, 0)});
    return clip;
}

// The three vectors run in parallel: index i is the same character in each.
struct Crowd {
    std::vector<engine::Animator*> animators;
    std::vector<engine::SkinnedMeshRenderer*> renderers;
    std::vector<engine::Mesh> posed;

    explicit Crowd(int count) {
        auto controller = std::make_shared<engine::AnimatorController>();
        std::string error;
        controller->ReadJson(engine::Json::parse(R"({"rootBone": "Bone0",
            "parameters": [{"name": "Speed", "type": "float", "default": 0.5}],
            "layers": [{"states": [{"name": "Locomotion", "blendTree": {"parameter": "Speed",
                "children": [{"clip": "Walk", "threshold": 0}, {"clip": "Run", "threshold": 1}]}}]}]})"),
                             error);
        // These names must equal the "clip" entries of the blend tree above.
        auto walk = Cycle("Walk", 20.0f, 1.5f), run = Cycle("Run", 35.0f, 4.0f);
        auto mesh = std::make_shared<engine::Mesh>();
        for (int b = 0; b < kBones; ++b) {
            // Undoes the bone's rest height, so it must agree with the 0.1 spacing of the chain
            // below: bone 5 rests at 0.5 and gets -0.5.
            mesh->bindposes.push_back(engine::Matrix4x4::Translate({0, -0.1f * b, 0}));
            for (int v = 0; v < kVerticesPerBone; ++v) {
                float a = 6.2832f * v / kVerticesPerBone;
                mesh->vertices.push_back({0.1f * std::cos(a), 0.1f * b + 0.05f, 0.1f * std::sin(a)});
                mesh->normals.push_back({std::cos(a), 0, std::sin(a)});
                // The last bone has no successor, so both of its weights fall on bone 19 and still
                // add up to 1.
                int next = std::min(b + 1, kBones - 1);
                mesh->boneWeights.push_back({{b, next, 0, 0}, {0.7f, 0.3f, 0, 0}});
            }
        }
        std::vector<std::uint32_t> tris;
        // Each run of three consecutive vertices makes a triangle; 240 vertices give 238. Testing
        // i + 2 keeps the last index in range.
        for (std::uint32_t i = 0; i + 2 < mesh->vertices.size(); ++i)
            tris.insert(tris.end(), {i, i + 1, i + 2});
        mesh->SetTriangles(tris, 0);
        for (int c = 0; c < count; ++c) {
            auto* go = engine::GameObject::Create("Character");
            engine::Transform* parent = go->transform();
            std::vector<engine::Ref<engine::Transform>> bones;
            for (int b = 0; b < kBones; ++b) {
                auto* bone = engine::GameObject::Create("Bone" + std::to_string(b));
                bone->transform()->SetParent(parent, false);
                // The offset is local and adds up along the chain, which puts bone 3 at 0.3.
                bone->transform()->set_localPosition({0, b ? 0.1f : 0.0f, 0});
                bones.push_back(bone->transform());
                parent = bone->transform();
            }
            auto* body = engine::GameObject::Create("Body");
            body->transform()->SetParent(go->transform(), false);
            auto* smr = body->AddComponent<engine::SkinnedMeshRenderer>();
            smr->sharedMesh = mesh;
            smr->bones = bones;
            smr->RecalculateBoneBounds();
            auto* anim = go->AddComponent<engine::Animator>();
            anim->runtimeAnimatorController = controller;
            anim->AddClip(walk);
            anim->AddClip(run);
            anim->applyRootMotion = true;
            // Speeds differ by character: 50 of them span 0.3 to 0.79, strictly between the
            // thresholds 0 and 1, so each one mixes both clips.
            anim->SetFloat("Speed", 0.3f + 0.01f * c);
            animators.push_back(anim);
            renderers.push_back(smr);
        }
        posed.resize(static_cast<size_t>(count));
    }

    void Frame(float dt) {
        for (size_t i = 0; i < animators.size(); ++i) {
            animators[i]->Update(dt);
            renderers[i]->BakeMesh(posed[i]);
        }
    }
};

void BM_AnimateCharacters(benchmark::State& state) {
    engine::PlayerLoop::ResetAll();
    Crowd crowd(static_cast<int>(state.range(0)));
    // One frame outside the timing, so that first-use work is not counted.
    crowd.Frame(1.0f / 60.0f);
    for (auto _ : state) {
        crowd.Frame(1.0f / 60.0f);
        benchmark::DoNotOptimize(crowd.posed.back().vertices.data());
    }
    state.counters["bones"] = kBones;
    // Both counters are for one character, not for the whole crowd.
    state.counters["vertices"] = kBones * kVerticesPerBone;
    engine::PlayerLoop::ResetAll();
}
BENCHMARK(BM_AnimateCharacters)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
