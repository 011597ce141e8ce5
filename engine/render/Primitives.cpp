/*
 * Builds the six built-in meshes in code and hands out one shared copy of each. Get looks the kind
 * up in a cache and, on the first request, runs the matching Make function; the named getters,
 * ByName and CreatePrimitive all end up there. A Make function fills a Builder through Face, Grid
 * or Add, lets Tri settle the winding, and finishes with Done, after which that Builder is spent.
 */
#include "engine/render/Primitives.h"

#include <cmath>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

struct Builder {
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    std::vector<std::uint32_t> tris;

    std::uint32_t Add(Vector3 p, Vector3 n, Vector2 uv) {
        mesh->vertices.push_back(p);
        mesh->normals.push_back(n);
        mesh->uv.push_back(uv);
        return static_cast<std::uint32_t>(mesh->vertices.size() - 1);
    }
    // Front faces wind clockwise seen from outside; `outward` settles the order.
    void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vector3 outward) {
        const auto& v = mesh->vertices;
        Vector3 n = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        // Drops triangles with almost no area, such as those at a sphere's pole where a row of
        // vertices shares one point. Their cross product gives no usable direction for the winding
        // test.
        if (n.sqrMagnitude() < 1e-14f) return;
        if (Vector3::Dot(n, outward) < 0.0f) std::swap(b, c);
        tris.insert(tris.end(), {a, b, c});
    }
    void Face(Vector3 center, Vector3 n, Vector3 up, float halfW, float halfH) {
        // up must not be parallel to n, or right becomes zero and the face vanishes. For n =
        // (0,0,-1) and up = (0,1,0) this gives (1,0,0).
        Vector3 right = Vector3::Cross(up, -n);
        std::uint32_t bl = Add(center - right * halfW - up * halfH, n, {0, 0});
        std::uint32_t tl = Add(center - right * halfW + up * halfH, n, {0, 1});
        std::uint32_t tr = Add(center + right * halfW + up * halfH, n, {1, 1});
        std::uint32_t br = Add(center + right * halfW - up * halfH, n, {1, 0});
        Tri(bl, tl, tr, n);
        Tri(bl, tr, br, n);
    }
    // A grid over (s, t) in [0,1]^2; outwardAt gives the outside direction near a point.
    void Grid(int cols, int rows, const std::function<Vector3(float, float)>& point,
              const std::function<Vector3(Vector3)>& normalAt,
              const std::function<Vector3(Vector3)>& outwardAt) {
        // Indices count from here, so several grids can share one Builder, as the capsule's three
        // do.
        std::uint32_t start = static_cast<std::uint32_t>(mesh->vertices.size());
        // Both loops include the end: 24 by 16 cells take 25 by 17 = 425 vertices. On a closed
        // shape the last column repeats the first one's positions so that u can reach 1 at the
        // seam.
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                float s = static_cast<float>(c) / static_cast<float>(cols),
                      t = static_cast<float>(r) / static_cast<float>(rows);
                Vector3 p = point(s, t);
                Add(p, normalAt(p), {s, t});
            }
        auto idx = [&](int c, int r) { return start + static_cast<std::uint32_t>(r * (cols + 1) + c); };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                Vector3 mid = (mesh->vertices[idx(c, r)] + mesh->vertices[idx(c + 1, r + 1)]) * 0.5f;
                Vector3 out = outwardAt(mid);
                Tri(idx(c, r), idx(c, r + 1), idx(c + 1, r + 1), out);
                Tri(idx(c, r), idx(c + 1, r + 1), idx(c + 1, r), out);
            }
    }
    std::shared_ptr<Mesh> Done(const char* name) {
        // Moves the index list out of the Builder. Tangents depend on the uvs, so any uv change
        // must come before Done.
        mesh->SetTriangles(std::move(tris), 0);
        mesh->RecalculateTangents();
        mesh->name = name;
        mesh->path = std::string("Primitives/") + name;
        return mesh;
    }
};

