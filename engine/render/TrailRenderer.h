#pragma once
// A ribbon left behind a moving object: points are dropped as it moves and fade out after
// `time` seconds; drawn facing the camera, width and colour running from start (newest) to
// end (oldest).
#include <deque>

#include "engine/core/MathJson.h"
#include "engine/render/Renderer.h"

namespace engine {

class TrailRenderer : public Renderer {
public:
    ENGINE_COMPONENT(TrailRenderer)
    float time = 5.0f;
    float startWidth = 1.0f;
    float endWidth = 0.0f;
    Color startColor = Color::white();
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float minVertexDistance = 0.1f;
    bool emitting = true;
    bool autodestruct = false;  // destroys its object once the trail is empty and it stopped moving
    ENGINE_FIELDS_WITH_BASE(Renderer, time, startWidth, endWidth, startColor, endColor, minVertexDistance,
                            emitting, autodestruct)

    int positionCount() const { return static_cast<int>(points_.size()); }
    Vector3 GetPosition(int i) const;
    void Clear() { points_.clear(); }
    // Adds a point now (as though the object moved there).
    void AddPosition(Vector3 p);

    Bounds bounds() const override;
    std::shared_ptr<Mesh> GetDrawMesh(const Camera* camera, Matrix4x4& localToWorld) override;

    void Awake() override;
    void LateUpdate() override;

private:
    struct Point {
        Vector3 position;
        float born;
    };
    std::deque<Point> points_;
    std::shared_ptr<Mesh> drawMesh_;
    bool hadPoints_ = false;
};

}  // namespace engine
