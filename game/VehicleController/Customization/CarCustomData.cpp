#include "game/VehicleController/Customization/CarCustomData.h"

#include <type_traits>

#include "game/VehicleController/Customization/CarDefaultCustomData.h"

namespace XQ::CarCustomization {

namespace {

template <class F>
engine::Json Named(const F& field);

// {"x", "y"(, "z"(, "w"))} of consecutive float members.
engine::Json Components(const float* values, int n) {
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
    if (!engine::ParseJson(text, *data, "CarCustomData")) return nullptr;
    return data;
}

}  // namespace XQ::CarCustomization

namespace engine {

using XQ::CarCustomization::CarCustomData;

void JsonTraits<CarCustomData>::Read(const Json& j, CarCustomData& v, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected a customization record object");
    detail::ReadVisitor r{&j, &ctx};
    CarCustomData::VisitFields(v, r);
}

Json JsonTraits<std::shared_ptr<CarCustomData>>::Write(const std::shared_ptr<CarCustomData>& v,
                                                       WriteContext*) {
    return XQ::CarCustomization::CustomDataToJson(v ? *v : CarCustomData{});
}

void JsonTraits<std::shared_ptr<CarCustomData>>::Read(const Json& j, std::shared_ptr<CarCustomData>& v,
                                                      ReadContext& ctx) {
    // Reading starts from a fresh default record, so absent keys keep their defaults.
    auto fresh = std::make_shared<CarCustomData>();
    if (!j.is_null()) JsonTraits<CarCustomData>::Read(j, *fresh, ctx);
    v = std::move(fresh);
}

}  // namespace engine
