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
// map to these; unknown names fall back to "Lit" with one warning.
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

    explicit Shader(std::string name, ShaderKind kind) : name_(std::move(name)), kind_(kind) {}

private:
    std::string name_;
    ShaderKind kind_;
};

}  // namespace engine
