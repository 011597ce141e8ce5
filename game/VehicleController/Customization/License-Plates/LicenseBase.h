#pragma once
// A licence plate on a car or in the editor: one of the sixteen styles, with a label per field
// (Style().Shown order). The plate logic is LicensePlateFields; this component shows it.
// Templates live under "Licenses/" by the style's name and are loaded once per run.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Text.h"
#include "game/VehicleController/Customization/License-Plates/LicensePlateString.h"

namespace XQ::CarCustomization {

class LicenseBase : public engine::Component {
    ENGINE_COMPONENT(LicenseBase)
public:
    bool IsReadOnly = true;
    bool IsWide = false;
    int LicenseCountry = 0;
    std::vector<engine::Ref<engine::Text>> FieldLabels;  // one per shown field
    ENGINE_FIELDS(IsReadOnly, IsWide, LicenseCountry, FieldLabels)

    std::string GetLicensePlate() const { return Fields().GetLicensePlate(); }
    void SetLicensePlate(const std::string& value);
    std::string LicenseString() const { return GetLicensePlate(); }
    void SetLicenseString(const std::string& value) { SetLicensePlate(value); }
    // A field typed by the player; a text holding "_" is refused.
    bool SetField(const std::string& field, const std::string& text);
    void ClearAllFields();
    void SetReadOnly() { IsReadOnly = true; }
    void ScaleToFitCar();
    void SetScale(float x, float y, float z);

    LicensePlateFields& Fields();
    const LicensePlateFields& Fields() const { return const_cast<LicenseBase*>(this)->Fields(); }

    // The template for a plate string's style; null when the string has no country 0 to 15 or
    // the template is missing (looked for again next time).
    static engine::GameObject* GetLicenseFromResources(const std::string& plate);
    static void ResetStatics();

    void Awake() override;

private:
    void ShowFields();
    std::vector<LicensePlateFields> fields_;  // the plate's texts (one entry once made)
};

}  // namespace XQ::CarCustomization
