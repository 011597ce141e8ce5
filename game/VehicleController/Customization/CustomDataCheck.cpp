/*
 * Repairs a received look in place, field by field, and collects messages about replaced values.
 * CustomDataLimits::From first gathers the counts and the car's default sizes; CheckCustomData
 * then passes the fields to Checker helpers, which return early on a good value and otherwise
 * write a fallback. Lists are brought to their permitted length before their entries are checked,
 * so added entries are checked too and dropped ones cost nothing. A bad field never makes the
 * whole record fail.
 */
#include "game/VehicleController/Customization/CustomDataCheck.h"

#include <cmath>

#include "engine/text/Utf8.h"
#include "game/Common/Extensions/ColorExtensions.h"
#include "game/VehicleController/Customization/CustomizationSettings.h"
#include "game/VehicleController/Customization/License-Plates/LicensePlateString.h"

namespace XQ::CarCustomization {

namespace {

struct Checker {
    CustomDataCheckReport* report;

    void Fix(std::string what) { report->Fixes.push_back(std::move(what)); }

    // The length test runs first, so a string of more than nine characters is never parsed. The
    // parsed colour is dropped; only whether parsing succeeds matters.
    void Colour(std::string& hex, const char* fallback, const char* what) {
        engine::Color32 c;
        if (hex.size() <= 9 && XQ::ColorExtensions::HexToColor(hex, c)) return;
        Fix(std::string(what) + " colour is not RRGGBBAA");
        hex = fallback;
    }

    void Index(int& value, int count, int fallback, const char* what) {
        if (value >= 0 && value < count) return;
        Fix(std::string(what) + " index " + std::to_string(value) + " outside 0.." + std::to_string(count - 1));
        value = fallback;
    }

    // Whole numbers in [lo, hi]; sizes are never zero.
    void Whole(int& value, float lo, float hi, int fallback, const char* what) {
        // Rounding goes inwards, so a fraction never widens the range: a default rim of 18 gives
        // 14.4 to 25.2, hence 15..25.
        int low = static_cast<int>(std::ceil(lo));
        int high = static_cast<int>(std::floor(hi));
        if (low < 1) low = 1;
        // No whole number fits, for instance with a default size of 0 (low 1, high 0).
        if (high < low) {
            value = fallback;
            return;
        }
        if (value >= low && value <= high) return;
        Fix(std::string(what) + " " + std::to_string(value) + " outside " + std::to_string(low) + ".." +
            std::to_string(high));
        value = fallback;
    }

    void Real(float& value, float lo, float hi, float fallback, const char* what) {
        // The panel's limits are products in single precision; a hair of slack keeps its own
        // end values inside.
        const float slack = 1e-5f * (1.0f + std::fabs(hi));
        // A value within the slack is kept as it is, not clamped: with hi 12 the slack is 0.00013,
        // so 12.0001 passes. NaN and infinity take the fallback.
        if (std::isfinite(value) && value >= lo - slack && value <= hi + slack) return;
        Fix(std::string(what) + " outside its range");
        value = fallback;
    }

    // Counts and cuts in code points, so a cut never splits a multi-byte character: 50 characters
    // become the first 48. Comparing the re-encoded text with the input also catches bytes that do
    // not survive decoding, and these are replaced by the re-encoded form.
    void Text(std::string& text, const char* what) {
        std::u32string chars = engine::Utf8::Decode(text);
        if (chars.size() <= kMaxGlassTextChars && engine::Utf8::Encode(chars) == text) return;
        Fix(std::string(what) + " longer than " + std::to_string(kMaxGlassTextChars) + " characters");
        if (chars.size() > kMaxGlassTextChars) chars.resize(kMaxGlassTextChars);
        text = engine::Utf8::Encode(chars);
    }

