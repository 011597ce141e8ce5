/*
 * Turns shader names into shared Shader objects and answers how each is to be drawn. Find() looks
 * in a cache, then in the alias table, and stores what it made under the name asked for.
 * transparent(), lit() and renderQueue() follow from the kind alone, while the level of detail
 * also depends on limits that can change at any time.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <map>

#include "engine/core/Log.h"

namespace engine {

namespace {
struct Alias {
    const char* name;
    ShaderKind kind;
};
constexpr Alias kAliases[] = {
    {"Lit", ShaderKind::Lit},
    {"Lit/Transparent", ShaderKind::LitTransparent},
    {"Unlit", ShaderKind::Unlit},
    {"Unlit/Transparent", ShaderKind::UnlitTransparent},
    {"Emissive", ShaderKind::Emissive},
    {"Decal", ShaderKind::Decal},
    {"Particle", ShaderKind::Particle},
    {"UI", ShaderKind::UI},
    {"Standard", ShaderKind::Lit},
    {"Diffuse", ShaderKind::Lit},
    {"Legacy Shaders/Diffuse", ShaderKind::Lit},
    {"Mobile/Diffuse", ShaderKind::Lit},
    {"Transparent/Diffuse", ShaderKind::LitTransparent},
    {"Legacy Shaders/Transparent/Diffuse", ShaderKind::LitTransparent},
    {"Legacy Shaders/Transparent/VertexLit", ShaderKind::LitTransparent},
    {"Mobile/Transparent/Diffuse", ShaderKind::LitTransparent},
    {"Standard (Transparent)", ShaderKind::LitTransparent},
    {"Unlit/Transparent Colored", ShaderKind::UnlitTransparent},
    {"Unlit/Texture", ShaderKind::Unlit},
    {"Unlit/Color", ShaderKind::Unlit},
    {"Sprites/Default", ShaderKind::UnlitTransparent},
    {"UI/Default", ShaderKind::UI},
    {"Particles/Additive", ShaderKind::Particle},
    {"Particles/Alpha Blended", ShaderKind::Particle},
    {"Mobile/Particles/Additive", ShaderKind::Particle},
    {"Projector/Light", ShaderKind::Decal},
    {"Projector/Multiply", ShaderKind::Decal},
};
}  // namespace

int Shader::globalMaximumLOD = -1;

namespace {
// The std::less<> comparator lets Find() look up a string_view without building a string.
std::map<std::string, std::shared_ptr<Shader>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Shader>, std::less<>> cache;
    return cache;
}
}  // namespace

// Takes the smallest of kFullLOD and the limits that are set: 300 here with a global 200 gives
// 200, and 0 is a real limit, not "none".
int Shader::effectiveLOD() const {
    int lod = kFullLOD;
    if (maximumLOD >= 0) lod = std::min(lod, maximumLOD);
    if (globalMaximumLOD >= 0) lod = std::min(lod, globalMaximumLOD);
    return lod;
}

void Shader::ResetLOD() {
    globalMaximumLOD = -1;
    // The cached objects are kept and changed in place, because materials may still hold them.
    for (auto& [_, s] : Cache()) s->maximumLOD = -1;
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    ShaderKind kind = ShaderKind::Lit;
    bool known = false;
    for (const auto& a : kAliases) {
        if (name == a.name) {
            kind = a.kind;
            known = true;
            break;
        }
    }
    if (!known) Log::Warning("[Shader] unknown shader \"" + std::string(name) + "\"; using \"Lit\"");
    auto s = std::make_shared<Shader>(std::string(name), kind);
    // Cached by the name asked for, not by kind: "Standard" and "Lit" are two objects with
    // separate limits. Unknown names are stored too, so each one warns only once.
    cache.emplace(std::string(name), s);
    return s;
}

bool Shader::transparent() const {
    return kind_ == ShaderKind::LitTransparent || kind_ == ShaderKind::UnlitTransparent ||
           kind_ == ShaderKind::Particle || kind_ == ShaderKind::UI || kind_ == ShaderKind::Decal;
}

bool Shader::lit() const {
    return kind_ == ShaderKind::Lit || kind_ == ShaderKind::LitTransparent || kind_ == ShaderKind::Emissive;
}

int Shader::renderQueue() const {
    // Tested first because a decal also counts as transparent and would otherwise get 3000.
    if (kind_ == ShaderKind::Decal) return 2450;
    return transparent() ? 3000 : 2000;
}

}  // namespace engine
