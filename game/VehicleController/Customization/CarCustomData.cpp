/*
 * Converts customization records to and from JSON and filters records that come from other
 * players. Writing walks VisitFields through NamedWriter and Named, which call each other to
 * descend into nested records and lists. Reading goes through the engine's JsonTraits, where
 * absent keys keep their defaults. FromPeerJson is the strict entry: it starts from the car's
 * default look, merges the text key by key, then checks the merged values against fixed bounds. A
 * value that fails is replaced or dropped, so that path returns a record even for unreadable text.
 */
#include "game/VehicleController/Customization/CarCustomData.h"

#include <cctype>
#include <cmath>
#include <type_traits>

#include "game/VehicleController/Customization/CarDefaultCustomData.h"

namespace XQ::CarCustomization {

namespace {

// Declared ahead because NamedWriter calls Named for each field, while Named uses NamedWriter for
// nested records.
template <class F>
engine::Json Named(const F& field);

// {"x", "y"(, "z"(, "w"))} of consecutive float members.
engine::Json Components(const float* values, int n) {
    // Reads the members through a pointer to x, so the type must declare its floats in this order
    // without gaps. A Vector2 of (0.5, 2) becomes an object with x 0.5 and y 2.
    static const char* const kNames[] = {"x", "y", "z", "w"};
    engine::Json o = engine::Json::object();
    for (int i = 0; i < n; ++i) o.emplace(kNames[i], values[i]);
    return o;
}

struct NamedWriter {
    engine::Json* out;
    template <class F>
    void operator()(const char* name, const F& field) {
        out->emplace(name, Named(field));
    }
};

template <class F>
engine::Json Named(const F& field) {
    using engine::Json;
    // The order of the branches matters: the engine types and CameraPosition are matched by exact
    // type first, so the general record and list branches cannot claim them.
    if constexpr (std::is_same_v<F, engine::Vector2>) {
        return Components(&field.x, 2);
    } else if constexpr (std::is_same_v<F, engine::Vector3>) {
        return Components(&field.x, 3);
    } else if constexpr (std::is_same_v<F, engine::Quaternion>) {
        return Components(&field.x, 4);
    } else if constexpr (std::is_same_v<F, XQ::Common::CameraPosition>) {
        return engine::ToJson(field, nullptr);
    } else if constexpr (engine::HasVisitFields<F>) {
        Json o = Json::object();
        NamedWriter w{&o};
        F::VisitFields(field, w);
        return o;
    } else if constexpr (requires {
                             field.begin();
                             typename F::value_type;
                         } &&
                         !std::is_same_v<F, std::string>) {
        // Reached by types with begin() and value_type. A string has both too and is excluded by
        // the condition, since it would otherwise be written as an array of characters.
        Json a = Json::array();
        for (const auto& e : field) a.push_back(Named(e));
        return a;
    } else {
        return engine::ToJson(field, nullptr);
    }
}

}  // namespace

engine::Json CustomDataToJson(const CarCustomData& data) {
    engine::Json o = engine::Json::object();
    NamedWriter w{&o};
    CarCustomData::VisitFields(data, w);
    return o;
}

// A null source yields a record with the type's own defaults, not those of a particular car.
std::shared_ptr<CarCustomData> CarCustomData::Copy(const CarCustomData* other) {
    // Every member is a value (lists of value records), so a member-wise copy shares nothing.
    return other ? std::make_shared<CarCustomData>(*other) : std::make_shared<CarCustomData>();
}

std::shared_ptr<CarCustomData> CarCustomData::GetDefaultData(std::string_view carUnifiedId) {
    return CarDefaultCustomData::GetCustomData(carUnifiedId);
}

std::string CarCustomData::ToJson() const {
    return CustomDataToJson(*this).dump();
}

std::shared_ptr<CarCustomData> CarCustomData::FromJson(std::string_view text) {
    auto data = std::make_shared<CarCustomData>();
    // A failed parse returns null instead of a half-read record, so callers can tell bad text from
    // a default look.
    if (!engine::ParseJson(text, *data, "CarCustomData")) return nullptr;
    return data;
}

}  // namespace XQ::CarCustomization

