#pragma once
// Widens the local key-value storage (ints, floats, texts) to booleans, 64-bit integers,
// vectors, rotations, colours and arrays of these and of texts.
//
// Stored forms (components are 4 bytes, little-endian; vector components are singles):
//   bool                 an int: 1 true, 0 false
//   64-bit integer       key + "_lowBits" (low 32 bits) and key + "_highBits" (value >> 32)
//   vector, rotation,    a Float array of 2, 3, 4 or 4 components (x, y, z, w / r, g, b, a)
//   colour
//   array of int, float, Base64 of [type byte][elements x components x 4 bytes]
//   vectors, colours
//   array of bool        Base64 of [2][count, int32][(count + 7) / 8 bytes, bit i of byte i / 8]
//   array of texts       Base64 of [3][one length byte per text, in UTF-16 units] + "|" +
//                        the texts joined (no text may exceed 255 units)
//
// Reads never fail loudly: a missing, unreadable or mistyped value logs one error line and
// yields an empty array (vectors then read as zero, rotations as identity, colours as clear).
// Main thread only, and not re-entrant: every packed operation shares the cursor `idx` and
// the scratch block `byteBlock`.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

class TorvaCarStorageX {
public:
    enum class ArrayType : uint8_t {
        Float = 0,
        Int32 = 1,
        Bool = 2,
        String = 3,
        Vector2 = 4,
        Vector3 = 5,
        Quaternion = 6,
        Color = 7
    };
    static const char* ArrayTypeName(ArrayType type);

    // ---- scalars ----
    static bool SetBool(std::string_view name, bool value);
    static bool GetBool(std::string_view name);
    static bool GetBool(std::string_view name, bool defaultValue);

    static void SetLong(std::string_view key, int64_t value);
    static int64_t GetLong(std::string_view key);
    static int64_t GetLong(std::string_view key, int64_t defaultValue);
    static void SplitLong(int64_t input, int32_t& lowBits, int32_t& highBits);

    static bool SetVector2(std::string_view key, engine::Vector2 vector);
    static bool SetVector3(std::string_view key, engine::Vector3 vector);
    static bool SetQuaternion(std::string_view key, engine::Quaternion vector);
    static bool SetColor(std::string_view key, engine::Color color);
    static engine::Vector2 GetVector2(std::string_view key);
    static engine::Vector2 GetVector2(std::string_view key, engine::Vector2 defaultValue);
    static engine::Vector3 GetVector3(std::string_view key);
    static engine::Vector3 GetVector3(std::string_view key, engine::Vector3 defaultValue);
    static engine::Quaternion GetQuaternion(std::string_view key);
    static engine::Quaternion GetQuaternion(std::string_view key, engine::Quaternion defaultValue);
    static engine::Color GetColor(std::string_view key);
    static engine::Color GetColor(std::string_view key, engine::Color defaultValue);

    // ---- arrays ----
    static bool SetIntArray(std::string_view key, const std::vector<int32_t>& intArray);
    static bool SetFloatArray(std::string_view key, const std::vector<float>& floatArray);
    static bool SetVector2Array(std::string_view key, const std::vector<engine::Vector2>& vector2Array);
    static bool SetVector3Array(std::string_view key, const std::vector<engine::Vector3>& vector3Array);
    static bool SetQuaternionArray(std::string_view key,
                                   const std::vector<engine::Quaternion>& quaternionArray);
    static bool SetColorArray(std::string_view key, const std::vector<engine::Color>& colorArray);
    static bool SetBoolArray(std::string_view key, const std::vector<bool>& boolArray);
    // Texts are UTF-8 here; their stored lengths count UTF-16 units.
    static bool SetStringArray(std::string_view key, const std::vector<std::string>& stringArray);

    static std::vector<int32_t> GetIntArray(std::string_view key);
    static std::vector<int32_t> GetIntArray(std::string_view key, int32_t defaultValue, int defaultSize);
    static std::vector<float> GetFloatArray(std::string_view key);
    static std::vector<float> GetFloatArray(std::string_view key, float defaultValue, int defaultSize);
    static std::vector<engine::Vector2> GetVector2Array(std::string_view key);
    static std::vector<engine::Vector2> GetVector2Array(std::string_view key, engine::Vector2 defaultValue,
                                                        int defaultSize);
    static std::vector<engine::Vector3> GetVector3Array(std::string_view key);
    static std::vector<engine::Vector3> GetVector3Array(std::string_view key, engine::Vector3 defaultValue,
                                                        int defaultSize);
    static std::vector<engine::Quaternion> GetQuaternionArray(std::string_view key);
    static std::vector<engine::Quaternion> GetQuaternionArray(std::string_view key,
                                                              engine::Quaternion defaultValue,
                                                              int defaultSize);
    static std::vector<engine::Color> GetColorArray(std::string_view key);
    static std::vector<engine::Color> GetColorArray(std::string_view key, engine::Color defaultValue,
                                                    int defaultSize);
    static std::vector<bool> GetBoolArray(std::string_view key);
    static std::vector<bool> GetBoolArray(std::string_view key, bool defaultValue, int defaultSize);
    static std::vector<std::string> GetStringArray(std::string_view key);
    static std::vector<std::string> GetStringArray(std::string_view key, const std::string& defaultValue,
                                                   int defaultSize);

    // Logs key + " is a " + kind + " array" for a stored packed value.
    static void ShowArrayType(std::string_view key);

    // ---- shared state of the packed operations ----
    static inline int32_t endianDiff1 = 0;
    static inline int32_t endianDiff2 = 0;
    static inline int32_t idx = 1;
    static inline std::vector<uint8_t> byteBlock;

    // ---- inner steps (public for the layout of the packed forms; tests use them) ----
    static void Initialize();
    static bool SaveBytes(std::string_view key, const std::vector<uint8_t>& bytes);
    static void ConvertInt32ToBytes(int32_t i, std::vector<uint8_t>& bytes);
    static void ConvertFloatToBytes(float f, std::vector<uint8_t>& bytes);
    static int32_t ConvertBytesToInt32(const std::vector<uint8_t>& bytes);
    static float ConvertBytesToFloat(const std::vector<uint8_t>& bytes);
    static void ConvertTo4Bytes(std::vector<uint8_t>& bytes);
    static void ConvertFrom4Bytes(const std::vector<uint8_t>& bytes);

private:
    template <class T, class Converter>
    static bool SetValue(std::string_view key, const std::vector<T>& array, ArrayType arrayType,
                         int vectorNumber, Converter convert);
    template <class T, class Converter>
    static void GetValue(std::string_view key, std::vector<T>& list, ArrayType arrayType, int vectorNumber,
                         Converter convert);
    // The stored text decoded from Base64; false (with the corrupt-value line) when it is not
    // Base64.
    static bool Decode(std::string_view key, std::string_view text, std::vector<uint8_t>& out);
};
