/*
 * Stores shader inputs by name in separate maps for colours, floats, vectors and textures, plus a
 * keyword set, and builds materials from JSON. LoadOrPlaceholder checks the path and goes through
 * Resources::Load, for which LoadFromContent is the registered loader; that parses the text and
 * lets ReadJson fill a fresh material. Bad input is logged and gives a magenta placeholder, so
 * callers get something to draw. Getters return a default for an unset name and do not add it.
 */
#include "engine/render/Material.h"

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"

namespace engine {

// A null shader falls back to "Lit". renderQueue dereferences shader_ without a test, which is
// also why set_shader ignores null.
Material::Material(std::shared_ptr<Shader> shader)
    : shader_(shader ? std::move(shader) : Shader::Find("Lit")) {
    colors_["_Color"] = Color::white();
}

void Material::set_shader(std::shared_ptr<Shader> s) {
    if (s) shader_ = std::move(s);
}

void Material::SetColor(std::string_view n, Color c) {
    colors_[std::string(n)] = c;
}
Color Material::GetColor(std::string_view n) const {
    auto it = colors_.find(n);
    return it == colors_.end() ? Color::white() : it->second;
}
void Material::SetFloat(std::string_view n, float v) {
    floats_[std::string(n)] = v;
}
float Material::GetFloat(std::string_view n) const {
    auto it = floats_.find(n);
    return it == floats_.end() ? 0.0f : it->second;
}
void Material::SetVector(std::string_view n, Vector4 v) {
    vectors_[std::string(n)] = v;
}
Vector4 Material::GetVector(std::string_view n) const {
    auto it = vectors_.find(n);
    return it == vectors_.end() ? Vector4::zero() : it->second;
}
// Texture, offset and scale share one entry per name, created by whichever setter runs first. An
// offset can therefore be set before its texture; GetTexture then returns null although
// HasProperty says true.
void Material::SetTexture(std::string_view n, std::shared_ptr<Texture> t) {
    textures_[std::string(n)].texture = std::move(t);
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view n) const {
    auto it = textures_.find(n);
    return it == textures_.end() ? nullptr : it->second.texture;
}
void Material::SetTextureOffset(std::string_view n, Vector2 v) {
    textures_[std::string(n)].offset = v;
}
Vector2 Material::GetTextureOffset(std::string_view n) const {
    auto it = textures_.find(n);
    return it == textures_.end() ? Vector2::zero() : it->second.offset;
}
void Material::SetTextureScale(std::string_view n, Vector2 v) {
    textures_[std::string(n)].scale = v;
}
Vector2 Material::GetTextureScale(std::string_view n) const {
    auto it = textures_.find(n);
    return it == textures_.end() ? Vector2::one() : it->second.scale;
}
// Looks only at values stored on this material, not at what the shader declares. A name set to a
// null texture still counts.
bool Material::HasProperty(std::string_view n) const {
    return colors_.count(n) || floats_.count(n) || vectors_.count(n) || textures_.count(n);
}

void Material::EnableKeyword(std::string_view k) {
    keywords_.emplace(k);
}
void Material::DisableKeyword(std::string_view k) {
    auto it = keywords_.find(k);
    if (it != keywords_.end()) keywords_.erase(it);
}
bool Material::IsKeywordEnabled(std::string_view k) const {
    return keywords_.find(k) != keywords_.end();
}

// A negative stored value means the shader decides.
int Material::renderQueue() const {
    return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue();
}

// Blends only colours and floats that both materials have: a float of 2 in `a` and 4 in `b` at t =
// 0.25 gives 2.5. Other entries here keep their values, and vectors, textures, keywords and the
// shader are not touched.
void Material::Lerp(const Material& a, const Material& b, float t) {
    for (const auto& [n, ca] : a.colors_)
        if (auto it = b.colors_.find(n); it != b.colors_.end()) colors_[n] = Color::Lerp(ca, it->second, t);
    for (const auto& [n, fa] : a.floats_)
        if (auto it = b.floats_.find(n); it != b.floats_.end()) floats_[n] = Mathf::Lerp(fa, it->second, t);
}

// Replaces the maps and keywords whole, so entries missing from `o` disappear here. The shader,
// the render queue override, the name and the path stay as they are.
void Material::CopyPropertiesFromMaterial(const Material& o) {
    colors_ = o.colors_;
    floats_ = o.floats_;
    vectors_ = o.vectors_;
    textures_ = o.textures_;
    keywords_ = o.keywords_;
}

namespace {

// `c` is written only after every element has passed, so a failed read leaves it unchanged. Three
// numbers give alpha 1.
bool ReadColor(const Json& j, Color& c) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    for (const auto& v : j)
        if (!v.is_number()) return false;
    c = Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
              j.size() == 4 ? j[3].get<float>() : 1.0f);
    return true;
}

bool ReadVec2(const Json& j, Vector2& v) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    v = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

}  // namespace

