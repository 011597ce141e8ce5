#pragma once
// Records kept as JSON files (compact, UTF-8 without a byte-order mark), optionally enciphered
// with XQ::Encryption. T is any type the engine's reflection serialises (ENGINE_FIELDS
// records, engine::Json, containers of them).
//
// Writing replaces the file atomically: the text goes to a file beside it, is flushed to the
// disk, and is then renamed over the old one, so an interrupted write leaves the old file whole.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"
#include "game/Common/Util/AsyncTask.h"
#include "game/Common/Util/Encryption.h"
#include "game/Common/Util/LoadingTaskResult.h"

namespace XQ {

// A file that exists but could not be written, read, deciphered or parsed.
class JsonFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonFileUtil {
public:
    // Throws JsonFileError when the file cannot be written; the old file is then unchanged.
    template <class T>
    static void WriteJsonFile(const T& obj, const std::string& path, bool encrypt) {
        std::string text = engine::DumpJson(obj);
        if (encrypt) text = Encryption::Encrypt(text);
        WriteTextFile(path, text);
    }

    // False (and a default T) when no file is at `path`; true with the record when it was read.
    // Throws JsonFileError when the file exists but cannot be read, deciphered or parsed.
    template <class T>
    static bool LoadJsonFile(const std::string& path, bool encrypted, T& loadedObject) {
        std::optional<std::string> text = ReadTextFile(path);
        if (!text) {
            loadedObject = T{};
            return false;
        }
        if (encrypted) *text = DecryptText(*text, path);
        loadedObject = ParseRecord<T>(*text, path);
        return true;
    }

    // The record is turned into text at the call (on the caller's thread); enciphering and
    // writing happen on the background worker. Faulted when the write fails.
    template <class T>
    static AsyncTask<void> WriteJsonFileAsync(const T& obj, std::string path, bool encrypt) {
        std::string text = engine::DumpJson(obj);
        return RunInBackground<void>([text = std::move(text), path = std::move(path), encrypt] {
            WriteTextFile(path, encrypt ? Encryption::Encrypt(text) : text);
        });
    }

    // Reading and deciphering run on the background worker, the record is built on the main
    // thread. Never faulted: a missing file answers { false, default }; any other failure is
    // logged ("[XQ] Failed to read json file, Exception: ...") and answers the same.
    template <class T>
    static AsyncTask<LoadingTaskResult<T>> LoadJsonFileAsync(std::string path, bool encrypted) {
        auto result = AsyncTask<LoadingTaskResult<T>>::Pending();
        auto read =
            RunInBackground<std::optional<std::string>>([path, encrypted]() -> std::optional<std::string> {
                std::optional<std::string> text = ReadTextFile(path);
                if (text && encrypted) *text = DecryptText(*text, path);
                return text;
            });
        read.ContinueWith([result, path](const AsyncTask<std::optional<std::string>>& t) {
            LoadingTaskResult<T> out;
            try {
                if (t.IsFaulted()) throw JsonFileError(t.Error());
                if (t.Result()) {
                    out.Data = ParseRecord<T>(*t.Result(), path);
                    out.Succeeded = true;
                }
            } catch (const std::exception& e) {
                LogReadFailure(e.what());
                out = LoadingTaskResult<T>{};
            }
            result.SetResult(std::move(out));
        });
        return result;
    }

    // ---- the text layer ----
    // Atomic replace of `path` by `text`, making missing parent folders.
    static void WriteTextFile(const std::string& path, std::string_view text);
    // The whole file as text, a leading byte-order mark dropped; nothing when no file exists.
    static std::optional<std::string> ReadTextFile(const std::string& path);

private:
    static std::string DecryptText(const std::string& text, const std::string& path);
    static void LogReadFailure(const std::string& what);

    template <class T>
    static T ParseRecord(const std::string& text, const std::string& path) {
        T value{};
        if (!engine::ParseJson(text, value, path)) throw JsonFileError(path + ": not a valid JSON record");
        return value;
    }
};

}  // namespace XQ
