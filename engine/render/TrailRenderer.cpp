/*
 * Records where an object has been and draws the points as a ribbon turned to the camera.
 * LateUpdate drops expired points from the front of the deque and appends new ones at the back, so
 * the deque runs from oldest to newest. GetDrawMesh rebuilds one reused mesh from those points on
 * each call.
 */
#include "engine/render/TrailRenderer.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace engine {

void TrailRenderer::Awake() {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::make_shared<Material>(Shader::Find("Particle")));
    shadowCastingMode = ShadowCastingMode::Off;
}

Vector3 TrailRenderer::GetPosition(int i) const {
    if (i < 0 || i >= positionCount()) return Vector3::zero();
    return points_[static_cast<size_t>(i)].position;
}

void TrailRenderer::AddPosition(Vector3 p) {
    points_.push_back({p, Time::time()});
    hadPoints_ = true;
}

void TrailRenderer::LateUpdate() {
    float now = Time::time();
    while (!points_.empty() && now - points_.front().born > time) points_.pop_front();
    if (emitting) {
        Vector3 p = transform()->position();
        if (points_.empty() || (p - points_.back().position).magnitude() >= minVertexDistance) AddPosition(p);
    }
    // While emitting is on, an empty trail has just received a point above, so this can fire only
    // with emitting off. hadPoints_ spares a trail that has not begun.
    if (autodestruct && hadPoints_ && points_.empty()) Object::Destroy(gameObject());
}

Bounds TrailRenderer::bounds() const {
    if (points_.empty()) return Bounds(transform()->position(), Vector3::zero());
    Bounds b(points_.front().position, Vector3::zero());
    for (const auto& p : points_) b.Encapsulate(p.position);
    // The points mark the centre line; the ribbon reaches out sideways from it.
    b.Expand(std::max(startWidth, endWidth));
    return b;
}

std::shared_ptr<Mesh> TrailRenderer::GetDrawMesh(const Camera* camera, Matrix4x4& localToWorld) {
    if (points_.size() < 2 || !camera) return nullptr;
    if (!drawMesh_) drawMesh_ = std::make_shared<Mesh>();
    Mesh& m = *drawMesh_;
    m.Clear();
    Vector3 eye = camera->transform()->position();
    float now = Time::time();
    std::vector<std::uint32_t> tris;
    size_t n = points_.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector3 p = points_[i].position;
        // The newest point has no successor and reuses the last segment's direction; the two-point
        // minimum keeps i - 1 valid.
        Vector3 along = i + 1 < n ? points_[i + 1].position - p : p - points_[i - 1].position;
        // Perpendicular to both the path and the view direction, which turns the ribbon's flat
        // side to the camera.
        Vector3 side = Vector3::Cross(along, eye - p).normalized();
        // 0 at the newest point (the object), 1 at the oldest.
        float t = time > 0.0f ? Mathf::Clamp01((now - points_[i].born) / time) : 1.0f;
        // Half the width goes to each side: at age 1 of 5 seconds t is 0.2, so widths 1 to 0 give
        // 0.4.
        float w = Mathf::Lerp(startWidth, endWidth, t) * 0.5f;
        Color c = Color::Lerp(startColor, endColor, t);
        m.vertices.push_back(p - side * w);
        m.vertices.push_back(p + side * w);
        m.uv.push_back({t, 0});
        m.uv.push_back({t, 1});
        m.colors.push_back(c);
        m.colors.push_back(c);
        if (i + 1 < n) {
            // Point i owns vertices 2i and 2i + 1; i = 1 gives triangles 2, 3, 5 and 2, 5, 4.
            auto b = static_cast<std::uint32_t>(i * 2);
            tris.insert(tris.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
        }
    }
    m.SetTriangles(std::move(tris), 0, true);
    // The vertices are already in world space, so the object's own transform must not be applied
    // again.
    localToWorld = Matrix4x4::identity();
    return drawMesh_;
}

}  // namespace engine
