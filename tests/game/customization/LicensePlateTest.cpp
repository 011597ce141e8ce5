// Plate strings read into each style's fields and written back: Arabic-Indic digits shown where
// a style mirrors a number while the string keeps Latin digits, "_" refused in a field, and
// strings without a country number falling back to the game's own plate.
#include <gtest/gtest.h>

#include <string>

#include "engine/text/RtlText.h"
#include "game/VehicleController/Customization/License-Plates/LicensePlateString.h"

using namespace XQ::CarCustomization;

namespace {

// The two strings differ where reading fills in defaults, drops parts or adds mirrored ones.
struct RoundTrip {
    LicenseCountry country;
    const char* in;
    const char* out;  // GetLicensePlate after SetLicensePlate(in)
};

}  // namespace

TEST(LicensePlate, EveryCountryStyleReadsAndWritesItsString) {
    // Parts are read by position, and the number written back is the plate's own country, not the
    // one in the string: Iraq given "8_B_12345" keeps B, drops the third part and writes 9. An
    // empty part still counts, so "1__345" survives. With too few parts nothing is kept:
    // "14_34_ABC" loses its 34 and gives the full Turkish default. A Saudi string of three parts
    // grows to five, as the Arabic forms of the number and letters are written after the Latin
    // ones.
    const RoundTrip cases[] = {
        {LicenseCountry::Jordan, "1_12_345", "1_12_345"},
        {LicenseCountry::Jordan, "1__345", "1__345"},
        {LicenseCountry::Jordan, "1_12", "1_1_XQ"},  // too few parts: defaults
        {LicenseCountry::Bahrain, "2_777", "2_777"},
        {LicenseCountry::Kuwait, "3_5_9", "3_5_9"},
        {LicenseCountry::KSA, "4_1234_XQ", "4_1234_XQ_\u0661\u0662\u0663\u0664_\u0635\u0642"},
        {LicenseCountry::Oman, "5_2020_AB", "5_2020_AB"},
        {LicenseCountry::Qatar, "6_88", "6_88"},
        {LicenseCountry::UAE_AbuDhabi, "7_5_777", "7_5_777"},
        {LicenseCountry::UAE_Dubai, "8_B_12345", "8_B_12345"},
        {LicenseCountry::Iraq, "8_B_12345", "9_B"},  // another style's string is read by position
        {LicenseCountry::Egypt, "10_2024_ABC", "10_2024_ABC"},
        {LicenseCountry::Libya, "11_3_44", "11_3_44"},
        {LicenseCountry::Sudan, "12_15_77", "12_15_77"},
        {LicenseCountry::Yemen, "13_15_77", "13_15_77"},
        {LicenseCountry::Turkey, "14_34_ABC", "14_15_GMT_123"},
        {LicenseCountry::Turkey, "14_34_ABC_567", "14_34_ABC_567"},
        {LicenseCountry::Palestine, "15_XQB_9", "15_XQB_9"},
        {LicenseCountry::Palestine, "", "15_XQB_1"},
    };
    for (const auto& c : cases) {
        LicensePlateFields plate(c.country);
        plate.SetLicensePlate(c.in);
        EXPECT_EQ(plate.GetLicensePlate(), c.out) << c.in;
    }
}

