#include "game/Common/Util/JsonFileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace XQ {

namespace fs = std::filesystem;

namespace {

std::string Errno(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

// A name beside the target that no other writer (thread or process) picks at the same time.
std::string TempNameFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

void WriteAll(int fd, std::string_view text, const std::string& path) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw JsonFileError(Errno("cannot write", path));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

void JsonFileUtil::WriteTextFile(const std::string& path, std::string_view text) {
    fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path() && !fs::exists(target.parent_path(), ec)) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw JsonFileError("cannot create the folder of '" + path + "': " + ec.message());
    }
    std::string temp = TempNameFor(target);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw JsonFileError(Errno("cannot create", temp));
    try {
        WriteAll(fd, text, path);
        if (::fsync(fd) != 0) throw JsonFileError(Errno("cannot flush", path));
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        throw JsonFileError(Errno("cannot close", path));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        std::string message = Errno("cannot replace", path);
        ::unlink(temp.c_str());
        throw JsonFileError(message);
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

std::optional<std::string> JsonFileUtil::ReadTextFile(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return std::nullopt;
    if (fs::is_directory(st)) throw JsonFileError("'" + path + "' is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw JsonFileError("cannot open '" + path + "'");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw JsonFileError("cannot read '" + path + "'");
    std::string text = buffer.str();
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

std::string JsonFileUtil::DecryptText(const std::string& text, const std::string& path) {
    std::optional<std::string> plain = Encryption::Decrypt(text);
    if (!plain) throw JsonFileError("'" + path + "' is not enciphered text");
    return std::move(*plain);
}

void JsonFileUtil::LogReadFailure(const std::string& what) {
    engine::Log::Error("[XQ] Failed to read json file, Exception: " + what);
}

}  // namespace XQ
