#pragma once
// A clean world for the game-flow tests: empty in-memory storage, a fixed random seed and a
// fixed clock, the content assets reloaded from content/.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/math/Random.h"
#include "game/Common/DataTypes/UDateTime.h"
#include "game/Social/SystemCulture.h"

// The JSON of a default customization record.
inline constexpr const char* kDefaultLookJson =
    R"({"BodyPaint":[{"PaintColor":"000000FF","Metallic":0.19499999284744263,"Smoothness":1.0}],)"
    R"("WindshieldColor":"484848FF","SkinTextureIndex":-1,"WheelCamber":{"x":0.0,"y":0.0},)"
    R"("AxleWidth":{"x":0.0,"y":0.0},"Suspension":{"x":0.10000000149011612,"y":0.10000000149011612},)"
    R"("WheelCustoms":[{"SelectedRim":0,"RimColor":"8D8D8DFF","RimSize":18,"SelectedBrakeDisk":0,)"
    R"("SelectedTireTexture":0,"TireWidth":200,"TireProfile":40},{"SelectedRim":0,"RimColor":"8D8D8DFF",)"
    R"("RimSize":18,"SelectedBrakeDisk":0,"SelectedTireTexture":0,"TireWidth":200,"TireProfile":40}],)"
    R"("WheelsSmokeColor":"FFFFFFFF","Decals":{"DecalsList":[]},"FrontGlassWritingValue":"",)"
    R"("FrontGlassWritingColor":"FFFFFFFF","RearGlassWritingValue":"","RearGlassWritingColor":"FFFFFFFF",)"
    R"("LicensePlateValue":"0_KELVO"})";

class FlowTest : public ::testing::Test {
protected:
    static constexpr int64_t kNow = 1767225600000;  // 2026-01-01 00:00 UTC
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        engine::PlayerPrefs::DeleteAll();
        engine::Random::InitState(7);
        XQ::Common::UDateTime::SetClockForTesting([]() -> int64_t { return kNow; });
        // The machine's locale must not answer the country look-up.
        XQ::Social::SystemCulture::SetOverride(XQ::Social::CultureInfo{});
    }
    void TearDown() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::DeleteAll();
        XQ::Common::UDateTime::SetClockForTesting(nullptr);
    }
    engine::LogCapture logs;
};
