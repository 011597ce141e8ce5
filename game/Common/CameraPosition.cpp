/*
 * Tells usable camera rotations from unset ones and converts poses to and from JSON.
 */
#include "game/Common/CameraPosition.h"

namespace XQ::Common {

bool CameraPosition::HasRotation() const {
    // A quaternion's dot product with itself is its squared length, so the limit stands for a
    // length of 0.0001. Unit length is not required.
    const float n = engine::Quaternion::Dot(Rotation, Rotation);
    return n > 1e-8f;
}

}  // namespace XQ::Common

namespace engine {

Json JsonTraits<XQ::Common::CameraPosition>::Write(const XQ::Common::CameraPosition& p, WriteContext*) {
    Json out = Json::object();
    out["Rotation"] =
        Json{{"x", p.Rotation.x}, {"y", p.Rotation.y}, {"z", p.Rotation.z}, {"w", p.Rotation.w}};
    out["Position"] = Json{{"x", p.Position.x}, {"y", p.Position.y}, {"z", p.Position.z}};
    out["Distance"] = p.Distance;
    return out;
}

void JsonTraits<XQ::Common::CameraPosition>::Read(const Json& j, XQ::Common::CameraPosition& p,
                                                  ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected a camera pose object");
    // A missing key leaves that member of p as it was. Members are read in order, so a Distance
    // that is not a number is reported only after Rotation and Position have been handled.
    if (auto it = j.find("Rotation"); it != j.end()) JsonTraits<Quaternion>::Read(*it, p.Rotation, ctx);
    if (auto it = j.find("Position"); it != j.end()) JsonTraits<Vector3>::Read(*it, p.Position, ctx);
    if (auto it = j.find("Distance"); it != j.end()) {
        if (!it->is_number()) return ctx.Fail("expected a number for Distance");
        p.Distance = it->get<float>();
    }
}

}  // namespace engine
