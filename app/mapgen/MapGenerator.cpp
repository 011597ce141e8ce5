/*
 * Turns a JSON map description into a scene file, its meshes and a Paths.json with the same places
 * as plain data. GenerateMap checks the text and runs a Builder, whose feature methods add
 * triangles to geo and scene objects, path data and spawn places to the builder's lists; files are
 * written only after all features have succeeded. Roads are polylines addressed by arc length and
 * sideways offset, and surfaces, markings, props and spawn places are placed through that. The
 * features share one random generator and one id counter, so their order is part of the result,
 * and named roads must exist before spawns refer to them.
 */
#include "app/mapgen/MapGenerator.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "app/mapgen/MapGeometry.h"

namespace mapgen {

namespace {

using Json = nlohmann::ordered_json;
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------
// Materials: the keys shapes use, and the resources they name.

const std::map<std::string, std::string>& RenderMaterials() {
    // A render key that ends up in a chunk must have an entry here: GenerateMap looks it up with
    // at(), which throws for a missing one. A new surface name therefore needs its line here
    // first, and one under maps/Materials also needs its file from WriteSharedMaterials.
    static const std::map<std::string, std::string> m = {
        {"Asphalt", "vehicle/Materials/GroundAsphalt"},
        {"Grass", "vehicle/Materials/GroundGrass"},
        {"Sand", "vehicle/Materials/GroundSand"},
        {"Gravel", "vehicle/Materials/GroundGravel"},
        {"Concrete", "vehicle/Materials/Concrete"},
        {"Marking", "maps/Materials/Marking"},
        {"MarkingYellow", "maps/Materials/MarkingYellow"},
        {"Pavement", "maps/Materials/Pavement"},
        {"Facade0", "maps/Materials/Facade0"},
        {"Facade1", "maps/Materials/Facade1"},
        {"Facade2", "maps/Materials/Facade2"},
        {"Roof", "maps/Materials/Roof"},
        {"Leaves", "maps/Materials/Leaves"},
        {"Trunk", "maps/Materials/Trunk"},
        {"Metal", "maps/Materials/Metal"},
        {"Checker", "maps/Materials/Checker"},
        {"RumbleRed", "maps/Materials/RumbleRed"},
        {"Barrier", "maps/Materials/Barrier"},
        {"Sign", "maps/Materials/Sign"},
    };
    return m;
}

std::string PhysicPath(const std::string& key) { return "PhysicMaterials/" + key; }

// Deterministic random numbers (splitmix64): the same seed gives the same map everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : s_(seed) {}
    std::uint64_t Next() {
        // The state moves on by a fixed odd step and wraps at 64 bits, which unsigned arithmetic
        // defines. The lines below only mix a copy, so s_ depends on the seed and the number of
        // draws alone.
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits, as many as a double holds exactly, are scaled by 2^-53 to a fraction from 0
    // up to but not including 1, which is then stretched over lo to hi.
    double Uniform(double lo, double hi) { return lo + (hi - lo) * double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Both ends can come out: Int(2, 3) takes the draw modulo 2 and adds 2. hiInclusive must not
    // be below lo, since at lo - 1 the modulus would be zero.
    int Int(int lo, int hiInclusive) { return lo + int(Next() % std::uint64_t(hiInclusive - lo + 1)); }

private:
    std::uint64_t s_;
};

// Rounds to three decimals, a millimetre for positions, so 1.23456 is written as 1.235.
double R3(double v) { return std::round(v * 1000.0) / 1000.0; }
Json Vec(V3 p) { return Json::array({R3(p.x), R3(p.y), R3(p.z)}); }

// ---------------------------------------------------------------------------------------------
// A road's centre line and the offsets across it.

struct Polyline {
    // The two arrays below are derived from pts and closed, so Finish has to run after either
    // changes and before At, Dir or length is used.
    std::vector<V3> pts;
    bool closed = false;
    std::vector<double> s;  // arc length at each point (closed: one extra for the way back)
    std::vector<V3> miter;  // right vector scaled so offsets keep their width round bends

    // A closed line has one more segment, from the last point back to the first: four points make
    // four segments closed and three open.
    int segments() const { return int(pts.size()) - (closed ? 0 : 1); }
    double length() const { return s.back(); }
    // Wraps the index, so P(-1) is the last point and P(size) the first. Lower indices than -size
    // are not covered.
    V3 P(int i) const { return pts[std::size_t((i + int(pts.size())) % int(pts.size()))]; }

    // Fills s with one entry more than there are segments. A closed square with 10 m sides gets 0,
    // 10, 20, 30, 40, so length() includes the way back.
    void Finish() {
        s.assign(1, 0.0);
        for (int i = 0; i < segments(); ++i) s.push_back(s.back() + (P(i + 1) - P(i)).length());
        miter.clear();
        const int n = int(pts.size());
        for (int i = 0; i < n; ++i) {
            // An end of an open line has a single neighbour, so the way in and the way out are the
            // same there and the offset is the plain right vector. Elsewhere P supplies both
            // neighbours, wrapping on closed lines.
            V3 din = (!closed && i == 0) ? P(1) - P(0) : P(i) - P(i - 1);
            V3 dout = (!closed && i == n - 1) ? P(i) - P(i - 1) : P(i + 1) - P(i);
            V3 r1 = RightOf(din.normalized()), r2 = RightOf(dout.normalized());
            V3 m = (r1 + r2).normalized();
            // Dot(m, r1) is the cosine of half the bend. At a right angle it is 0.707, so the
            // vector grows to 1.414 and a parallel edge keeps its distance from both segments. The
            // floor of 0.35 limits the growth to about 2.86, or a near reversal would throw the
            // corner far out.
            double c = std::max(0.35, Dot(m, r1));
            miter.push_back(m * (1.0 / c));
        }
    }
    // Point `d` metres right of the line at arc length `at`.
    V3 At(double at, double d = 0.0, double y = 0.0) const {
        // fmod keeps the sign, hence the second pass: -10 on a 100 m loop stays -10, then becomes
        // 90. This is what lets callers pass places behind the start of a closed line. The full
        // length maps to 0, the same point.
        if (closed) at = std::fmod(std::fmod(at, length()) + length(), length());
        at = std::clamp(at, 0.0, length());
        // upper_bound finds the first vertex beyond `at`, and the one before it starts the
        // segment. At the very end of an open line that index is one too high, and the clamp below
        // brings it back to the last segment.
        int i = int(std::upper_bound(s.begin(), s.end(), at) - s.begin()) - 1;
        i = std::clamp(i, 0, segments() - 1);
        double seg = s[std::size_t(i) + 1] - s[std::size_t(i)];
        // Two equal points make a segment of no length; the guard takes its start rather than
        // dividing by zero.
        double t = seg > 1e-9 ? (at - s[std::size_t(i)]) / seg : 0.0;
        // Both ends are offset by their own vertex vector and then blended, so neighbouring
        // segments share their offset corner and bands show no gap at a bend.
        V3 a = P(i) + miter[std::size_t(i)] * d, b = P(i + 1) + miter[std::size_t((i + 1) % int(pts.size()))] * d;
        V3 p = a + (b - a) * t;
        // The height comes from the argument alone; any y stored in pts is dropped.
        p.y = y;
        return p;
    }
    // Takes the heading over a metre centred on `at`, so within half a metre of a vertex it blends
    // the two segments. On an open line `at` must stay within half a metre of its ends, or both
    // samples clamp to the same point and no direction is left.
    V3 Dir(double at) const { return (At(at + 0.5) - At(at - 0.5)).normalized(); }
};

// Builds a curve that passes through every control point, with heights set to 0 between them.
// `step` is the longest wanted distance between output points, measured along the straight chord,
// and must be above zero.
Polyline CatmullRom(const std::vector<V3>& ctrl, bool closed, double step) {
    Polyline out;
    out.closed = closed;
    const int n = int(ctrl.size());
    // The spline needs a neighbour on either side of each segment. A closed line wraps round for
    // it; an open one repeats its end point.
    auto C = [&](int i) {
        if (closed) return ctrl[std::size_t((i % n + n) % n)];
        return ctrl[std::size_t(std::clamp(i, 0, n - 1))];
    };
    const int segs = closed ? n : n - 1;
    for (int i = 0; i < segs; ++i) {
        V3 p0 = C(i - 1), p1 = C(i), p2 = C(i + 1), p3 = C(i + 2);
        // A 12 m chord at step 5 is cut into three parts. At least one part is kept, so coinciding
        // control points still give a point.
        int k = std::max(1, int(std::ceil((p2 - p1).length() / step)));
        for (int j = 0; j < k; ++j) {
            double t = double(j) / k, t2 = t * t, t3 = t2 * t;
            auto f = [&](double a, double b, double c, double d) {
                // At t = 0 this gives b and at t = 1 it gives c; a and d only shape the tangents.
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            out.pts.push_back({f(p0.x, p1.x, p2.x, p3.x), 0, f(p0.z, p1.z, p2.z, p3.z)});
        }
    }
    // Each segment leaves out its own end, because the next one begins there. The last segment of
    // an open line has no successor, so its end is added here.
    if (!closed) out.pts.push_back(ctrl.back());
    out.Finish();
    return out;
}

// ---------------------------------------------------------------------------------------------

struct Road {
    std::string name;
    Polyline line;
    int lanes = 2;
    double laneWidth = 3.5;
    // Gives the middle of an even number of lanes a double yellow line, and makes cars spawned in
    // the left half face back along the line.
    bool twoWay = true;
    double shoulder = 0.5;
    bool rumble = false;
    // Half of the whole asphalt, shoulder included: two lanes of 3.5 m and a 0.5 m shoulder give 4
    // m.
    double halfWidth() const { return lanes * laneWidth / 2 + shoulder; }
    // Right offset of the centre of lane k (0 = leftmost seen along the line).
    double LaneOffset(int k) const { return -lanes * laneWidth / 2 + (k + 0.5) * laneWidth; }
};

// Where one player starts. The yaw, in degrees, serves both the car and the character; yaw 0 looks
// along +Z.
struct SpawnPlace {
    V3 car;
    double yaw = 0;
    V3 character;
};

// Collects a map in memory. Methods that return bool report a failure by setting error through
// Fail, and the caller must stop at the first false; missing or mistyped JSON values throw instead
// and are caught in GenerateMap.
class Builder {
public:
    Builder(const Json& d, double chunk) : desc(d), geo(chunk), rng(d.value("seed", 1ull)) {}

    // Held by reference, so the parsed description has to outlive the builder.
    const Json& desc;
    MapGeometry geo;
    Random rng;
    std::map<std::string, Road> roads;
    std::vector<SpawnPlace> spawns;
    Json objects = Json::array();  // scene objects besides the areas
    Json paths = Json::object();
    // Handed out through Id(). References in the scene name their target by number, so every new
    // id should come from this one counter, which GenerateMap goes on using for the spawn points.
    int nextId = 5000;
    std::string error;

    // The first name is a render material key, the second a physics material, left out for paint,
    // leaves and other parts that only need to be seen.
    static Surface S(const std::string& m, const std::string& p = "") { return {m, p}; }

    // -- road surfaces ---------------------------------------------------------------------
    // A band from offset d0 to d1 between arc lengths a and b, at height y.
    void Band(const Polyline& l, double a, double b, double d0, double d1, double y, const Surface& s, double tile) {
        // An empty or reversed range draws nothing, so callers may pass pieces that were trimmed
        // away entirely.
        if (b <= a) return;
        // The band is cut at every vertex of the line between a and b, as a single quad from end
        // to end would cut across the bends.
        std::vector<double> cuts{a};
        for (double v : l.s)
            if (v > a && v < b) cuts.push_back(v);
        // Long straight pieces are cut too, so their parts fall into the right areas.
        std::vector<double> fine;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            double from = cuts[i], to = i + 1 < cuts.size() ? cuts[i + 1] : b;
            // Pieces are at most 50 m long: a 130 m straight becomes three of about 43.3 m.
            int k = std::max(1, int(std::ceil((to - from) / 50.0)));
            for (int j = 0; j < k; ++j) fine.push_back(from + (to - from) * j / k);
        }
        fine.push_back(b);
        for (std::size_t i = 0; i + 1 < fine.size(); ++i) {
            double sa = fine[i], sb = fine[i + 1];
            V3 p0 = l.At(sa, d0, y), p1 = l.At(sb, d0, y), p2 = l.At(sb, d1, y), p3 = l.At(sa, d1, y);
            // Texture coordinates are metres divided by the tile size, across and along the road,
            // so the picture runs on without a jump from one quad to the next.
            geo.Quad(s, p0, p1, p2, p3, {d0 / tile, sa / tile}, {d0 / tile, sb / tile}, {d1 / tile, sb / tile},
                     {d1 / tile, sa / tile}, {0, 1, 0});
        }
    }
    // An upright face along offset d from height y0 to y1, looking towards `facing` (+1 right).
    void Side(const Polyline& l, double a, double b, double d, double y0, double y1, const Surface& s, int facing) {
        // Cut at the same vertices as Band, so that an upright face follows the edge of the
        // surface it borders.
        std::vector<double> cuts{a};
        for (double v : l.s)
            if (v > a && v < b) cuts.push_back(v);
        cuts.push_back(b);
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            double sa = cuts[i], sb = cuts[i + 1];
            // The corners below are given in one order for either side; only this normal says
            // which way the face looks. It is taken at the middle of the piece, away from the
            // bends at its ends.
            V3 n = RightOf(l.Dir((sa + sb) / 2)) * double(facing);
            geo.Quad(s, l.At(sa, d, y0), l.At(sa, d, y1), l.At(sb, d, y1), l.At(sb, d, y0), {sa / 4, y0 / 4},
                     {sa / 4, y1 / 4}, {sb / 4, y1 / 4}, {sb / 4, y0 / 4}, n);
        }
    }
    // Repeats a dash every dash + gap metres and cuts the last one at b: 3 m dashes with 6 m gaps
    // over 10 m cover 0 to 3 and 9 to 10. That sum must be above zero or the loop never ends. The
    // 0.012 m height lifts the paint off the asphalt so the two do not flicker.
    void Dashes(const Polyline& l, double a, double b, double d, double width, double dash, double gap,
                const std::string& mat) {
        for (double s0 = a; s0 < b; s0 += dash + gap) Band(l, s0, std::min(b, s0 + dash), d - width / 2, d + width / 2, 0.012, S(mat), 1.0);
    }
    // `d` is the wall's middle line, and its top and two long faces are built. The sides stand on
    // height 0 whatever the ground around them.
    void Wall(const Polyline& l, double a, double b, double d, double thick, double h, const std::string& mat) {
        Surface s = S(mat, "Concrete");
        Band(l, a, b, d - thick / 2, d + thick / 2, h, s, 2.0);
        Side(l, a, b, d - thick / 2, 0, h, s, -1);
        Side(l, a, b, d + thick / 2, 0, h, s, +1);
    }

    // The asphalt, markings, kerbs, pavements, barriers, lamps and trees of a road between arc
    // lengths a and b.
    void RoadSurface(const Road& r, const Json& j, double a, double b) {
        const Polyline& l = r.line;
        // hw reaches the outer edge of the shoulder, lanesHalf only the outer edge of the lanes.
        // The asphalt uses the first and the markings the second.
        const double hw = r.halfWidth(), lanesHalf = r.lanes * r.laneWidth / 2;
        Band(l, a, b, -hw, hw, 0.0, S("Asphalt", "Asphalt"), 4.0);
        if (j.value("markings", true)) {
            for (int side : {-1, 1}) Band(l, a, b, side * lanesHalf - 0.08, side * lanesHalf + 0.08, 0.012, S("Marking"), 1.0);
            for (int k = 1; k < r.lanes; ++k) {
                double d = -lanesHalf + k * r.laneWidth;
                // Only an even number of lanes has a line exactly in the middle. With four lanes k
                // = 2 gets the double yellow line and k = 1 and 3 are dashed; with three lanes all
                // are dashed.
                if (r.twoWay && 2 * k == r.lanes) {
                    Band(l, a, b, d - 0.25, d - 0.1, 0.012, S("MarkingYellow"), 1.0);
                    Band(l, a, b, d + 0.1, d + 0.25, 0.012, S("MarkingYellow"), 1.0);
                } else {
                    Dashes(l, a, b, d, 0.15, 3.0, 6.0, "Marking");
                }
            }
        }
        // Tracks the outermost strip so far, so the blocks below have to stay in inside-to-outside
        // order. With hw 4, rumble strips move it to 5.2 and a 2 m pavement to 7.2; a barrier with
        // offset 1 then stands at 8.2.
        double edge = hw;
        if (j.value("rumble", false)) {
            for (int side : {-1, 1}) {
                double d0 = side < 0 ? -hw - 1.2 : hw, d1 = side < 0 ? -hw : hw + 1.2;
                for (double s0 = a; s0 < b; s0 += 3.0) {
                    // The colour follows from the distance along the road: 0 to 3 m is red, 3 to 6
                    // m white, 6 to 9 m red again.
                    bool red = int(std::floor(s0 / 3.0)) % 2 == 0;
                    Band(l, s0, std::min(b, s0 + 3.0), d0, d1, 0.02, S(red ? "RumbleRed" : "Marking", "Asphalt"), 3.0);
                }
            }
            edge = hw + 1.2;
        }
        if (double pw = j.value("pavement", 0.0); pw > 0) {
            for (int side : {-1, 1}) {
                double d0 = side * edge, d1 = side * (edge + pw);
                // On the left the outer offset is the smaller number, so the pair is sorted to
                // keep Band's d0 below d1: edge 4 and width 2 give -6 to -4.
                Band(l, a, b, std::min(d0, d1), std::max(d0, d1), 0.15, S("Pavement", "Concrete"), 2.0);
                // The inner kerb looks back at the road and the outer one away from it, hence the
                // opposite signs.
                Side(l, a, b, d0, 0.0, 0.15, S("Concrete", "Concrete"), -side);
                Side(l, a, b, d1, 0.0, 0.15, S("Concrete", "Concrete"), side);
            }
            edge += pw;
        }
        if (j.contains("barrier")) {
            double off = j["barrier"].value("offset", 1.0), h = j["barrier"].value("height", 1.0);
            std::string sides = j["barrier"].value("sides", "both");
            // Any value other than "both" and "right" means left: the comparison becomes false ==
            // (side > 0), which holds for side -1.
            for (int side : {-1, 1})
                if (sides == "both" || (sides == "right") == (side > 0)) Wall(l, a, b, side * (edge + off), 0.4, h, "Barrier");
        }
        if (double step = j.value("lamps", 0.0); step > 0) {
            // The first pair stands half a step in, so a spacing of 30 m gives 15, 45, 75. With a
            // barrier the posts move out by 1.2 m, from 0.6 m inside the edge to 0.6 m beyond it.
            for (double s0 = a + step / 2; s0 < b; s0 += step)
                for (int side : {-1, 1}) Lamp(l.At(s0, side * (edge - 0.6 + (j.contains("barrier") ? 1.2 : 0.0))), l.Dir(s0) * double(-side));
        }
        if (double step = j.value("trees", 0.0); step > 0) {
            // Trees begin a third of a step in, so with the same 30 m spacing they stand at 10 and
            // 40 while lamps stand at 15 and 45.
            for (double s0 = a + step / 3; s0 < b; s0 += step)
                for (int side : {-1, 1}) Tree(l.At(s0, side * (edge + 4.0 + rng.Uniform(0, 3))), rng.Uniform(0.8, 1.3));
        }
    }

    // -- props -----------------------------------------------------------------------------
    void Tree(V3 at, double scale) {
        // Only the trunk names a physics material, and everything grows with `scale`, so a tree
        // keeps its proportions.
        geo.Box(S("Trunk", "Concrete"), {}, at, {0.4 * scale, 2.6 * scale, 0.4 * scale}, 0, {1, 1});
        // The crown: two crossed low boxes and a top, enough to read as a tree from a car.
        geo.Box(S("Leaves"), {}, at + V3{0, 2.2 * scale, 0}, {3.2 * scale, 2.4 * scale, 3.2 * scale}, 45, {4, 4}, true);
        geo.Box(S("Leaves"), {}, at + V3{0, 3.6 * scale, 0}, {2.0 * scale, 1.6 * scale, 2.0 * scale}, 0, {4, 4}, true);
    }
    void Lamp(V3 at, V3 armDir) {
        geo.Box(S("Metal", "Concrete"), {}, at, {0.2, 6.5, 0.2}, 0, {1, 1});
        // The head hangs 0.9 m from the post along armDir, which need not have length one, and is
        // turned to the same direction.
        V3 head = at + armDir.normalized() * 0.9 + V3{0, 6.3, 0};
        geo.Box(S("Metal"), {}, head, {0.35, 0.18, 1.6}, YawOf(armDir), {1, 1}, true);
    }
    void Building(V3 base, double w, double d, double h, double yaw) {
        // Draws one random number for the facade, so adding or removing a building changes every
        // random choice made after it.
        std::string facade = "Facade" + std::to_string(rng.Int(0, 2));
        geo.Box(S(facade, "Concrete"), S("Roof", "Concrete"), base, {w, h, d}, yaw, {12.0, 12.8});
    }

    // A raised slab with a convex outline (corners in order), its sides as kerbs.
    void Slab(const std::vector<V3>& poly, double h, const Surface& top, double tile) {
        // The top is a fan of triangles from the first corner, which covers the outline correctly
        // only if it is convex. Texture coordinates come from world positions, so the tops of
        // neighbouring slabs line up.
        const int n = int(poly.size());
        for (int i = 1; i + 1 < n; ++i) {
            V3 a = poly[0] + V3{0, h, 0}, b = poly[std::size_t(i)] + V3{0, h, 0}, c = poly[std::size_t(i) + 1] + V3{0, h, 0};
            geo.Triangle(top, a, b, c, {a.x / tile, a.z / tile}, {b.x / tile, b.z / tile}, {c.x / tile, c.z / tile}, {0, 1, 0});
        }
        // The average of the corners lies inside a convex outline, so the vector from it to the
        // middle of an edge points outwards. That gives each kerb its normal whichever way round
        // the corners run.
        V3 centre;
        for (const V3& p : poly) centre = centre + p;
        centre = centre * (1.0 / n);
        for (int i = 0; i < n; ++i) {
            V3 a = poly[std::size_t(i)], b = poly[std::size_t((i + 1) % n)];
            V3 mid = (a + b) * 0.5, out = (mid - centre);
            out.y = 0;
            geo.Quad(S("Concrete", "Concrete"), a, a + V3{0, h, 0}, b + V3{0, h, 0}, b, {0, 0}, {0, 0.1}, {1, 0.1}, {1, 0},
                     out.normalized());
        }
    }

    int Id() { return nextId++; }

    // -- scene objects ---------------------------------------------------------------------
    static Json Obj(const std::string& name, V3 pos, double yaw = 0) {
        Json o;
        o["name"] = name;
        o["position"] = Vec(pos);
        // The rotation is left out when it is zero; readers get it only for turned objects.
        if (yaw != 0) o["rotation"] = Json::array({0, R3(yaw), 0});
        return o;
    }
    static Json Trigger(V3 size) {
        return Json{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", Vec(size)}};
    }
    // A container of plain points (their order is their index).
    Json Points(const std::string& name, const std::string& child, const std::vector<V3>& pts,
                const std::vector<double>& yaws, const Json* trigger = nullptr) {
        // The container stays at the origin without rotation, so the children's positions are
        // world positions.
        Json o = Obj(name, {});
        o["children"] = Json::array();
        for (std::size_t i = 0; i < pts.size(); ++i) {
            // A list of yaws shorter than the points is allowed: the rest get 0, and an empty list
            // turns none.
            Json c = Obj(child + " " + std::to_string(i), pts[i], i < yaws.size() ? yaws[i] : 0.0);
            // Every child gets its own copy of the same trigger, so all have one size.
            if (trigger) c["components"] = Json::array({*trigger});
            o["children"].push_back(c);
        }
        return o;
    }

    // Always returns false, so a failing method can set the message and leave in one statement.
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }

    // Reads a [x, z] pair. at() throws on a missing element, which GenerateMap reports as a
    // malformed description.
    static V3 XZ(const Json& a, double y = 0) { return {a.at(0).get<double>(), y, a.at(1).get<double>()}; }

    bool ReadRoad(const Json& j, Road& r) {
        r.name = j.value("name", "Road");
        if (!j.contains("points") || !j["points"].is_array() || j["points"].size() < 2)
            return Fail("road \"" + r.name + "\" needs at least two points");
        std::vector<V3> ctrl;
        for (const auto& p : j["points"]) ctrl.push_back(XZ(p));
        bool closed = j.value("closed", false);
        // With two points the way back would lie on the way out.
        if (closed && ctrl.size() < 3) return Fail("closed road \"" + r.name + "\" needs three points");
        // A smooth road treats its points as control points of a curve; otherwise they are the
        // corners of the line themselves. CatmullRom already calls Finish, so only the other
        // branch has to.
        if (j.value("smooth", false)) {
            r.line = CatmullRom(ctrl, closed, j.value("step", 5.0));
        } else {
            r.line.pts = ctrl;
            r.line.closed = closed;
            r.line.Finish();
        }
        r.lanes = j.value("lanes", 2);
        r.laneWidth = j.value("laneWidth", 3.5);
        r.twoWay = j.value("twoWay", true);
        r.shoulder = j.value("shoulder", 0.5);
        if (r.lanes < 1 || r.lanes > 8 || r.laneWidth < 2 || r.laneWidth > 6)
            return Fail("road \"" + r.name + "\": lanes 1..8 and lane width 2..6 m");
        return true;
    }

    // -- features --------------------------------------------------------------------------
    void Terrain() {
        for (const auto& t : desc.value("terrain", Json::array())) {
            std::string g = t.value("ground", "Grass");
            V3 a = XZ(t.at("min")), b = XZ(t.at("max"));
            // The same word picks both the drawn and the physical ground. The default height of
            // -0.05 keeps the terrain just below roads at 0, which would otherwise flicker against
            // it.
            geo.Patch(S(g, g), a.x, a.z, b.x, b.z, t.value("y", -0.05), g == "Asphalt" ? 4.0 : 6.0);
        }
    }

    bool Roads() {
        for (const auto& j : desc.value("roads", Json::array())) {
            Road r;
            if (!ReadRoad(j, r)) return false;
            RoadSurface(r, j, 0.0, r.line.length());
            // SpawnsAlong looks roads up here by name, so a later road with the same name replaces
            // the earlier one, including roads that were left at the default "Road".
            roads[r.name] = r;
            if (j.contains("course") && !Course(r, j["course"])) return false;
            if (j.contains("highway")) Highway(r, j["highway"]);
            if (j.value("pitLane", false)) {
                Json pts = Json::array();
                // A point every 10 m from the start; the far end is included only if the length is
                // a multiple of 10.
                for (double s0 = 0; s0 <= r.line.length(); s0 += 10) pts.push_back(Vec(r.line.At(s0)));
                paths["pitLane"] = {{"name", r.name}, {"points", pts}};
            }
        }
        return true;
    }

    // A street grid with junctions, roundabouts and blocks of buildings, parks and places.
    bool Grid() {
        if (!desc.contains("grid")) return true;
        const Json& g = desc["grid"];
        const V3 o = XZ(g.at("min"));
        // Counts cells, not streets: three cells across need four streets, X0 to X3, which is why
        // street and junction loops run to nx and nz inclusive while block loops stop before them.
        const int nx = g.at("cells").at(0).get<int>(), nz = g.at("cells").at(1).get<int>();
        const double S0 = g.value("spacing", 130.0), lw = g.value("laneWidth", 3.5);
        if (nx < 1 || nz < 1 || nx > 20 || nz > 20 || S0 < 40) return Fail("grid: 1..20 cells of at least 40 m");
        std::set<int> wideX, wideZ;
        for (const auto& v : g.value("wideX", Json::array())) wideX.insert(v.get<int>());
        for (const auto& v : g.value("wideZ", Json::array())) wideZ.insert(v.get<int>());
        auto lanesX = [&](int i) { return wideX.count(i) ? 4 : 2; };
        auto lanesZ = [&](int j) { return wideZ.count(j) ? 4 : 2; };
        // Has to agree with Road::halfWidth and its default 0.5 m shoulder, because the junction
        // squares and blocks are fitted to the street strips by these values. Two lanes of 3.5 m
        // give 4 m, four give 7.5 m.
        auto hwX = [&](int i) { return lanesX(i) * lw / 2 + 0.5; };
        auto hwZ = [&](int j) { return lanesZ(j) * lw / 2 + 0.5; };
        auto X = [&](int i) { return o.x + i * S0; };
        auto Z = [&](int j) { return o.z + j * S0; };
        std::map<std::pair<int, int>, double> rounds;
        for (const auto& r : g.value("roundabouts", Json::array()))
            rounds[{r.at(0).get<int>(), r.at(1).get<int>()}] = r.at(2).get<double>();
        // How far from the centre of a crossing a street's own strip begins: the half width of the
        // street it crosses, or half a metre inside a roundabout's radius.
        auto trimAt = [&](int i, int j, double crossHalf) {
            auto it = rounds.find({i, j});
            return it != rounds.end() ? it->second - 0.5 : crossHalf;
        };
        Json streetJson = {{"markings", true}};
        // Streets along z (x = X(i)) and along x (z = Z(j)), cut at every crossing.
        for (int i = 0; i <= nx; ++i) {
            Road r;
            r.name = "Street X" + std::to_string(i);
            r.lanes = lanesX(i);
            r.laneWidth = lw;
            r.line.pts = {Flat(X(i), Z(0)), Flat(X(i), Z(nz))};
            r.line.Finish();
            for (int j = 0; j < nz; ++j) {
                // The line is straight and starts at Z(0), so arc length equals distance along z.
                // With 130 m spacing and two-lane cross streets the first piece runs from 4 to
                // 126.
                double a = j * S0 + trimAt(i, j, hwZ(j)), b = (j + 1) * S0 - trimAt(i, j + 1, hwZ(j + 1));
                StreetPiece(r, a, b);
            }
            // The road is kept with its whole uncut line, so "spawns" can name a grid street such
            // as "Street X0" too.
            roads[r.name] = r;
        }
        for (int j = 0; j <= nz; ++j) {
            Road r;
            r.name = "Street Z" + std::to_string(j);
            r.lanes = lanesZ(j);
            r.laneWidth = lw;
            r.line.pts = {Flat(X(0), Z(j)), Flat(X(nx), Z(j))};
            r.line.Finish();
            for (int i = 0; i < nx; ++i) {
                double a = i * S0 + trimAt(i, j, hwX(i)), b = (i + 1) * S0 - trimAt(i + 1, j, hwX(i + 1));
                StreetPiece(r, a, b);
            }
            roads[r.name] = r;
        }
        // Junctions: an asphalt square, or a roundabout with its island.
        for (int i = 0; i <= nx; ++i)
            for (int j = 0; j <= nz; ++j) {
                auto it = rounds.find({i, j});
                if (it == rounds.end()) {
                    // Exactly the square left open by the trimmed streets, so the strips and the
                    // junction meet without overlapping.
                    geo.Patch(S("Asphalt", "Asphalt"), X(i) - hwX(i), Z(j) - hwZ(j), X(i) + hwX(i), Z(j) + hwZ(j), 0.0, 4.0);
                    continue;
                }
                // Leaves room for two ring lanes and a metre to spare: radius 15 with 3.5 m lanes
                // gives an island of 7. The radius must exceed 2 * lw + 1 for an island to exist.
                const double R = it->second, island = R - 2 * lw - 1.0;
                geo.Patch(S("Asphalt", "Asphalt"), X(i) - R - 3, Z(j) - R - 3, X(i) + R + 3, Z(j) + R + 3, 0.0, 4.0);
                std::vector<V3> disc;
                for (int k = 0; k < 24; ++k) {
                    // The negative angle makes the disc run the same way round as the block
                    // outlines, the order Slab is given everywhere.
                    double a = -2 * kPi * k / 24;
                    disc.push_back(Flat(X(i) + island * std::sin(a), Z(j) + island * std::cos(a)));
                }
                Slab(disc, 0.2, S("Grass", "Grass"), 6.0);
                Tree(Flat(X(i), Z(j), 0.2), 1.4);
                Polyline ring;
                ring.closed = true;
                for (int k = 0; k < 32; ++k) {
                    double a = 2 * kPi * k / 32;
                    // Halfway between the island and the outer radius: 7 + 3.5 + 0.5 = 11 for an
                    // island of 7 and a radius of 15, so the dashes divide the two ring lanes.
                    ring.pts.push_back(Flat(X(i) + (island + lw + 0.5) * std::sin(a), Z(j) + (island + lw + 0.5) * std::cos(a)));
                }
                ring.Finish();
                Dashes(ring, 0, ring.length(), 0, 0.15, 2.0, 3.0, "Marking");
            }
        // Blocks.
        std::map<std::pair<int, int>, Json> special;
        // Keyed by cell, so the last entry for a cell counts, and a cell outside the grid is never
        // looked up.
        for (const auto& b : g.value("blocks", Json::array())) special[{b.at("cell").at(0).get<int>(), b.at("cell").at(1).get<int>()}] = b;
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < nz; ++j) {
                // The block fills the space between the asphalt edges of its four streets: 122 m
                // of a 130 m spacing when both streets have two lanes.
                double x0 = X(i) + hwX(i), x1 = X(i + 1) - hwX(i + 1), z0 = Z(j) + hwZ(j), z1 = Z(j + 1) - hwZ(j + 1);
                // Corners at roundabouts are cut back clear of the ring.
                std::vector<V3> poly;
                auto corner = [&](int ci, int cj, V3 c, V3 along1, V3 along2) {
                    auto it = rounds.find({ci, cj});
                    if (it == rounds.end()) {
                        poly.push_back(c);
                        return;
                    }
                    V3 centre = Flat(X(ci), Z(cj));
                    double cut = it->second + 3.0;
                    // Points on the two block edges at the ring's clearance.
                    auto onEdge = [&](V3 dir) {
                        // Halves the range until the distance from the ring's centre equals `cut`:
                        // lo stays inside it and hi at or beyond it. This works because the
                        // distance only grows along the edge. For radius 15, cut is 18, and from a
                        // corner 4 m off both street lines the point lies about 13.55 m along.
                        // Forty halvings leave an error far below a millimetre.
                        double lo = 0, hi = S0;
                        for (int k = 0; k < 40; ++k) {
                            double m = (lo + hi) / 2;
                            ((c + dir * m - centre).length() < cut ? lo : hi) = m;
                        }
                        // hi is the end that keeps the full clearance; lo would lie a trace inside
                        // it.
                        return c + dir * hi;
                    };
                    poly.push_back(onEdge(along1));
                    poly.push_back(onEdge(along2));
                };
                // The four calls go round the block in one direction, and each names first the
                // edge it arrives on and then the edge it leaves by. Swapping those would make a
                // cut corner's outline cross itself.
                corner(i, j, Flat(x0, z0), {0, 0, 1}, {1, 0, 0});
                corner(i + 1, j, Flat(x1, z0), {-1, 0, 0}, {0, 0, 1});
                corner(i + 1, j + 1, Flat(x1, z1), {0, 0, -1}, {-1, 0, 0});
                corner(i, j + 1, Flat(x0, z1), {1, 0, 0}, {0, 0, -1});
                // Cells without an entry become blocks of buildings.
                Json b = special.count({i, j}) ? special[{i, j}] : Json{{"kind", "buildings"}};
                if (!Block(b, poly, x0, z0, x1, z1, g)) return false;
            }
        // Lamps round every block edge.
        if (double step = g.value("lamps", 0.0); step > 0) {
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < nz; ++j) {
                    // Lamps stand 0.8 m inside the kerb on the raised ground, with their arms
                    // towards the street. The 20 m margin in the loops below keeps them away from
                    // the corners.
                    double x0 = X(i) + hwX(i) + 0.8, x1 = X(i + 1) - hwX(i + 1) - 0.8;
                    double z0 = Z(j) + hwZ(j) + 0.8, z1 = Z(j + 1) - hwZ(j + 1) - 0.8;
                    for (double x = x0 + 20; x < x1 - 20; x += step) {
                        Lamp(Flat(x, z0, 0.15), {0, 0, -1});
                        Lamp(Flat(x, z1, 0.15), {0, 0, 1});
                    }
                    for (double z = z0 + 20; z < z1 - 20; z += step) {
                        Lamp(Flat(x0, z, 0.15), {-1, 0, 0});
                        Lamp(Flat(x1, z, 0.15), {1, 0, 0});
                    }
                }
        }
        // Path traffic: one closed path round the outer streets, its points every 20 m.
        if (g.value("trafficPath", false)) {
            Polyline ring;
            ring.closed = true;
            // The loop runs up the first street, across, down and back, so its right-hand side is
            // the inside of the town.
            ring.pts = {Flat(X(0), Z(0)), Flat(X(0), Z(nz)), Flat(X(nx), Z(nz)), Flat(X(nx), Z(0))};
            ring.Finish();
            std::vector<V3> pts;
            std::vector<double> yaws;
            Json jp = Json::array();
            // Stopping a metre before the full length avoids a last point almost on top of the
            // first, which the closed path returns to anyway. A 1560 m loop gets 78 points, the
            // last at 1540.
            for (double s0 = 0; s0 < ring.length() - 1; s0 += 20) {
                V3 p = ring.At(s0, 0, 0.05);
                pts.push_back(p);
                // Dir samples half a metre to each side, so looking 0.6 m ahead reads 0.1 to 1.1 m
                // past the point. At a corner this gives the heading of the street ahead, not a
                // mix of both.
                yaws.push_back(YawOf(ring.Dir(s0 + 0.6)));
                jp.push_back(Vec(p));
            }
            Json path = Points("Traffic Path", "Point", pts, yaws);
            objects.push_back(path);
            paths["trafficPaths"].push_back({{"name", "Traffic Path"},
                                             {"closed", true},
                                             {"rightLanes", 1},
                                             {"leftLanes", 1},
                                             {"laneWidth", lw},
                                             {"centerPadding", 0.0},
                                             {"points", jp}});
        }
        return true;
    }