namespace engine {

using XQ::CarCustomization::CarCustomData;

void JsonTraits<CarCustomData>::Read(const Json& j, CarCustomData& v, ReadContext& ctx) {
    // Anything but an object is reported as a failure before a field of v is touched.
    if (!j.is_object()) return ctx.Fail("expected a customization record object");
    detail::ReadVisitor r{&j, &ctx};
    CarCustomData::VisitFields(v, r);
}

Json JsonTraits<std::shared_ptr<CarCustomData>>::Write(const std::shared_ptr<CarCustomData>& v,
                                                       WriteContext*) {
    // A null pointer is written as a full default record, so the output is an object in either
    // case.
    return XQ::CarCustomization::CustomDataToJson(v ? *v : CarCustomData{});
}

void JsonTraits<std::shared_ptr<CarCustomData>>::Read(const Json& j, std::shared_ptr<CarCustomData>& v,
                                                      ReadContext& ctx) {
    // Reading starts from a fresh default record, so absent keys keep their defaults.
    auto fresh = std::make_shared<CarCustomData>();
    // JSON null is accepted and gives the default record. Whatever v pointed to before is
    // replaced, not modified, so other holders of the old record see no change.
    if (!j.is_null()) JsonTraits<CarCustomData>::Read(j, *fresh, ctx);
    v = std::move(fresh);
}

}  // namespace engine

