#pragma once
// Our small shader set, chosen by name. Each shader is a GLSL program kept within what
// OpenGL ES 3.0 runs; headless a shader is only its name and flags.
//
//   "Lit"              lit opaque (directional shadow, point and spot lights)
//   "Lit/Transparent"  lit, alpha blended, no depth write
//   "Unlit"            texture x colour
//   "Unlit/Transparent"
//   "Emissive"         lit plus _EmissionColor (always on)
//   "Decal"            projected texture blended over what is below (projectors, decal meshes)
//   "Particle"         vertex colour x texture, additive or alpha (keyword "_ADDITIVE")
//   "UI"               screen-space vertex colour x texture
// Common aliases ("Standard", "Diffuse", "Legacy Shaders/Diffuse", "Mobile/Diffuse", ...)
// map to these, the transparent ones ("Legacy Shaders/Transparent/Diffuse", ...) to the
// blended shaders; unknown names fall back to "Lit" with one warning.
//
// Level of detail: a shader draws its richest variant that fits under both its own
// `maximumLOD` and `globalMaximumLOD` (-1: no limit). "Decal" is lit with specular at
// 200 and above and a plain blended texture below.
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class ShaderKind { Lit, LitTransparent, Unlit, UnlitTransparent, Emissive, Decal, Particle, UI };

class Shader {
public:
    // Null only for an empty name.
    static std::shared_ptr<Shader> Find(std::string_view name);

    const std::string& name() const { return name_; }
    ShaderKind kind() const { return kind_; }
    bool transparent() const;
    bool lit() const;
    // Default render queue: 2000 opaque, 2450 decal, 3000 transparent.
    int renderQueue() const;

    // -1 means no limit. Shaders are shared by name, so this holds for every material using it.
    int maximumLOD = -1;
    static int globalMaximumLOD;
    // The level this shader draws at now (the smaller limit; kFullLOD when neither is set).
    static constexpr int kFullLOD = 600;
    int effectiveLOD() const;
    // Forgets the cached shaders' limits and the global one (test and engine resets).
    static void ResetLOD();

    explicit Shader(std::string name, ShaderKind kind) : name_(std::move(name)), kind_(kind) {}

private:
    std::string name_;
    ShaderKind kind_;
};

}  // namespace engine
