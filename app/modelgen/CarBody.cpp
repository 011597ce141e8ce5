/*
 * Reads a car's measurements from JSON and builds a body mesh from them. ParseCarDescription
 * checks each value and then the proportions between them, which the later formulas rely on. Shape
 * turns the measurements into stations and a smooth outer surface; Build samples that surface into
 * grids, sorts the cells into named parts and adds boxes and tubes for the fittings. WriteCarBody
 * adds the materials first, since meshes refer to their indices, then writes either one node a
 * part with marker nodes, or a single merged mesh at lower detail.
 */
#include "app/modelgen/CarBody.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"

namespace modelgen {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- Description -------------------------------------------------------------------------

ParseResult Fail(std::string why) {
    return {std::nullopt, std::move(why)};
}

}  // namespace

// Stops at the first fault and returns its text with no description. Only "id" is required: other
// absent fields keep the defaults of CarDescription, and unknown keys are ignored. The proportion
// checks at the end run on the final mix of given and default values, so one changed field can
// clash with a default.
ParseResult ParseCarDescription(const nlohmann::json& j) {
    if (!j.is_object()) return Fail("the description is not a JSON object");
    CarDescription c;
    if (!j.contains("id") || !j["id"].is_string() || j["id"].get<std::string>().empty())
        return Fail("\"id\" is missing or not a text");
    c.id = j["id"].get<std::string>();
    // The cast matters: std::isalnum is undefined for negative values, which a plain char can hold
    // for bytes outside ASCII.
    for (char ch : c.id)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_')
            return Fail("\"id\" may hold only letters, digits, '-' and '_'");
    // One row a number: its key, where it goes in c, and its inclusive limits. A new measurement
    // needs only a new row here, plus a proportion check if the shape depends on it.
    struct Field {
        const char* name;
        float* value;
        float min, max;
    };
    const Field fields[] = {
        {"length", &c.length, 2.0f, 8.0f},          {"width", &c.width, 1.0f, 3.0f},
        {"height", &c.height, 0.8f, 3.5f},          {"wheelbase", &c.wheelbase, 1.5f, 5.0f},
        {"track", &c.track, 0.8f, 2.6f},            {"wheelRadius", &c.wheelRadius, 0.2f, 0.6f},
        {"wheelArchRadius", &c.wheelArchRadius, 0.2f, 0.7f}, {"clearance", &c.clearance, 0.05f, 0.6f},
        {"noseHeight", &c.noseHeight, 0.3f, 2.0f},  {"bonnetLength", &c.bonnetLength, 0.1f, 3.0f},
        {"bonnetHeight", &c.bonnetHeight, 0.4f, 2.5f}, {"bootLength", &c.bootLength, 0.0f, 3.0f},
        {"bootHeight", &c.bootHeight, 0.4f, 2.5f},  {"tailHeight", &c.tailHeight, 0.3f, 2.5f},
        {"roofFront", &c.roofFront, 0.3f, 6.0f},    {"roofRear", &c.roofRear, 0.5f, 7.5f},
        {"roofCrown", &c.roofCrown, 0.0f, 0.3f},    {"tumblehome", &c.tumblehome, 0.0f, 0.5f},
        {"axleOffset", &c.axleOffset, -1.0f, 1.0f},
    };
    for (const Field& f : fields) {
        if (!j.contains(f.name)) continue;
        if (!j[f.name].is_number()) return Fail(std::string("\"") + f.name + "\" is not a number");
        float v = j[f.name].get<float>();
        // Written as "not inside" rather than "outside", so a NaN would be refused as well.
        if (!(v >= f.min && v <= f.max))
            return Fail(std::string("\"") + f.name + "\" is outside " + std::to_string(f.min) + ".." +
                        std::to_string(f.max));
        *f.value = v;
    }
    if (j.contains("doors")) {
        // The integer test comes first, so 4.0 is refused although it equals 4.
        if (!j["doors"].is_number_integer() || (j["doors"] != 2 && j["doors"] != 4))
            return Fail("\"doors\" must be 2 or 4");
        c.doors = j["doors"].get<int>();
    }
    if (j.contains("exhausts")) {
        if (!j["exhausts"].is_number_integer() || j["exhausts"] < 1 || j["exhausts"] > 2)
            return Fail("\"exhausts\" must be 1 or 2");
        c.exhausts = j["exhausts"].get<int>();
    }
    if (j.contains("lightBar")) {
        if (!j["lightBar"].is_boolean()) return Fail("\"lightBar\" is not true or false");
        c.lightBar = j["lightBar"].get<bool>();
    }
    if (j.contains("paint")) {
        const auto& p = j["paint"];
        if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number())
            return Fail("\"paint\" must be three numbers (red, green, blue from 0 to 1)");
        // Unlike the measurements, colour values out of range are pulled in rather than refused:
        // 1.2 becomes 1. Alpha is fixed at 1.
        c.paint = Color(std::clamp(p[0].get<float>(), 0.0f, 1.0f), std::clamp(p[1].get<float>(), 0.0f, 1.0f),
                        std::clamp(p[2].get<float>(), 0.0f, 1.0f), 1.0f);
    }
    // Shapes that cannot be built.
    if (c.wheelbase + 2 * c.wheelArchRadius + 0.2f > c.length)
        return Fail("\"wheelbase\" leaves no room for the wheel arches within \"length\"");
    if (c.track > c.width) return Fail("\"track\" is wider than \"width\"");
    // Keeps at least 0.6 between the windscreen's foot and the boot. Shape::Top divides by that
    // distance, so it must not reach zero.
    if (c.bonnetLength + c.bootLength + 0.6f > c.length)
        return Fail("\"bonnetLength\" and \"bootLength\" leave no room for the cabin");
    // Both roof values are distances back from the nose. With length 4.5, bonnet 1.2 and boot 0.9,
    // the roof must start at 1.2 or later and end at 3.6 or earlier, and be more than 0.3 long.
    if (!(c.roofFront >= c.bonnetLength && c.roofRear > c.roofFront + 0.3f && c.roofRear <= c.length - c.bootLength))
        return Fail("\"roofFront\"/\"roofRear\" must lie over the cabin, the rear behind the front");
    // The highest of the four body heights stands for the window line; the roof has to be at least
    // 0.25 above it.
    float belt = std::max({c.bonnetHeight, c.bootHeight, c.noseHeight, c.tailHeight});
    if (c.height < belt + 0.25f) return Fail("\"height\" leaves no room for the windows");
    // The arch is a circle around the wheel's centre, which sits at wheelRadius, so its top is at
    // the sum of both radii. With 0.32 and 0.38 plus the 0.08 margin that is 0.78, so the lower of
    // nose and tail must be at least 0.53 high.
    if (c.wheelRadius + c.wheelArchRadius + 0.08f > std::min(c.noseHeight, c.tailHeight) + 0.25f)
        return Fail("\"wheelArchRadius\" reaches above the body");
    return {c, ""};
}

