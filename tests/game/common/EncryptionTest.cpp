#include <climits>
#include <string>
#include <vector>

#include "CommonTestUtil.h"
#include "engine/core/MainThread.h"
#include "game/Common/Util/BackgroundWorker.h"
#include "game/Common/Util/Encryption.h"

using XQ::Encryption;

namespace {

// Vectors made with the openssl command line:
//   key = openssl kdf -keylen 32 -kdfopt digest:SHA1 -kdfopt pass:<password> -kdfopt salt:<salt>
//                     -kdfopt iter:1000 PBKDF2            (the salt text itself, not hex-decoded)
//   openssl enc -aes-256-cbc -nopad -K <key> -iv <hex of the vector text> -in <text zero-filled to 16n> |
//   base64
// For the test settings below the key is
//   4E28F25705386213B28D5A23C8639FF885D8F991C187E9306497AA5472CD8A1A.
const XQ::CipherSettings kTestSettings{"TestPassword-15", "0123456789ABCDEF0123456789ABCDEF",
                                       "iv-for-tests-16b"};

struct Vector {
    const char* plain;
    const char* cipher;
};
const Vector kVectors[] = {
    {"0123456789abcdef", "IyZTbAb9xjv5EaXWHWDNFg=="},                                  // 16 bytes: one block
    {"0123456789abcdefX", "IyZTbAb9xjv5EaXWHWDNFuv15ioOdilAQ8iMz1/XhX0="},             // 17 bytes: two
    {R"({"gold":120,"name":"Sam"})", "6wFWaXbY/+XQ8OFM3V0F6UVn5atR8aZRWCoRn1YDxXw="},  // zero-filled
    {"مرحبا بالعالم", "Vd2ofmXjhzX1TutthS4Q+KgeJBxz8qZdEeMDDuJzl24="},                 // 25 UTF-8 bytes
};

// Completes whatever the background worker handed back to the main thread.
void FinishAsync() {
    XQ::Common::BackgroundWorker::WaitIdle();
    engine::MainThread::RunPending();
}

}  // namespace

TEST_F(CommonTest, CipherMatchesTheCommandLineVectors) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.plain);
        EXPECT_EQ(Encryption::Encrypt(v.plain, kTestSettings), v.cipher);
        EXPECT_EQ(Encryption::Decrypt(v.cipher, kTestSettings), std::optional<std::string>(v.plain));
    }
    EXPECT_EQ(Encryption::Encrypt("0123456789abcdef", kTestSettings).size(), 24u);
    EXPECT_EQ(Encryption::Encrypt("0123456789abcdefX", kTestSettings).size(), 44u);
}

#ifdef XQ_CIPHER_DEFAULT_SETTINGS
TEST_F(CommonTest, BuildCipherSettingsMatchTheCommandLineVector) {
    // Same commands with the shipped build settings.
    const char* plain = R"({"gold":120,"name":"Sam"})";
    EXPECT_EQ(Encryption::Encrypt(plain), "AfgsEzxFMwU/FObCp9joQmkcoZDTFg7WBXy3UBvbiN0=");
    EXPECT_EQ(Encryption::Decrypt("AfgsEzxFMwU/FObCp9joQmkcoZDTFg7WBXy3UBvbiN0="),
              std::optional<std::string>(plain));
}
#endif

TEST_F(CommonTest, CipherRoundTripsAndKeepsItsEdgeCases) {
    EXPECT_EQ(Encryption::Encrypt(""), "");
    EXPECT_EQ(Encryption::Decrypt(""), std::optional<std::string>(""));
    for (std::string s : {std::string("a"), std::string(15, 'x'), std::string(16, 'y'),
                          std::string(1000, 'z'), std::string("{\"name\":\"لاعب\",\"gold\":5}")}) {
        EXPECT_EQ(Encryption::Decrypt(Encryption::Encrypt(s)), s);
        EXPECT_EQ(Encryption::Encrypt(s), Encryption::Encrypt(s));  // fixed vector: same text, same cipher
    }
    // Trailing U+0000 is indistinguishable from the zero fill and is lost.
    EXPECT_EQ(Encryption::Decrypt(Encryption::Encrypt(std::string("ab\0\0", 4))),
              std::optional<std::string>("ab"));
    // Other settings do not fail, they give other text.
    std::optional<std::string> other =
        Encryption::Decrypt(Encryption::Encrypt("0123456789abcdef"), kTestSettings);
    ASSERT_TRUE(other);
    EXPECT_NE(*other, "0123456789abcdef");
}