    void StreetPiece(const Road& r, double a, double b) {
        const Polyline& l = r.line;
        const double hw = r.halfWidth(), lanesHalf = r.lanes * r.laneWidth / 2;
        Band(l, a, b, -hw, hw, 0.0, S("Asphalt", "Asphalt"), 4.0);
        // Paint ends 1.5 m before the asphalt does, which keeps it off the junction; Band and
        // Dashes ignore a piece too short to leave anything.
        double ma = a + 1.5, mb = b - 1.5;
        for (int side : {-1, 1}) Band(l, ma, mb, side * lanesHalf - 0.08, side * lanesHalf + 0.08, 0.012, S("Marking"), 1.0);
        for (int k = 1; k < r.lanes; ++k) {
            double d = -lanesHalf + k * r.laneWidth;
            if (2 * k == r.lanes) {
                Band(l, ma, mb, d - 0.25, d - 0.1, 0.012, S("MarkingYellow"), 1.0);
                Band(l, ma, mb, d + 0.1, d + 0.25, 0.012, S("MarkingYellow"), 1.0);
            } else {
                Dashes(l, ma, mb, d, 0.15, 3.0, 6.0, "Marking");
            }
        }
        // Stop lines across the lanes that arrive at each end.
        Band(l, mb - 0.5, mb, 0.0, lanesHalf, 0.012, S("Marking"), 1.0);
        // Traffic keeps right: positive offsets drive towards b and stop there, negative ones
        // drive towards a and stop at this end.
        Band(l, ma, ma + 0.5, -lanesHalf, 0.0, 0.012, S("Marking"), 1.0);
    }

