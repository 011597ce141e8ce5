#pragma once
// A shader with its property values: colours, floats, textures (with offset and scale) by
// name, and keywords. "_Color" is the main colour and "_MainTex" the main texture.
//
//   auto m = std::make_shared<engine::Material>(engine::Shader::Find("Lit"));
//   m->set_color(engine::Color::red());
//   m->SetColor("_EmissionColor", engine::Color::white()); m->EnableKeyword("_EMISSION");
//   auto copy = std::make_shared<engine::Material>(*m);   // per-instance copy
//
// Material files: content/<path>.mat.json
//   {"shader": "Lit", "color": [1,0,0,1], "mainTexture": "Textures/Road", "mainTextureScale": [4,4],
//    "floats": {"_Glossiness": 0.5}, "colors": {"_EmissionColor": [1,1,1,1]},
//    "textures": {"_BumpMap": "Textures/RoadN"}, "keywords": ["_EMISSION"], "renderQueue": 2000}
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Resources.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

class Material : public Asset {
public:
    explicit Material(std::shared_ptr<Shader> shader = nullptr);
    Material(const Material& other) = default;
    Material& operator=(const Material&) = default;

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void set_shader(std::shared_ptr<Shader> s);

    Color color() const { return GetColor("_Color"); }
    void set_color(Color c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void set_mainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void set_mainTextureOffset(Vector2 v) { SetTextureOffset("_MainTex", v); }
    Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void set_mainTextureScale(Vector2 v) { SetTextureScale("_MainTex", v); }

    // Unknown names read as 0 / white / null; setting a name adds it.
    void SetColor(std::string_view name, Color c);
    Color GetColor(std::string_view name) const;
    void SetFloat(std::string_view name, float v);
    float GetFloat(std::string_view name) const;
    void SetInt(std::string_view name, int v) { SetFloat(name, static_cast<float>(v)); }
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
    void SetVector(std::string_view name, Vector4 v);
    Vector4 GetVector(std::string_view name) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    void SetTextureOffset(std::string_view name, Vector2 v);
    Vector2 GetTextureOffset(std::string_view name) const;
    void SetTextureScale(std::string_view name, Vector2 v);
    Vector2 GetTextureScale(std::string_view name) const;
    bool HasProperty(std::string_view name) const;

    void EnableKeyword(std::string_view k);
    void DisableKeyword(std::string_view k);
    bool IsKeywordEnabled(std::string_view k) const;
    const std::set<std::string, std::less<>>& shaderKeywords() const { return keywords_; }

    // -1 means the shader's own queue.
    int renderQueue() const;
    void set_renderQueue(int q) { renderQueue_ = q; }

    // Interpolates colours and floats present in both (Lerp between two looks).
    void Lerp(const Material& a, const Material& b, float t);
    void CopyPropertiesFromMaterial(const Material& other);

    // content/<path>.mat.json; missing reads as null, broken logs one error and gives a
    // magenta placeholder material.
    static std::shared_ptr<Material> LoadFromContent(const std::string& path);
    // For references from content files: missing or broken gives one error and the placeholder.
    static std::shared_ptr<Material> LoadOrPlaceholder(const std::string& path);
    bool ReadJson(const Json& j, std::string& error);
    static std::shared_ptr<Material> Placeholder();
    static std::shared_ptr<Material> DefaultMaterial();  // white "Lit"

    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Vector4, std::less<>>& vectors() const { return vectors_; }
    struct TextureSlot {
        std::shared_ptr<Texture> texture;
        Vector2 offset{0.0f, 0.0f};
        Vector2 scale{1.0f, 1.0f};
    };
    const std::map<std::string, TextureSlot, std::less<>>& textures() const { return textures_; }

private:
    std::shared_ptr<Shader> shader_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, TextureSlot, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
    int renderQueue_ = -1;
};

template <>
std::shared_ptr<Material> LoadAssetForField<Material>(const std::string& path, ReadContext& ctx);

namespace detail {
bool RegisterMaterialLoader();
inline const bool materialLoaderRegistered = RegisterMaterialLoader();
}  // namespace detail

}  // namespace engine