constexpr float kPi = 3.14159265358979f;

std::shared_ptr<Mesh> MakeBox() {
    Builder b;
    b.Face({0.5f, 0, 0}, Vector3::right(), Vector3::up(), 0.5f, 0.5f);
    b.Face({-0.5f, 0, 0}, Vector3::left(), Vector3::up(), 0.5f, 0.5f);
    b.Face({0, 0.5f, 0}, Vector3::up(), Vector3::forward(), 0.5f, 0.5f);
    b.Face({0, -0.5f, 0}, Vector3::down(), Vector3::back(), 0.5f, 0.5f);
    b.Face({0, 0, 0.5f}, Vector3::forward(), Vector3::up(), 0.5f, 0.5f);
    b.Face({0, 0, -0.5f}, Vector3::back(), Vector3::up(), 0.5f, 0.5f);
    return b.Done("Cube");
}

std::shared_ptr<Mesh> MakeSphere() {
    Builder b;
    b.Grid(
        24, 16,
        [](float s, float t) {
            // t = 0 is the bottom pole at y = -0.5 and t = 1 the top, so v rises with y. u starts
            // at -x and passes -z at s = 0.25.
            float theta = s * 2.0f * kPi, phi = t * kPi;
            return Vector3(-std::sin(phi) * std::cos(theta), -std::cos(phi),
                           -std::sin(phi) * std::sin(theta)) *
                   0.5f;
        },
        [](Vector3 p) { return p.normalized(); }, [](Vector3 p) { return p; });
    return b.Done("Sphere");
}

// A tube around y from y0 to y1 with radius r, plus caps or hemispheres.
void Tube(Builder& b, float y0, float y1, float r) {
    // Makes only the open side; callers close the ends. Normals drop y so that they stay
    // horizontal.
    b.Grid(
        24, 1,
        [=](float s, float t) {
            float a = s * 2.0f * kPi;
            return Vector3(std::cos(a) * r, y0 + (y1 - y0) * t, std::sin(a) * r);
        },
        [](Vector3 p) { return Vector3(p.x, 0, p.z).normalized(); },
        [](Vector3 p) { return Vector3(p.x, 0, p.z); });
}

