/*
 * Wraps PCRE2 calls so that callers get owned patterns, readable errors and shared match contexts.
 */
#include "engine/text/Pcre2.h"

#include <map>
#include <utility>

namespace engine::pcre {

CodePtr Compile(std::string_view pattern, uint32_t extraOptions, std::string* error) {
    int err = 0;
    PCRE2_SIZE off = 0;
    CodePtr c(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                            kUtfOptions | extraOptions, &err, &off, nullptr));
    // `off` is the byte offset in the pattern at which compiling stopped.
    if (!c && error) *error = ErrorText(err) + " at " + std::to_string(off);
    return c;
}

std::string ErrorText(int code) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(code, buf, sizeof buf);
    return reinterpret_cast<const char*>(buf);
}

pcre2_match_context* LimitedContext(uint32_t matchLimit, uint32_t depthLimit) {
    struct Free {
        void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
    };
    static std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<pcre2_match_context, Free>> contexts;
    // operator[] makes an empty slot on first use, which is filled below and kept for the life of
    // the program, so callers must not free the pointer.
    auto& slot = contexts[{matchLimit, depthLimit}];
    if (!slot) {
        slot.reset(pcre2_match_context_create(nullptr));
        pcre2_set_match_limit(slot.get(), matchLimit);
        pcre2_set_depth_limit(slot.get(), depthLimit);
    }
    return slot.get();
}

// Exhausted memory counts as a limit too; a plain no-match does not.
bool IsLimitError(int rc) {
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
           rc == PCRE2_ERROR_NOMEMORY;
}

}  // namespace engine::pcre
