/*
 * Converts math and layer values to and from JSON through one JsonTraits specialisation per type.
 * Write emits a single fixed form, while Read accepts the looser forms a person might type. Each
 * Read parses into locals and assigns the target only after its checks have passed, so a refused
 * value leaves the old one standing and the reason goes to ReadContext. Composite types such as
 * curves and bounds hand their parts to ToJson and FromJson, passing the same context along.
 */
#pragma once
// JSON forms of the math and layer types, so content files can hold them:
//   Color: [r, g, b, a] or a hex text "RRGGBB" / "RRGGBBAA" (optional '#'); Color32 likewise;
//   AnimationCurve: [[time, value, inTangent, outTangent], ...] or {"keys": [{"time", ...}]};
//   Rect: [x, y, width, height]; Bounds: {"center": [...], "size": [...]};
//   LayerMask: a number or a list of layer names; Vector2Int/Vector3Int: [x, y(, z)].
#include "engine/core/Layers.h"
#include "engine/core/Reflection.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/ColorUtility.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3Int.h"

namespace engine {

namespace detail {
// A colour written as hex text; false (and the load failed) when it isn't one.
inline bool ReadHexColor(const Json& j, Color& out, ReadContext& ctx) {
    // Parsed into a local, so out keeps its old colour when the text is refused.
    Color parsed;
    if (!ColorUtility::TryParseHtmlString(j.get<std::string>(), parsed)) {
        ctx.Fail("not a colour: \"" + j.get<std::string>() + "\"");
        return false;
    }
    out = parsed;
    return true;
}
}  // namespace detail

template <>
struct JsonTraits<Color> {
    static Json Write(const Color& c, WriteContext*) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Read(const Json& j, Color& c, ReadContext& ctx) {
        if (j.is_string()) {
            detail::ReadHexColor(j, c, ctx);
            return;
        }
        // Three numbers mean an opaque colour: [1, 0, 0] reads as red with alpha 1, whatever alpha
        // c had before.
        if (j.is_array() && j.size() == 3) {
            float f[3];
            if (detail::ReadFloats(j, f, 3, nullptr, ctx)) c = Color(f[0], f[1], f[2], 1.0f);
            return;
        }
        static const char* const names[] = {"r", "g", "b", "a"};
        // Seeded from the current colour, so a component that ReadFloats leaves untouched keeps
        // its value. The order of names must match the order of f.
        float f[4] = {c.r, c.g, c.b, c.a};
        if (detail::ReadFloats(j, f, 4, names, ctx)) c = Color(f[0], f[1], f[2], f[3]);
    }
};

template <>
struct JsonTraits<Color32> {
    static Json Write(const Color32& c, WriteContext*) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Read(const Json& j, Color32& c, ReadContext& ctx) {
        if (j.is_string()) {
            Color parsed;
            // Hex text goes through the float Color first, and the assignment converts it to
            // bytes.
            if (detail::ReadHexColor(j, parsed, ctx)) c = parsed;
            return;
        }
        if (!j.is_array() || (j.size() != 4 && j.size() != 3)) return ctx.Fail("expected [r, g, b, a] bytes");
        // Alpha starts at 255, so a three-element list is opaque: [10, 20, 30] gives 10, 20, 30,
        // 255.
        int v[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < j.size(); ++i) {
            // The type is tested before the value is fetched, so a text or a fraction such as 0.5
            // is refused here. Nothing reaches c until all elements have passed.
            if (!j[i].is_number_integer() || j[i].get<int>() < 0 || j[i].get<int>() > 255)
                return ctx.Fail("colour bytes must be whole numbers 0..255");
            v[i] = j[i].get<int>();
        }
        c = Color32(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
                    static_cast<uint8_t>(v[3]));
    }
};

template <>
struct JsonTraits<Keyframe> {
    static Json Write(const Keyframe& k, WriteContext*) {
        return Json::array({k.time, k.value, k.inTangent, k.outTangent});
    }
    static void Read(const Json& j, Keyframe& k, ReadContext& ctx) {
        // A short key [time, value] leaves the tangents to the two-argument Keyframe constructor
        // instead of keeping those k had.
        if (j.is_array() && j.size() == 2) {
            float f[2];
            if (detail::ReadFloats(j, f, 2, nullptr, ctx)) k = Keyframe(f[0], f[1]);
            return;
        }
        static const char* const names[] = {"time", "value", "inTangent", "outTangent"};
        float f[4] = {k.time, k.value, k.inTangent, k.outTangent};
        if (detail::ReadFloats(j, f, 4, names, ctx)) k = Keyframe(f[0], f[1], f[2], f[3]);
    }
};

template <>
struct JsonTraits<AnimationCurve> {
    static Json Write(const AnimationCurve& c, WriteContext* ctx) { return ToJson(c.keys(), ctx); }
    static void Read(const Json& j, AnimationCurve& c, ReadContext& ctx) {
        // Points at the list of keys in either form, bare or under "keys", without copying the
        // JSON.
        const Json* keys = &j;
        if (j.is_object()) {
            auto it = j.find("keys");
            if (it == j.end()) return ctx.Fail("a curve needs \"keys\"");
            keys = &*it;
        }
        // The new keys replace the old ones as a whole, and only when the context reports no
        // failure. One bad key therefore leaves the curve as it was.
        std::vector<Keyframe> k;
        FromJson(*keys, k, ctx);
        if (!ctx.failed()) c.set_keys(std::move(k));
    }
};

template <>
struct JsonTraits<Rect> {
    static Json Write(const Rect& r, WriteContext*) { return Json::array({r.x, r.y, r.width, r.height}); }
    static void Read(const Json& j, Rect& r, ReadContext& ctx) {
        static const char* const names[] = {"x", "y", "width", "height"};
        float f[4] = {r.x, r.y, r.width, r.height};
        if (detail::ReadFloats(j, f, 4, names, ctx)) r = Rect(f[0], f[1], f[2], f[3]);
    }
};

template <>
struct JsonTraits<Bounds> {
    static Json Write(const Bounds& b, WriteContext* ctx) {
        return Json{{"center", ToJson(b.center(), ctx)}, {"size", ToJson(b.size(), ctx)}};
    }
    static void Read(const Json& j, Bounds& b, ReadContext& ctx) {
        if (!j.is_object()) return ctx.Fail("expected {\"center\", \"size\"}");
        // Starting from the present centre and size lets content give just one of them: {"size":
        // [2, 2, 2]} resizes the box about its old centre.
        Vector3 c = b.center(), s = b.size();
        if (auto it = j.find("center"); it != j.end()) FromJson(*it, c, ctx);
        if (auto it = j.find("size"); it != j.end()) FromJson(*it, s, ctx);
        if (!ctx.failed()) b = Bounds(c, s);
    }
};

template <>
struct JsonTraits<LayerMask> {
    // Written as the signed number, not as names, so a mask of all layers comes out as -1.
    static Json Write(const LayerMask& m, WriteContext*) { return m.value; }
    static void Read(const Json& j, LayerMask& m, ReadContext& ctx) {
        if (j.is_number_integer()) {
            // Read through a wider type so that the unsigned spelling of a full mask works too:
            // 4294967295 narrows to -1, which has all 32 bits set.
            m.value = static_cast<int>(j.get<long long>());
            return;
        }
        if (!j.is_array()) return ctx.Fail("expected a layer mask number or a list of layer names");
        int mask = 0;
        for (const auto& n : j) {
            // An entry that isn't text takes the same path as an unknown name, and either one
            // refuses the whole list.
            int l = n.is_string() ? LayerMask::NameToLayer(n.get<std::string>()) : -1;
            if (l < 0) return ctx.Fail("unknown layer " + n.dump());
            // Each name sets one bit, so repeats do no harm. With the built-in layers, ["Default",
            // "UI"] gives 1 | 32 = 33, and an empty list gives 0, which matches no layer.
            mask |= 1 << l;
        }
        m.value = mask;
    }
};

template <>
struct JsonTraits<Vector2Int> {
    static Json Write(const Vector2Int& v, WriteContext*) { return Json::array({v.x, v.y}); }
    static void Read(const Json& j, Vector2Int& v, ReadContext& ctx) {
        // The array test and the size test must come first, as they guard the indexing after them.
        // A number with a fraction is refused, not rounded.
        if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer())
            return ctx.Fail("expected [x, y] whole numbers");
        v = Vector2Int(j[0].get<int>(), j[1].get<int>());
    }
};

template <>
struct JsonTraits<Vector3Int> {
    static Json Write(const Vector3Int& v, WriteContext*) { return Json::array({v.x, v.y, v.z}); }
    static void Read(const Json& j, Vector3Int& v, ReadContext& ctx) {
        if (!j.is_array() || j.size() != 3 || !j[0].is_number_integer() || !j[1].is_number_integer() ||
            !j[2].is_number_integer())
            return ctx.Fail("expected [x, y, z] whole numbers");
        v = Vector3Int(j[0].get<int>(), j[1].get<int>(), j[2].get<int>());
    }
};

}  // namespace engine
