/*
 * Turns a decal layer's stored rotation and hex colour into engine values, and writes a colour
 * back as hex.
 */
#include "game/VehicleController/Customization/DecalInfo.h"

#include "engine/math/Color32.h"
#include "game/Common/Extensions/ColorExtensions.h"

namespace XQ::CarCustomization {

engine::Quaternion DecalInfo::TotalRotation() const {
    // A unit quaternion gives 1 here, so the 0, 0, 0, 0 default falls under the limit and a real
    // rotation does not.
    const bool unset = engine::Quaternion::Dot(Rotation, Rotation) <= 1e-8f;
    const engine::Quaternion base = unset ? engine::Quaternion::identity() : Rotation;
    return base * engine::Quaternion::AngleAxis(ExtraRotation, engine::Vector3(0.0f, 1.0f, 0.0f));
}

engine::Color DecalInfo::Color() const {
    engine::Color32 c;
    if (!XQ::ColorExtensions::HexToColor(HexColor, c)) return engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    return engine::Color(c);
}

void DecalInfo::SetColor(const engine::Color& color) {
    HexColor = XQ::ColorExtensions::ToHex(color);
}

}  // namespace XQ::CarCustomization