namespace {

// ---- Shape -------------------------------------------------------------------------------

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// An S-curve from 0 to 1 with level ends: 0.25 gives about 0.16 and 0.5 gives 0.5. The clamp lets
// callers pass a ratio outside 0..1.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The lower body's outline: z forward (nose at +length/2), y up, x right.
struct Shape {
    // A reference, not a copy: the description has to outlive the Shape.
    const CarDescription& c;
    float zNose, zTail, zCowl, zRearBase, zFrontAxle, zRearAxle;
    explicit Shape(const CarDescription& car) : c(car) {
        // With length 4.4, bonnet 1.1 and boot 0.8, the nose is at 2.2, the tail at -2.2, the cowl
        // at 1.1 and the boot's front edge at -1.4. A wheelbase of 2.6 with axleOffset 0.1 puts
        // the axles at 1.4 and -1.2.
        zNose = c.length / 2;
        zTail = -c.length / 2;
        zCowl = zNose - c.bonnetLength;
        zRearBase = zTail + c.bootLength;
        zFrontAxle = c.wheelbase / 2 + c.axleOffset;
        zRearAxle = -c.wheelbase / 2 + c.axleOffset;
    }
    // Shoulder (bonnet, belt, boot deck) height.
    float Top(float z) const {
        // The bonnet falls along a parabola that is level at the cowl and steepest at the nose.
        // From 0.95 down to 0.7, the halfway point is still at 0.8875.
        if (z >= zCowl) {
            float t = (z - zCowl) / (zNose - zCowl);
            return c.bonnetHeight - (c.bonnetHeight - c.noseHeight) * t * t;
        }
        // Without a boot zRearBase equals zTail, so the belt line has to run down to the tail's
        // own height. Stations on the car then end in the straight stretch below, and the last
        // division, which would be by zero, is not reached.
        float deck = c.bootLength > 0 ? c.bootHeight : c.tailHeight;
        if (z >= zRearBase) return Lerp(deck, c.bonnetHeight, (z - zRearBase) / (zCowl - zRearBase));
        float t = (zRearBase - z) / (zRearBase - zTail);
        return deck - (deck - c.tailHeight) * t * t;
    }
    float Bottom(float) const { return c.clearance; }
    // The wheel arch's edge over station z (the clearance away from the wheels).
    float Arch(float z) const {
        // Starts from the flat underside and takes the higher of it and each wheel's circle. With
        // wheelRadius 0.32 and arch radius 0.38 the edge is at 0.70 over the axle and about 0.55
        // at 0.3 away from it.
        float b = c.clearance;
        for (float axle : {zFrontAxle, zRearAxle}) {
            float d = std::fabs(z - axle);
            if (d < c.wheelArchRadius)
                b = std::max(b, c.wheelRadius + std::sqrt(c.wheelArchRadius * c.wheelArchRadius - d * d));
        }
        // Keeps a strip at least 0.1 high between the arch and the shoulder, so the section does
        // not turn inside out over a wheel.
        return std::min(b, Top(z) - 0.1f);
    }
    // Half width, rounded off in plan at the nose and the tail.
    float HalfWidth(float z) const {
        // The rounding takes a tenth of the length, at most 0.45, at each end. There the half
        // width follows a superellipse: still about 92 % halfway along, then falling quickly to 0
        // at the very end, which closes the body in a vertical line.
        const float round = std::min(0.45f, c.length * 0.1f);
        float u = 0;
        if (z > zNose - round) u = (z - (zNose - round)) / round;
        if (z < zTail + round) u = ((zTail + round) - z) / round;
        u = std::clamp(u, 0.0f, 1.0f);
        return c.width / 2 * std::pow(1 - std::pow(u, 2.5f), 1 / 2.5f);
    }
    // A point of the section at station z, angle a (0 = right side, pi/2 = top).
    Vector3 Section(float z, float a) const {
        float top = Top(z), bottom = Bottom(z), hw = HalfWidth(z);
        float mid = (top + bottom) / 2, hh = (top - bottom) / 2;
        float cs = std::cos(a), sn = std::sin(a);
        // The signed square root makes the section a boxy superellipse instead of an ellipse: at
        // 45 degrees the point lies at 84 % of the half width and half height, not 71 %.
        auto se = [](float v) { return std::copysign(std::pow(std::fabs(v), 0.5f), v); };
        float x = hw * se(cs) * (1 - 0.06f * std::max(0.0f, -sn));  // sills tucked in
        // This is the height before the wheel wells are cut in. For the lower half, the lift
        // towards Arch starts at 50 % of the half width and is complete at 70 %, so a point at 60
        // % gets half of it. The small floor on hw avoids dividing by zero at the nose and tail.
        float y = mid + hh * se(sn);
        // The outer underside rises into the wheel wells; the floor between them stays low.
        if (sn < 0) y = Lerp(y, std::max(y, Arch(z)), Smooth((std::fabs(x) / std::max(hw, 1e-3f) - 0.5f) / 0.2f));
        return {x, y, z};
    }
    // Where the outer surface is at side offset x and height y, seen from the front or back.
    float SurfaceZ(float x, float y, bool front) const {
        // Walks inwards from the end in 400 steps and returns the first station whose section is
        // wide enough to hold the point, so the answer is as fine as one step: 3 mm on a 1.2 m
        // bonnet.
        const int steps = 400;
        for (int i = 0; i <= steps; ++i) {
            // The rear search goes 0.5 past the boot's front edge, which leaves a range to search
            // even when bootLength is 0.
            float z = front ? zNose - (zNose - zCowl) * i / steps : zTail + (zRearBase - zTail + 0.5f) * i / steps;
            float top = Top(z), bottom = Bottom(z), hw = HalfWidth(z);
            if (y > top || y < bottom) continue;
            float yf = std::fabs((y - (top + bottom) / 2) / ((top - bottom) / 2));
            // Section's formula backwards: height there is the root of the sine, so the sine is yf
            // squared, and the width share is the root of the cosine. Half the way up (yf 0.5)
            // gives 0.25, 0.968 and a width share of 0.984. The tucked sills and the wheel wells
            // are not taken into account.
            float sn = yf * yf, cs = std::sqrt(std::max(0.0f, 1 - sn * sn));
            if (hw * std::sqrt(cs) >= std::fabs(x)) return z;
        }
        // Reached when the point lies outside the body at all searched stations, for example above
        // the shoulder.
        return front ? zCowl : zRearBase;
    }
};

// ---- Mesh building -----------------------------------------------------------------------

struct Part {
    std::string name;
    // A value of Mat, not the writer's index; WriteCarBody translates it.
    int material = 0;
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> triangles;
};

// Holds the parts in the order they are first asked for, which is also the order WriteCarBody
// writes them in. Callers keep an index rather than a reference, because adding a part can move
// the vector's storage.
class Parts {
public:
    int Get(const std::string& name, int material) {
        // A known name returns the existing part and the material passed in is ignored, so the
        // first call for a name decides its material.
        auto it = index_.find(name);
        if (it != index_.end()) return it->second;
        parts_.push_back({name, material, {}, {}, {}, {}});
        index_[name] = static_cast<int>(parts_.size()) - 1;
        return index_[name];
    }
    Part& operator[](int i) { return parts_[static_cast<size_t>(i)]; }
    const std::vector<Part>& all() const { return parts_; }