TEST(LicensePlate, MirroredFieldsShowArabicFormsWhileTheStringKeepsLatinDigits) {
    LicensePlateFields egypt(LicenseCountry::Egypt);
    // One number fills two fields, Latin digits in one and the shaped Arabic form in the other.
    // The string is written with the Latin digits, so it comes back unchanged. The letters pass
    // through as they are, even into a field called arabicLetter.
    egypt.SetLicensePlate("10_2024_ABC");
    EXPECT_EQ(egypt.Field("englishNumber"), "2024");
    EXPECT_EQ(egypt.Field("arabicNumber"), engine::RtlText::Fix("2024", false, true));
    EXPECT_NE(egypt.Field("arabicNumber").find("\u0662"), std::string::npos);
    EXPECT_EQ(egypt.Field("arabicLetter"), "ABC");
    EXPECT_EQ(egypt.GetLicensePlate(), "10_2024_ABC");

    LicensePlateFields oman(LicenseCountry::Oman);
    // Letters are replaced one by one and case doesn't matter: a, b and z have Arabic partners. Q
    // has none here and becomes a space, so the result still has one place per letter typed.
    oman.SetLetterValues("abz");
    EXPECT_EQ(oman.Field("arabicLetter"), "\u0627\u0628\u0632");
    oman.SetLetterValues("ABQ");
    EXPECT_EQ(oman.Field("arabicLetter"), "\u0627\u0628 ");

    LicensePlateFields sudan(LicenseCountry::Sudan);
    // The mirroring also runs the other way: Arabic-Indic digits typed in give Latin ones in the
    // English field.
    sudan.SetLeftNumberValues("\u0661\u0662");
    EXPECT_EQ(sudan.Field("leftEnglishNumber"), "12");
}

TEST(LicensePlate, SaudiReadBackIsIdempotent) {
    LicensePlateFields ksa(LicenseCountry::KSA);
    // The first write may change the string, as it turns the second 5678 into Arabic-Indic digits.
    // So the test compares the second write with the first, not with this input. The second plate
    // is a new object, which leaves the string as the only thing carried over.
    ksa.SetLicensePlate("4_5678_AB_5678_\u0623\u0628");
    const std::string once = ksa.GetLicensePlate();
    EXPECT_NE(once.find("\u0665\u0666\u0667\u0668"), std::string::npos);  // shaped Arabic number
    LicensePlateFields again(LicenseCountry::KSA);
    again.SetLicensePlate(once);
    EXPECT_EQ(again.GetLicensePlate(), once);
}

TEST(LicensePlate, UnderscoreTypedIntoAFieldIsRefused) {
    LicensePlateFields plate(LicenseCountry::Jordan);
    plate.SetLicensePlate("1_12_345");
    // The underscore separates the parts. If "1_2" got in, the plate would be written as
    // "1_1_2_345", and reading by position would then take 1 and 2 as its fields and lose 345. A
    // refused value or an unknown field name leaves the plate as it was, which the last line
    // confirms.
    EXPECT_FALSE(plate.SetField("topNumber", "1_2"));
    EXPECT_TRUE(plate.SetField("topNumber", "99"));
    EXPECT_FALSE(plate.SetField("noSuchField", "1"));
    EXPECT_EQ(plate.GetLicensePlate(), "1_99_345");
}

TEST(LicensePlate, StringsWithoutACountryNumberFallBackToTheGamePlate) {
    struct Case {
        const char* in;
        const char* checked;
    };
    // The first part must be a country number from 0 to 15, written without a leading zero:
    // "010_1" is refused although it reads as 10. The fallback string itself passes, so checking
    // twice changes nothing.
    const Case cases[] = {
        {"x_1", "0_KELVO"},  {"99_1", "0_KELVO"}, {"-1_1", "0_KELVO"}, {"", "0_KELVO"},
        {"16_1", "0_KELVO"}, {"15_A_1", "15_A_1"}, {"0_KELVO", "0_KELVO"}, {"010_1", "0_KELVO"},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckedPlateString(c.in), c.checked) << c.in;
    // The prefix "1_" takes two bytes, so this string is exactly at the limit and is kept. The
    // next one is a byte longer and is replaced as a whole, not cut short.
    EXPECT_EQ(CheckedPlateString("1_" + std::string(kMaxPlateStringBytes - 2, '1')).size(), kMaxPlateStringBytes);
    EXPECT_EQ(CheckedPlateString("1_" + std::string(kMaxPlateStringBytes - 1, '1')), "0_KELVO");
    EXPECT_EQ(LicenseResourcePath(LicenseCountry::UAE_Dubai), "Licenses/UAE_Dubai");
}
