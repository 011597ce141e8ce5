#pragma once
// Assets loaded by name from content/, cached by type and path. A missing asset reads as null
// and never throws; a malformed one logs one error naming the file and the field.
//
//   auto settings = engine::Resources::Load<CarSettings>("TorvaCar_Settings"); // content/TorvaCar_Settings.json
//   GameObject* prefab = engine::Resources::LoadPrefab("Cars/Car1");           // content/Cars/Car1.prefab.json
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Reflection.h"

namespace engine {

class GameObject;

// Base of loaded assets (records, meshes, textures, clips, fonts, ...).
class Asset {
public:
    virtual ~Asset() = default;
    std::string name;  // last path segment
    std::string path;  // resource path it was loaded from; empty when made in code
};

// A record asset: a reflected type whose fields come from a JSON file.
class ScriptableObject : public Asset {};

class Resources {
public:
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path);
    // The prefab's template tree (never active; Instantiate copies it). Null when missing.
    // content/<path>.prefab.json first, then the registered prefab sources (model files).
    static GameObject* LoadPrefab(std::string_view path);
    // Another kind of file that reads as a prefab: given the path, a template tree in the
    // hidden scene, or null when the source has no such file.
    static void RegisterPrefabSource(std::function<GameObject*(const std::string& path)> source);

    // A loader for a type: given the resource path, make the asset or answer null.
    template <class T>
    static void RegisterLoader(std::function<std::shared_ptr<T>(const std::string& path)> loader) {
        RegisterLoaderRaw(typeid(T), [loader](const std::string& p) -> std::shared_ptr<void> {
            return std::static_pointer_cast<void>(loader(p));
        });
    }

    // content/ (the CARGAME_CONTENT_DIR environment variable, else "content" next to the
    // working folder or the program).
    static std::filesystem::path contentRoot();
    static void SetContentRoot(std::filesystem::path root);
    // Content the build makes (the generated maps): searched after content/. The
    // CARGAME_GENERATED_DIR environment variable, else the build tree's folder; may not exist.
    static std::filesystem::path generatedRoot();
    static void SetGeneratedRoot(std::filesystem::path root);
    // Full path of a file under content/ (or the generated content) when it exists.
    static std::optional<std::filesystem::path> Find(std::string_view relative);
    static std::optional<std::string> ReadText(std::string_view relative);
    // A resource path is relative, made of plain segments (no "..", no absolute paths).
    static bool IsSafePath(std::string_view path);

    static void UnloadUnusedAssets();
    static void Reset();

    // Internals for Load<T>.
    using RawLoader = std::function<std::shared_ptr<void>(const std::string&)>;
    static void RegisterLoaderRaw(std::type_index type, RawLoader loader);
    static std::shared_ptr<void> LoadRaw(std::type_index type, std::string_view path, const RawLoader* fallback);
};

namespace detail {
// Reads content/<path>.json into a fresh T; null when missing or malformed (one error log).
template <class T>
std::shared_ptr<T> LoadRecordAsset(const std::string& path) {
    auto text = Resources::ReadText(path + ".json");
    if (!text) return nullptr;
    auto asset = std::make_shared<T>();
    if (!ParseJson(*text, *asset, path + ".json")) return nullptr;
    asset->path = path;
    auto slash = path.find_last_of('/');
    asset->name = slash == std::string::npos ? path : path.substr(slash + 1);
    return asset;
}
}  // namespace detail

template <class T>
std::shared_ptr<T> Resources::Load(std::string_view path) {
    if constexpr (HasVisitFields<T>) {
        static const RawLoader fallback = [](const std::string& p) -> std::shared_ptr<void> {
            return detail::LoadRecordAsset<T>(p);
        };
        return std::static_pointer_cast<T>(LoadRaw(typeid(T), path, &fallback));
    } else {
        return std::static_pointer_cast<T>(LoadRaw(typeid(T), path, nullptr));
    }
}

template <class T>
std::shared_ptr<T> LoadAssetForField(const std::string& path, ReadContext& ctx) {
    auto a = Resources::Load<T>(path);
    if (!a) ctx.Warn("no resource \"" + path + "\"");
    return a;
}

template <class T>
Json JsonTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>>::Write(
    const std::shared_ptr<T>& a, WriteContext*) {
    if (!a || a->path.empty()) return nullptr;
    return a->path;
}

}  // namespace engine
