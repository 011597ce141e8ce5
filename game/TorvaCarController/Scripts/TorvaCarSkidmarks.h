#pragma once
// The skid marks of one kind of ground, from every car: a fixed ring of mark sections (the
// oldest overwritten first), rebuilt into quads after every frame in which one was added.
// Sections are in world coordinates, so the object stays at the origin.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

class TorvaCarSkidmarks : public engine::Component {
    ENGINE_COMPONENT(TorvaCarSkidmarks)
public:
    struct markSection {
        engine::Vector3 pos;
        engine::Vector3 normal;
        engine::Vector4 tangent;
        engine::Vector3 posl;
        engine::Vector3 posr;
        float intensity = 0.0f;
        int lastIndex = 0;
    };

    engine::Ref<engine::MeshFilter> meshFilter;
    std::shared_ptr<engine::Mesh> mesh;
    int maxMarks = 1024;
    float groundOffset = 0.02f;
    // Squared metres between consecutive sections of a strip.
    float minDistance = 0.1f;
    // Sections added since the last clean; index k lives in slot k mod maxMarks.
    int numMarks = 0;
    std::vector<markSection> skidmarks;
    bool updated = false;
    ENGINE_FIELDS(maxMarks, groundOffset, minDistance)

    // Index of the new section; lastIndex when the point is too close to the previous one;
    // -1 when refused (negative intensity, zero position or normal).
    int AddSkidMark(engine::Vector3 pos, engine::Vector3 normal, float intensity, float width, int lastIndex);
    void Clean();

    // The section behind index k (wrapped into the ring).
    markSection& Section(int k) { return skidmarks[static_cast<size_t>(Slot(k))]; }
    int Slot(int k) const { return ((k % maxMarks) + maxMarks) % maxMarks; }
    // Builds the mesh now (normally at the end of a frame in which a section was added).
    void Rebuild();

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
};