    // A block: its raised ground and what stands on it.
    bool Block(const Json& b, const std::vector<V3>& poly, double x0, double z0, double x1, double z1, const Json& g) {
        const std::string kind = b.value("kind", "buildings");
        // Already on top of the 0.15 m slab, so the builders called below place their parts
        // relative to the raised ground.
        const V3 c = Flat((x0 + x1) / 2, (z0 + z1) / 2, 0.15);
        const double w = x1 - x0, d = z1 - z0;
        std::string top = kind == "park" ? "Grass" : kind == "sand" ? "Sand" : kind == "gravel" ? "Gravel"
                        : kind == "parking" || kind == "crash" ? "Asphalt" : "Pavement";
        // Pavement is a drawn surface only; its physics are those of concrete. The other tops use
        // one name for both.
        std::string topPhysic = top == "Pavement" ? "Concrete" : top;
        Slab(poly, 0.15, S(top, topPhysic), top == "Pavement" ? 2.0 : 5.0);
        if (kind == "buildings") {
            const double inset = 6.0;
            // Two or three lots each way. A 122 m block loses 6 m at every side, so two lots are
            // 55 m wide each.
            int ax = rng.Int(2, 3), az = rng.Int(2, 3);
            double lotW = (w - 2 * inset) / ax, lotD = (d - 2 * inset) / az;
            int fmin = g.value("floorsMin", 2), fmax = g.value("floorsMax", 10);
            for (int a = 0; a < ax; ++a)
                for (int e = 0; e < az; ++e) {
                    // Inner lots of a 3x3 block stay a courtyard.
                    if (ax == 3 && az == 3 && a == 1 && e == 1) continue;
                    // Each building is 4 to 10 m smaller than its lot, which leaves a gap to its
                    // neighbours.
                    double bw = lotW - rng.Uniform(4, 10), bd = lotD - rng.Uniform(4, 10);
                    V3 base = Flat(x0 + inset + (a + 0.5) * lotW, z0 + inset + (e + 0.5) * lotD, 0.15);
                    // Storeys are 3.2 m high, so the 12.8 m facade tile covers four of them,
                    // matching the four rows of windows in the picture.
                    Building(base, bw, bd, 3.2 * rng.Int(fmin, fmax), 0);
                }
        } else if (kind == "park") {
            // A loose 14 m grid where about 55 of 100 places get a tree, shifted by up to 4 m.
            // Starting 10 m in and stopping 6 m short keeps the trunks at least 2 m from the edge.
            for (double x = x0 + 10; x < x1 - 6; x += 14)
                for (double z = z0 + 10; z < z1 - 6; z += 14)
                    if (rng.Uniform(0, 1) < 0.55) Tree(Flat(x + rng.Uniform(-4, 4), z + rng.Uniform(-4, 4), 0.15), rng.Uniform(0.8, 1.4));
        } else if (kind == "parking") {
            // Keeps 8 m free on all sides of the block.
            Parking(c, w - 16, d - 16, b);
        } else if (kind == "sand" || kind == "gravel") {
            geo.Ramp(S("Concrete", "Concrete"), c + V3{0, 0, -10}, {8, 1.6, 14}, 0);
        } else if (kind == "fuel") {
            FuelStation(c, b);
        } else if (kind == "repair") {
            RepairStation(c);
        } else if (kind == "police") {
            PolicePost(c);
        } else if (kind == "crash") {
            CrashYard(c);
        } else {
            // Fails the whole map; since files are written after the builder is done, none has
            // been touched yet.
            return Fail("unknown block kind \"" + kind + "\"");
        }
        return true;
    }

