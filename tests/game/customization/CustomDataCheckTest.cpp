// The checked reading step: a record from another player or a bot file is brought inside its
// limits before a car wears it. Each bad entry takes its default; the good ones stay as sent.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "game/VehicleController/Customization/CarCustomData.h"
#include "game/VehicleController/Customization/CustomDataCheck.h"

using namespace XQ::CarCustomization;

namespace {

// Five rims make 0 to 4 the valid indices; the other limits keep their defaults. The cases below
// depend on this count, such as index 5 being refused and index 4 accepted.
CustomDataLimits FiveRims() {
    CustomDataLimits limits;
    limits.RimCount = 5;
    return limits;
}

// One way to damage a default record, and the test that the damage is gone. The mended check looks
// at the damaged entry, not at the rest of the record.
struct Case {
    const char* why;
    std::function<void(CarCustomData&)> spoil;
    std::function<bool(const CarCustomData&)> mended;
};

}  // namespace

TEST(CustomDataCheck, EachBadEntryTakesItsDefaultAndIsReported) {
    // Three kinds of repair appear here. A bad value takes its default, as tyre width 119 becomes
    // 200. A list of the wrong length is brought to a valid one: no paints become one, three
    // wheels become two, 21 decals become 20. A text that is too long is cut at the limit and
    // keeps its start. Many values sit just past the edge, and the next test holds the nearest
    // accepted ones, such as profile 56 against 57 here.
    const Case cases[] = {
        {"empty paint list", [](CarCustomData& d) { d.BodyPaint.clear(); },
         [](const CarCustomData& d) { return d.BodyPaint.size() == 1 && d.BodyPaint[0].PaintColor == "000000FF"; }},
        {"unparsable paint", [](CarCustomData& d) { d.BodyPaint[0].PaintColor = "zz"; },
         [](const CarCustomData& d) { return d.BodyPaint[0].PaintColor == "000000FF"; }},
        {"metallic above 1", [](CarCustomData& d) { d.BodyPaint[0].Metallic = 1.01f; },
         [](const CarCustomData& d) { return d.BodyPaint[0].Metallic == PaintData{}.Metallic; }},
        {"no wheel entries", [](CarCustomData& d) { d.WheelCustoms.clear(); },
         [](const CarCustomData& d) { return d.WheelCustoms.size() == 2 && d.WheelCustoms[1].RimSize == 18; }},
        {"three wheel entries", [](CarCustomData& d) { d.WheelCustoms.resize(3); },
         [](const CarCustomData& d) { return d.WheelCustoms.size() == 2; }},
        {"rim index 99", [](CarCustomData& d) { d.WheelCustoms[0].SelectedRim = 99; },
         [](const CarCustomData& d) { return d.WheelCustoms[0].SelectedRim == 0; }},
        {"rim index 5 of 5", [](CarCustomData& d) { d.WheelCustoms[1].SelectedRim = 5; },
         [](const CarCustomData& d) { return d.WheelCustoms[1].SelectedRim == 0; }},
        {"rim index -1", [](CarCustomData& d) { d.WheelCustoms[1].SelectedRim = -1; },
         [](const CarCustomData& d) { return d.WheelCustoms[1].SelectedRim == 0; }},
        {"rim size 0", [](CarCustomData& d) { d.WheelCustoms[0].RimSize = 0; },
         [](const CarCustomData& d) { return d.WheelCustoms[0].RimSize == 18; }},
        {"rim size 26 (above 25.2)", [](CarCustomData& d) { d.WheelCustoms[0].RimSize = 26; },
         [](const CarCustomData& d) { return d.WheelCustoms[0].RimSize == 18; }},
        {"rim size 14 (below 14.4)", [](CarCustomData& d) { d.WheelCustoms[0].RimSize = 14; },
         [](const CarCustomData& d) { return d.WheelCustoms[0].RimSize == 18; }},
        {"tyre width 119", [](CarCustomData& d) { d.WheelCustoms[0].TireWidth = 119; },
         [](const CarCustomData& d) { return d.WheelCustoms[0].TireWidth == 200; }},
        {"tyre profile 57", [](CarCustomData& d) { d.WheelCustoms[1].TireProfile = 57; },
         [](const CarCustomData& d) { return d.WheelCustoms[1].TireProfile == 40; }},
        {"brake cell 16 of 16", [](CarCustomData& d) { d.WheelCustoms[0].SelectedBrakeDisk = 16; },
         [](const CarCustomData& d) { return d.WheelCustoms[0].SelectedBrakeDisk == 0; }},
        {"tyre cell 4 of 4", [](CarCustomData& d) { d.WheelCustoms[0].SelectedTireTexture = 4; },
         [](const CarCustomData& d) { return d.WheelCustoms[0].SelectedTireTexture == 0; }},
        {"camber NaN", [](CarCustomData& d) { d.WheelCamber.x = std::nanf(""); },
         [](const CarCustomData& d) { return d.WheelCamber.x == 0.0f; }},
        {"camber 12.5", [](CarCustomData& d) { d.WheelCamber.y = 12.5f; },
         [](const CarCustomData& d) { return d.WheelCamber.y == 0.0f; }},
        {"track width on a car without one", [](CarCustomData& d) { d.AxleWidth.x = 0.3f; },
         [](const CarCustomData& d) { return d.AxleWidth.x == 0.0f; }},
        {"suspension 1 m", [](CarCustomData& d) { d.Suspension.y = 1.0f; },
         [](const CarCustomData& d) { return d.Suspension.y == 0.1f; }},
        {"skin index -2", [](CarCustomData& d) { d.SkinTextureIndex = -2; },
         [](const CarCustomData& d) { return d.SkinTextureIndex == -1; }},
        {"21 decals of 20", [](CarCustomData& d) { d.Decals.DecalsList.resize(21); },
         [](const CarCustomData& d) { return d.Decals.DecalsList.size() == 20; }},
        {"decal cell 64", [](CarCustomData& d) { d.Decals.DecalsList.resize(1); d.Decals.DecalsList[0].Index = 64; },
         [](const CarCustomData& d) { return d.Decals.DecalsList[0].Index == 0; }},
        {"decal far away", [](CarCustomData& d) { d.Decals.DecalsList.resize(1); d.Decals.DecalsList[0].Position.x = 1e9f; },
         [](const CarCustomData& d) { return d.Decals.DecalsList[0].Position.x == 0.0f; }},
        {"glass text of 100 kB", [](CarCustomData& d) { d.FrontGlassWritingValue = std::string(100000, 'a'); },
         [](const CarCustomData& d) { return d.FrontGlassWritingValue.size() == kMaxGlassTextChars; }},
        {"glass text of 49 Arabic letters", [](CarCustomData& d) {
             // This letter takes two bytes in UTF-8, so 49 of them are 98 bytes. The limit counts
             // letters while size() counts bytes, which is why the expected size is twice the
             // limit. A cut made by bytes would keep only half as many letters.
             for (int i = 0; i < 49; ++i) d.RearGlassWritingValue += "\u0628";
         },
         [](const CarCustomData& d) { return d.RearGlassWritingValue.size() == 2 * kMaxGlassTextChars; }},
        {"glass colour XYZ", [](CarCustomData& d) { d.FrontGlassWritingColor = "XYZ"; },
         [](const CarCustomData& d) { return d.FrontGlassWritingColor == "FFFFFFFF"; }},
        {"plate 99_1", [](CarCustomData& d) { d.LicensePlateValue = "99_1"; },
         [](const CarCustomData& d) { return d.LicensePlateValue == "0_KELVO"; }},
    };
    for (const auto& c : cases) {
        // A fresh record for each case, so damage from one can't carry over into the next.
        CarCustomData data;
        c.spoil(data);
        // The record is mended in place, and the report tells whether something had to be changed.
        // Both are checked: a repair without a report fails, and so does a report without the
        // repair.
        CustomDataCheckReport report = CheckCustomData(data, FiveRims());
        EXPECT_FALSE(report.Clean()) << c.why;
        EXPECT_TRUE(c.mended(data)) << c.why;
    }
}

