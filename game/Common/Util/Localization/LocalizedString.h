#pragma once
// An Arabic/English pair: [0] Arabic as typed (unshaped), [1] English. Reads follow the stored
// language; the "Fixed" reads shape Arabic for display (anew on every call: call them when a
// label is filled, not every frame).
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace XQ {

class LocalizedString {
public:
    std::vector<std::string> Text;
    ENGINE_FIELDS(Text)

    // Two empty entries.
    LocalizedString() : Text(2) {}
    LocalizedString(std::string arabic, std::string english) : Text{std::move(arabic), std::move(english)} {}
    explicit LocalizedString(std::vector<std::string> texts) : Text(std::move(texts)) {}

    // Text[0] when Arabic is selected, else Text[1]; never shaped. A missing entry reads "".
    std::string GetValue() const;
    operator std::string() const { return GetValue(); }
    // English as is, or Arabic shaped for display.
    std::string GetValueFixed() const;
    std::string ToString() const { return GetValueFixed(); }
    // A copy of Text with entry 0 shaped (to fill a LanguageSelector's texts).
    std::vector<std::string> GetAllFixed() const;
    // Refreshes the shaped form kept beside the pair (content validation).
    void OnValidate();
    const std::string& fixedArabic() const { return FixedArabic; }

private:
    std::string At(size_t i) const { return i < Text.size() ? Text[i] : std::string(); }
    std::string FixedArabic;
};

struct LocalizedWordEntry {
    std::string Key;
    LocalizedString Value;
    ENGINE_FIELDS(Key, Value)
};

}  // namespace XQ
