#pragma once
// The plate string: a style's country number followed by the style's field texts, joined by
// "_". This is the plate logic without any widget: the sixteen styles, their fields in plate
// string order, the defaults a short string falls back to, and the derived (mirrored) fields
// that a plate shows but never stores.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace XQ::CarCustomization {

enum class LicenseCountry {
    XQ = 0,
    Jordan = 1,
    Bahrain = 2,
    Kuwait = 3,
    KSA = 4,
    Oman = 5,
    Qatar = 6,
    UAE_AbuDhabi = 7,
    UAE_Dubai = 8,
    Iraq = 9,
    Egypt = 10,
    Libya = 11,
    Sudan = 12,
    Yemen = 13,
    Turkey = 14,
    Palestine = 15,
};

inline constexpr int kLicenseCountryCount = 16;
inline constexpr const char* kDefaultPlateString = "0_KELVO";
// Longest plate string a record may carry, in bytes; every style fits well inside.
inline constexpr size_t kMaxPlateStringBytes = 64;

// One style: its template's resource name, the fields of its plate string in order with their
// defaults, the fields shown, and whether it mounts with the wide scale.
struct LicenseStyle {
    LicenseCountry Country;
    const char* Name;                    // resource "Licenses/" + Name
    const char* ClassName;               // the component class of the template
    std::vector<const char*> Fields;     // plate-string fields in order
    std::vector<const char*> Defaults;   // one per field
    std::vector<const char*> Shown;      // every field on the plate (derived ones too)
    std::array<float, 3> FitScale;       // ScaleToFitCar
    bool IsWide = false;
    int PartsNeeded() const { return static_cast<int>(Fields.size()) + 1; }
};

const LicenseStyle& GetLicenseStyle(LicenseCountry country);
// "Licenses/" followed by the country's name.
std::string LicenseResourcePath(LicenseCountry country);

// The country number of a plate string, when its first part is a whole number 0 to 15.
std::optional<int> PlateCountryNumber(std::string_view plate);
// The plate string as a record may hold it: too long, or without a valid country number,
// becomes "0_KELVO".
std::string CheckedPlateString(std::string_view plate);

// The texts of one plate: every shown field by name, and its country.
class LicensePlateFields {
public:
    explicit LicensePlateFields(LicenseCountry country);

    LicenseCountry Country() const { return country_; }
    const LicenseStyle& Style() const { return GetLicenseStyle(country_); }

    // Reads a plate string by position into this style's fields (part 0 ignored, extra parts
    // ignored); an empty string or one with too few parts gives the defaults.
    void SetLicensePlate(std::string_view value);
    // The country number, then the plate-string fields as shown, joined by "_".
    std::string GetLicensePlate() const;

    // One field as typed. A "_" would shift every later field when the string is read back,
    // so a text holding one is refused (false, nothing changes). Setting a source field
    // rewrites the field it mirrors.
    bool SetField(std::string_view field, std::string_view text);
    const std::string& Field(std::string_view field) const;
    void ClearAllFields();

    // The mirror setters the templates' input fields call.
    void SetNumberValues(std::string_view englishNumbers);  // Egypt
    void SetLetterValues(std::string_view englishLetters);  // Egypt, Oman
    void SetNumberValues(std::string_view englishNumbers, std::string_view arabicNumbers);  // KSA
    void SetLetterValues(std::string_view englishLetters, std::string_view arabicLetters);  // KSA
    void SetLeftNumberValues(std::string_view value);   // Sudan, Yemen
    void SetRightNumberValues(std::string_view value);  // Sudan, Yemen

private:
    std::string& Slot(std::string_view field);
    void Mirror(std::string_view sourceField);

    LicenseCountry country_;
    std::vector<std::pair<std::string, std::string>> fields_;  // shown field -> text
};

// The Omani letter table: A to Z letters to their Arabic letter, anything else a space.
std::string OmanArabicLetters(std::string_view englishLetters);

}  // namespace XQ::CarCustomization