TEST(CustomDataCheck, EntriesJustInsideTheirLimitsPassUnchanged) {
    CarCustomData data;
    // The values are given by position, so a change in the struct's field order would shift them.
    // Rim 4 is the last of five, brake cell 15 the last of 16 and tyre cell 3 the last of four.
    // Rim size 15 is the smallest whole number above 14.4, and 25 on the other wheel is the
    // largest below 25.2. Widths 120 and 280 and profiles 32 and 56 must pass as well.
    data.WheelCustoms[0] = {4, "FF0000FF", 15, 15, 3, 120, 32};
    data.WheelCustoms[1] = {0, "00FF00FF", 25, 0, 0, 280, 56};
    // 12 degrees passes here while 12.5 in the cases above is reset to 0.
    data.WheelCamber = {0.0f, 12.0f};
    data.Suspension = {0.07f, 0.165f};
    data.Decals.DecalsList.resize(20);
    // Index 63 is the last cell accepted, as 64 is reset to 0 above. It sits on the last of 20
    // decals, so the end of the longest allowed list is checked too.
    data.Decals.DecalsList[19].Index = 63;
    data.Decals.DecalsList[19].Rotation = {0, 0, 0, 1};
    // The rotations have to be of unit length already, since the check turns (0, 0, 0, 2) into (0,
    // 0, 0, 1) and the record would then no longer match its earlier text.
    for (auto& decal : data.Decals.DecalsList) decal.Rotation = {0, 0, 0, 1};
    data.FrontGlassWritingValue = std::string(kMaxGlassTextChars, 'x');
    data.LicensePlateValue = "15_A_1";
    // Comparing the whole record as text covers all the fields it writes at once, and catches a
    // value that was changed without being reported.
    const std::string before = data.ToJson();
    CustomDataCheckReport report = CheckCustomData(data, FiveRims());
    // front() on an empty list is undefined, so the message asks for the first fix only when there
    // is one.
    EXPECT_TRUE(report.Clean()) << (report.Fixes.empty() ? "" : report.Fixes.front());
    EXPECT_EQ(data.ToJson(), before);
}