    // One bad component replaces the whole vector: with limit 10, (1, 2, 11) becomes the fallback,
    // not (1, 2, 10).
    void Vector(engine::Vector3& v, float limit, engine::Vector3 fallback, const char* what) {
        for (float c : {v.x, v.y, v.z}) {
            if (!std::isfinite(c) || std::fabs(c) > limit) {
                Fix(std::string(what) + " outside " + std::to_string(limit));
                v = fallback;
                return;
            }
        }
    }
};

}  // namespace

CustomDataLimits CustomDataLimits::From(const CustomizationSettings* settings, const CarCustomData* carDefault) {
    CustomDataLimits limits;
    if (settings) {
        limits.RimCount = static_cast<int>(settings->RimPaths.size());
        limits.BrakeTexturesCount = settings->BrakeTexturesCount;
        limits.TireTexturesCount = settings->TireTexturesCount;
        limits.MaxAllowedDecals = settings->MaxAllowedDecals;
    }
    if (carDefault && !carDefault->WheelCustoms.empty()) {
        const WheelCustomData& front = carDefault->WheelCustoms.front();
        // All three sizes must be positive because the ranges are multiples of them; otherwise the
        // built-in default wheel stays.
        if (front.RimSize > 0 && front.TireWidth > 0 && front.TireProfile > 0) limits.DefaultWheel = front;
        if (std::isfinite(carDefault->Suspension.x) && carDefault->Suspension.x > 0.0f) {
            limits.DefaultSuspension = carDefault->Suspension.x;
        }
        if (std::isfinite(carDefault->AxleWidth.x)) limits.DefaultAxleWidth = carDefault->AxleWidth.x;
    }
    return limits;
}

CustomDataCheckReport CheckCustomData(CarCustomData& data, const CustomDataLimits& limits) {
    CustomDataCheckReport report;
    Checker check{&report};
    const CarCustomData defaults;

    if (data.BodyPaint.empty()) {
        check.Fix("no paint entry");
        data.BodyPaint = defaults.BodyPaint;
    }
    if (data.BodyPaint.size() > kMaxPaintEntries) {
        check.Fix("more than " + std::to_string(kMaxPaintEntries) + " paint entries");
        data.BodyPaint.resize(kMaxPaintEntries);
    }
    for (PaintData& paint : data.BodyPaint) {
        // The temporary PaintData lives until the end of the full expression, so the pointer from
        // c_str stays valid during the call.
        check.Colour(paint.PaintColor, PaintData{}.PaintColor.c_str(), "paint");
        check.Real(paint.Metallic, 0.0f, 1.0f, PaintData{}.Metallic, "metallic");
        check.Real(paint.Smoothness, 0.0f, 1.0f, PaintData{}.Smoothness, "smoothness");
    }
    check.Colour(data.WindshieldColor, defaults.WindshieldColor.c_str(), "windshield");
    if (data.SkinTextureIndex < -1 || data.SkinTextureIndex >= kMaxSkinTextures) {
        check.Fix("skin index " + std::to_string(data.SkinTextureIndex));
        data.SkinTextureIndex = -1;
    }

    // The absolute value keeps the low end below the high end for a negative default: -0.1 gives
    // -0.2..0, while 0.8 gives 0..1.6.
    const float a = std::fabs(limits.DefaultAxleWidth);
    const float s = limits.DefaultSuspension;
    for (float* camber : {&data.WheelCamber.x, &data.WheelCamber.y}) check.Real(*camber, 0.0f, 12.0f, 0.0f, "camber");
    for (float* width : {&data.AxleWidth.x, &data.AxleWidth.y}) {
        check.Real(*width, limits.DefaultAxleWidth - a, limits.DefaultAxleWidth + a, limits.DefaultAxleWidth,
                   "track width");
    }
    for (float* travel : {&data.Suspension.x, &data.Suspension.y}) {
        check.Real(*travel, s - 0.3f * s, s + 0.65f * s, s, "suspension");
    }

    if (data.WheelCustoms.size() != 2) {
        check.Fix("wheel entries: " + std::to_string(data.WheelCustoms.size()) + ", two expected");
        // Extra entries are dropped from the end, and missing ones start as the car's default
        // wheel.
        data.WheelCustoms.resize(2, limits.DefaultWheel);
    }
    const WheelCustomData& d = limits.DefaultWheel;
    for (WheelCustomData& wheel : data.WheelCustoms) {
        // An unknown or zero count is passed as 1, which leaves index 0 as the only accepted one.
        check.Index(wheel.SelectedRim, limits.RimCount > 0 ? limits.RimCount : 1, 0, "rim");
        check.Colour(wheel.RimColor, WheelCustomData{}.RimColor.c_str(), "rim");
        check.Whole(wheel.RimSize, d.RimSize - 0.2f * d.RimSize, d.RimSize + 0.4f * d.RimSize, d.RimSize, "rim size");
        check.Index(wheel.SelectedBrakeDisk, limits.BrakeTexturesCount > 0 ? limits.BrakeTexturesCount : 1, 0, "brake disc");
        check.Index(wheel.SelectedTireTexture, limits.TireTexturesCount > 0 ? limits.TireTexturesCount : 1, 0, "tyre texture");
        check.Whole(wheel.TireWidth, d.TireWidth - 0.4f * d.TireWidth, d.TireWidth + 0.4f * d.TireWidth, d.TireWidth,
                    "tyre width");
        check.Whole(wheel.TireProfile, d.TireProfile - 0.2f * d.TireProfile, d.TireProfile + 0.4f * d.TireProfile,
                    d.TireProfile, "tyre profile");
    }

    check.Colour(data.WheelsSmokeColor, defaults.WheelsSmokeColor.c_str(), "smoke");

    auto& decals = data.Decals.DecalsList;
    // A negative limit cast straight to size_t would wrap to a huge number and lift the cap, so it
    // counts as 0.
    const size_t maxDecals = limits.MaxAllowedDecals > 0 ? static_cast<size_t>(limits.MaxAllowedDecals) : 0;
    if (decals.size() > maxDecals) {
        check.Fix("decals: " + std::to_string(decals.size()) + ", at most " + std::to_string(maxDecals));
        decals.resize(maxDecals);
    }
    for (DecalInfo& decal : decals) {
        check.Index(decal.Index, limits.DecalCells, 0, "decal cell");
        check.Vector(decal.Position, kMaxDecalExtent, engine::Vector3(), "decal position");
        check.Vector(decal.Scale, kMaxDecalExtent, DecalInfo{}.Scale, "decal scale");
        const engine::Quaternion q = decal.Rotation;
        // A NaN or infinite component, or an overflowing square, makes the sum non-finite, and a
        // length under about 0.001 gives no usable direction; both become the identity.
        const float norm2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        if (!std::isfinite(norm2) || norm2 < 1e-6f) {
            decal.Rotation = engine::Quaternion::identity();
        } else {
            decal.Rotation = engine::Quaternion::Normalize(q);
        }
        if (!std::isfinite(decal.ExtraRotation)) decal.ExtraRotation = 0.0f;
        // The non-finite case has to be handled first, since fmod of infinity is NaN. The sign is
        // kept: -450 becomes -90.
        decal.ExtraRotation = std::fmod(decal.ExtraRotation, 360.0f);
        if (!decal.HexColor.empty()) check.Colour(decal.HexColor, "FFFFFFFF", "decal");
    }

    check.Text(data.FrontGlassWritingValue, "front glass writing");
    check.Text(data.RearGlassWritingValue, "rear glass writing");
    check.Colour(data.FrontGlassWritingColor, "FFFFFFFF", "front glass writing");
    check.Colour(data.RearGlassWritingColor, "FFFFFFFF", "rear glass writing");

    // The plate is compared with its checked form, so a fix is recorded only when the string
    // really changed.
    std::string plate = CheckedPlateString(data.LicensePlateValue);
    if (plate != data.LicensePlateValue) {
        check.Fix("plate string without a country number 0..15");
        data.LicensePlateValue = std::move(plate);
    }
    return report;
}

}  // namespace XQ::CarCustomization
