/*
 * Encrypts bytes and text with AES-256-CBC under a key derived from a password and salt, and also
 * provides MD5 digests, integer masking and Base64. Text passes through EncryptBytes and then
 * Base64; Decrypt goes the opposite way and cuts the trailing zeros. Overloads without settings
 * use the built-in ones. Input of the wrong shape gives nullopt from the synchronous decrypt
 * functions, whereas OpenSSL failures throw CipherError; the asynchronous forms throw for both,
 * which fails their task.
 */
#include "game/Common/Util/Encryption.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "EncryptionSettings.h"

namespace XQ {

namespace {

// The iteration count and key length belong to the data format: after a change to either, text
// encrypted earlier no longer decrypts.
constexpr int kIterations = 1000;
constexpr int kKeyBytes = 32;
constexpr size_t kBlock = 16;
constexpr float kIntMultiplier = 7.0f;
constexpr float kIntAddend = 1357.0f;

const CipherSettings& BuildSettings() {
    // A function-local static is initialised once even when the main thread and the worker ask for
    // it together.
    static const CipherSettings settings{detail::kCipherPassword, detail::kCipherSalt, detail::kCipherIv};
    return settings;
}

struct Key {
    uint8_t bytes[kKeyBytes];
    // Runs on exceptions too. OPENSSL_cleanse is used because a compiler may drop a plain memset
    // on memory that is about to go out of scope.
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// Derived again on every call: nothing secret stays in memory between calls.
void DeriveKey(const CipherSettings& s, Key& key) {
    // RunCipher passes OpenSSL only a pointer to the vector, and CBC reads 16 bytes from it, so a
    // shorter one would be read past its end.
    if (s.iv.size() != kBlock) throw CipherError("the cipher's initialisation vector must be 16 bytes");
    if (PKCS5_PBKDF2_HMAC(s.password.data(), static_cast<int>(s.password.size()),
                          reinterpret_cast<const unsigned char*>(s.salt.data()),
                          static_cast<int>(s.salt.size()), kIterations, EVP_sha1(), kKeyBytes,
                          key.bytes) != 1)
        throw CipherError("key derivation failed");
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// One whole-buffer pass of AES-256-CBC without padding; `in` is a whole number of blocks.
Bytes RunCipher(bool encrypt, std::span<const uint8_t> in, const CipherSettings& s) {
    Key key;
    // Comes before the test for empty input, so unfit settings throw even when there is nothing to
    // encrypt.
    DeriveKey(s, key);
    // The extra block is the slack OpenSSL may need in an output buffer; the resize at the end
    // cuts the result to the bytes written.
    Bytes out(in.size() + kBlock);
    if (in.empty()) return {};
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw CipherError("cipher context allocation failed");
    const auto* iv = reinterpret_cast<const unsigned char*>(s.iv.data());
    // Padding is switched off after the cipher is set: 32 bytes in give 32 bytes out, and the
    // final step fails on a partial block.
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.bytes, iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        throw CipherError("cipher set-up failed");
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in.data(), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        throw CipherError("cipher failed");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

// Valid UTF-8 passes unchanged; each maximal invalid subsequence becomes U+FFFD.
std::string SanitizeUtf8(const uint8_t* p, size_t n) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        uint8_t c = p[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t len = 0;
        // Bounds for the second byte only. The narrower ones below shut out overlong forms (E0
        // 80), surrogates (ED A0) and values above U+10FFFF (F4 90).
        uint8_t lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        // A stray continuation byte, or a byte that can never start a sequence such as C0 or FF,
        // is replaced on its own.
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < len && i + k < n; ++k) {
            uint8_t b = p[i + k];
            bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
            if (!ok) break;
        }
        // k counts the bytes that fitted. For E2 82 41 the loop stops at k = 2, one replacement is
        // written, and reading goes on at 41, which is kept as "A". A sequence cut off by the end
        // of the input ends the same way.
        if (k == len)
            out.append(reinterpret_cast<const char*>(p + i), len);
        else
            out += kReplacement;
        i += k;
    }
    return out;
}

// UTF-16 little-endian bytes of UTF-8 text (invalid sequences as U+FFFD).
Bytes Utf16Le(std::string_view text) {
    // Cleaning first lets the loop below decode without checks: each lead byte is now followed by
    // all its continuation bytes.
    std::string clean = SanitizeUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Bytes out;
    out.reserve(clean.size() * 2);
    auto put = [&out](uint32_t unit) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    };
    for (size_t i = 0; i < clean.size();) {
        auto c = static_cast<uint8_t>(clean[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80)
            cp = c, len = 1;
        else if (c < 0xE0)
            cp = c & 0x1F, len = 2;
        else if (c < 0xF0)
            cp = c & 0x0F, len = 3;
        else
            cp = c & 0x07, len = 4;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<uint8_t>(clean[i + k]) & 0x3F);
        i += len;
        if (cp >= 0x10000) {
            // Values beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, whose upper
            // bits give D83D and whose lower ten give DE00.
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

Bytes Md5(std::span<const uint8_t> data) {
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &n, EVP_md5(), nullptr) != 1)
        throw CipherError("digest failed");
    // The buffer has room for the largest digest; MD5 fills 16 bytes, so GetIntHash can read the
    // first four.
    digest.resize(n);
    return digest;
}

int32_t SaturatingToInt(float f) {
    if (std::isnan(f)) return 0;
    // Casting a float outside the int range is undefined, so the ends are tested first. The upper
    // bound is 2^31 because a float cannot hold 2^31 - 1; -2^31 itself fits and goes on to the
    // cast.
    if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (f < -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);  // toward zero
}

std::span<const uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string PlainText(const Bytes& plain) {
    std::string text = SanitizeUtf8(plain.data(), plain.size());
    // Zeros inside the text stay, while those at the end go, whether filler or part of the
    // original. Text of zeros alone becomes empty.
    size_t end = text.find_last_not_of('\0');
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

}  // namespace

// ---- bytes ------------------------------------------------------------------------------

Bytes Encryption::EncryptBytes(std::span<const uint8_t> plainBytes, const CipherSettings& settings) {
    Bytes filled(plainBytes.begin(), plainBytes.end());
    // Rounds up to whole blocks: 5 bytes become 16, 16 stay 16 and 0 stay 0. The original length
    // is not stored, so DecryptBytes returns the filler zeros as well.
    filled.resize((filled.size() + kBlock - 1) / kBlock * kBlock, 0);
    return RunCipher(true, filled, settings);
}

std::optional<Bytes> Encryption::DecryptBytes(std::span<const uint8_t> cipherBytes,
                                              const CipherSettings& settings) {
    // Only the length is judged: 32 bytes pass, 33 give nullopt, and empty input passes and gives
    // an empty result.
    if (cipherBytes.size() % kBlock != 0) return std::nullopt;
    return RunCipher(false, cipherBytes, settings);
}

Bytes Encryption::EncryptBytes(std::span<const uint8_t> plainBytes) {
    return EncryptBytes(plainBytes, BuildSettings());
}
std::optional<Bytes> Encryption::DecryptBytes(std::span<const uint8_t> cipherBytes) {
    return DecryptBytes(cipherBytes, BuildSettings());
}

// ---- text -------------------------------------------------------------------------------

std::string Encryption::Encrypt(std::string_view plainText, const CipherSettings& settings) {
    return ToBase64(EncryptBytes(AsBytes(plainText), settings));
}

std::optional<std::string> Encryption::Decrypt(std::string_view encryptedText,
                                               const CipherSettings& settings) {
    std::optional<Bytes> cipher = FromBase64(encryptedText);
    if (!cipher) return std::nullopt;
    std::optional<Bytes> plain = DecryptBytes(*cipher, settings);
    if (!plain) return std::nullopt;
    return PlainText(*plain);
}

std::string Encryption::Encrypt(std::string_view plainText) {
    return Encrypt(plainText, BuildSettings());
}
std::optional<std::string> Encryption::Decrypt(std::string_view encryptedText) {
    return Decrypt(encryptedText, BuildSettings());
}

// ---- asynchronous forms -------------------------------------------------------------------

AsyncTask<std::string> Encryption::EncryptAsync(std::string plainText) {
    // The job owns its text, because it runs later on the worker, when the caller's string may be
    // gone.
    return RunInBackground<std::string>([text = std::move(plainText)] { return Encrypt(text); });
}

AsyncTask<std::string> Encryption::DecryptAsync(std::string encryptedText) {
    return RunInBackground<std::string>([text = std::move(encryptedText)] {
        std::optional<std::string> plain = Decrypt(text);
        // RunInBackground catches this and hands its text to the task as the error.
        if (!plain) throw CipherError("the text is not Base64 of whole 16-byte blocks");
        return std::move(*plain);
    });
}

AsyncTask<Bytes> Encryption::EncryptBytesAsync(Bytes plainBytes) {
    return RunInBackground<Bytes>([bytes = std::move(plainBytes)] { return EncryptBytes(bytes); });
}

AsyncTask<Bytes> Encryption::DecryptBytesAsync(Bytes cipherBytes) {
    return RunInBackground<Bytes>([bytes = std::move(cipherBytes)] {
        std::optional<Bytes> plain = DecryptBytes(bytes);
        if (!plain) throw CipherError("the cipher text is not whole 16-byte blocks");
        return std::move(*plain);
    });
}

// ---- digests and masking --------------------------------------------------------------------

std::string Encryption::GetHash(std::string_view raw) {
    // The digest is taken over the UTF-16 form, so it differs from an MD5 of the UTF-8 bytes. Its
    // 16 bytes give 24 characters.
    return ToBase64(Md5(Utf16Le(raw)));
}

int32_t Encryption::GetIntHash(std::string_view raw) {
    Bytes d = Md5(Utf16Le(raw));
    // Built by shifts, lowest byte first, so the value does not depend on the machine's byte
    // order: 01 02 00 00 gives 513.
    uint32_t v = static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
                 static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24;
    return static_cast<int32_t>(v);
}

int32_t Encryption::EncryptInt(int32_t value) {
    // 10 becomes 10 * 7 + 1357 = 1427. A result beyond the int range is clamped: 400000000 gives
    // 2147483647.
    return SaturatingToInt(static_cast<float>(value) * kIntMultiplier + kIntAddend);
}

int32_t Encryption::DecryptInt(int32_t offseted) {
    // Undoes the steps in reverse order, so 1427 gives 70 / 7 = 10; a fraction is cut off, and
    // 1430 gives 10 too.
    return SaturatingToInt((static_cast<float>(offseted) - kIntAddend) / kIntMultiplier);
}

// ---- Base64 -----------------------------------------------------------------------------------

std::string Encryption::ToBase64(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {};
    // Four characters for each started group of three bytes, plus the terminating zero that
    // EVP_EncodeBlock writes: 5 bytes need 8 + 1, and the resize drops the last.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<Bytes> Encryption::FromBase64(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    // Whitespace goes before the length is tested, so Base64 broken into lines is accepted.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') s += c;
    if (s.empty()) return Bytes{};
    if (s.size() % 4 != 0) return std::nullopt;
    // At most two '=' count as padding; a third falls into the range checked below and is refused.
    size_t pad = 0;
    while (pad < 2 && s[s.size() - 1 - pad] == '=') ++pad;
    for (size_t i = 0; i < s.size() - pad; ++i) {
        char c = s[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                  c == '/';
        if (!ok) return std::nullopt;
    }
    Bytes out(s.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()),
                            static_cast<int>(s.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes: "TQ==" yields three, and taking off
    // pad = 2 leaves the single byte "M".
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

}  // namespace XQ