    void Parking(V3 c, double w, double d, const Json& b) {
        // Bays 2.6 m wide and 5.5 m deep in rows facing each other across 7 m aisles.
        std::vector<V3> places;
        std::vector<double> yaws;
        const double bay = 2.6, depth = 5.5, aisle = 7.0;
        // A double row is 11 m deep and an aisle 7 m, and the last row needs no aisle after it, so
        // one is added before dividing: 106 m give 113 / 18, six double rows. A small yard still
        // gets one.
        int rows = std::max(1, int((d + aisle) / (2 * depth + aisle)));
        for (int r = 0; r < rows; ++r) {
            // The middle line of a double row, with bays 5.5 m deep on either side.
            double rz = c.z - d / 2 + r * (2 * depth + aisle) + depth;
            for (double x = c.x - w / 2; x + bay <= c.x + w / 2; x += bay) {
                // One stripe serves the bays on both sides of the middle line. Its height is the
                // 0.15 m slab plus the usual 0.012 m for paint.
                geo.Patch(S("Marking"), x, rz - depth, x + 0.12, rz + depth, 0.162, 1.0);
                places.push_back(Flat(x + bay / 2, rz - depth / 2, 0.2));
                // Yaw 0 looks along +Z, so cars in the near half face the middle line, and those
                // in the far half are turned by 180 degrees to face it as well.
                yaws.push_back(0);
                places.push_back(Flat(x + bay / 2, rz + depth / 2, 0.2));
                yaws.push_back(180);
            }
            // The line ends with the last whole bay: 106 m hold 40 bays of 2.6 m, so it is 104 m
            // long.
            geo.Patch(S("Marking"), c.x - w / 2, rz - 0.06, c.x - w / 2 + int(w / bay) * bay, rz + 0.06, 0.162, 1.0);
        }
        objects.push_back(Points("Parking Places", "Place", places, yaws));
        if (b.value("lockedCar", false) && !places.empty()) {
            // Takes the place a third of the way through the list. The two points below are
            // relative to the car, as they are its children.
            V3 p = places[places.size() / 3];
            Json o = Obj("Locked Parked Car", p, yaws[places.size() / 3]);
            o["children"] = Json::array({Obj("Car Point", {0, 0, 0}), Obj("Unlock Point", {-2.2, 0.85, 0})});
            objects.push_back(o);
            paths["lockedCar"] = {{"position", Vec(p)}, {"yaw", yaws[places.size() / 3]}};
        }
    }