    // A grid of points; `partOf(r, c)` names the part of the cell (r..r+1, c..c+1) or -1 for a
    // hole. The grid's cells all turn the same way; `outward(p)` (pointing away from the solid)
    // decides by a vote of the cells which way that is, so wells and dents face right too.
    void Grid(const std::vector<std::vector<Vector3>>& p, const std::function<int(int, int)>& partOf,
              const std::function<Vector3(const Vector3&)>& outward) {
        // Needs at least two rows and two columns, with rows of equal length.
        const int rows = static_cast<int>(p.size()), cols = static_cast<int>(p[0].size());
        auto at = [&](int r, int c) -> const Vector3& { return p[static_cast<size_t>(r)][static_cast<size_t>(c)]; };
        // The sum of the cross products of the cell's two triangles, split along the same diagonal
        // as the triangles made below. It is left unscaled, so large cells count for more in the
        // vote and in the vertex normals.
        auto face = [&](int r, int c) {
            return Vector3::Cross(at(r + 1, c) - at(r, c), at(r + 1, c + 1) - at(r, c)) +
                   Vector3::Cross(at(r + 1, c + 1) - at(r, c), at(r, c + 1) - at(r, c));
        };
        double vote = 0;
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < cols; ++c)
                vote += Vector3::Dot(face(r, c), outward((at(r, c) + at(r + 1, c + 1)) * 0.5f));
        const float sign = vote < 0 ? -1.0f : 1.0f;
        // Normals are summed over the whole grid, across part borders and holes, before any vertex
        // is made. Two parts that meet therefore get the same normal along their seam, and a door
        // does not show a shading edge against the body.
        std::vector<std::vector<Vector3>> n(static_cast<size_t>(rows), std::vector<Vector3>(static_cast<size_t>(cols)));
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < cols; ++c) {
                Vector3 fn = face(r, c) * sign;
                for (auto [rr, cc] : {std::pair{r, c}, {r + 1, c}, {r, c + 1}, {r + 1, c + 1}})
                    n[static_cast<size_t>(rr)][static_cast<size_t>(cc)] += fn;
            }
        std::map<std::pair<int, int>, std::uint32_t> made;  // (part, vertex) -> index
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < cols; ++c) {
                int pi = partOf(r, c);
                if (pi < 0) continue;
                // The reference is taken only after partOf has run, because partOf may create a
                // part (the doors do) and so move the earlier ones.
                Part& part = (*this)[pi];
                auto vert = [&](int rr, int cc) {
                    // Cells of the same part share a grid point's vertex, while each part that
                    // touches the point gets its own copy. This lets a part be written as a mesh
                    // of its own.
                    auto key = std::pair{pi, rr * cols + cc};
                    auto it = made.find(key);
                    if (it != made.end()) return it->second;
                    auto idx = static_cast<std::uint32_t>(part.vertices.size());
                    part.vertices.push_back(at(rr, cc));
                    Vector3 nn = n[static_cast<size_t>(rr)][static_cast<size_t>(cc)];
                    // Where the surrounding faces have collapsed or cancel out, the sum has no
                    // direction and the outward direction stands in for it.
                    part.normals.push_back(nn.magnitude() > 1e-9f ? nn.normalized() : outward(at(rr, cc)).normalized());
                    part.uv.push_back({static_cast<float>(cc) / static_cast<float>(cols - 1),
                                       static_cast<float>(rr) / static_cast<float>(rows - 1)});
                    made[key] = idx;
                    return idx;
                };
                bool flip = sign < 0;
                Tri(part, vert(r, c), vert(r + 1, c), vert(r + 1, c + 1), flip);
                Tri(part, vert(r, c), vert(r + 1, c + 1), vert(r, c + 1), flip);
            }
    }

    // An axis-aligned box with flat faces.
    void Box(int pi, Vector3 centre, Vector3 half) {
        // The half argument holds half sizes, so the box spans centre - half to centre + half.
        // Each of the six faces gets four vertices of its own, since shared ones could not carry
        // flat normals.
        Part& part = (*this)[pi];
        for (int axis = 0; axis < 3; ++axis)
            for (float s : {-1.0f, 1.0f}) {
                Vector3 nrm = Vector3::zero();
                (axis == 0 ? nrm.x : axis == 1 ? nrm.y : nrm.z) = s;
                // u is an axis lying in the face and v is nrm x u, so u x v points along nrm
                // again. The corner order (-,-), (+,-), (+,+), (-,+) then turns the same way seen
                // from outside on opposite faces.
                Vector3 u = axis == 0 ? Vector3(0, 1, 0) : axis == 1 ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
                Vector3 v = Vector3::Cross(nrm, u);
                auto scale = [&](Vector3 w) { return Vector3(w.x * half.x, w.y * half.y, w.z * half.z); };
                auto base = static_cast<std::uint32_t>(part.vertices.size());
                for (auto [a, b] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
                    part.vertices.push_back(centre + scale(nrm + u * a + v * b));
                    part.normals.push_back(nrm);
                    part.uv.push_back({(a + 1) / 2, (b + 1) / 2});
                }
                bool flip = Vector3::Dot(Vector3::Cross(u, v), nrm) < 0;
                Tri(part, base, base + 1, base + 2, flip);
                Tri(part, base, base + 2, base + 3, flip);
            }
    }

    // A tube along z, open at the back, with a closed front ring (an exhaust tip).
    void Tube(int pi, Vector3 centre, float radius, float length, int sides) {
        std::vector<std::vector<Vector3>> g(3);
        // The last point repeats the first through s % sides. The seam closes exactly, free of
        // rounding in cos(2 pi), and the texture still runs the full 0..1 around.
        for (int s = 0; s <= sides; ++s) {
            float a = 2 * kPi * static_cast<float>(s % sides) / static_cast<float>(sides);
            g[0].push_back(centre + Vector3(radius * std::cos(a), radius * std::sin(a), -length / 2));
            g[1].push_back(centre + Vector3(radius * std::cos(a), radius * std::sin(a), length / 2));
            g[2].push_back(centre + Vector3(radius * 0.7f * std::cos(a), radius * 0.7f * std::sin(a), length / 2));
        }
        // The three rows are the back edge, the front edge and the inner rim at 70 % of the
        // radius. The small weight on z lets the walls settle the direction, while the front ring
        // still counts as facing forward.
        Grid(g, [pi](int, int) { return pi; },
             [centre](const Vector3& q) {
                 Vector3 d = q - centre;
                 return Vector3(d.x, d.y, 0.3f * d.z);
             });
    }

