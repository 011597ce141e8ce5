#pragma once
// The symmetric cipher for data kept on the device (the player record in local storage):
// AES-256-CBC with a key derived by PBKDF2-HMAC-SHA1 (1000 iterations), a fixed vector, zero
// fill of a partial last block, and Base64 text. The password, salt and vector are a setting
// of the build (game/Common/CMakeLists.txt), so every build with the same setting reads the
// same data on every machine.
//
// This keeps casual eyes off the data; it is not protection against someone who has the
// program (the key ships inside it) and it does not detect tampering.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/Common/Util/AsyncTask.h"

namespace XQ {

using Bytes = std::vector<uint8_t>;

// Cipher parameters other than the build's own (other data sets, tests).
struct CipherSettings {
    std::string password;  // used as its UTF-8 bytes
    std::string salt;      // used as its bytes (the text, not hex-decoded)
    std::string iv;        // exactly 16 bytes
};

// Thrown when the cipher itself cannot run (bad settings, library failure).
class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Encryption {
public:
    // Base64 of the cipher text; an empty text gives an empty text.
    static std::string Encrypt(std::string_view plainText);
    // The plain text (trailing U+0000 cut, invalid UTF-8 replaced by U+FFFD); nothing when
    // the text is not Base64 or its bytes are not whole 16-byte blocks. Text enciphered with
    // other settings gives garbled text, not a failure: the caller's own reading rejects it.
    static std::optional<std::string> Decrypt(std::string_view encryptedText);

    static std::string Encrypt(std::string_view plainText, const CipherSettings& settings);
    static std::optional<std::string> Decrypt(std::string_view encryptedText, const CipherSettings& settings);

    // The byte forms behind the text forms: cipher text as long as the zero-filled input;
    // DecryptBytes keeps the zero fill and fails (nothing) on a partial block.
    static Bytes EncryptBytes(std::span<const uint8_t> plainBytes);
    static std::optional<Bytes> DecryptBytes(std::span<const uint8_t> cipherBytes);
    static Bytes EncryptBytes(std::span<const uint8_t> plainBytes, const CipherSettings& settings);
    static std::optional<Bytes> DecryptBytes(std::span<const uint8_t> cipherBytes,
                                             const CipherSettings& settings);

    // The same, computed on the background worker; the task completes on the main thread and
    // is faulted where the direct form fails.
    static AsyncTask<std::string> EncryptAsync(std::string plainText);
    static AsyncTask<std::string> DecryptAsync(std::string encryptedText);
    static AsyncTask<Bytes> EncryptBytesAsync(Bytes plainBytes);
    static AsyncTask<Bytes> DecryptBytesAsync(Bytes cipherBytes);

    // Base64 (24 characters) of the MD5 digest of the text's UTF-16 little-endian bytes.
    static std::string GetHash(std::string_view raw);
    // The first four bytes of that digest as a little-endian signed int.
    static int32_t GetIntHash(std::string_view raw);

    // A reversible masking of whole numbers in 32-bit floats: exact while |value * 7 + 1357|
    // stays below 2^24; results outside the int range saturate.
    static int32_t EncryptInt(int32_t value);
    static int32_t DecryptInt(int32_t offseted);

    // Standard Base64 with "=" padding. Decoding skips spaces, tabs and line breaks and
    // answers nothing for anything else outside the alphabet or a bad length or padding.
    static std::string ToBase64(std::span<const uint8_t> bytes);
    static std::optional<Bytes> FromBase64(std::string_view text);
};

}  // namespace XQ
