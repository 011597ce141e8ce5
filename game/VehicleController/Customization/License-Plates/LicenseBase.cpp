/*
 * Shows a plate's field texts on its labels and hands out the plate templates. Each change goes to
 * the LicensePlateFields object first, and ShowFields then copies the texts to the labels.
 * Templates are kept in a pool shared by all plates until ResetStatics empties it.
 */
#include "game/VehicleController/Customization/License-Plates/LicenseBase.h"

#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "game/Common/Util/PerRun.h"

namespace XQ::CarCustomization {

namespace {
// The templates loaded this run, by country number.
std::array<engine::Ref<engine::GameObject>, kLicenseCountryCount>& Pool() {
    static XQ::Common::PerRun<std::array<engine::Ref<engine::GameObject>, kLicenseCountryCount>> pool;
    return pool.get();
}
}  // namespace

void LicenseBase::Awake() {
    if (IsReadOnly) SetReadOnly();
    for (auto& label : FieldLabels) {
        if (label) label->supportRichText = false;
    }
    ShowFields();
}

LicensePlateFields& LicenseBase::Fields() {
    // The fields are made on first use, so they take the country set at that moment; changing
    // LicenseCountry later does not change them. A number outside 0 to 15 becomes 0.
    if (fields_.empty()) {
        int c = LicenseCountry >= 0 && LicenseCountry < kLicenseCountryCount ? LicenseCountry : 0;
        // The word enum is needed because the int member LicenseCountry hides the type of the same
        // name.
        fields_.emplace_back(static_cast<enum LicenseCountry>(c));
    }
    return fields_.front();
}

void LicenseBase::SetLicensePlate(const std::string& value) {
    Fields().SetLicensePlate(value);
    ShowFields();
}

bool LicenseBase::SetField(const std::string& field, const std::string& text) {
    if (!Fields().SetField(field, text)) return false;
    // All labels are refreshed, not just the one typed in, since a source field may have rewritten
    // its mirror.
    ShowFields();
    return true;
}

void LicenseBase::ClearAllFields() {
    Fields().ClearAllFields();
    ShowFields();
}

void LicenseBase::ShowFields() {
    const auto& shown = Fields().Style().Shown;
    // Labels and shown fields are paired by position, so the label order in the template must
    // match Shown; the loop ends at the shorter list.
    for (size_t i = 0; i < FieldLabels.size() && i < shown.size(); ++i) {
        if (!FieldLabels[i]) continue;
        FieldLabels[i]->supportRichText = false;
        FieldLabels[i]->text = Fields().Field(shown[i]);
    }
}

void LicenseBase::ScaleToFitCar() {
    const auto& s = Fields().Style().FitScale;
    SetScale(s[0], s[1], s[2]);
}

void LicenseBase::SetScale(float x, float y, float z) { transform()->set_localScale({x, y, z}); }

engine::GameObject* LicenseBase::GetLicenseFromResources(const std::string& plate) {
    auto country = PlateCountryNumber(plate);
    if (!country) return nullptr;
    auto& slot = Pool()[static_cast<size_t>(*country)];
    // For "3_1_XQ" the slot is 3 and the path "Licenses/Kuwait".
    if (!slot) slot = engine::Resources::LoadPrefab(LicenseResourcePath(static_cast<enum LicenseCountry>(*country)));
    return slot.get();
}

void LicenseBase::ResetStatics() {
    for (auto& slot : Pool()) slot = nullptr;
}

}  // namespace XQ::CarCustomization