    void FuelStation(V3 c, const Json&) {
        geo.Box(S("Metal", "Concrete"), {}, c + V3{-7, 0, 0}, {0.5, 5, 0.5}, 0, {1, 1});
        geo.Box(S("Metal", "Concrete"), {}, c + V3{7, 0, 0}, {0.5, 5, 0.5}, 0, {1, 1});
        geo.Box(S("Sign"), S("Roof"), c + V3{0, 5, 0}, {18, 0.8, 12}, 0, {4, 4}, true);
        for (double x : {-3.0, 3.0}) geo.Box(S("Sign", "Concrete"), {}, c + V3{x, 0, 0}, {1.0, 1.6, 0.6}, 0, {1, 1});
        geo.Box(S("Facade1", "Concrete"), S("Roof", "Concrete"), c + V3{0, 0, 22}, {16, 4, 8}, 0, {12, 12.8});
        Json o = Obj("Fuel Station", c + V3{0, 2, 0});
        // The trigger is 4 m high and its object sits 2 m up, so it stands on the ground of the
        // block. The repair station does the same.
        o["components"] = Json::array({Trigger({14, 4, 10}), Json{{"type", "TorvaCarFuelStation"}, {"refillSpeed", 5}}});
        objects.push_back(o);
        paths["places"]["Fuel Station"] = Vec(c);
    }
    void RepairStation(V3 c) {
        geo.Box(S("Facade2", "Concrete"), S("Roof", "Concrete"), c + V3{0, 0, 18}, {22, 6, 12}, 0, {12, 12.8});
        geo.Patch(S("MarkingYellow"), c.x - 5, c.z - 5, c.x + 5, c.z - 4.8, 0.162, 1.0);
        geo.Patch(S("MarkingYellow"), c.x - 5, c.z + 4.8, c.x + 5, c.z + 5, 0.162, 1.0);
        Json o = Obj("Repair Station", c + V3{0, 2, 0});
        o["components"] = Json::array({Trigger({10, 4, 10}), Json{{"type", "TorvaCarRepairStation"}}});
        objects.push_back(o);
        paths["places"]["Repair Station"] = Vec(c);
    }
    void PolicePost(V3 c) {
        geo.Box(S("Facade0", "Concrete"), S("Roof", "Concrete"), c + V3{0, 0, 15}, {20, 7, 14}, 0, {12, 12.8});
        // Taken before the lamps exist, because the siren's component is written first and already
        // refers to them.
        int siren = Id(), red = Id(), blue = Id();
        Json o = Obj("Police Post", c + V3{0, 0.5, 0});
        o["components"] = Json::array({Json{{"type", "TorvaAiCarController"}, {"targetTag", "Player"}, {"detectorRadius", 40}, {"checkInterval", 1}}});
        Json s = Obj("Siren", {0, 1.5, 0});
        s["id"] = siren;
        s["components"] = Json::array({Json{{"type", "TorvaCarPoliceSiren"}, {"redLights", Json::array({Json{{"ref", red}}})},
                                             {"blueLights", Json::array({Json{{"ref", blue}}})}}});
        auto lamp = [](const char* name, double x, int id, Json color) {
            Json l = Obj(name, {x, 0, 0});
            // The id sits on the Light component, not on its object, so the siren's references
            // lead straight to the lights. They start dark, with intensity 0.
            l["components"] = Json::array({Json{{"type", "Light"}, {"id", id}, {"fields", {{"type", 2}, {"color", color}, {"intensity", 0}, {"range", 12}}}}});
            return l;
        };
        s["children"] = Json::array({lamp("Red Lamp", -0.4, red, Json::array({1, 0, 0, 1})), lamp("Blue Lamp", 0.4, blue, Json::array({0, 0, 1, 1}))});
        o["children"] = Json::array({s});
        objects.push_back(o);
        paths["places"]["Police Post"] = Vec(c);
    }
    void CrashYard(V3 c) {
        int n = 0;
        for (double x : {-20.0, 0.0, 20.0}) {
            // Two ids for one place: the first marks the object, the second its Transform
            // component, which is what the hammer's hingePoint refers to.
            int hinge = Id(), hingeT = Id();
            // The hammer is 5 m tall and centred 4.35 m up, so it hangs 1.85 m above the ground
            // and its hinge is 6.85 m up, close to the cross bar at 7 m.
            Json o = Obj("Crash Hammer " + std::to_string(n++), c + V3{x, 4.35, 0});
            o["components"] = Json::array(
                {Json{{"type", "Rigidbody"}, {"mass", 500}}, Json{{"type", "BoxCollider"}, {"size", Json::array({1.5, 5, 1.5})}},
                 Json{{"type", "ConfigurableJoint"}, {"anchor", Json::array({0, 2.5, 0})}, {"xMotion", 0}, {"yMotion", 0}, {"zMotion", 0},
                      {"angularXMotion", 2}, {"angularYMotion", 0}, {"angularZMotion", 0}},
                 Json{{"type", "TorvaCarCrashHammer"}, {"hingePoint", Json{{"ref", hingeT}}}, {"torque", Json::array({0, 0, 12})},
                      {"length", 1}, {"speed", 1.2}}});
            Json h = Obj("Hinge Point", {0, 2.5, 0});
            h["id"] = hinge;
            h["components"] = Json::array({Json{{"type", "Transform"}, {"id", hingeT}}});
            Json body = Obj("Hammer Body", {});
            // The cube is stretched on a child of its own, so the hammer keeps scale 1 and the
            // hinge point and anchor stay in metres.
            body["scale"] = Json::array({1.5, 5, 1.5});
            body["components"] = Json::array({Json{{"type", "MeshFilter"}, {"sharedMesh", "Primitives/Cube"}},
                                              Json{{"type", "MeshRenderer"}, {"sharedMaterials", Json::array({"vehicle/Materials/Obstacle"})}}});
            o["children"] = Json::array({h, body});
            objects.push_back(o);
            // The frame the hammer swings in.
            geo.Box(S("Metal", "Concrete"), {}, c + V3{x - 2.5, 0, 0}, {0.4, 7.2, 0.4}, 0, {1, 1});
            geo.Box(S("Metal", "Concrete"), {}, c + V3{x + 2.5, 0, 0}, {0.4, 7.2, 0.4}, 0, {1, 1});
            geo.Box(S("Metal"), {}, c + V3{x, 7.0, 0}, {5.4, 0.4, 0.4}, 0, {1, 1}, true);
        }
        paths["places"]["Crash Machines"] = Vec(c);
    }