std::shared_ptr<Mesh> MakeCylinder() {
    Builder b;
    Tube(b, -1.0f, 1.0f, 0.5f);
    for (float side : {1.0f, -1.0f}) {
        Vector3 n(0, side, 0);
        // Caps get their own vertices with a vertical normal instead of sharing the tube's rim,
        // which keeps the edge sharp.
        std::uint32_t center = b.Add({0, side, 0}, n, {0.5f, 0.5f});
        std::uint32_t first = 0;
        for (int i = 0; i <= 24; ++i) {
            float a = static_cast<float>(i) / 24.0f * 2.0f * kPi;
            std::uint32_t v = b.Add({std::cos(a) * 0.5f, side, std::sin(a) * 0.5f}, n,
                                    {0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
            // first holds the previous rim vertex, so i = 0 only stores one and steps 1 to 24 each
            // add a fan triangle.
            if (i > 0) b.Tri(center, first, v, n);
            first = v;
        }
    }
    return b.Done("Cylinder");
}

std::shared_ptr<Mesh> MakeCapsule() {
    Builder b;
    Tube(b, -0.5f, 0.5f, 0.5f);
    for (float side : {1.0f, -1.0f}) {
        Vector3 c(0, 0.5f * side, 0);
        b.Grid(
            24, 8,
            [=](float s, float t) {
                // A quarter turn from the pole at t = 0 to the rim at t = 1. With side = -1 the
                // pole lies at y = -0.5 - 0.5 = -1. Rim normals are horizontal like the tube's, so
                // the join shades smoothly.
                float theta = s * 2.0f * kPi, phi = t * kPi * 0.5f;
                return c + Vector3(std::sin(phi) * std::cos(theta), std::cos(phi) * side,
                                   std::sin(phi) * std::sin(theta)) *
                               0.5f;
            },
            [=](Vector3 p) { return (p - c).normalized(); }, [=](Vector3 p) { return p - c; });
    }
    return b.Done("Capsule");
}

std::shared_ptr<Mesh> MakePlane() {
    Builder b;
    // The grid starts at the (+5, +5) corner with uv (0, 0); the flip below makes that (1, 1) and
    // gives (0, 0) to the (-5, -5) corner.
    b.Grid(
        10, 10, [](float s, float t) { return Vector3(5.0f - s * 10.0f, 0, 5.0f - t * 10.0f); },
        [](Vector3) { return Vector3::up(); }, [](Vector3) { return Vector3::up(); });
    // Texture coordinates run with +x and +z.
    for (auto& uv : b.mesh->uv) uv = {1.0f - uv.x, 1.0f - uv.y};
    return b.Done("Plane");
}

std::shared_ptr<Mesh> MakeQuad() {
    Builder b;
    b.Face({0, 0, 0}, Vector3::back(), Vector3::up(), 0.5f, 0.5f);
    return b.Done("Quad");
}

// One slot per PrimitiveType value; a new kind needs a larger array and its own case in Get.
struct Cache {
    std::shared_ptr<Mesh> meshes[6];
};
Cache& C() {
    static Cache c;
    return c;
}

}  // namespace

std::shared_ptr<Mesh> Primitives::Get(PrimitiveType type) {
    auto& slot = C().meshes[static_cast<int>(type)];
    // An empty slot means the mesh is not built yet. Later calls return the same object, so an
    // edit shows up for every user of it.
    if (!slot) {
        switch (type) {
            case PrimitiveType::Sphere:
                slot = MakeSphere();
                break;
            case PrimitiveType::Capsule:
                slot = MakeCapsule();
                break;
            case PrimitiveType::Cylinder:
                slot = MakeCylinder();
                break;
            case PrimitiveType::Cube:
                slot = MakeBox();
                break;
            case PrimitiveType::Plane:
                slot = MakePlane();
                break;
            case PrimitiveType::Quad:
                slot = MakeQuad();
                break;
        }
    }
    return slot;
}

std::shared_ptr<Mesh> Primitives::Box() {
    return Get(PrimitiveType::Cube);
}
std::shared_ptr<Mesh> Primitives::Sphere() {
    return Get(PrimitiveType::Sphere);
}
std::shared_ptr<Mesh> Primitives::Cylinder() {
    return Get(PrimitiveType::Cylinder);
}
std::shared_ptr<Mesh> Primitives::Capsule() {
    return Get(PrimitiveType::Capsule);
}
std::shared_ptr<Mesh> Primitives::Plane() {
    return Get(PrimitiveType::Plane);
}
std::shared_ptr<Mesh> Primitives::Quad() {
    return Get(PrimitiveType::Quad);
}

std::shared_ptr<Mesh> Primitives::ByName(std::string_view name) {
    // A starts-with test; 11 is the length of the prefix. "Primitives/Cube" becomes "Cube", so a
    // path set by Done leads back to its mesh.
    if (name.rfind("Primitives/", 0) == 0) name.remove_prefix(11);
    if (name == "Cube" || name == "Box") return Box();
    if (name == "Sphere") return Sphere();
    if (name == "Cylinder") return Cylinder();
    if (name == "Capsule") return Capsule();
    if (name == "Plane") return Plane();
    if (name == "Quad") return Quad();
    return nullptr;
}

GameObject* Primitives::CreatePrimitive(PrimitiveType type) {
    // Must keep the order of PrimitiveType, whose value is the index: Cube is 3.
    static const char* names[] = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
    GameObject* go = GameObject::Create(names[static_cast<int>(type)]);
    go->AddComponent<MeshFilter>()->sharedMesh = Get(type);
    go->AddComponent<MeshRenderer>();
    return go;
}

}  // namespace engine