private:
    static void Tri(Part& part, std::uint32_t a, std::uint32_t b, std::uint32_t c, bool flip) {
        const auto& v = part.vertices;
        // The threshold is on the squared cross product, so it drops triangles whose doubled area
        // is under 1e-7. Their vertices stay in the part, which is why a part can end up with
        // vertices and no triangles.
        if (Vector3::Cross(v[b] - v[a], v[c] - v[a]).sqrMagnitude() < 1e-14f) return;  // collapsed at a rounded end
        if (flip) std::swap(b, c);
        part.triangles.insert(part.triangles.end(), {a, b, c});
    }
    std::vector<Part> parts_;
    std::map<std::string, int> index_;
};

// The materials' indices in the writer, in the order they are added.
enum Mat { kPaint, kWindow, kHeadLamp, kBrakeLamp, kIndicatorLamp, kReverseLamp, kInterior, kMirror, kExhaust,
           // kMatCount stays last, as it sizes the materials array in WriteCarBody. The entries
           // there must stand in this same order.
           kSirenRed, kSirenBlue, kMatCount };

// Builds all parts; `detail` 1 for the full level, smaller for the lower one.
Parts Build(const CarDescription& c, float detail) {
    Shape s(c);
    Parts parts;
    // Scales a cell count by the detail, with 4 as the least. At 0.4, 56 stations become 22 and a
    // ring of 32 becomes 13, then 12: the ring is made even so that points fall on both the right
    // (angle 0) and the left (pi) side.
    auto res = [detail](int n) { return std::max(4, static_cast<int>(std::lround(static_cast<float>(n) * detail))); };

    // Lower body: stations along z, a closed ring of points around each.
    const int stations = res(56), ring = res(32) / 2 * 2;
    std::vector<std::vector<Vector3>> body;
    std::vector<float> zs;
    for (int i = 0; i <= stations; ++i) {
        // Denser toward the rounded ends.
        float t = static_cast<float>(i) / static_cast<float>(stations);
        // A blend of 70 % even spacing and 30 % cosine spacing. A quarter of the way through the
        // stations, z is at about 21.9 % of the length instead of 25 %, and the spacing at the
        // very ends is about 0.7 of the even one.
        float z = s.zTail + (s.zNose - s.zTail) * (0.5f - 0.5f * std::cos(kPi * t)) * 0.3f +
                  (s.zNose - s.zTail) * t * 0.7f;
        zs.push_back(z);
        // Each ring's last point repeats its first through j % ring, so the grid's last column
        // closes the body.
        body.emplace_back();
        for (int j = 0; j <= ring; ++j)
            body.back().push_back(s.Section(z, 2 * kPi * static_cast<float>(j % ring) / static_cast<float>(ring)));
    }
    // The parts are asked for here, ahead of the grid, so their order does not depend on which
    // cell comes first. The doors are added while the grid runs.
    const int bodyPart = parts.Get("Body", kPaint);
    const int bonnet = parts.Get("Bonnet", kPaint);
    const int frontBumper = parts.Get("FrontBumper", kPaint), rearBumper = parts.Get("RearBumper", kPaint);
    // Doors keep 0.06 clear of the wheel arches. With a wheelbase of 2.6, no axle offset and
    // arches of 0.38, they run from 0.86 to -0.86 with four doors, split at 0; with two, the
    // single door is 1.17 long (45 % of the wheelbase, at most 1.2) and ends at -0.31.
    const float doorFront = s.zFrontAxle - c.wheelArchRadius - 0.06f;
    const float doorRear = c.doors == 4 ? s.zRearAxle + c.wheelArchRadius + 0.06f : doorFront - std::min(1.2f, c.wheelbase * 0.45f);
    const float doorSplit = (doorFront + doorRear) / 2;
    auto door = [&](bool right, bool rear) {
        std::string side = right ? "Right" : "Left";
        if (c.doors == 2) return parts.Get("Door" + side, kPaint);
        return parts.Get(std::string("Door") + (rear ? "Rear" : "Front") + side, kPaint);
    };
    parts.Grid(
        body,
        [&](int r, int col) {
            // The cell's middle decides its part, and the first matching test wins, so the order
            // of the tests matters: the bumpers take their cells before the bonnet and doors are
            // tried.
            float z = (zs[static_cast<size_t>(r)] + zs[static_cast<size_t>(r) + 1]) / 2;
            float a = 2 * kPi * (static_cast<float>(col) + 0.5f) / static_cast<float>(ring);
            // These belong to the section's angle, not to the height itself. Because Section takes
            // roots, a sine of 0.3 lies at about 0.55 of the half height above the middle.
            float cs = std::cos(a), sn = std::sin(a);
            if (z > s.zFrontAxle + c.wheelArchRadius && sn < 0.3f) return frontBumper;
            if (z < s.zRearAxle - c.wheelArchRadius && sn < 0.3f) return rearBumper;
            // Ends 0.25 short of the nose, which leaves a fixed strip of body in front of the
            // bonnet.
            if (z > s.zCowl && z < s.zNose - 0.25f && sn > 0.6f) return bonnet;
            if (z < doorFront && z > doorRear && std::fabs(cs) > 0.55f && sn > -0.6f && sn < 0.85f)
                return door(cs > 0, z < doorSplit);
            return bodyPart;
        },
        [&](const Vector3& p) {
            // Points away from the section's centre. Within 0.5 of either end a z share grows from
            // 0 to 1, so that the nose and tail faces count as facing forward and back.
            Vector3 d(p.x, p.y - (s.Top(p.z) + s.Bottom(p.z)) / 2, 0);
            if (p.z > s.zNose - 0.5f) d.z = (p.z - (s.zNose - 0.5f)) * 2;
            if (p.z < s.zTail + 0.5f) d.z = (p.z - (s.zTail + 0.5f)) * 2;
            return d;
        });

    // Glass house: sides, windscreen, rear window and roof over one (u along, t up, x across) frame.
    const float zCabinFront = s.zCowl + 0.04f;
    const float zCabinRear = c.bootLength > 0 ? s.zRearBase - 0.02f : s.zTail + 0.12f;
    const float zRoofFront = s.zNose - c.roofFront, zRoofRear = s.zNose - c.roofRear;
    // Sides, screens and roof are all sampled from this one function with the same nu, nt and nx,
    // so their shared edges fall on the same points and no gap opens between the separate grids.
    auto cabin = [&](float u, float t, float x) {  // u 0 = front, 1 = rear; x -1..1 across
        // The foot and the roof edge have different stations, and blending between them by t gives
        // the screens their slant.
        float zf = Lerp(zCabinFront, zRoofFront, t), zr = Lerp(zCabinRear, zRoofRear, t);
        float z = Lerp(zf, zr, u);
        // The foot is sunk 0.04 into the shoulder so that no gap shows along the body.
        float base = s.Top(z) - 0.04f, roof = c.height - c.roofCrown;
        // 86 % of the body's half width at the foot, narrowing upwards: a tumblehome of 0.2 leaves
        // about 69 % at the roof.
        float hw = s.HalfWidth(z) * 0.86f * (1 - c.tumblehome * Smooth(t));
        // The crown is full on the centre line and 0 at x = -1 and 1. The roof's middle therefore
        // reaches exactly c.height and its edges stay roofCrown lower.
        float y = Lerp(base, roof, t) + c.roofCrown * (1 - x * x) * t;
        return Vector3(hw * x, y, z);
    };
    const int window = parts.Get("Window", kWindow);
    const int nu = res(28), nt = res(8), nx = res(16);
    const float bPillar = c.doors == 4 ? 0.5f : 0.62f;
    auto cabinOut = [&](const Vector3& p) {
        float mz = (zRoofFront + zRoofRear) / 2;
        return Vector3(p.x, (p.y - s.Top(p.z)) * 0.6f, (p.z - mz) * 0.8f);
    };
    for (float side : {-1.0f, 1.0f}) {
        std::vector<std::vector<Vector3>> g;
        for (int i = 0; i <= nu; ++i) {
            g.emplace_back();
            for (int k = 0; k <= nt; ++k)
                g.back().push_back(cabin(static_cast<float>(i) / static_cast<float>(nu),
                                         static_cast<float>(k) / static_cast<float>(nt), side));
        }
        parts.Grid(
            g,
            [&](int i, int k) {
                // Judged at the cell's centre, so a post is a whole number of cells wide. With 28
                // columns and four doors, the middle post takes columns 13 and 14, whose centres
                // are 0.482 and 0.518.
                float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(nu);
                float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(nt);
                bool pillar = u < 0.05f || u > 0.93f || std::fabs(u - bPillar) < 0.035f || t > 0.9f;
                return pillar ? bodyPart : window;
            },
            cabinOut);
    }
    for (float end : {0.0f, 1.0f}) {  // windscreen and rear window
        std::vector<std::vector<Vector3>> g;
        for (int k = 0; k <= nt; ++k) {
            g.emplace_back();
            for (int m = 0; m <= nx; ++m)
                g.back().push_back(cabin(end, static_cast<float>(k) / static_cast<float>(nt),
                                         -1 + 2 * static_cast<float>(m) / static_cast<float>(nx)));
        }
        parts.Grid(
            g,
            [&](int k, int m) {
                // The outer columns and the top row are painted frame. The bottom row stays glass,
                // as its foot is sunk into the body.
                bool frame = m == 0 || m == nx - 1 || k == nt - 1;
                return frame ? bodyPart : window;
            },
            cabinOut);
    }
    {
        std::vector<std::vector<Vector3>> g;
        for (int i = 0; i <= nu; ++i) {
            g.emplace_back();
            for (int m = 0; m <= nx; ++m)
                g.back().push_back(cabin(static_cast<float>(i) / static_cast<float>(nu), 1,
                                         -1 + 2 * static_cast<float>(m) / static_cast<float>(nx)));
        }
        // The roof is nearly level, so straight up is enough to tell its outer side.
        parts.Grid(g, [&](int, int) { return bodyPart; }, [](const Vector3&) { return Vector3(0, 1, 0); });
    }

    // Lamps, a pair each, set into the nose and the tail.
    const float hw = c.width / 2;
    // Places a mirrored pair in one part, so both lamps share a mesh. xf is a share of the half
    // width. The box is centred 0.4 of its half depth inside the surface: at 0.05 half depth it
    // sits 0.02 in and stands out 0.03.
    auto lamp = [&](const std::string& name, int mat, float xf, float y, bool front, Vector3 half) {
        int pi = parts.Get(name, mat);
        for (float sx : {-1.0f, 1.0f}) {
            float z = s.SurfaceZ(xf * hw, y, front);
            parts.Box(pi, {sx * xf * hw, y, z + (front ? -half.z * 0.4f : half.z * 0.4f)}, half);
        }
    };
    const float frontLamp = c.noseHeight - 0.1f, rearLamp = c.tailHeight - 0.1f;
    lamp("HeadLamps", kHeadLamp, 0.62f, frontLamp, true, {0.16f, 0.06f, 0.05f});
    lamp("BrakeLamps", kBrakeLamp, 0.66f, rearLamp, false, {0.15f, 0.06f, 0.05f});
    {
        int pi = parts.Get("IndicatorLamps", kIndicatorLamp);
        for (bool front : {true, false})
            for (float sx : {-1.0f, 1.0f}) {
                // At 86 % of the half width the body is already rounding off, so each indicator
                // gets its own SurfaceZ result and sits further from the end than the main lamps.
                float y = (front ? frontLamp : rearLamp) - 0.02f, xf = 0.86f;
                float z = s.SurfaceZ(xf * hw, y, front);
                parts.Box(pi, {sx * xf * hw, y, z + (front ? -0.02f : 0.02f)}, {0.05f, 0.035f, 0.05f});
            }
    }
    lamp("ReverseLamps", kReverseLamp, 0.42f, rearLamp - 0.02f, false, {0.05f, 0.03f, 0.04f});

    // Mirrors at the foot of the windscreen's pillars.
    {
        int pi = parts.Get("Mirrors", kMirror);
        // A little ahead of the windscreen's foot. The inner edge comes to 0.01 inside 90 % of the
        // half width there.
        float z = zCabinFront - 0.12f;
        for (float sx : {-1.0f, 1.0f})
            parts.Box(pi, {sx * (s.HalfWidth(z) * 0.9f + 0.06f), s.Top(z) + 0.05f, z}, {0.07f, 0.05f, 0.04f});
    }

    // Interior: floor, dashboard, front seats and (four doors) a rear bench; the driver sits left.
    {
        int pi = parts.Get("Interior", kInterior);
        float zMid = (zCabinFront + zCabinRear) / 2, len = zCabinFront - zCabinRear;
        float floorY = c.clearance + 0.12f, inner = hw * 0.78f;
        parts.Box(pi, {0, floorY, zMid}, {inner, 0.03f, len * 0.45f});
        float zDash = zCabinFront - 0.2f;
        parts.Box(pi, {0, s.Top(zDash) - 0.12f, zDash}, {inner, 0.1f, 0.16f});
        // The seats are 1 behind the windscreen's foot, or 45 % of the cabin if that is less: a
        // cabin 2.0 long puts them at 0.9. WriteCarBody repeats this for the DriverSeat marker.
        float zSeat = zCabinFront - std::min(1.0f, len * 0.45f);
        for (float sx : {-1.0f, 1.0f}) {
            parts.Box(pi, {sx * hw * 0.38f, floorY + 0.2f, zSeat}, {0.24f, 0.07f, 0.25f});
            parts.Box(pi, {sx * hw * 0.38f, floorY + 0.5f, zSeat - 0.25f}, {0.24f, 0.3f, 0.06f});
        }
        // The bench needs both four doors and a cabin longer than 1.8.
        if (c.doors == 4 && len > 1.8f) parts.Box(pi, {0, floorY + 0.2f, zSeat - 0.85f}, {inner * 0.9f, 0.08f, 0.25f});
    }

    // Exhaust tips under the tail.
    {
        int pi = parts.Get("ExhaustTip", kExhaust);
        // Measured at half the half width, where the tips sit; the body is symmetric, so one
        // result serves both sides.
        float y = c.clearance + 0.08f, z = s.SurfaceZ(hw * 0.5f, y, false);
        for (int e = 0; e < c.exhausts; ++e) {
            float x = c.exhausts == 1 ? -hw * 0.5f : (e == 0 ? -hw * 0.5f : hw * 0.5f);
            // The tube is 0.2 long and centred 0.06 behind the surface, so it reaches from 0.04
            // inside to 0.16 behind it.
            parts.Tube(pi, {x, y, z - 0.06f}, 0.045f, 0.2f, res(14));
        }
    }

    if (c.lightBar) {
        // The boxes are 0.05 in half height, so at this y they rest on the top of the roof.
        // Centres at 0.3 with half widths of 0.28 leave a gap of 0.04 between red and blue.
        float y = c.height + 0.05f, z = (zRoofFront + zRoofRear) / 2 + 0.1f;
        parts.Box(parts.Get("LightBarRed", kSirenRed), {-0.3f, y, z}, {0.28f, 0.05f, 0.12f});
        parts.Box(parts.Get("LightBarBlue", kSirenBlue), {0.3f, y, z}, {0.28f, 0.05f, 0.12f});
    }
    return parts;
}