TEST(CustomDataCheck, NearZeroRotationBecomesTheIdentity) {
    CarCustomData data;
    data.Decals.DecalsList.resize(3);
    // An all-zero quaternion has no direction, and scaling it to unit length would divide by zero.
    // The second is so short that it counts as zero too: scaled up it would become (1, 0, 0, 0), a
    // half turn about x, instead of the expected identity. The third has length 2, and dividing by
    // that gives w = 1.
    data.Decals.DecalsList[0].Rotation = {0, 0, 0, 0};
    data.Decals.DecalsList[1].Rotation = {1e-5f, 0, 0, 0};
    data.Decals.DecalsList[2].Rotation = {0, 0, 0, 2};  // a turn, just not unit length
    CheckCustomData(data, FiveRims());
    for (const auto& decal : data.Decals.DecalsList) {
        EXPECT_FLOAT_EQ(decal.Rotation.w, 1.0f);
        EXPECT_FLOAT_EQ(decal.Rotation.x, 0.0f);
    }
}

TEST(CustomDataCheck, HostileJsonReadsAndChecksWithoutACrash) {
    // Well-formed JSON with bad contents, so reading succeeds and the check has to do the mending.
    // The text is joined from three pieces: the quote at the end of the first opens the long
    // string and the quote at the start of the last closes it. The null stands where a colour text
    // belongs.
    const std::string hostile = R"({"BodyPaint": [], "WheelCustoms": [], "Decals": {"DecalsList": [
        {"Index": 9999, "Rotation": {"x": 0, "y": 0, "z": 0, "w": 0}}]},
        "FrontGlassWritingValue": ")" + std::string(100000, 'w') + R"(", "LicensePlateValue": "x_1",
        "WheelsSmokeColor": null})";
    auto data = CarCustomData::FromJson(hostile);
    // Asserted rather than expected, because the next line dereferences the record.
    ASSERT_NE(data, nullptr);
    CheckCustomData(*data, FiveRims());
    EXPECT_EQ(data->BodyPaint.size(), 1u);
    EXPECT_EQ(data->WheelCustoms.size(), 2u);
    // The bad decal is mended and kept, not dropped from the list, so index 0 is still there to
    // read.
    EXPECT_EQ(data->Decals.DecalsList[0].Index, 0);
    EXPECT_FLOAT_EQ(data->Decals.DecalsList[0].Rotation.w, 1.0f);
    EXPECT_EQ(data->FrontGlassWritingValue.size(), kMaxGlassTextChars);
    EXPECT_EQ(data->LicensePlateValue, "0_KELVO");
}
