#pragma once
// One car's whole look: paint, glass, wheels, decals, glass writing and licence plate. The
// same record is stored per owned car in the player record, sent as JSON in a networked car's
// creation data and kept per car model as its default look. A record is shared by reference
// (std::shared_ptr) between the car wearing it and its owner; whoever needs a version of its
// own takes Copy. The JSON keys follow the declaration order, vectors as {"x", "y"(, "z")} and
// quaternions as {"x", "y", "z", "w"}; a key that is absent keeps its default.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/math/Vector2.h"
#include "game/VehicleController/Customization/DecalInfo.h"
#include "game/VehicleController/Customization/PaintData.h"
#include "game/VehicleController/Customization/WheelCustomData.h"

namespace XQ::CarCustomization {

class CarCustomData {
public:
    std::vector<PaintData> BodyPaint{PaintData{}};  // one per paint material of the car
    std::string WindshieldColor = "484848FF";
    int SkinTextureIndex = -1;                // negative: no skin
    engine::Vector2 WheelCamber{0.0f, 0.0f};  // degrees; x front, y rear
    engine::Vector2 AxleWidth{0.0f, 0.0f};    // metres outward; x front, y rear
    engine::Vector2 Suspension{0.1f, 0.1f};   // metres of travel; x front, y rear
    std::vector<WheelCustomData> WheelCustoms{WheelCustomData{}, WheelCustomData{}};  // front, rear
    std::string WheelsSmokeColor = "FFFFFFFF";
    DecalsWrapper Decals;
    std::string FrontGlassWritingValue;  // as typed, before filtering and shaping
    std::string FrontGlassWritingColor = "FFFFFFFF";
    std::string RearGlassWritingValue;
    std::string RearGlassWritingColor = "FFFFFFFF";
    std::string LicensePlateValue = "0_KELVO";  // plate style number and its texts, joined by "_"
    ENGINE_FIELDS(BodyPaint, WindshieldColor, SkinTextureIndex, WheelCamber, AxleWidth, Suspension,
                  WheelCustoms, WheelsSmokeColor, Decals, FrontGlassWritingValue, FrontGlassWritingColor,
                  RearGlassWritingValue, RearGlassWritingColor, LicensePlateValue)

    // An independent copy: it shares no list or element with `other`. A null source gives a
    // default record.
    static std::shared_ptr<CarCustomData> Copy(const CarCustomData* other);
    static std::shared_ptr<CarCustomData> Copy(const std::shared_ptr<CarCustomData>& other) {
        return Copy(other.get());
    }
    // The car model's default look (CarDefaultCustomData::GetCustomData); never null.
    static std::shared_ptr<CarCustomData> GetDefaultData(std::string_view carUnifiedId);

    // The record's JSON text, and a record read from text (null when the text is not a record).
    std::string ToJson() const;
    static std::shared_ptr<CarCustomData> FromJson(std::string_view text);
    // A record from another player's text, never null: a text longer than kMaxPeerJsonBytes or
    // not a record gives the car's default look; each field that does not read, or reads out of
    // its bounds (indices, sizes, lists, text lengths, colours), keeps the default's value.
    static std::shared_ptr<CarCustomData> FromPeerJson(std::string_view text, std::string_view carUnifiedId);
    static constexpr std::size_t kMaxPeerJsonBytes = 32 * 1024;
};

// Writes a record's fields in order with vectors and quaternions as named objects (the form
// other players and the stored record expect), reading back with the engine's record reader.
engine::Json CustomDataToJson(const CarCustomData& data);

}  // namespace XQ::CarCustomization

namespace engine {
template <>
struct JsonTraits<XQ::CarCustomization::CarCustomData> {
    static Json Write(const XQ::CarCustomization::CarCustomData& v, WriteContext*) {
        return XQ::CarCustomization::CustomDataToJson(v);
    }
    static void Read(const Json& j, XQ::CarCustomization::CarCustomData& v, ReadContext& ctx);
};
// A shared record: null is written as a default record and read as a fresh one.
template <>
struct JsonTraits<std::shared_ptr<XQ::CarCustomization::CarCustomData>> {
    static Json Write(const std::shared_ptr<XQ::CarCustomization::CarCustomData>& v, WriteContext* ctx);
    static void Read(const Json& j, std::shared_ptr<XQ::CarCustomization::CarCustomData>& v,
                     ReadContext& ctx);
};
}  // namespace engine