std::shared_ptr<engine::Shader> FindShader(const char* name) {
    return engine::Shader::Find(name);
}

engine::Material MakeMaterial(const std::string& name, Color color, float metallic, float gloss,
                              Color emission = Color(0, 0, 0, 1), bool glass = false) {
    engine::Material m(FindShader(glass ? "Lit/Transparent" : "Lit"));
    m.name = name;
    m.set_color(color);
    m.SetFloat("_Metallic", metallic);
    m.SetFloat("_Glossiness", gloss);
    // The default emission is black, and such a material is left without the emission keyword.
    if (emission.r > 0 || emission.g > 0 || emission.b > 0) {
        m.SetColor("_EmissionColor", emission);
        m.EnableKeyword("_EMISSION");
    }
    return m;
}

engine::Mesh ToMesh(const Part& p) {
    engine::Mesh m;
    m.name = p.name;
    m.vertices = p.vertices;
    m.normals = p.normals;
    m.uv = p.uv;
    m.SetTriangles(p.triangles, 0);
    return m;
}

}  // namespace

// A lod of 0 gives the separate parts and the markers; any other value gives the merged mesh
// alone.
void WriteCarBody(const CarDescription& c, int lod, engine::ModelWriter& w) {
    const engine::Material materials[kMatCount] = {
        MakeMaterial("Paint", c.paint, 0.4f, 0.85f),
        MakeMaterial("Window", Color(0.08f, 0.1f, 0.13f, 0.55f), 0.0f, 0.95f, Color(0, 0, 0, 1), true),
        MakeMaterial("HeadLamp", Color(0.95f, 0.95f, 0.9f, 1), 0.1f, 0.9f, Color(0.2f, 0.2f, 0.18f, 1)),
        MakeMaterial("BrakeLamp", Color(0.6f, 0.02f, 0.02f, 1), 0.1f, 0.9f, Color(0.15f, 0.0f, 0.0f, 1)),
        MakeMaterial("IndicatorLamp", Color(0.95f, 0.5f, 0.05f, 1), 0.1f, 0.9f, Color(0.12f, 0.05f, 0.0f, 1)),
        MakeMaterial("ReverseLamp", Color(0.9f, 0.9f, 0.9f, 1), 0.1f, 0.9f),
        MakeMaterial("Interior", Color(0.12f, 0.12f, 0.13f, 1), 0.0f, 0.2f),
        MakeMaterial("Mirror", Color(0.7f, 0.72f, 0.75f, 1), 0.9f, 0.9f),
        MakeMaterial("ExhaustTip", Color(0.6f, 0.6f, 0.62f, 1), 1.0f, 0.7f),
        MakeMaterial("SirenRed", Color(0.9f, 0.05f, 0.05f, 1), 0.0f, 0.8f, Color(0.3f, 0.0f, 0.0f, 1)),
        MakeMaterial("SirenBlue", Color(0.05f, 0.15f, 0.95f, 1), 0.0f, 0.8f, Color(0.0f, 0.05f, 0.3f, 1)),
    };
    int mat[kMatCount];
    // All materials are added, even the siren ones of a car without a light bar, so mat has an
    // entry for each Mat value.
    for (int i = 0; i < kMatCount; ++i) mat[i] = w.AddMaterial(materials[i]);

    if (lod == 0) {
        // Full detail: one node and mesh a part.
        const Parts full = Build(c, 1.0f);
        for (const Part& p : full.all()) {
            if (p.triangles.empty()) continue;
            int mesh = w.AddMesh(ToMesh(p), {mat[p.material]});
            // The node has no offset, because the vertices are already in the car's coordinates. A
            // part turned about its node therefore turns about the car's origin.
            w.AddNode(p.name, -1, Vector3::zero(), engine::Quaternion::identity(), Vector3::one(), mesh);
        }
    } else {
        // Lower detail: one mesh, one sub-mesh a material.
        Parts low = Build(c, 0.4f);
        // Groups by Mat value, and the map's order becomes the sub-mesh order. The pointers refer
        // into low, so no part may be added to it while they are in use.
        std::map<int, std::vector<const Part*>> byMat;
        for (const Part& p : low.all())
            if (!p.triangles.empty()) byMat[p.material].push_back(&p);
        engine::Mesh m;
        m.name = "LOD1";
        m.set_subMeshCount(static_cast<int>(byMat.size()));
        std::vector<int> subMats;
        int sub = 0;
        for (const auto& [material, list] : byMat) {
            std::vector<std::uint32_t> tris;
            for (const Part* p : list) {
                // Taken before the part's vertices are appended; it moves the part's indices to
                // their place in the joint mesh.
                auto base = static_cast<std::uint32_t>(m.vertices.size());
                m.vertices.insert(m.vertices.end(), p->vertices.begin(), p->vertices.end());
                m.normals.insert(m.normals.end(), p->normals.begin(), p->normals.end());
                m.uv.insert(m.uv.end(), p->uv.begin(), p->uv.end());
                for (auto t : p->triangles) tris.push_back(base + t);
            }
            m.SetTriangles(std::move(tris), sub++);
            // Pushed in step with SetTriangles, so that entry k is the material of sub-mesh k.
            subMats.push_back(mat[material]);
        }
        w.AddNode("LOD1", -1, Vector3::zero(), engine::Quaternion::identity(), Vector3::one(),
                  w.AddMesh(m, subMats));
        return;
    }

    // Markers for what later fits to the body.
    Shape s(c);
    const float halfTrack = c.track / 2;
    // Left is -x. The markers stand at the wheel's centre, one radius up, so a fitted wheel
    // touches y = 0. A track of 1.5 puts them at -0.75 and 0.75.
    w.AddNode("WheelFL", -1, {-halfTrack, c.wheelRadius, s.zFrontAxle});
    w.AddNode("WheelFR", -1, {halfTrack, c.wheelRadius, s.zFrontAxle});
    w.AddNode("WheelRL", -1, {-halfTrack, c.wheelRadius, s.zRearAxle});
    w.AddNode("WheelRR", -1, {halfTrack, c.wheelRadius, s.zRearAxle});
    // These three lines repeat Build's cabin and seat formulas. A change in either place needs the
    // same change in the other, or the marker leaves the seat.
    float zCabinFront = s.zCowl + 0.04f;
    float zCabinRear = c.bootLength > 0 ? s.zRearBase - 0.02f : s.zTail + 0.12f;
    float zSeat = zCabinFront - std::min(1.0f, (zCabinFront - zCabinRear) * 0.45f);
    // The height is the top of the cushion: the floor is 0.12 above the clearance, the cushion's
    // centre 0.2 above that, and its half height 0.07, which makes 0.39.
    w.AddNode("DriverSeat", -1, {-c.width / 2 * 0.38f, c.clearance + 0.39f, zSeat});
    float yEx = c.clearance + 0.08f;
    // Sits at the rear end of the left tip, using the same y and side offset as Build; 0.16 is how
    // far the tube reaches behind the body.
    w.AddNode("ExhaustOutlet", -1, {-c.width / 4, yEx, s.SurfaceZ(c.width / 4, yEx, false) - 0.16f});
}

// Uses a fresh writer for each call, so the result holds this one car at this one level and
// nothing from earlier calls.
std::vector<std::uint8_t> CarBodyGlb(const CarDescription& car, int lod) {
    engine::ModelWriter w;
    WriteCarBody(car, lod, w);
    return w.ToGlb();
}

}  // namespace modelgen