    // A closed race course: start line, waypoints, start grid and brake zones.
    bool Course(const Road& r, const Json& c) {
        const Polyline& l = r.line;
        // The start grid reaches behind the line and the waypoints run past the end, both of which
        // rely on At wrapping round.
        if (!l.closed) return Fail("course on \"" + r.name + "\": the road must be closed");
        const double start = c.value("start", 0.0), spacing = c.value("spacing", 30.0);
        const double hw = r.halfWidth();
        // Start / finish line: a chequered band across the track.
        Band(l, start - 1.0, start + 1.0, -hw, hw, 0.014, S("Checker"), 2.0);
        std::vector<V3> wps;
        std::vector<double> yaws;
        Json jw = Json::array();
        // The spacing is stretched to divide the lap evenly, so no short gap is left before the
        // line: 1000 m at 30 m gives 33 waypoints, 30.3 m apart. Three is the minimum.
        int count = std::max(3, int(std::floor(l.length() / spacing)));
        double step = l.length() / count;
        for (int k = 0; k < count; ++k) {
            double s0 = start + k * step;
            wps.push_back(l.At(s0, 0, 1.0));
            yaws.push_back(YawOf(l.Dir(s0)));
            jw.push_back(Vec(l.At(s0, 0, 1.0)));
        }
        // Reaches 3 m past the asphalt on both sides, so a car that runs wide still passes
        // through.
        Json trig = Trigger({2 * hw + 6, 4, 2});
        objects.push_back(Points("Race Waypoints", "Waypoint", wps, yaws, &trig));
        // Brake zones before bends: the speed a car can hold round the bend's radius.
        Json zones = Json::array();
        std::vector<V3> zp;
        std::vector<double> zy;
        for (int k = 0; k < count; ++k) {
            double s0 = start + k * step;
            // Compares the heading 20 m and 60 m ahead of the waypoint. remainder brings the
            // difference into -180 to 180, so 350 and 10 degrees count as a 20 degree turn, not
            // 340.
            double turn = std::fabs(std::remainder(YawOf(l.Dir(s0 + 60)) - YawOf(l.Dir(s0 + 20)), 360.0));
            if (turn < 25) continue;
            // The turn is spread over the 40 m between the samples, so the radius is 40 divided by
            // the angle in radians; 45 degrees give about 50.9 m.
            double radius = 40.0 / (turn * kPi / 180.0);
            // Speed is the root of sideways acceleration times radius, here with 9 m/s^2, and 3.6
            // turns it into km/h: a 50.9 m radius gives about 77. Turns below 25 degrees never get
            // here, which also keeps the radius division away from zero.
            double kmh = std::clamp(std::sqrt(9.0 * radius) * 3.6, 40.0, 160.0);
            V3 at = l.At(s0, 0, 1.0);
            zp.push_back(at);
            zy.push_back(YawOf(l.Dir(s0)));
            zones.push_back({{"center", Vec(at)}, {"size", Vec({2 * hw + 6, 4, step})}, {"yaw", R3(YawOf(l.Dir(s0)))},
                             {"targetSpeed", std::round(kmh)}});
        }
        // Must keep the size written into `zones`, as both describe the same boxes. One waypoint
        // step deep, neighbouring zones follow on from each other.
        Json ztrig = Trigger({2 * hw + 6, 4, step});
        objects.push_back(Points("Brake Zones", "Brake Zone", zp, zy, &ztrig));
        // The start grid: two staggered columns behind the line.
        const int places = c.value("grid", 10);
        std::vector<V3> grid;
        std::vector<double> gy;
        Json jg = Json::array();
        for (int k = 0; k < places; ++k) {
            // The first place is 10 m behind the line and each further one 8 m back: -10, -18, -26
            // for a start at 0, wrapped round the lap by At.
            double s0 = start - 10.0 - 8.0 * k;
            // Even places stand left of the middle and odd ones right, by 0.6 of a lane width.
            double d = (k % 2 == 0 ? -1 : 1) * r.laneWidth * 0.6;
            V3 p = l.At(s0, d, 0.2);
            grid.push_back(p);
            gy.push_back(YawOf(l.Dir(s0)));
            jg.push_back(Vec(p));
            // The grid box: a bar across the place's front.
            Band(l, s0 + 2.6, s0 + 2.9, d - 1.4, d + 1.4, 0.014, S("Marking"), 1.0);
            // Grid places are spawn places too, so a course with its default ten already meets
            // GenerateMap's minimum. The character waits 2.5 m beyond the asphalt on the car's
            // side.
            spawns.push_back({p, gy.back(), l.At(s0, (k % 2 == 0 ? -1 : 1) * (hw + 2.5), 1.0)});
        }
        objects.push_back(Points("Start Grid", "Place", grid, gy));
        // Appended, so a map may have several courses, one per road.
        paths["courses"].push_back({{"name", "Race Waypoints"},
                                    {"road", r.name},
                                    {"closed", true},
                                    {"length", R3(l.length())},
                                    {"waypoints", jw},
                                    {"brakeZones", zones},
                                    {"grid", jg}});
        Json sf = Obj("Start Finish Line", l.At(start, 0, 1.0), YawOf(l.Dir(start)));
        sf["components"] = Json::array({Trigger({2 * hw + 6, 4, 1})});
        objects.push_back(sf);
        return true;
    }