namespace XQ::CarCustomization {

namespace {

// Bounds of what another player's record may carry.
constexpr std::size_t kMaxPaints = 8;
constexpr std::size_t kMaxDecals = 64;
// Text limits count bytes, not characters: a plate of 50 characters at three bytes each takes 150
// bytes and exceeds the 128 allowed.
constexpr std::size_t kMaxGlassText = 256;  // bytes
constexpr std::size_t kMaxPlateText = 128;  // bytes
constexpr int kMaxAtlasCell = 255;

// Expects 6 or 8 bare hex digits: "FF8000" passes, while "#FF800" has the right length but fails
// on its first character.
bool IsHexColour(const std::string& s) {
    if (s.size() != 6 && s.size() != 8) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
// Both ends are included; NaN and infinities fail.
bool InRange(float v, float lo, float hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}
bool InRange(engine::Vector2 v, float lo, float hi) {
    return InRange(v.x, lo, hi) && InRange(v.y, lo, hi);
}
bool Finite(engine::Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// A rejected value becomes the fallback and is not clamped to the nearest limit: a camber of 45
// turns into the car's default, not 30.
template <class T>
void Keep(T& value, const T& fallback, bool ok) {
    if (!ok) value = fallback;
}

// Fallbacks come from a default-constructed PaintData, not from the car's own look, because a list
// entry need not have a counterpart there. Each field is judged separately, so a bad colour leaves
// a good metallic value in place.
void Bound(PaintData& p) {
    const PaintData d;
    Keep(p.PaintColor, d.PaintColor, IsHexColour(p.PaintColor));
    Keep(p.Metallic, d.Metallic, InRange(p.Metallic, 0.0f, 1.0f));
    Keep(p.Smoothness, d.Smoothness, InRange(p.Smoothness, 0.0f, 1.0f));
}

void Bound(WheelCustomData& w) {
    const WheelCustomData d;
    Keep(w.SelectedRim, d.SelectedRim, w.SelectedRim >= 0 && w.SelectedRim <= kMaxAtlasCell);
    Keep(w.RimColor, d.RimColor, IsHexColour(w.RimColor));
    // Limits are inclusive: a rim size of 30 is kept, and 31 falls back to the default of
    // WheelCustomData.
    Keep(w.RimSize, d.RimSize, w.RimSize >= 10 && w.RimSize <= 30);
    Keep(w.SelectedBrakeDisk, d.SelectedBrakeDisk, w.SelectedBrakeDisk >= 0 && w.SelectedBrakeDisk <= kMaxAtlasCell);
    Keep(w.SelectedTireTexture, d.SelectedTireTexture,
         w.SelectedTireTexture >= 0 && w.SelectedTireTexture <= kMaxAtlasCell);
    Keep(w.TireWidth, d.TireWidth, w.TireWidth >= 100 && w.TireWidth <= 400);
    Keep(w.TireProfile, d.TireProfile, w.TireProfile >= 10 && w.TireProfile <= 100);
}

// Decides whether a decal stays at all, since decals are dropped whole instead of repaired. One
// NaN or infinite component is enough to lose it. An empty colour is accepted here, unlike the
// colours checked elsewhere in this group.
bool Sound(const DecalInfo& decal) {
    return decal.Index >= 0 && decal.Index <= kMaxAtlasCell && Finite(decal.ScreenOffset) && Finite(decal.Position) &&
           Finite(decal.Scale) && std::isfinite(decal.ExtraRotation) && std::isfinite(decal.Rotation.x) &&
           std::isfinite(decal.Rotation.y) && std::isfinite(decal.Rotation.z) && std::isfinite(decal.Rotation.w) &&
           (decal.HexColor.empty() || IsHexColour(decal.HexColor));
}

}  // namespace

std::shared_ptr<CarCustomData> CarCustomData::FromPeerJson(std::string_view text, std::string_view carUnifiedId) {
    const std::shared_ptr<CarCustomData> fallback = GetDefaultData(carUnifiedId);
    // A separate copy, so the fallback keeps the original values that the checks below restore
    // from.
    auto out = Copy(fallback);
    // Measured before parsing, so oversized text costs no parsing work and yields the default
    // look.
    if (text.size() > kMaxPeerJsonBytes) return out;
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // tests.
    engine::Json j = engine::Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return out;
    // Field by field, so that one bad entry costs only itself.
    for (auto it = j.begin(); it != j.end(); ++it) {
        engine::Json one = engine::Json::object();
        one[it.key()] = it.value();
        // Each key is read into a scratch copy that replaces *out only on success. A list that
        // fails halfway therefore leaves no partial entries, and keys accepted earlier survive.
        CarCustomData field = *out;
        engine::ReadContext ctx("peer customization");
        engine::FromJson(one, field, ctx);
        // Deferred work is finished before the context is asked whether the read failed.
        ctx.ResolveDeferred();
        if (!ctx.failed()) *out = std::move(field);
    }
    CarCustomData& r = *out;
    const CarCustomData& d = *fallback;
    // An empty list or one with more than 8 paints is replaced as a whole; the loop then checks
    // the entries of whichever list remained.
    Keep(r.BodyPaint, d.BodyPaint, !r.BodyPaint.empty() && r.BodyPaint.size() <= kMaxPaints);
    for (PaintData& p : r.BodyPaint) Bound(p);
    Keep(r.WindshieldColor, d.WindshieldColor, IsHexColour(r.WindshieldColor));
    // Here -1 is accepted besides the cell numbers 0 to 255.
    Keep(r.SkinTextureIndex, d.SkinTextureIndex, r.SkinTextureIndex >= -1 && r.SkinTextureIndex <= kMaxAtlasCell);
    Keep(r.WheelCamber, d.WheelCamber, InRange(r.WheelCamber, -30.0f, 30.0f));
    Keep(r.AxleWidth, d.AxleWidth, InRange(r.AxleWidth, -0.5f, 0.5f));
    Keep(r.Suspension, d.Suspension, InRange(r.Suspension, 0.0f, 0.5f));
    // The list must hold exactly two entries; one or three brings back the car's default pair.
    Keep(r.WheelCustoms, d.WheelCustoms, r.WheelCustoms.size() == 2);
    for (WheelCustomData& w : r.WheelCustoms) Bound(w);
    Keep(r.WheelsSmokeColor, d.WheelsSmokeColor, IsHexColour(r.WheelsSmokeColor));
    auto& decals = r.Decals.DecalsList;
    // Cut to length first and filtered second: of 70 decals with 10 bad ones at the front, 64
    // survive the cut and 54 the filter.
    if (decals.size() > kMaxDecals) decals.resize(kMaxDecals);
    std::erase_if(decals, [](const DecalInfo& decal) { return !Sound(decal); });
    Keep(r.FrontGlassWritingValue, d.FrontGlassWritingValue, r.FrontGlassWritingValue.size() <= kMaxGlassText);
    Keep(r.RearGlassWritingValue, d.RearGlassWritingValue, r.RearGlassWritingValue.size() <= kMaxGlassText);
    Keep(r.FrontGlassWritingColor, d.FrontGlassWritingColor, IsHexColour(r.FrontGlassWritingColor));
    Keep(r.RearGlassWritingColor, d.RearGlassWritingColor, IsHexColour(r.RearGlassWritingColor));
    // An empty plate falls back to the default, whereas empty glass writing is kept as it is.
    Keep(r.LicensePlateValue, d.LicensePlateValue,
         !r.LicensePlateValue.empty() && r.LicensePlateValue.size() <= kMaxPlateText);
    return out;
}

}  // namespace XQ::CarCustomization
