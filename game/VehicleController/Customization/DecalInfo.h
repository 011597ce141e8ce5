#pragma once
// One decal layer of a car, and the wrapper that holds a car's layers in drawing order
// (entry 0 first, every later one over the earlier ones).
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/Common/CameraPosition.h"

namespace XQ::CarCustomization {

struct DecalInfo {
    int Index = 0;                 // cell of the decal atlas
    engine::Vector3 ScreenOffset;  // editing camera's pan when last edited
    engine::Vector3 Position;      // projector's local position under the decal root
    // Zero until the editor sets it; TotalRotation reads a zero quaternion as no turn.
    engine::Quaternion Rotation{0.0f, 0.0f, 0.0f, 0.0f};
    float ExtraRotation = 0.0f;  // degrees about the projector's up axis
    engine::Vector3 Scale{1.0f, 3.0f, 1.0f};
    std::string HexColor;  // RRGGBBAA; empty when never set
    XQ::Common::CameraPosition CameraPosition;
    ENGINE_FIELDS(Index, ScreenOffset, Position, Rotation, ExtraRotation, Scale, HexColor, CameraPosition)

    // Rotation, then the extra turn about up. A zero (unset) Rotation counts as the identity,
    // so a layer saved before it was ever placed still gives a usable rotation.
    engine::Quaternion TotalRotation() const;
    // HexColor as a colour; opaque white when it does not parse.
    engine::Color Color() const;
    void SetColor(const engine::Color& color);
};

struct DecalsWrapper {
    std::vector<DecalInfo> DecalsList;
    ENGINE_FIELDS(DecalsList)
};

}  // namespace XQ::CarCustomization