TEST_F(CommonTest, DecryptReportsTextThatIsNotBase64OfWholeBlocks) {
    for (const char* bad : {"not base64!", "abc", "ab=c", "====", "IyZTbAb9xjv5EaXWHWDNFg=",  // not Base64
                            "AAAA", "IyZTbAb9xjv5EaXWHWDNFgAA", "IyZTbAb9xjv5EaXWHWDNFuv15ioOdilAQ8iMz1/X"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Encryption::Decrypt(bad).has_value());
    }
    EXPECT_FALSE(Encryption::DecryptBytes(std::vector<uint8_t>(17, 1)).has_value());
    // Line breaks inside Base64 are allowed, as the standard decoders allow them.
    EXPECT_EQ(Encryption::Decrypt("IyZTbAb9xjv5\nEaXWHWDNFg==", kTestSettings),
              std::optional<std::string>("0123456789abcdef"));
}

TEST_F(CommonTest, HashesDigestTheUtf16LittleEndianBytes) {
    // MD5 of 61 00 62 00 63 00 (openssl md5 -binary | base64).
    EXPECT_EQ(Encryption::GetHash("abc"), "zhRzz4DGs/2o49/ABq3DFQ==");
    EXPECT_EQ(Encryption::GetIntHash("abc"), -814541618);  // ce 14 73 cf, little-endian
    EXPECT_EQ(Encryption::GetHash("").size(), 24u);
}

TEST_F(CommonTest, IntMaskingRoundTripsInItsExactRangeAndSaturatesOutside) {
    for (int v : {0, 1, -1, 42, 99999, -123456, 2000000}) {
        EXPECT_EQ(Encryption::DecryptInt(Encryption::EncryptInt(v)), v) << v;
        EXPECT_NE(Encryption::EncryptInt(v), v) << v;
    }
    EXPECT_EQ(Encryption::EncryptInt(INT_MAX), INT_MAX);
    EXPECT_EQ(Encryption::EncryptInt(INT_MIN), INT_MIN);
}

TEST_F(CommonTest, AsyncCipherFormsCompleteOnTheMainThread) {
    auto enc = Encryption::EncryptAsync("record");
    auto dec = Encryption::DecryptAsync("not base64!");
    auto bytes = Encryption::DecryptBytesAsync(Encryption::EncryptBytes(std::vector<uint8_t>{'h', 'i'}));
    bool continuedOnMain = false;
    enc.ContinueWith([&](const auto&) { continuedOnMain = engine::MainThread::IsMainThread(); });

    XQ::Common::BackgroundWorker::WaitIdle();
    EXPECT_FALSE(enc.IsCompleted());  // the work is done, but the result waits for the main thread
    engine::PlayerLoop::Step(1);
    ASSERT_TRUE(enc.IsCompletedSuccessfully());
    EXPECT_TRUE(continuedOnMain);
    EXPECT_EQ(enc.Result(), Encryption::Encrypt("record"));
    EXPECT_TRUE(dec.IsFaulted());
    ASSERT_TRUE(bytes.IsCompletedSuccessfully());
    std::vector<uint8_t> expected(16, 0);  // the zero fill stays in the byte form
    expected[0] = 'h';
    expected[1] = 'i';
    EXPECT_EQ(bytes.Result(), expected);

    auto back = Encryption::DecryptAsync(enc.Result());
    FinishAsync();
    EXPECT_EQ(back.Result(), "record");
}
