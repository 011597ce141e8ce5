/*
 * Finds content files, loads them as assets or prefab templates, and remembers the results in one
 * shared state. A lookup tries the content root, then the generated root, each worked out on first
 * use unless set beforehand. Assets go through a loader chosen by type and are cached as shared
 * pointers. Prefabs are built from JSON or by a registered source, and are cached as references
 * that can go null.
 */
#include "engine/core/Resources.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"

namespace engine {

namespace {

struct ResourceState {
    std::filesystem::path root;
    bool rootSet = false;
    std::filesystem::path generated;
    bool generatedSet = false;
    std::map<std::type_index, Resources::RawLoader> loaders;
    // The type is part of the key, so one path can be cached as two kinds of asset.
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
    // A reference tests false once its template is destroyed, and LoadPrefab then builds it anew.
    std::map<std::string, Ref<GameObject>> prefabs;
    std::vector<std::function<GameObject*(const std::string&)>> prefabSources;
};

ResourceState& R() {
    static ResourceState r;
    return r;
}

// The environment comes first, then the working folder, then the program's folder and three above
// it, then the built-in fallback. For /a/b/bin/game the folders tried are /a/b/bin, /a/b, /a and
// /.
std::filesystem::path FindContentRoot() {
    if (const char* env = std::getenv("CARGAME_CONTENT_DIR"); env && *env) return env;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory("content", ec)) return fs::absolute("content", ec);
    char buf[4096];
    // readlink adds no terminator, so one byte of the buffer is held back for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) {
        buf[n] = 0;
        fs::path dir = fs::path(buf).parent_path();
        for (int up = 0; up < 4 && !dir.empty(); ++up) {
            if (fs::is_directory(dir / "content", ec)) return dir / "content";
            dir = dir.parent_path();
        }
    }
#ifdef CARGAME_CONTENT_DIR
    return CARGAME_CONTENT_DIR;
#else
    return fs::path("content");
#endif
}

}  // namespace

std::filesystem::path Resources::contentRoot() {
    auto& r = R();
    if (!r.rootSet) {
        r.root = FindContentRoot();
        r.rootSet = true;
    }
    return r.root;
}

void Resources::SetContentRoot(std::filesystem::path root) {
    R().root = std::move(root);
    R().rootSet = true;
    R().cache.clear();
}

std::filesystem::path Resources::generatedRoot() {
    auto& r = R();
    if (!r.generatedSet) {
        // Set even when no folder is found: the root then stays empty, and Find skips it.
        r.generatedSet = true;
        if (const char* env = std::getenv("CARGAME_GENERATED_DIR"); env && *env) r.generated = env;
#ifdef CARGAME_GENERATED_DIR
        else r.generated = CARGAME_GENERATED_DIR;
#endif
    }
    return r.generated;
}

void Resources::SetGeneratedRoot(std::filesystem::path root) {
    R().generated = std::move(root);
    R().generatedSet = true;
    R().cache.clear();
}

bool Resources::IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    if (path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // The <= lets a trailing slash be caught: for "a/" the second turn starts at 2, the length,
    // and sees an empty segment. "a//b" fails in the same way.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::filesystem::path> Resources::Find(std::string_view relative) {
    if (!IsSafePath(relative)) return std::nullopt;
    // With an error code, a file that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    const std::filesystem::path rel{std::string(relative)};
    auto p = contentRoot() / rel;
    if (std::filesystem::is_regular_file(p, ec)) return p;
    if (auto g = generatedRoot(); !g.empty()) {
        p = g / rel;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::ReadText(std::string_view relative) {
    auto p = Find(relative);
    if (!p) return std::nullopt;
    // Binary mode keeps the bytes as they are on disk.
    std::ifstream in(*p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Resources::RegisterLoaderRaw(std::type_index type, RawLoader loader) { R().loaders[type] = std::move(loader); }

// A registered loader takes precedence over the caller's fallback.
std::shared_ptr<void> Resources::LoadRaw(std::type_index type, std::string_view path, const RawLoader* fallback) {
    auto& r = R();
    std::string key(path);
    if (!IsSafePath(key)) return nullptr;
    auto ck = std::make_pair(type, key);
    if (auto it = r.cache.find(ck); it != r.cache.end()) return it->second;
    const RawLoader* loader = nullptr;
    if (auto it = r.loaders.find(type); it != r.loaders.end()) loader = &it->second;
    else loader = fallback;
    if (!loader) return nullptr;
    std::shared_ptr<void> asset;
    try {
        asset = (*loader)(key);
    } catch (const std::exception& e) {
        Log::Error("[Resources] loading \"" + key + "\" failed: " + e.what());
    }
    // Failures are not cached, so a later call tries again.
    if (asset) r.cache[ck] = asset;
    return asset;
}

GameObject* Resources::LoadPrefab(std::string_view path) {
    auto& r = R();
    std::string key(path);
    if (auto it = r.prefabs.find(key); it != r.prefabs.end() && it->second) return it->second.get();
    std::string file = key + ".prefab.json";
    auto text = ReadText(file);
    if (!text) {
        // ReadText also gives nothing for an unsafe path, so check before a source sees it.
        if (!IsSafePath(key)) return nullptr;
        for (const auto& source : r.prefabSources)
            if (GameObject* go = source(key)) {
                r.prefabs[key] = go;
                return go;
            }
        return nullptr;
    }
    ReadContext ctx(file);
    // Parsing with exceptions off reports bad input as a discarded value.
    Json j = Json::parse(*text, nullptr, false);
    if (j.is_discarded()) {
        ctx.Fail("not valid JSON");
        return nullptr;
    }
    // The tree may sit under "root" or be the whole document.
    const Json& root = j.contains("root") ? j["root"] : j;
    GameObject* go = BuildObjectTree(root, ctx);
    if (go) {
        // Deferred work runs once the tree is built; the failure check follows it, so a failed
        // tree is destroyed and never cached.
        ctx.ResolveDeferred();
        if (ctx.failed()) {
            Object::DestroyImmediate(go);
            return nullptr;
        }
        r.prefabs[key] = go;
    }
    return go;
}

void Resources::RegisterPrefabSource(std::function<GameObject*(const std::string&)> source) {
    R().prefabSources.push_back(std::move(source));
}

void Resources::UnloadUnusedAssets() {
    auto& c = R().cache;
    for (auto it = c.begin(); it != c.end();) {
        // A count of 1 means the cache is the sole owner. An asset held only by a cached asset
        // that sorts after it survives until the next call.
        if (it->second.use_count() == 1) it = c.erase(it);
        else ++it;
    }
}

// Loaders, prefab sources and both roots stay in place.
void Resources::Reset() {
    R().cache.clear();
    R().prefabs.clear();
}

}  // namespace engine
