/*
 * Checks the URL helpers against tables of input and expected text: percent-encoding in both
 * directions, building and appending queries, and masking secrets in addresses. The table rows
 * print their input on failure, so a broken row can be found without a debugger.
 */
#include <gtest/gtest.h>

#include "engine/http/UrlEncoding.h"

namespace engine {
namespace {

TEST(UrlEncoding, EncodesEveryReservedByteAndUtf8) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"plain-text_1.2~", "plain-text_1.2~"},
        {"a b", "a%20b"},
        {"a&b=c", "a%26b%3Dc"},
        {"x#y?z/+%", "x%23y%3Fz%2F%2B%25"},
        {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "%D9%85%D8%B1%D8%AD%D8%A8%D8%A7"},  // Arabic "marhaba"
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.text;
        // The same rows run backwards, so a byte that encodes correctly but does not decode to
        // itself fails too.
        EXPECT_EQ(UrlDecode(c.encoded), c.text) << c.encoded;
    }
    EXPECT_EQ(UrlDecode("a+b%2"), "a b%2");  // "+" is a space in forms; a cut escape stays as written
}

TEST(UrlEncoding, QueryKeepsOrderAndCannotBeInjected) {
    EXPECT_EQ(BuildQuery({{"x", "1"}, {"y", "2"}}), "x=1&y=2");
    // The "&" and "=" inside the value become %26 and %3D, so it stays one value instead of adding
    // an admin parameter.
    EXPECT_EQ(BuildQuery({{"name", "a&admin=1"}, {"k y", "="}}), "name=a%26admin%3D1&k%20y=%3D");
    EXPECT_EQ(BuildQuery({}), "");

    struct Case {
        const char* url;
        const char* full;
    };
    // The joining character depends on the address: "?" when it has no query, nothing after a
    // trailing "?" or "&", otherwise "&". A fragment must stay last, so the query goes in before
    // "#top".
    const Case cases[] = {
        {"a.b/c", "a.b/c?x=1&y=2"},         {"a.b/c?", "a.b/c?x=1&y=2"},
        {"a.b/c?z=0", "a.b/c?z=0&x=1&y=2"}, {"a.b/c?z=0&", "a.b/c?z=0&x=1&y=2"},
        {"a.b/c#top", "a.b/c?x=1&y=2#top"},
    };
    for (const auto& c : cases) EXPECT_EQ(AppendQuery(c.url, {{"x", "1"}, {"y", "2"}}), c.full) << c.url;
    EXPECT_EQ(AppendQuery(" a.b/c? ", {}), " a.b/c? ");  // no entries: unchanged, byte for byte
}

TEST(UrlEncoding, MasksSecretsInLoggedAddresses) {
    struct Case {
        const char* url;
        const char* shown;
    };
    // Masking goes by parameter name, capitals included, and replaces the value up to the next "&"
    // or "#". User info before "@" is hidden whole, name and password together. Ordinary
    // parameters such as city stay readable, and so does a bare flag without a value.
    const Case cases[] = {
        {"https://geo.test/json/?apikey=0f1e2d3c-aaaa-bbbb-cccc-111122223333",
         "https://geo.test/json/?apikey=***"},
        {"https://h.test/p?fields=a,b&access_token=abc&x=1",
         "https://h.test/p?fields=a,b&access_token=***&x=1"},
        {"https://h.test/p?API_KEY=abc&Password=pw&sig=s",
         "https://h.test/p?API_KEY=***&Password=***&sig=***"},
        {"https://user:pw@h.test/p?a=1#frag", "https://***@h.test/p?a=1#frag"},
        {"https://h.test/p?key=k#frag", "https://h.test/p?key=***#frag"},
        {"https://h.test/p?city=Riyadh&flag", "https://h.test/p?city=Riyadh&flag"},
        {"https://h.test/json/", "https://h.test/json/"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSecrets(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace engine
