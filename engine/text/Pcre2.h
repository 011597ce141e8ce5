#pragma once
// The pieces every filter of player text needs around PCRE2: owned compiled patterns compiled
// for UTF-8 with Unicode classes (invalid bytes never match and never fail), the error text of
// a code, and match contexts that bound the backtracking a hostile text can cause.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

namespace engine::pcre {

struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;

constexpr uint32_t kUtfOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;

// Null when the pattern does not compile; then `error` (when given) says why and where.
CodePtr Compile(std::string_view pattern, uint32_t extraOptions = 0, std::string* error = nullptr);
std::string ErrorText(int code);
// A context with these limits, made once per pair and kept (main thread).
pcre2_match_context* LimitedContext(uint32_t matchLimit, uint32_t depthLimit);
// The match or substitute result says a limit (or memory) ran out.
bool IsLimitError(int rc);

}  // namespace engine::pcre
