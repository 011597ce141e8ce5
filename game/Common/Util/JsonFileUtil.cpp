#include "game/Common/Util/JsonFileUtil.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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

// Temps sit beside the target as "<name>.tmp-<pid>-<unique>"; the pid tells whether the writer
// may still be at work.
std::string TempPrefixOf(const fs::path& target) {
    return target.filename().string() + ".tmp-";
}

// A writer killed between creating its temp and renaming it leaves the temp behind; left there,
// such files fill a small disk. Removes the temps of this target whose writer is gone: another
// process that no longer runs, or one that has not touched its temp for an hour. Temps of this
// process and of live writers are left alone.
void RemoveStaleTemps(const fs::path& target) {
    const std::string prefix = TempPrefixOf(target);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos ||
            rest.find_first_not_of("0123456789") != dash || dash > 9)
            continue;  // not one of ours
        const auto pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
        if (pid <= 0 || pid == ::getpid()) continue;
        std::error_code tec;
        const bool gone = ::kill(pid, 0) != 0 && errno == ESRCH;
        const bool abandoned = fs::last_write_time(it->path(), tec) < old && !tec;
        if (gone || abandoned) {
            fs::remove(it->path(), tec);
            if (!tec) engine::Log::Warning("[XQ] Removed a left-over temp file '" + it->path().string() + "'");
        }
    }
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
    RemoveStaleTemps(target);
    // mkstemp picks a name no other writer holds, even one left by an earlier process of the same pid.
    std::string temp = target.string() + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw JsonFileError(Errno("cannot create", temp));
    try {
        if (::fchmod(fd, 0644) != 0) throw JsonFileError(Errno("cannot set the mode of", temp));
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
