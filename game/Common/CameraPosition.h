#pragma once
// An orbit-camera pose: world rotation and position and the orbit distance. A plain value,
// copied by value; stored inside a decal layer's record, so its JSON form is fixed:
//   {"Rotation": {"x", "y", "z", "w"}, "Position": {"x", "y", "z"}, "Distance": d}
#include "engine/core/Reflection.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace XQ::Common {

struct CameraPosition {
    // All zero by default (an unset pose; its rotation is not a usable rotation).
    engine::Quaternion Rotation{0.0f, 0.0f, 0.0f, 0.0f};
    engine::Vector3 Position;
    float Distance = 0.0f;

    CameraPosition() = default;
    CameraPosition(engine::Quaternion rotation, engine::Vector3 position, float distance)
        : Rotation(rotation), Position(position), Distance(distance) {}
    CameraPosition(float rx, float ry, float rz, float rw, float px, float py, float pz, float distance)
        : Rotation(rx, ry, rz, rw), Position(px, py, pz), Distance(distance) {}

    // Whether Rotation is a rotation at all (a zero quaternion is not).
    bool HasRotation() const;

    ENGINE_FIELDS(Rotation, Position, Distance)
};

}  // namespace XQ::Common

namespace engine {
template <>
struct JsonTraits<XQ::Common::CameraPosition> {
    static Json Write(const XQ::Common::CameraPosition& p, WriteContext*);
    static void Read(const Json& j, XQ::Common::CameraPosition& p, ReadContext& ctx);
};
}  // namespace engine