// Fields are applied as they are read, so after a false return the earlier ones have already taken
// effect; LoadFromContent throws such a material away. `error` must be empty on entry, because the
// texture steps detect failure by testing it. Each `return error = ..., false` sets the message
// and then yields false through the comma operator.
bool Material::ReadJson(const Json& j, std::string& error) {
    if (!j.is_object()) return error = "expected an object", false;
    if (j.contains("shader")) {
        if (!j["shader"].is_string()) return error = "field 'shader': expected a text", false;
        // A shader name that is not found is no error: the material uses "Lit" and reading goes
        // on.
        shader_ = Shader::Find(j["shader"].get<std::string>());
        if (!shader_) shader_ = Shader::Find("Lit");
    }
    Color c;
    if (j.contains("color")) {
        if (!ReadColor(j["color"], c)) return error = "field 'color': expected [r, g, b(, a)]", false;
        set_color(c);
    }
    // Null comes back both for a JSON null, which is valid and clears the texture, and for a wrong
    // type. Callers tell them apart by `error`.
    auto texture = [](const Json& v, std::string& err, const char* field) -> std::shared_ptr<Texture> {
        if (v.is_null()) return nullptr;
        if (!v.is_string()) {
            err = std::string("field '") + field + "': expected a resource path";
            return nullptr;
        }
        auto tex = Texture2D::LoadOrPlaceholder(v.get<std::string>());
        // Surfaces are seen shrunk and at grazing angles: a material's textures get mipmaps
        // (sprites drawn flat keep theirs off).
        if (tex && !tex->isPlaceholder() && !tex->mipChain()) {
            tex->set_mipChain(true);
            tex->filterMode = FilterMode::Trilinear;
        }
        return tex;
    };
    if (j.contains("mainTexture")) {
        set_mainTexture(texture(j["mainTexture"], error, "mainTexture"));
        if (!error.empty()) return false;
    }
    Vector2 v2;
    if (j.contains("mainTextureOffset")) {
        if (!ReadVec2(j["mainTextureOffset"], v2))
            return error = "field 'mainTextureOffset': expected [x, y]", false;
        set_mainTextureOffset(v2);
    }
    if (j.contains("mainTextureScale")) {
        if (!ReadVec2(j["mainTextureScale"], v2))
            return error = "field 'mainTextureScale': expected [x, y]", false;
        set_mainTextureScale(v2);
    }
    if (j.contains("floats")) {
        if (!j["floats"].is_object()) return error = "field 'floats': expected an object", false;
        for (const auto& [k, v] : j["floats"].items()) {
            if (!v.is_number()) return error = "field 'floats." + k + "': expected a number", false;
            SetFloat(k, v.get<float>());
        }
    }
    if (j.contains("colors")) {
        if (!j["colors"].is_object()) return error = "field 'colors': expected an object", false;
        for (const auto& [k, v] : j["colors"].items()) {
            if (!ReadColor(v, c)) return error = "field 'colors." + k + "': expected [r, g, b(, a)]", false;
            SetColor(k, c);
        }
    }
    if (j.contains("textures")) {
        if (!j["textures"].is_object()) return error = "field 'textures': expected an object", false;
        for (const auto& [k, v] : j["textures"].items()) {
            auto t = texture(v, error, "textures");
            if (!error.empty()) return false;
            SetTexture(k, t);
        }
    }
    if (j.contains("keywords")) {
        if (!j["keywords"].is_array()) return error = "field 'keywords': expected a list", false;
        for (const auto& k : j["keywords"]) {
            if (!k.is_string()) return error = "field 'keywords': expected texts", false;
            EnableKeyword(k.get<std::string>());
        }
    }
    if (j.contains("renderQueue")) {
        if (!j["renderQueue"].is_number_integer())
            return error = "field 'renderQueue': expected an integer", false;
        // A negative number here hands the choice back to the shader.
        renderQueue_ = j["renderQueue"].get<int>();
    }
    return true;
}

// Makes a new material on every call, so callers can write a path or name on it without changing
// another placeholder.
std::shared_ptr<Material> Material::Placeholder() {
    auto m = std::make_shared<Material>(Shader::Find("Unlit"));
    m->set_color(Color::magenta());
    m->name = "placeholder";
    return m;
}

// One shared instance, built on first use; a change to it shows wherever it is used.
std::shared_ptr<Material> Material::DefaultMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto d = std::make_shared<Material>(Shader::Find("Lit"));
        d->name = "Default-Material";
        return d;
    }();
    return m;
}

// Returns null only when the text cannot be read. The parser is told not to throw and returns a
// discarded value instead, so bad syntax and bad fields end in the same placeholder branch. Path
// and name are set after that branch so that a placeholder carries them too: "props/crate" is
// named "crate".
std::shared_ptr<Material> Material::LoadFromContent(const std::string& path) {
    auto text = Resources::ReadText(path + ".mat.json");
    if (!text) return nullptr;
    std::string error;
    Json j = Json::parse(*text, nullptr, false);
    auto m = std::make_shared<Material>();
    if (j.is_discarded())
        error = "not valid JSON";
    else
        m->ReadJson(j, error);
    if (!error.empty()) {
        Log::Error("[Material] " + path + ".mat.json: " + error + "; drawing a placeholder");
        m = Placeholder();
    }
    m->path = path;
    auto slash = path.find_last_of('/');
    m->name = slash == std::string::npos ? path : path.substr(slash + 1);
    return m;
}

// The path check runs first, so a rejected path is never looked up. The result is not null: if
// loading still yields nothing, a placeholder without a path is returned.
std::shared_ptr<Material> Material::LoadOrPlaceholder(const std::string& path) {
    if (!Resources::IsSafePath(path) || !Resources::Find(path + ".mat.json")) {
        Log::Error("[Material] no material \"" + path + "\" under content/; drawing a placeholder");
        auto m = Placeholder();
        m->path = path;
        return m;
    }
    auto m = Resources::Load<Material>(path);
    return m ? m : Placeholder();
}

// A material field read from data goes through the same fallback, so a wrong path gives a
// placeholder and not a null field.
template <>
std::shared_ptr<Material> LoadAssetForField<Material>(const std::string& path, ReadContext&) {
    return Material::LoadOrPlaceholder(path);
}

// The function-local static registers the loader on the first call; later calls only return true.
bool detail::RegisterMaterialLoader() {
    static const bool done = [] {
        Resources::RegisterLoader<Material>(&Material::LoadFromContent);
        return true;
    }();
    return done;
}

}  // namespace engine
