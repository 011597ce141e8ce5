/*
 * Collects skid mark sections in a ring and turns them into a mesh of quads, one for each pair of
 * linked sections. Adding a section only stores it and sets a flag; the late update then rebuilds
 * the whole mesh once, however many sections the frame brought. A caller continues a strip by
 * passing back the index it was last given, and starts a new one with -1.
 */
#include "game/TorvaCarController/Scripts/TorvaCarSkidmarks.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

using engine::Vector3;

namespace {
bool IsZero(const Vector3& v) { return v.sqrMagnitude() < 1e-10f; }
}  // namespace

void TorvaCarSkidmarks::Awake() {
    // At least one slot is needed, since Slot() divides by maxMarks.
    if (maxMarks < 1) maxMarks = 1;
    skidmarks.assign(static_cast<size_t>(maxMarks), markSection{});
    meshFilter = GetComponent<engine::MeshFilter>();
    if (!meshFilter) meshFilter = gameObject()->AddComponent<engine::MeshFilter>();
    mesh = meshFilter->mesh();
}

void TorvaCarSkidmarks::OnEnable() {
    if (transform()->position() != Vector3::zero()) transform()->set_position(Vector3::zero());
}

int TorvaCarSkidmarks::AddSkidMark(Vector3 pos, Vector3 normal, float intensity, float width, int lastIndex) {
    if (skidmarks.empty()) return -1;
    if (intensity > 1.0f) intensity = 1.0f;
    if (intensity < 0.0f) return -1;
    if (IsZero(pos) || IsZero(normal)) return -1;
    if (lastIndex > 0) {
        // Compares squared lengths, so the default 0.1 means about 0.32 metres. Returning the old
        // index lets the caller carry on with the same strip.
        if ((pos - Section(lastIndex).pos).sqrMagnitude() < minDistance) return lastIndex;
    }
    markSection& cur = Section(numMarks);
    cur.pos = pos + normal * groundOffset;
    cur.normal = normal;
    cur.intensity = intensity;
    cur.lastIndex = lastIndex;
    // The side edges need a direction, which a strip's first section lacks until its successor
    // arrives.
    if (lastIndex != -1) {
        markSection& prev = Section(lastIndex);
        Vector3 d = cur.pos - prev.pos;
        Vector3 s = Vector3::Cross(d, normal).normalized();
        cur.tangent = engine::Vector4(s.x, s.y, s.z, 1.0f);
        cur.posl = cur.pos + s * width * 0.5f;
        cur.posr = cur.pos - s * width * 0.5f;
        // The second section supplies that direction, so the first one's edges are filled in now.
        if (prev.lastIndex == -1) {
            prev.tangent = cur.tangent;
            prev.posl = prev.pos + s * width * 0.5f;
            prev.posr = prev.pos - s * width * 0.5f;
        }
    }
    updated = true;
    // The index keeps growing past the ring size: with 1024 slots, index 1024 overwrites slot 0.
    return numMarks++;
}

void TorvaCarSkidmarks::Clean() {
    numMarks = 0;
    updated = true;
}

void TorvaCarSkidmarks::LateUpdate() {
    if (updated) Rebuild();
}

void TorvaCarSkidmarks::Rebuild() {
    updated = false;
    if (!mesh) return;
    mesh->Clear();
    int filled = numMarks < maxMarks ? numMarks : maxMarks;
    // A section makes a quad only if its predecessor has not been overwritten. With 1030 sections
    // added and 1024 slots, the predecessor's index must be 7 or more.
    auto counts = [&](const markSection& c) { return c.lastIndex != -1 && c.lastIndex > numMarks - maxMarks; };
    int n = 0;
    for (int i = 0; i < filled; ++i)
        if (counts(skidmarks[static_cast<size_t>(i)])) ++n;

    std::vector<Vector3> vertices(static_cast<size_t>(4 * n));
    std::vector<Vector3> normals(static_cast<size_t>(4 * n));
    std::vector<engine::Vector4> tangents(static_cast<size_t>(4 * n));
    std::vector<engine::Color> colors(static_cast<size_t>(4 * n), engine::Color(0, 0, 0, 0));
    std::vector<engine::Vector2> uvs(static_cast<size_t>(4 * n));
    std::vector<std::uint32_t> triangles(static_cast<size_t>(6 * n), 0);

    int q = 0;
    for (int i = 0; i < filled; ++i) {
        const markSection& c = skidmarks[static_cast<size_t>(i)];
        if (!counts(c)) continue;
        const markSection& p = Section(c.lastIndex);
        // Sections a metre or more apart are not joined. Their place in the arrays stays zeroed,
        // and its triangles, with all three corners at vertex 0, have no area.
        if (!IsZero(p.pos) && !IsZero(p.normal) && (c.pos - p.pos).magnitude() < 1.0f) {
            size_t b = static_cast<size_t>(4 * q);
            vertices[b] = p.posl;
            vertices[b + 1] = p.posr;
            vertices[b + 2] = c.posl;
            vertices[b + 3] = c.posr;
            normals[b] = normals[b + 1] = p.normal;
            normals[b + 2] = normals[b + 3] = c.normal;
            tangents[b] = tangents[b + 1] = p.tangent;
            tangents[b + 2] = tangents[b + 3] = c.tangent;
            // Intensity travels in the vertex alpha, so a mark fades along the quad between its
            // two sections.
            colors[b] = colors[b + 1] = engine::Color(0, 0, 0, p.intensity);
            colors[b + 2] = colors[b + 3] = engine::Color(0, 0, 0, c.intensity);
            uvs[b] = {0, 0};
            uvs[b + 1] = {1, 0};
            uvs[b + 2] = {0, 1};
            uvs[b + 3] = {1, 1};
            size_t t = static_cast<size_t>(6 * q);
            auto u = [](size_t v) { return static_cast<std::uint32_t>(v); };
            // The two triangles share the diagonal from corner 1 to corner 2 and have the same
            // winding.
            triangles[t] = u(b);
            triangles[t + 1] = u(b + 2);
            triangles[t + 2] = u(b + 1);
            triangles[t + 3] = u(b + 2);
            triangles[t + 4] = u(b + 3);
            triangles[t + 5] = u(b + 1);
        }
        ++q;
    }
    mesh->vertices = std::move(vertices);
    mesh->normals = std::move(normals);
    mesh->tangents = std::move(tangents);
    mesh->SetTriangles(std::move(triangles), 0);
    mesh->colors = std::move(colors);
    mesh->uv = std::move(uvs);
    mesh->MarkChanged();
}