    // The highway's lane objects and its end markers.
    void Highway(const Road& r, const Json& h) {
        const Polyline& l = r.line;
        std::vector<V3> lanes;
        Json jl = Json::array();
        // Seen along +X the leftmost lanes (at +Z) carry traffic towards -X.
        // Lane objects sit at X 0: only their height and Z matter.
        for (int k = 0; k < r.lanes; ++k) {
            V3 p = l.At(0, r.LaneOffset(k), 0.1);
            p.x = 0;
            lanes.push_back(p);
            // Lanes 0 and 1 run towards -X and all others towards +X, an even split for four
            // lanes.
            jl.push_back({{"index", k}, {"direction", k < 2 ? -1 : 1}, {"y", R3(p.y)}, {"z", R3(p.z)}});
        }
        objects.push_back(Points("Highway Lanes", "Lane", lanes, {}));
        // Without explicit limits the highway spans the X of the line's two ends, which presumes a
        // road laid along +X.
        const double sx = h.value("start", l.At(0).x), ex = h.value("end", l.At(l.length()).x);
        const double width = 2 * r.halfWidth() + 6;
        for (auto [name, x] : {std::pair<const char*, double>{"Start", sx}, {"End", ex}}) {
            // The object carries the collider and is centred 1.5 m up to stand on the ground; the
            // drawn box of the same size is placed by its base at height 0.
            Json o = Obj(name, Flat(x, 0, 1.5));
            o["components"] = Json::array({Json{{"type", "BoxCollider"}, {"size", Json::array({1.0, 3.0, width})}}});
            objects.push_back(o);
            geo.Box(S("Barrier"), {}, Flat(x, 0, 0), {1.0, 3.0, width}, 0, {2, 2});
        }
        paths["highway"] = {{"road", r.name}, {"lanes", jl}, {"start", sx}, {"end", ex}, {"length", R3(ex - sx)}};
    }

    bool Arena() {
        if (!desc.contains("arena")) return true;
        const Json& a = desc["arena"];
        const double half = a.value("size", 160.0) / 2, wall = a.value("wall", 3.0);
        std::string g = a.value("ground", "Asphalt");
        // A concrete apron round the floor's edge.
        const double apron = a.value("apron", 0.0);
        // The apron takes its width out of the floor, so the pieces never overlap. At size 160
        // with a 10 m apron the floor spans -70 to 70, two strips run the full 160 m, and the
        // other two fill the 140 m between them.
        geo.Patch(S(g, g), -half + apron, -half + apron, half - apron, half - apron, 0.0, 4.0);
        if (apron > 0) {
            geo.Patch(S("Pavement", "Concrete"), -half, -half, half, -half + apron, 0.0, 2.0);
            geo.Patch(S("Pavement", "Concrete"), -half, half - apron, half, half, 0.0, 2.0);
            geo.Patch(S("Pavement", "Concrete"), -half, -half + apron, -half + apron, half - apron, 0.0, 2.0);
            geo.Patch(S("Pavement", "Concrete"), half - apron, -half + apron, half, half - apron, 0.0, 2.0);
        }
        Polyline edge;
        edge.closed = true;
        // In this order the right-hand side of the line is the inside of the arena, which the
        // wall's offset below depends on.
        edge.pts = {Flat(-half, -half), Flat(-half, half), Flat(half, half), Flat(half, -half)};
        edge.Finish();
        // Offset -1 lies outside, and at 2 m thick the wall's inner face falls exactly on the edge
        // of the floor.
        Wall(edge, 0, edge.length(), -1.0, 2.0, wall, "Barrier");
        // Centre circle and cross lines.
        Polyline circle;
        circle.closed = true;
        for (int k = 0; k < 48; ++k) circle.pts.push_back(Flat(20 * std::sin(2 * kPi * k / 48), 20 * std::cos(2 * kPi * k / 48)));
        circle.Finish();
        Band(circle, 0, circle.length(), -0.2, 0.2, 0.012, S("MarkingYellow"), 1.0);
        RampsOf(a);
        // The hill: a raised square in the middle, a ramp up each side.
        double hillHalf = 0, hillHeight = 0;
        if (a.contains("hill")) {
            hillHalf = a["hill"].value("size", 16.0) / 2;
            hillHeight = a["hill"].value("height", 1.2);
            geo.Box(S("Concrete", "Concrete"), S("RumbleRed", "Concrete"), {}, {2 * hillHalf, hillHeight, 2 * hillHalf}, 0, {4, 4});
            for (int k = 0; k < 4; ++k) {
                // The ramp is seven times as long as it is high: 8.4 m for a 1.2 m hill, about 8
                // degrees.
                double yaw = 90.0 * k, r = yaw * kPi / 180.0, len = hillHeight * 7;
                V3 out{std::sin(r), 0, std::cos(r)};
                // Centred half a length beyond the hill's edge so that its end touches it. A
                // ramp's yaw points to the high end, so half a turn from the outward direction
                // makes it climb towards the hill.
                geo.Ramp(S("Concrete", "Concrete"), out * (hillHalf + len / 2), {8, hillHeight, len}, yaw + 180);
            }
        }
        // Tyre stacks along the walls: something to aim at and hide behind.
        for (int k = 0; k < a.value("stacks", 0); ++k) {
            // Keeps 15 m away from the corners, and the stacks take the four walls in turn as k
            // counts up.
            double along = -half + 15 + (2 * half - 30) * rng.Uniform(0, 1);
            int side = k % 4;
            V3 at = side == 0 ? Flat(along, half - 6) : side == 1 ? Flat(half - 6, along) : side == 2 ? Flat(along, -half + 6) : Flat(-half + 6, along);
            for (int level = 0; level < 3; ++level)
                geo.Box(S(level % 2 ? "Marking" : "RumbleRed", "Concrete"), {}, at + V3{0, 0.6 * level, 0}, {1.6, 0.6, 1.6}, 45.0 * level, {2, 2});
        }
        std::vector<V3> crowns;
        Json jc = Json::array();
        for (const auto& p : a.value("crownPoints", Json::array())) {
            V3 c = XZ(p, 1.5);
            // Points above the hill are raised by its height. Without a hill hillHalf is 0, so the
            // comparison never holds.
            if (std::fabs(c.x) < hillHalf && std::fabs(c.z) < hillHalf) c.y += hillHeight;
            crowns.push_back(c);
            jc.push_back(Vec(c));
        }
        objects.push_back(Points("Crown Spawn Points", "Crown Point", crowns, {}));
        paths["crownPoints"] = jc;
        const int n = a.value("spawnCount", 12);
        const double rad = a.value("spawnRadius", half - 15);
        for (int k = 0; k < n; ++k) {
            // Cars stand evenly on a circle, looking at its centre. With twelve places and radius
            // 65, k = 3 is at 90 degrees, which is X 65, Z 0, facing -X.
            double ang = 2 * kPi * k / n;
            V3 p = Flat(rad * std::sin(ang), rad * std::cos(ang), 0.2);
            V3 toCentre = (V3{} - p).normalized();
            // The character stands 3 m to the car's right and 0.85 m higher than the car's point.
            spawns.push_back({p, YawOf(toCentre), p + RightOf(toCentre) * 3.0 + V3{0, 0.85, 0}});
        }
        return true;
    }

    bool Ramps() {
        // The map itself and its arena can each hold a "ramps" list, read in the same way.
        RampsOf(desc);
        return true;
    }
    // Ramps: "at" [x, z], "size" [width, height, length], "yaw" degrees (the high end's way).
    void RampsOf(const Json& owner) {
        for (const auto& r : owner.value("ramps", Json::array())) {
            const Json& sz = r.at("size");
            geo.Ramp(S("Concrete", "Concrete"), XZ(r.at("at")), {sz.at(0).get<double>(), sz.at(1).get<double>(), sz.at(2).get<double>()},
                     r.value("yaw", 0.0));
        }
    }

    // Spawn places along a road: cars in the given lanes, characters beside the road.
    bool SpawnsAlong() {
        if (!desc.contains("spawns")) return true;
        const Json& s = desc["spawns"];
        // Roads and Grid have to run first, since they are what fills `roads`.
        auto it = roads.find(s.value("road", ""));
        if (it == roads.end()) return Fail("spawns: no road named \"" + s.value("road", "") + "\"");
        const Road& r = it->second;
        std::vector<int> lanes;
        // Without a list all cars use the rightmost lane. With several, cars take them in turn, so
        // lanes 2 and 3 alternate.
        for (const auto& v : s.value("lanes", Json::array({r.lanes - 1}))) lanes.push_back(v.get<int>());
        for (int k = 0; k < s.value("count", 12); ++k) {
            double at = s.value("from", 20.0) + k * s.value("step", 12.0);
            int lane = lanes[std::size_t(k) % lanes.size()];
            if (lane < 0 || lane >= r.lanes) return Fail("spawns: lane out of range");
            V3 dir = r.line.Dir(at);
            // In the left half of a two-way road traffic comes the other way, so those cars are
            // turned round. The integer division leaves the middle of three lanes facing forward.
            bool reverse = r.twoWay && r.lanes >= 2 && lane < r.lanes / 2;
            spawns.push_back({r.line.At(at, r.LaneOffset(lane), 0.2), YawOf(dir) + (reverse ? 180 : 0),
                              r.line.At(at, r.halfWidth() + s.value("sideOffset", 2.0), 1.0)});
        }
        return true;
    }
};

bool WritePng(const std::filesystem::path& file, int w, int h, const std::function<std::uint32_t(int, int)>& px,
              std::string& error) {
    // px gives colours as 0xRRGGBB, with y counted from the top row; they are spread into four
    // bytes each with full opacity.
    std::vector<unsigned char> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = px(x, y);
            unsigned char* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = (c >> 16) & 255;
            p[1] = (c >> 8) & 255;
            p[2] = c & 255;
            p[3] = 255;
        }
    std::string bytes;
    // The picture is encoded into memory so that it goes through the same WriteFileIfChanged as
    // the JSON files.
    auto sink = [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), std::size_t(size)); };
    if (!stbi_write_png_to_func(sink, &bytes, w, h, 4, rgba.data(), w * 4)) {
        error = "cannot encode " + file.string();
        return false;
    }
    return WriteFileIfChanged(file, bytes, error);
}

}  // namespace

