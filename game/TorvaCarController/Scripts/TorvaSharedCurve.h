#pragma once
// A curve shared by reference between a driving preset and the cars it is applied to: a car
// that takes a preset's steering curve holds the same object, not a copy.
#include <memory>

#include "engine/core/MathJson.h"
#include "engine/core/Reflection.h"
#include "engine/math/AnimationCurve.h"

using TorvaSharedCurve = std::shared_ptr<engine::AnimationCurve>;

namespace engine {
// In files a shared curve is written like a plain curve; null reads as no curve.
template <>
struct JsonTraits<std::shared_ptr<AnimationCurve>> {
    static Json Write(const std::shared_ptr<AnimationCurve>& c, WriteContext* ctx) {
        if (!c) return nullptr;
        return ToJson(*c, ctx);
    }
    static void Read(const Json& j, std::shared_ptr<AnimationCurve>& c, ReadContext& ctx) {
        if (j.is_null()) {
            c.reset();
            return;
        }
        auto curve = std::make_shared<AnimationCurve>();
        FromJson(j, *curve, ctx);
        c = std::move(curve);
    }
};
}  // namespace engine
