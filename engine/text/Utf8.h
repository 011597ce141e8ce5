#pragma once
// UTF-8 <-> UTF-32 conversion. Malformed bytes decode to U+FFFD, so outside text never
// stops a conversion.
#include <string>
#include <string_view>

namespace engine {

class Utf8 {
public:
    static std::u32string Decode(std::string_view text);
    static std::string Encode(std::u32string_view text);
    static void Append(std::string& out, char32_t c);
    // Number of code points.
    static size_t Length(std::string_view text);
};

}  // namespace engine