bool WriteSharedMaterials(const std::filesystem::path& out, std::string& error) {
    const std::filesystem::path mats = out / "maps" / "Materials", tex = out / "maps" / "Textures";
    // The first failed write leaves its message in `error`, and callers return at once.
    auto mat = [&](const std::string& name, Json j) { return WriteFileIfChanged(mats / (name + ".mat.json"), j.dump() + "\n", error); };
    // Facades: 64 px = three windows across and four floors up, in three wall colours.
    const std::uint32_t walls[3] = {0xC9B79C, 0x9AA3AD, 0xB56F55};
    for (int v = 0; v < 3; ++v) {
        std::uint32_t wall = walls[v];
        bool ok = WritePng(tex / ("Facade" + std::to_string(v) + ".png"), 48, 64, [&](int x, int y) -> std::uint32_t {
            // Every 16 px cell holds one window, 10 px wide and 9 high, with wall around it; 48 by
            // 64 px make three by four cells.
            int cx = x % 16, cy = y % 16;
            bool window = cx >= 3 && cx < 13 && cy >= 4 && cy < 13;
            if (!window) return wall;
            // Glass, lighter towards the top, some panes lit.
            bool lit = ((x / 16) * 7 + (y / 16) * 3 + v) % 5 == 0;
            // The pattern of lit panes is fixed by cell and facade: for facade 0 the first pane
            // sums to 0 and is lit, while the next one gives 7 % 5 = 2 and stays dark.
            return lit ? 0xE8D9A0 : (cy < 8 ? 0x5E7C99 : 0x3C5670);
        }, error);
        if (!ok) return false;
        if (!mat("Facade" + std::to_string(v), {{"shader", "Lit"}, {"mainTexture", "maps/Textures/Facade" + std::to_string(v)}}))
            return false;
    }
    // Four squares of 4 px each way. Course lays the picture over 2 m, so a square on the start
    // line measures half a metre.
    if (!WritePng(tex / "Checker.png", 16, 16, [](int x, int y) -> std::uint32_t { return ((x / 4 + y / 4) % 2) ? 0x111111 : 0xF2F2F2; }, error))
        return false;
    // The names must match the maps/Materials paths in RenderMaterials. Asphalt, grass, sand,
    // gravel and concrete are absent because they point to the vehicle materials.
    const std::pair<const char*, Json> plain[] = {
        {"Marking", {{"shader", "Lit"}, {"color", {0.95, 0.95, 0.92, 1}}}},
        {"MarkingYellow", {{"shader", "Lit"}, {"color", {0.95, 0.75, 0.1, 1}}}},
        {"Pavement", {{"shader", "Lit"}, {"color", {0.62, 0.6, 0.57, 1}}}},
        {"Roof", {{"shader", "Lit"}, {"color", {0.3, 0.3, 0.32, 1}}}},
        {"Leaves", {{"shader", "Lit"}, {"color", {0.2, 0.45, 0.18, 1}}}},
        {"Trunk", {{"shader", "Lit"}, {"color", {0.4, 0.28, 0.16, 1}}}},
        {"Metal", {{"shader", "Lit"}, {"color", {0.45, 0.47, 0.5, 1}}}},
        {"RumbleRed", {{"shader", "Lit"}, {"color", {0.8, 0.1, 0.08, 1}}}},
        {"Barrier", {{"shader", "Lit"}, {"color", {0.78, 0.78, 0.8, 1}}}},
        {"Sign", {{"shader", "Lit"}, {"color", {0.1, 0.45, 0.75, 1}}}},
        {"Checker", {{"shader", "Lit"}, {"mainTexture", "maps/Textures/Checker"}}},
    };
    for (const auto& [name, j] : plain)
        if (!mat(name, j)) return false;
    return true;
}

bool GenerateMap(const std::string& descriptionText, const std::filesystem::path& out, MapReport& report,
                 std::string& error) {
    // With exceptions turned off, unreadable text comes back as a discarded value, which the next
    // line tests for.
    Json desc = Json::parse(descriptionText, nullptr, false);
    if (desc.is_discarded() || !desc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    const std::string scene = desc.value("scene", "");
    // The name becomes file and resource names: plain letters and digits only.
    if (scene.empty() || scene.size() > 40 ||
        !std::all_of(scene.begin(), scene.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); })) {
        error = "\"scene\" must be 1 to 40 letters or digits";
        return false;
    }
    report = {};
    report.scene = scene;
    Builder b(desc, desc.value("area", 250.0));
    try {
        b.Terrain();
        // Stops at the first failure. The order matters twice: SpawnsAlong needs the roads of the
        // first two, and every random draw depends on those before it, so a reordering gives
        // another map for the same seed.
        if (!b.Roads() || !b.Grid() || !b.Arena() || !b.Ramps() || !b.SpawnsAlong()) {
            error = b.error;
            return false;
        }
    } catch (const Json::exception& e) {
        error = std::string("malformed description: ") + e.what();
        return false;
    }
    // Course grids, the arena and "spawns" all count towards the ten. The camera below also relies
    // on there being a first place.
    if (b.spawns.size() < 10) {
        error = "a map needs at least ten spawn places (has " + std::to_string(b.spawns.size()) + ")";
        return false;
    }

    const std::filesystem::path mapDir = out / "maps" / scene;
    Json objects = Json::array();
    // Sun and a camera behind the first spawn place (a map seen alone, as in a preview).
    Json sun = Builder::Obj("Sun", {});
    sun["rotation"] = Json::array({50, -30, 0});
    sun["components"] = Json::array({Json{{"type", "Light"}, {"fields", {{"type", 1}, {"intensity", 1.1}, {"shadows", 2}, {"color", {1, 0.96, 0.9, 1}}}}}});
    objects.push_back(sun);
    {
        const SpawnPlace& s0 = b.spawns[0];
        const double r = s0.yaw * kPi / 180.0;
        // Yaw 0 gives +Z and 90 gives +X; the camera is set 9 m back along this and 3.5 m up,
        // tilted down by 12 degrees.
        V3 fwd{std::sin(r), 0, std::cos(r)};
        Json cam = Builder::Obj("Map Camera", s0.car - fwd * 9.0 + V3{0, 3.5, 0});
        cam["tag"] = "MainCamera";
        cam["rotation"] = Json::array({12, R3(s0.yaw), 0});
        cam["components"] = Json::array({Json{{"type", "Camera"}, {"farClipPlane", 1500}, {"depth", -10}}});
        objects.push_back(cam);
    }
    // Merged areas: one render object and one collider per ground material each.
    for (const auto& [key, chunk] : b.geo.chunks()) {
        const std::string area = "Area_" + std::to_string(key.first) + "_" + std::to_string(key.second);
        Json o = Builder::Obj(area, {});
        o["static"] = true;
        o["components"] = Json::array();
        // An area may have collision but nothing to draw, and then gets no mesh at all.
        if (!chunk.render.empty()) {
            if (!WriteRenderMesh(mapDir / area, chunk.render, error)) return false;
            // Filled in the order of chunk.render, the same container the mesh is written from, so
            // that the materials can be matched to its parts by position.
            Json mats = Json::array();
            for (const auto& [m, part] : chunk.render) {
                mats.push_back(RenderMaterials().at(m));
                report.triangles += part.indices.size() / 3;
                ++report.drawParts;
            }
            o["components"].push_back({{"type", "MeshFilter"}, {"sharedMesh", "maps/" + scene + "/" + area}});
            o["components"].push_back({{"type", "MeshRenderer"}, {"sharedMaterials", mats}});
        }
        o["children"] = Json::array();
        for (const auto& [p, part] : chunk.collide) {
            const std::string name = area + "_" + p;
            if (!WriteColliderMesh(mapDir / name, part, error)) return false;
            Json c = Builder::Obj("Collider " + p, {});
            c["static"] = true;
            c["components"] = Json::array({Json{{"type", "MeshCollider"}, {"meshResource", "maps/" + scene + "/" + name}, {"sharedMaterial", PhysicPath(p)}}});
            o["children"].push_back(c);
        }
        objects.push_back(o);
        ++report.areas;
    }
    // Spawn places: a character point and a car point each.
    {
        Json sp = Builder::Obj("Spawn-Points", {});
        // Continues the builder's counter, so these ids cannot clash with those of the features.
        const int compId = b.Id();
        Json list = Json::array();
        sp["children"] = Json::array();
        Json jsp = Json::array();
        for (std::size_t k = 0; k < b.spawns.size(); ++k) {
            const SpawnPlace& s = b.spawns[k];
            int ch = b.Id(), car = b.Id();
            Json c = Builder::Obj("Character-" + std::to_string(k), s.character, s.yaw);
            // Here the ids are on the objects themselves, and the list below refers to both by
            // number.
            c["id"] = ch;
            Json v = Builder::Obj("Car-" + std::to_string(k), s.car, s.yaw);
            v["id"] = car;
            sp["children"].push_back(c);
            sp["children"].push_back(v);
            list.push_back({{"CharacterPoint", {{"ref", ch}}}, {"CarPoint", {{"ref", car}}}});
            // Has the same index as the scene's list, so place k in Paths.json is spawn point k in
            // the scene.
            jsp.push_back({{"car", Vec(s.car)}, {"yaw", R3(s.yaw)}, {"character", Vec(s.character)}});
        }
        sp["components"] = Json::array({Json{{"type", "PlayerSpawnPoints"}, {"id", compId}, {"SpawnPoints", list}}});
        objects.push_back(sp);
        b.paths["spawnPoints"] = jsp;
        report.spawnPoints = b.spawns.size();
    }
    // Feature objects such as waypoints and stations come after the areas and spawn points.
    for (auto& o : b.objects) objects.push_back(o);
    b.paths["scene"] = scene;
    if (!WriteFileIfChanged(mapDir / "Paths.json", b.paths.dump(1) + "\n", error)) return false;
    Json doc;
    doc["objects"] = objects;
    // The scene is written last, after every mesh it names, so a failure earlier on never leaves a
    // new scene pointing to meshes that were not written.
    return WriteFileIfChanged(out / "scenes" / (scene + ".json"), doc.dump(1) + "\n", error);
}

}  // namespace mapgen
