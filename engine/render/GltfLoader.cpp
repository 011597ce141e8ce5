// glTF 2.0 into a Model, through tinygltf. Everything the file says is checked before it is
// used: accessor and buffer ranges, indices, node links (one parent each, no cycles), joint
// indices and counts, animation key counts. External files resolve under content/ only.
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/render/Model.h"

namespace engine {

namespace tg = tinygltf;

namespace {

// Buffers and images the file names come from content/ and nowhere else.
bool SafeFileExists(const std::string& path, void*) {
    // An unsafe path "exists" so that the read refuses it with a clear reason.
    return !Resources::IsSafePath(path) || Resources::Find(path).has_value();
}
// Hands the path back unchanged, so no variable or home-directory expansion takes place and
// SafeRead checks the same text the file gave.
std::string SafeExpand(const std::string& path, void*) {
    return path;
}
// Checks the path again before reading, because SafeFileExists deliberately answers yes for a
// refused one. The reason is appended to `err`, which ReadGltf passes on as its own error when the
// load fails.
bool SafeRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void*) {
    if (!Resources::IsSafePath(path)) {
        if (err) *err += "refusing the file \"" + path + "\" (outside content/)\n";
        return false;
    }
    auto text = Resources::ReadText(path);
    if (!text) {
        if (err) *err += "no file \"" + path + "\"\n";
        return false;
    }
    // ReadText hands back characters. Copying them one by one into unsigned char keeps the bytes
    // as they are, so binary buffers come through this route too.
    out->assign(text->begin(), text->end());
    return true;
}
// Completes the callback set given to tinygltf. Loading has no need to write, so a call here
// reports failure.
bool NoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing is not allowed while loading\n";
    return false;
}

// Keeps the encoded image bytes; Texture2D decodes them (and logs its own error when it cannot).
bool KeepImageBytes(tg::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*) {
    // Copies the bytes into the image, where ReadGltf later picks them up for Texture2D. The size
    // stays 0 because nothing is decoded here. Returning true lets the load go on even if the
    // image turns out to be unreadable, and ReadGltf then puts a placeholder in its place.
    image->image.assign(bytes, bytes + size);
    image->width = image->height = 0;
    image->component = 0;
    return true;
}

// Lets a check say `return fail(...)`: it stores the reason and yields the false that the caller
// must return. It holds a reference to the caller's string and replaces its text instead of adding
// to it.
struct Fail {
    std::string& error;
    bool operator()(const std::string& why) const {
        error = why;
        return false;
    }
};

// Element bytes of an accessor with its bounds checked against the buffer.
struct AccessorView {
    // Points into the tg::Model's buffer without owning it, so the view must not outlive that
    // model.
    const unsigned char* data = nullptr;  // null: all zeros (no buffer view)
    // Bytes from one element to the next. This is larger than the element itself when several
    // attributes are interleaved in one buffer view.
    size_t stride = 0;
    size_t count = 0;
    int componentType = 0;
    int components = 0;
    // Integer components stand for fractions, 0 to 1 if unsigned and -1 to 1 if signed. Component
    // does that conversion.
    bool normalized = false;
};

// Bytes in one component. The 0 for other types is what View tests to refuse a layout, so a type
// added here must also be handled in Component.
int ComponentSize(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}

// Components in one element. The 2x2 and 3x3 matrix types fall through to 0 and are refused by
// View, so the readers can treat components as lying directly one after another.
int ComponentsOf(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR:
            return 1;
        case TINYGLTF_TYPE_VEC2:
            return 2;
        case TINYGLTF_TYPE_VEC3:
            return 3;
        case TINYGLTF_TYPE_VEC4:
            return 4;
        case TINYGLTF_TYPE_MAT4:
            return 16;
        default:
            return 0;
    }
}

// Fills `v` for one accessor, or sets `error` and returns false. The checks go from accessor to
// buffer view to buffer, each index being tested before it is used. Component and Index do no
// bounds checks of their own, so they rely on this having returned true and on being asked for
// elements below `v.count`.
bool View(const tg::Model& m, int index, const std::string& what, AccessorView& v, std::string& error) {
    Fail fail{error};
    if (index < 0 || index >= static_cast<int>(m.accessors.size()))
        return fail(what + ": accessor " + std::to_string(index) + " out of range");
    const tg::Accessor& a = m.accessors[static_cast<size_t>(index)];
    // A sparse accessor stores replacements apart from its base data. Reading the base alone would
    // give wrong values without any message, so the file is refused.
    if (a.sparse.isSparse) return fail(what + ": sparse accessors are not supported");
    int cs = ComponentSize(a.componentType), nc = ComponentsOf(a.type);
    if (cs == 0 || nc == 0) return fail(what + ": unsupported accessor layout");
    v.componentType = a.componentType;
    v.components = nc;
    v.normalized = a.normalized;
    v.count = a.count;
    size_t elem = static_cast<size_t>(cs) * static_cast<size_t>(nc);
    // At most 2^24 (16,777,216) elements. An accessor without a buffer view has no data to limit
    // its count, so without this a tiny file could ask for a huge allocation.
    if (a.count > (1u << 24)) return fail(what + ": " + std::to_string(a.count) + " elements is too many");
    // glTF defines an accessor without a buffer view as zeros. There is no memory to check, and
    // the readers recognise the null pointer.
    if (a.bufferView < 0) {
        v.data = nullptr;
        v.stride = elem;
        return true;
    }
    if (a.bufferView >= static_cast<int>(m.bufferViews.size()))
        return fail(what + ": buffer view " + std::to_string(a.bufferView) + " out of range");
    const tg::BufferView& bv = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (bv.buffer < 0 || bv.buffer >= static_cast<int>(m.buffers.size()))
        return fail(what + ": buffer " + std::to_string(bv.buffer) + " out of range");
    const tg::Buffer& buf = m.buffers[static_cast<size_t>(bv.buffer)];
    // A stride of 0 means tightly packed: a float VEC3 then advances by its own 12 bytes.
    std::uint64_t stride = bv.byteStride ? bv.byteStride : elem;
    // A stride below the element size would make elements overlap, and 252 is the largest one glTF
    // permits.
    if (stride < elem || stride > 252)
        return fail(what + ": byte stride " + std::to_string(stride) + " is invalid");
    std::uint64_t viewEnd = static_cast<std::uint64_t>(bv.byteOffset) + bv.byteLength;
    if (viewEnd > buf.data.size()) return fail(what + ": buffer view runs past its buffer (file truncated?)");
    // The last element needs its own bytes but not a full stride after it. With offset 12, stride
    // 24, three elements and 12 bytes each, that is 12 + 24 * 2 + 12 = 72. A count of 0 is handled
    // apart because `count - 1` would wrap around.
    std::uint64_t need =
        a.count == 0 ? 0 : static_cast<std::uint64_t>(a.byteOffset) + stride * (a.count - 1) + elem;
    if (need > bv.byteLength) return fail(what + ": accessor runs past its buffer view");
    v.data = buf.data.data() + bv.byteOffset + a.byteOffset;
    v.stride = static_cast<size_t>(stride);
    return true;
}

// One component as a float. Normalized integers are scaled to fractions and others keep their
// number. `i` must be below the view's count and `c` below its component count.
float Component(const AccessorView& v, size_t i, int c) {
    if (!v.data) return 0.0f;
    const unsigned char* p = v.data + i * v.stride + static_cast<size_t>(c) * ComponentSize(v.componentType);
    switch (v.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            // Copied with memcpy, here and in the other multi-byte cases, because the address need
            // not be aligned for the type.
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return v.normalized ? p[0] / 255.0f : p[0];
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            auto s = static_cast<signed char>(p[0]);
            // Signed bytes reach one step further down than up: -128 / 127 is about -1.008, which
            // the max brings back to -1.
            return v.normalized ? std::max(s / 127.0f, -1.0f) : s;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t u;
            std::memcpy(&u, p, 2);
            return v.normalized ? u / 65535.0f : u;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            std::int16_t s;
            std::memcpy(&s, p, 2);
            // The same uneven range as for bytes: -32768 / 32767 falls just below -1 and is raised
            // to it.
            return v.normalized ? std::max(s / 32767.0f, -1.0f) : s;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            std::uint32_t u;
            std::memcpy(&u, p, 4);
            // A float holds whole numbers exactly only up to 2^24, so larger values are rounded
            // here. Vertex indices go through Index for that reason.
            return static_cast<float>(u);
        }
    }
    return 0.0f;
}

// Reads one vertex index as an exact integer, without a detour through float. An accessor with no
// buffer view gives index 0 throughout.
std::uint32_t Index(const AccessorView& v, size_t i) {
    if (!v.data) return 0;
    const unsigned char* p = v.data + i * v.stride;
    switch (v.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return p[0];
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t u;
            std::memcpy(&u, p, 2);
            return u;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            std::uint32_t u;
            std::memcpy(&u, p, 4);
            return u;
        }
    }
    // The answer for a type that cannot be an index. It is above any vertex count ReadGltf
    // accepts, so its range check would turn it down.
    return std::numeric_limits<std::uint32_t>::max();
}

// Reads `count` elements of `want` components into floats; any finite-number check is the
// caller's.
bool Floats(const tg::Model& m, int accessor, int want, const std::string& what, std::vector<float>& out,
            size_t& count, std::string& error) {
    AccessorView v;
    if (!View(m, accessor, what, v, error)) return false;
    // The shape must match exactly. A VEC4 where a VEC3 is wanted is an error and is not cut down
    // to three.
    if (v.components != want) {
        error = what + ": expected " + std::to_string(want) + " components, the file has " +
                std::to_string(v.components);
        return false;
    }
    // Of the component types View accepts, this is the one whose numbers may not fit a float
    // exactly. Bytes and shorts pass and are converted by Component.
    if (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        error = what + ": 32-bit integers are not a valid layout here";
        return false;
    }
    count = v.count;
    out.resize(v.count * static_cast<size_t>(want));
    for (size_t i = 0; i < v.count; ++i)
        for (int c = 0; c < want; ++c) {
            float f = Component(v, i, c);
            // Stops at the first infinity or NaN, so after a true return the whole of `out` is
            // finite. After a false one `out` may be partly filled and must not be used.
            if (!std::isfinite(f)) {
                error = what + ": element " + std::to_string(i) + " is not a finite number";
                return false;
            }
            // Elements lie packed whatever the stride was in the file: component `c` of element
            // `i` is at `i * want + c`, so element 2 of a VEC3 starts at 6.
            out[i * static_cast<size_t>(want) + static_cast<size_t>(c)] = f;
        }
    return true;
}

// Mirroring x (right-handed file, left-handed world).
Vector3 MirrorPoint(float x, float y, float z) {
    // Used for positions, normals, node translations and translation keys alike. They have to be
    // mirrored the same way, or meshes and their nodes would drift apart.
    return {-x, y, z};
}
// A rotation seen in a mirror keeps its turn about the mirrored axis and reverses the other two. A
// quarter turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707), which is the same
// turn the other way.
Quaternion MirrorRotation(float x, float y, float z, float w) {
    return Quaternion{x, -y, -z, w};
}
// Computes S * M * S, where S flips x. Row 0 and column 0 change sign except where they cross,
// since that element is negated twice. The result is the same whether the matrix is stored by rows
// or by columns.
Matrix4x4 MirrorMatrix(const Matrix4x4& in) {
    Matrix4x4 m = in;
    for (int i = 1; i < 4; ++i) {
        m(0, i) = -m(0, i);
        m(i, 0) = -m(i, 0);
    }
    return m;
}

// Builds a colour from the file's list of numbers. Fewer than three give the fallback, exactly
// three give alpha 1, and a non-finite entry counts as 0. Values are not clamped.
Color ColorOf(const std::vector<double>& v, Color fallback) {
    if (v.size() < 3) return fallback;
    auto f = [](double d) { return std::isfinite(d) ? static_cast<float>(d) : 0.0f; };
    return Color(f(v[0]), f(v[1]), f(v[2]), v.size() > 3 ? f(v[3]) : 1.0f);
}

}  // namespace

bool Model::ReadGltf(std::span<const std::uint8_t> bytes, bool binary, const std::string& baseDir,
                     std::string& error) {
    // The model is built in the local `out` and assigned to `*this` at the very end, so a failure
    // at any step leaves this Model as it was. The stages run in order because later ones look up
    // earlier ones by index: materials need textures, meshes need materials, nodes need meshes,
    // skins and clips need nodes.
    Fail fail{error};
    // This also keeps the size within the unsigned int that tinygltf's load functions take.
    if (bytes.size() > (std::size_t{1} << 30)) return fail("the file is larger than 1 GiB");
    if (binary) {
        // The container's own lengths, checked before the library reads by them.
        auto u32 = [&](size_t at) {
            // Reads four bytes at any alignment. It does no range check, so each use follows a
            // test that `at + 4` lies inside the file.
            std::uint32_t v;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        // 20 bytes are the 12-byte file header and the 8-byte header of the first chunk. The size
        // test stands first so that the comparison and the reads below stay inside the data.
        if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0)
            return fail("not a binary glTF file");
        if (u32(4) != 2) return fail("binary glTF version " + std::to_string(u32(4)) + " is not supported");
        // From here on the length in the header is the limit, not the number of bytes given. Extra
        // bytes after it are accepted.
        if (u32(8) > bytes.size()) return fail("the file is shorter than its header says (truncated?)");
        std::uint64_t jsonLen = u32(12);
        // The first chunk must be of the JSON kind and end within the stated length. `jsonLen` is
        // 64 bits wide so that adding 20 cannot wrap.
        if (u32(16) != 0x4E4F534Au || 20 + jsonLen > u32(8)) return fail("the JSON chunk is damaged");
        // Chunks start on multiples of four, so the JSON length is rounded up: 101 becomes 104 and
        // the next chunk header is at 124.
        std::uint64_t next = 20 + ((jsonLen + 3) & ~std::uint64_t{3});
        // A file may end after its JSON. The binary chunk is checked only if there is room for its
        // 8-byte header, which also keeps the read of its length in range.
        if (next + 8 <= u32(8)) {
            std::uint64_t binLen = u32(static_cast<size_t>(next));
            if (next + 8 + binLen > u32(8))
                return fail("the binary chunk runs past the end of the file (truncated?)");
        }
    }
    tg::Model g;
    tg::TinyGLTF loader;
    // Must be set before loading, because the load functions resolve external buffers and images
    // through these callbacks.
    loader.SetFsCallbacks(tg::FsCallbacks{&SafeFileExists, &SafeExpand, &SafeRead, &NoWrite, nullptr});
    loader.SetImageLoader(&KeepImageBytes, nullptr);
    std::string err, warn;
    bool ok = false;
    // Parsing may throw on malformed input. It is caught here so that callers see the usual false
    // with a reason.
    try {
        if (binary)
            ok = loader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(),
                                             static_cast<unsigned int>(bytes.size()), baseDir);
        else
            ok = loader.LoadASCIIFromString(&g, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<unsigned int>(bytes.size()), baseDir);
    } catch (const std::exception& e) {
        return fail(std::string("not a readable glTF file: ") + e.what());
    }
    // `err` may hold the lines that SafeRead wrote, each ending in a newline. The trailing ones
    // are cut so that the reason ends cleanly.
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
        return fail(err.empty() ? "not a readable glTF file" : err);
    }
    // Extensions the file merely uses are not looked at, since glTF expects such a file to load
    // without them. A required one may change what the data means, so it stops the load.
    for (const std::string& ext : g.extensionsRequired)
        if (ext != "KHR_materials_emissive_strength")  // ignoring it only dims emission
            return fail("the file needs the extension " + ext + ", which is not supported");
    Model out;

    // ---- textures and materials ----
    for (size_t i = 0; i < g.textures.size(); ++i) {
        const tg::Texture& t = g.textures[i];
        std::shared_ptr<Texture2D> tex;
        if (t.source >= 0 && t.source < static_cast<int>(g.images.size())) {
            const tg::Image& img = g.images[static_cast<size_t>(t.source)];
            // Empty when KeepImageBytes stored nothing. The bytes are then cut from the image's
            // buffer view below, and a view that does not fit its buffer leaves this empty.
            std::vector<std::uint8_t> encoded = img.image;
            if (encoded.empty() && img.bufferView >= 0 &&
                img.bufferView < static_cast<int>(g.bufferViews.size())) {
                const tg::BufferView& bv = g.bufferViews[static_cast<size_t>(img.bufferView)];
                if (bv.buffer >= 0 && bv.buffer < static_cast<int>(g.buffers.size()) &&
                    static_cast<std::uint64_t>(bv.byteOffset) + bv.byteLength <=
                        g.buffers[static_cast<size_t>(bv.buffer)].data.size()) {
                    const auto& data = g.buffers[static_cast<size_t>(bv.buffer)].data;
                    encoded.assign(data.begin() + static_cast<long>(bv.byteOffset),
                                   data.begin() + static_cast<long>(bv.byteOffset + bv.byteLength));
                }
            }
            tex = std::make_shared<Texture2D>(4, 4);
            // A picture that is absent or cannot be decoded costs only that texture: the
            // placeholder takes its place and the model still loads. A wrong image index is
            // treated more strictly and fails the file.
            if (encoded.empty() || !tex->LoadImage(encoded))
                tex = Texture2D::placeholderTexture();
            else
                tex->name = !img.name.empty() ? img.name : t.name;
        } else {
            return fail("texture " + std::to_string(i) + ": image " + std::to_string(t.source) +
                        " out of range");
        }
        // The placeholder does not belong to this model, so its wrap and filter settings are left
        // alone. A texture without a sampler (-1) keeps the defaults of Texture2D.
        if (t.sampler >= 0 && t.sampler < static_cast<int>(g.samplers.size()) && !tex->isPlaceholder()) {
            const tg::Sampler& s = g.samplers[static_cast<size_t>(t.sampler)];
            // One wrap mode serves the whole texture, and it comes from `wrapS`. Plain repeat
            // needs no branch and leaves the mode as it was created.
            if (s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE)
                tex->wrapMode = TextureWrapMode::Clamp;
            else if (s.wrapS == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT)
                tex->wrapMode = TextureWrapMode::Mirror;
            if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) tex->filterMode = FilterMode::Point;
        } else if (t.sampler >= static_cast<int>(g.samplers.size())) {
            return fail("texture " + std::to_string(i) + ": sampler " + std::to_string(t.sampler) +
                        " out of range");
        }
        // One entry is added per texture in the file, placeholder or not, so the file's texture
        // indices work directly on `out.textures`.
        out.textures.push_back(std::move(tex));
    }
    auto textureAt = [&](int index, const std::string& what, std::shared_ptr<Texture2D>& tex) {
        // A negative index means the material has no such map. That is a success, and `tex` stays
        // as the caller set it.
        if (index < 0) return true;
        if (index >= static_cast<int>(out.textures.size()))
            return fail(what + ": texture " + std::to_string(index) + " out of range");
        tex = out.textures[static_cast<size_t>(index)];
        return true;
    };
    for (size_t i = 0; i < g.materials.size(); ++i) {
        const tg::Material& gm = g.materials[i];
        std::string what = "material " + std::to_string(i);
        // A material may stand for one of ours by resource path (extras {"material": path}).
        if (gm.extras.IsObject() && gm.extras.Has("material") && gm.extras.Get("material").IsString()) {
            // The rest of the file's material is ignored in this case. An entry is still added
            // before moving on, so material indices keep matching those in the primitives.
            out.materials.push_back(
                Material::LoadOrPlaceholder(gm.extras.Get("material").Get<std::string>()));
            continue;
        }
        // Only BLEND changes the shader. MASK stays on the opaque one and is switched on by a
        // keyword further down.
        bool blend = gm.alphaMode == "BLEND";
        auto mat = std::make_shared<Material>(Shader::Find(blend ? "Lit/Transparent" : "Lit"));
        mat->name = gm.name.empty() ? what : gm.name;
        const auto& pbr = gm.pbrMetallicRoughness;
        mat->set_color(ColorOf(pbr.baseColorFactor, Color::white()));
        // A non-finite factor becomes 1, the glTF default. This has to come before the clamp,
        // which would let a NaN through.
        float metallic = std::isfinite(pbr.metallicFactor) ? static_cast<float>(pbr.metallicFactor) : 1.0f;
        float roughness = std::isfinite(pbr.roughnessFactor) ? static_cast<float>(pbr.roughnessFactor) : 1.0f;
        mat->SetFloat("_Metallic", std::clamp(metallic, 0.0f, 1.0f));
        // The shader property runs the other way from the file: roughness 0.25 is stored as 0.75.
        mat->SetFloat("_Glossiness", 1.0f - std::clamp(roughness, 0.0f, 1.0f));
        // The emissive entry must stay last. `tex` is cleared on each pass, and what it holds
        // after the loop decides below whether emission is switched on.
        const std::pair<int, const char*> maps[] = {{pbr.baseColorTexture.index, "_MainTex"},
                                                    {pbr.metallicRoughnessTexture.index, "_MetallicGlossMap"},
                                                    {gm.normalTexture.index, "_BumpMap"},
                                                    {gm.occlusionTexture.index, "_OcclusionMap"},
                                                    {gm.emissiveTexture.index, "_EmissionMap"}};
        std::shared_ptr<Texture2D> tex;
        for (const auto& [index, slot] : maps) {
            tex = nullptr;
            if (!textureAt(index, what, tex)) return false;
            if (tex) mat->SetTexture(slot, tex);
        }
        // `tex` is the emission map now.
        Color e = ColorOf(gm.emissiveFactor, Color::black());
        e.a = 1.0f;
        // A map alone is enough to enable emission, even with a black factor. With neither a
        // colour above zero nor a map the keyword stays off.
        if (e.r > 0.0f || e.g > 0.0f || e.b > 0.0f || tex) {
            mat->SetColor("_EmissionColor", e);
            mat->EnableKeyword("_EMISSION");
        }
        if (gm.alphaMode == "MASK") {
            mat->EnableKeyword("_ALPHATEST_ON");
            mat->SetFloat("_Cutoff",
                          std::isfinite(gm.alphaCutoff) ? static_cast<float>(gm.alphaCutoff) : 0.5f);
        }
        // Set only for double-sided materials. Others keep the value their shader starts with.
        if (gm.doubleSided) mat->SetFloat("_Cull", 0.0f);
        out.materials.push_back(std::move(mat));
    }

    // ---- meshes ----
    for (size_t mi = 0; mi < g.meshes.size(); ++mi) {
        const tg::Mesh& gmesh = g.meshes[mi];
        std::string meshWhat = "mesh " + std::to_string(mi);
        auto mesh = std::make_shared<Mesh>();
        mesh->name = gmesh.name.empty() ? "mesh" + std::to_string(mi) : gmesh.name;
        ModelMesh mm;
        // One sub-mesh per primitive, in the same order. The count is set ahead of the
        // SetTriangles calls, which name sub-meshes by number.
        mesh->set_subMeshCount(static_cast<int>(gmesh.primitives.size()));
        if (gmesh.primitives.empty()) return fail(meshWhat + ": no primitives");
        // All primitives of a mesh go into one set of vertex lists. If one of them has, say,
        // colours, the others must be padded so that each list in use stays as long as `vertices`.
        // These flags show which lists are needed before the first vertex is added.
        bool anyNormals = false, allNormals = true, anyTangents = false, anyUv = false, anyUv2 = false,
             anyColors = false, anySkin = false;
        for (const auto& p : gmesh.primitives) {
            bool n = p.attributes.count("NORMAL") > 0;
            anyNormals |= n;
            allNormals &= n;
            anyTangents |= p.attributes.count("TANGENT") > 0;
            anyUv |= p.attributes.count("TEXCOORD_0") > 0;
            anyUv2 |= p.attributes.count("TEXCOORD_1") > 0;
            anyColors |= p.attributes.count("COLOR_0") > 0;
            anySkin |= p.attributes.count("JOINTS_0") > 0;
        }
        // Triangles wait here until all primitives have added their vertices, then go to the mesh
        // in one pass.
        std::vector<std::vector<std::uint32_t>> subs;
        // Primitives that share their vertex streams share the vertices (sub-meshes of one list).
        std::vector<std::tuple<std::map<std::string, int>, std::uint32_t, size_t>> shared;
        for (size_t pi = 0; pi < gmesh.primitives.size(); ++pi) {
            const tg::Primitive& p = gmesh.primitives[pi];
            std::string what = meshWhat + " primitive " + std::to_string(pi);
            // tinygltf leaves the mode at -1 when the file gives none, and glTF's default is
            // triangles.
            if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
                return fail(what + ": drawing mode " + std::to_string(p.mode) +
                            " is not supported (triangles only)");
            auto pos = p.attributes.find("POSITION");
            if (pos == p.attributes.end()) return fail(what + ": no POSITION");
            std::vector<float> f;
            size_t n = 0;
            // Where this primitive's vertices begin in the shared lists. Its own indices count
            // from 0, so with a base of 100 the index 5 becomes 105.
            auto base = static_cast<std::uint32_t>(mesh->vertices.size());
            bool reuse = false;
            // Equal attribute maps name the same accessors and therefore the same vertices. Two
            // primitives over one set of 1000 vertices leave 1000 in the mesh, not 2000, and
            // differ only in their triangles.
            for (const auto& [attrs, b, count] : shared)
                if (attrs == p.attributes) {
                    base = b;
                    n = count;
                    reuse = true;
                }
            if (!reuse) {
                if (!Floats(g, pos->second, 3, what + " POSITION", f, n, error)) return false;
                // The limit on a single accessor does not bound their sum, so the mesh total is
                // checked again before anything is added.
                if (static_cast<std::uint64_t>(base) + n > (1u << 24))
                    return fail(meshWhat + ": too many vertices");
                for (size_t i = 0; i < n; ++i)
                    mesh->vertices.push_back(MirrorPoint(f[i * 3], f[i * 3 + 1], f[i * 3 + 2]));
                // Adds exactly `n` entries to one list, either converted by `put` or padded by
                // `fallback`. POSITION is read before it is called, because that is what sets `n`.
                auto stream = [&](const char* name, int comps, auto put, auto fallback) -> bool {
                    auto it = p.attributes.find(name);
                    if (it == p.attributes.end()) {
                        for (size_t i = 0; i < n; ++i) fallback();
                        return true;
                    }
                    std::vector<float> a;
                    size_t count = 0;
                    if (!Floats(g, it->second, comps, what + " " + name, a, count, error)) return false;
                    // A stream of another length would shift the entries of this and later
                    // primitives against their positions.
                    if (count != n)
                        return fail(what + ": " + name + " has " + std::to_string(count) + " elements for " +
                                    std::to_string(n) + " vertices");
                    for (size_t i = 0; i < n; ++i) put(&a[i * static_cast<size_t>(comps)]);
                    return true;
                };
                if (anyNormals &&
                    !stream(
                        "NORMAL", 3,
                        [&](const float* v) { mesh->normals.push_back(MirrorPoint(v[0], v[1], v[2])); },
                        [&] { mesh->normals.push_back(Vector3::zero()); }))
                    return false;
                // The bitangent comes from the cross product of normal and tangent times w.
                // Mirroring reverses the sign of that product, so w is negated along with x.
                if (anyTangents &&
                    !stream(
                        "TANGENT", 4,
                        [&](const float* v) { mesh->tangents.push_back(Vector4(-v[0], v[1], v[2], -v[3])); },
                        [&] { mesh->tangents.push_back(Vector4(1, 0, 0, 1)); }))
                    return false;
                // The file measures v from the top of the image, and here it runs from the bottom,
                // so 0.25 becomes 0.75. The second set below is turned the same way.
                if (anyUv && !stream(
                                 "TEXCOORD_0", 2,
                                 [&](const float* v) { mesh->uv.push_back(Vector2(v[0], 1.0f - v[1])); },
                                 [&] { mesh->uv.push_back(Vector2::zero()); }))
                    return false;
                if (anyUv2 && !stream(
                                  "TEXCOORD_1", 2,
                                  [&](const float* v) { mesh->uv2.push_back(Vector2(v[0], 1.0f - v[1])); },
                                  [&] { mesh->uv2.push_back(Vector2::zero()); }))
                    return false;
                // Colours may have three or four components, so the accessor's type is looked at
                // first. A bad index or another type leaves `comps` at 4, and `stream` then
                // reports the error.
                if (anyColors) {
                    auto it = p.attributes.find("COLOR_0");
                    int comps = 4;
                    if (it != p.attributes.end() && it->second >= 0 &&
                        it->second < static_cast<int>(g.accessors.size()))
                        comps = ComponentsOf(g.accessors[static_cast<size_t>(it->second)].type) == 3 ? 3 : 4;
                    if (!stream(
                            "COLOR_0", comps,
                            [&](const float* v) {
                                mesh->colors.push_back(Color(v[0], v[1], v[2], comps == 4 ? v[3] : 1.0f));
                            },
                            [&] { mesh->colors.push_back(Color::white()); }))
                        return false;
                }
                // Only the first joint and weight set is read, so at most four bones move a
                // vertex. A primitive without joints inside a skinned mesh is tied fully to bone
                // 0, which keeps `boneWeights` as long as `vertices`.
                if (anySkin) {
                    auto ji = p.attributes.find("JOINTS_0");
                    auto wi = p.attributes.find("WEIGHTS_0");
                    if (ji == p.attributes.end()) {
                        for (size_t i = 0; i < n; ++i)
                            mesh->boneWeights.push_back(BoneWeight{{0, 0, 0, 0}, {1, 0, 0, 0}});
                    } else {
                        // Joint numbers say nothing without their weights, so a file that has only
                        // the joints is refused.
                        if (wi == p.attributes.end()) return fail(what + ": JOINTS_0 without WEIGHTS_0");
                        AccessorView jv;
                        if (!View(g, ji->second, what + " JOINTS_0", jv, error)) return false;
                        if (jv.components != 4 ||
                            (jv.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                             jv.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT))
                            return fail(what + ": JOINTS_0 must be four unsigned bytes or shorts");
                        std::vector<float> w;
                        size_t wc = 0;
                        if (!Floats(g, wi->second, 4, what + " WEIGHTS_0", w, wc, error)) return false;
                        // Both lists are indexed by vertex in the loop below, so their lengths
                        // must be equal to `n` before it starts.
                        if (jv.count != n || wc != n)
                            return fail(what + ": joints or weights do not match the vertex count");
                        for (size_t i = 0; i < n; ++i) {
                            BoneWeight bw;
                            float sum = 0.0f;
                            for (int k = 0; k < 4; ++k) {
                                bw.boneIndex[k] = static_cast<int>(Component(jv, i, k));
                                // A negative weight counts as 0, and it is raised before it enters
                                // the sum.
                                bw.weight[k] = std::max(0.0f, w[i * 4 + static_cast<size_t>(k)]);
                                sum += bw.weight[k];
                            }
                            // Weights are scaled to add up to 1: 2, 1, 1, 0 becomes 0.5, 0.25,
                            // 0.25, 0. If they are all practically zero the division would blow
                            // up, so the vertex follows bone 0 instead.
                            if (sum > 1e-6f)
                                for (float& x : bw.weight) x /= sum;
                            else
                                bw = BoneWeight{{0, 0, 0, 0}, {1, 0, 0, 0}};
                            mesh->boneWeights.push_back(bw);
                        }
                    }
                }
                // Recorded once all streams are in, so a later primitive that matches can use the
                // whole range from `base`.
                shared.emplace_back(p.attributes, base, n);
            }
            std::vector<std::uint32_t> tris;
            // A primitive without indices uses its vertices in order, three to a triangle.
            if (p.indices >= 0) {
                AccessorView iv;
                if (!View(g, p.indices, what + " indices", iv, error)) return false;
                if (iv.components != 1 || (iv.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                                           iv.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                                           iv.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
                    return fail(what + ": indices must be unsigned integers");
                tris.resize(iv.count);
                for (size_t i = 0; i < iv.count; ++i) {
                    std::uint32_t idx = Index(iv, i);
                    // Compared with this primitive's own count before `base` is added. Checking
                    // the sum against the whole mesh would let an index reach vertices of another
                    // primitive.
                    if (idx >= n)
                        return fail(what + ": index " + std::to_string(idx) + " out of range of " +
                                    std::to_string(n) + " vertices");
                    tris[i] = base + idx;
                }
            } else {
                tris.resize(n);
                for (size_t i = 0; i < n; ++i) tris[i] = base + static_cast<std::uint32_t>(i);
            }
            // Seven indices, for example, would leave one over after two triangles. The swap below
            // and the mesh both work on whole triangles.
            if (tris.size() % 3 != 0) return fail(what + ": index count is not a multiple of 3");
            // Mirroring turned the faces inside out: swap two corners back.
            for (size_t i = 0; i + 2 < tris.size(); i += 3) std::swap(tris[i + 1], tris[i + 2]);
            subs.push_back(std::move(tris));
            // A primitive without a material has -1, which passes this test and is stored as it
            // is.
            if (p.material >= static_cast<int>(out.materials.size()))
                return fail(what + ": material " + std::to_string(p.material) + " out of range");
            // Runs parallel to the sub-meshes: entry `k` is the material index for sub-mesh `k`.
            mm.materials.push_back(p.material);
        }
        for (size_t s = 0; s < subs.size(); ++s)
            mesh->SetTriangles(std::move(subs[s]), static_cast<int>(s), false);
        // If even one primitive came without normals, its vertices hold zero padding, so normals
        // are computed for the mesh. This needs the triangles set just above.
        if (!allNormals) mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        mm.mesh = std::move(mesh);
        out.meshes.push_back(std::move(mm));
    }

    // ---- nodes ----
    size_t nodeCount = g.nodes.size();
    // Sized before the loop because a node writes `parent` into its children, which may come later
    // in the list. It also keeps the reference `n` valid.
    out.nodes.resize(nodeCount);
    for (size_t i = 0; i < nodeCount; ++i) {
        const tg::Node& gn = g.nodes[i];
        ModelNode& n = out.nodes[i];
        std::string what = "node " + std::to_string(i);
        n.name = gn.name.empty() ? "node" + std::to_string(i) : gn.name;
        // At this point `out.meshes` still matches the file's meshes one to one. Copies for skins
        // are appended later, after the node indices have been checked. -1 means no mesh, and
        // likewise no skin below.
        if (gn.mesh >= static_cast<int>(out.meshes.size()))
            return fail(what + ": mesh " + std::to_string(gn.mesh) + " out of range");
        if (gn.skin >= static_cast<int>(g.skins.size()))
            return fail(what + ": skin " + std::to_string(gn.skin) + " out of range");
        n.mesh = gn.mesh;
        n.skin = gn.skin;
        auto finite = [](const std::vector<double>& v) {
            return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
        };
        // Tested for both forms, matrix and separate values, before either is converted.
        if (!finite(gn.translation) || !finite(gn.rotation) || !finite(gn.scale) || !finite(gn.matrix))
            return fail(what + ": a transform value is not a finite number");
        // A node has either a matrix or separate values. The matrix is mirrored first and then
        // split into position, scale and rotation. Those three cannot express a shear, so one in
        // the file is not kept.
        if (gn.matrix.size() == 16) {
            Matrix4x4 m;
            for (int k = 0; k < 16; ++k) m[k] = static_cast<float>(gn.matrix[static_cast<size_t>(k)]);
            m = MirrorMatrix(m);
            n.position = m.GetPosition();
            n.scale = m.lossyScale();
            n.rotation = m.rotation();
        } else {
            if (gn.translation.size() == 3)
                n.position =
                    MirrorPoint(static_cast<float>(gn.translation[0]), static_cast<float>(gn.translation[1]),
                                static_cast<float>(gn.translation[2]));
            // The length is brought back to 1, since values in the file may be slightly off after
            // rounding.
            if (gn.rotation.size() == 4)
                n.rotation = Quaternion::Normalize(
                    MirrorRotation(static_cast<float>(gn.rotation[0]), static_cast<float>(gn.rotation[1]),
                                   static_cast<float>(gn.rotation[2]), static_cast<float>(gn.rotation[3])));
            // Scale needs no mirroring: the sign flips of x on either side of a diagonal matrix
            // cancel.
            if (gn.scale.size() == 3)
                n.scale = Vector3(static_cast<float>(gn.scale[0]), static_cast<float>(gn.scale[1]),
                                  static_cast<float>(gn.scale[2]));
        }
        // A list without exactly three or four numbers above leaves the node's default value, and
        // a node without children simply skips this loop.
        for (int c : gn.children) {
            if (c < 0 || c >= static_cast<int>(nodeCount))
                return fail(what + ": child " + std::to_string(c) + " out of range");
            // A parent that is already set means the child was listed before, by another node or
            // twice by this one. Naming itself as a child is caught by the second half of the
            // test.
            if (out.nodes[static_cast<size_t>(c)].parent >= 0 || static_cast<size_t>(c) == i)
                return fail(what + ": node " + std::to_string(c) + " has more than one parent");
            out.nodes[static_cast<size_t>(c)].parent = static_cast<int>(i);
            n.children.push_back(c);
        }
    }
    // Every chain of parents must end: a cycle has no root.
    for (size_t i = 0; i < nodeCount; ++i) {
        int at = static_cast<int>(i);
        // The one-parent rule does not exclude a ring: nodes 0 and 1 may name each other as child,
        // and then neither has a root above it. A chain without a ring ends within `nodeCount`
        // steps, so going beyond that proves a cycle. Later walks up the parents depend on this.
        for (size_t steps = 0; at >= 0; ++steps) {
            if (steps > nodeCount) return fail("node " + std::to_string(i) + " is part of a cycle");
            at = out.nodes[static_cast<size_t>(at)].parent;
        }
    }
    // Without a default scene the first one is used.
    int scene = g.defaultScene >= 0 ? g.defaultScene : 0;
    if (!g.scenes.empty()) {
        if (scene >= static_cast<int>(g.scenes.size()))
            return fail("scene " + std::to_string(scene) + " out of range");
        // Only the chosen scene supplies roots. Nodes outside it stay in `out.nodes`, because
        // skins and animations address nodes by their index in the file.
        for (int r : g.scenes[static_cast<size_t>(scene)].nodes) {
            if (r < 0 || r >= static_cast<int>(nodeCount))
                return fail("scene node " + std::to_string(r) + " out of range");
            if (out.nodes[static_cast<size_t>(r)].parent >= 0)
                return fail("scene node " + std::to_string(r) + " is not a root");
            // A root listed twice is taken once.
            if (std::find(out.roots.begin(), out.roots.end(), r) == out.roots.end()) out.roots.push_back(r);
        }
    } else {
        // A file without scenes gets each parentless node as a root.
        for (size_t i = 0; i < nodeCount; ++i)
            if (out.nodes[i].parent < 0) out.roots.push_back(static_cast<int>(i));
    }

    // ---- skins ----
    for (size_t si = 0; si < g.skins.size(); ++si) {
        const tg::Skin& gs = g.skins[si];
        std::string what = "skin " + std::to_string(si);
        if (gs.joints.empty()) return fail(what + ": no joints");
        // Checked for each skin in the file, including one that no node uses.
        if (static_cast<int>(gs.joints.size()) > kMaxBones)
            return fail(what + ": " + std::to_string(gs.joints.size()) + " bones, more than the limit of " +
                        std::to_string(kMaxBones));
        ModelSkin s;
        s.name = gs.name;
        for (int j : gs.joints) {
            if (j < 0 || j >= static_cast<int>(nodeCount))
                return fail(what + ": joint node " + std::to_string(j) + " out of range");
            // The order must be kept: a vertex's `boneIndex` is a position in this list, not a
            // node number.
            s.joints.push_back(j);
        }
        if (gs.skeleton >= static_cast<int>(nodeCount)) return fail(what + ": skeleton node out of range");
        // May be negative, which means that the file names no skeleton root.
        s.skeleton = gs.skeleton;
        out.skins.push_back(std::move(s));
    }
    // Each skinned mesh carries its skin's bind poses: a mesh shared by nodes of different
    // skins is copied per skin.
    for (size_t i = 0; i < nodeCount; ++i) {
        ModelNode& n = out.nodes[i];
        // Needs both a skin and a mesh. Either one alone has no bind poses to attach.
        if (n.skin < 0 || n.mesh < 0) continue;
        const tg::Skin& gs = g.skins[static_cast<size_t>(n.skin)];
        size_t joints = gs.joints.size();
        // Identity for each joint is what glTF prescribes when the file has no inverse bind
        // matrices.
        std::vector<Matrix4x4> bind(joints, Matrix4x4::identity());
        if (gs.inverseBindMatrices >= 0) {
            std::vector<float> f;
            size_t count = 0;
            if (!Floats(g, gs.inverseBindMatrices, 16,
                        "skin " + std::to_string(n.skin) + " inverse bind matrices", f, count, error))
                return false;
            // Extra matrices are allowed and ignored: 40 joints accept 41 matrices but not 39.
            if (count < joints)
                return fail("skin " + std::to_string(n.skin) + ": fewer bind matrices than joints");
            for (size_t j = 0; j < joints; ++j) {
                Matrix4x4 m;
                for (int k = 0; k < 16; ++k) m[k] = f[j * 16 + static_cast<size_t>(k)];
                // Converted like the node transforms and vertices, because skinning multiplies
                // them together and they must share one handedness.
                bind[j] = MirrorMatrix(m);
            }
        }
        ModelMesh& mm = out.meshes[static_cast<size_t>(n.mesh)];
        if (mm.mesh->boneWeights.empty())
            return fail("node " + std::to_string(i) + ": skinned, but its mesh has no JOINTS_0");
        // Joint indices can be checked only now, since the same mesh may be used with skins of
        // different sizes. An index whose weight is 0 has no effect on the vertex and may be any
        // number.
        for (const BoneWeight& bw : mm.mesh->boneWeights)
            for (int k = 0; k < 4; ++k)
                if (bw.weight[k] > 0.0f && bw.boneIndex[k] >= static_cast<int>(joints))
                    return fail("node " + std::to_string(i) + ": joint index " +
                                std::to_string(bw.boneIndex[k]) + " out of range of " +
                                std::to_string(joints) + " bones");
        // The first skin to reach a mesh writes its bind poses in place, and later nodes with
        // equal ones share that mesh. A node whose poses differ gets a copy, so the earlier node
        // keeps its own.
        if (!mm.mesh->bindposes.empty() && mm.mesh->bindposes != bind) {
            ModelMesh copy = mm;
            // ModelMesh holds a pointer, so copying it alone would still share the mesh. The Mesh
            // itself is duplicated before its bind poses change.
            copy.mesh = std::make_shared<Mesh>(*mm.mesh);
            copy.mesh->bindposes = bind;
            // This may move the elements of `out.meshes`, so `mm` must not be used after it.
            out.meshes.push_back(std::move(copy));
            n.mesh = static_cast<int>(out.meshes.size()) - 1;
        } else {
            mm.mesh->bindposes = bind;
        }
    }

    // ---- clips ----
    out.nodes.shrink_to_fit();
    for (size_t ai = 0; ai < g.animations.size(); ++ai) {
        const tg::Animation& ga = g.animations[ai];
        std::string what = "animation " + std::to_string(ai);
        auto clip = std::make_shared<AnimationClip>();
        clip->name = ga.name.empty() ? "clip" + std::to_string(ai) : ga.name;
        for (size_t ci = 0; ci < ga.channels.size(); ++ci) {
            const tg::AnimationChannel& ch = ga.channels[ci];
            std::string cw = what + " channel " + std::to_string(ci);
            // Skipped before the other checks, so a file with such channels still loads and its
            // remaining channels play.
            if (ch.target_path == "weights") continue;  // morph targets are not played
            if (ch.target_node < 0 || ch.target_node >= static_cast<int>(nodeCount))
                return fail(cw + ": node " + std::to_string(ch.target_node) + " out of range");
            if (ch.sampler < 0 || ch.sampler >= static_cast<int>(ga.samplers.size()))
                return fail(cw + ": sampler " + std::to_string(ch.sampler) + " out of range");
            const tg::AnimationSampler& sm = ga.samplers[static_cast<size_t>(ch.sampler)];
            AnimationTrack t;
            // A track finds its node by path, not by index. This needs the names and parents,
            // which is why clips come after the nodes.
            t.path = out.NodePath(ch.target_node);
            // Position and scale have three components. The rotation branch raises this to four,
            // and the read of the values below goes by it.
            int comps = 3;
            if (ch.target_path == "translation")
                t.property = TrackProperty::Position;
            else if (ch.target_path == "rotation")
                t.property = TrackProperty::Rotation, comps = 4;
            else if (ch.target_path == "scale")
                t.property = TrackProperty::Scale;
            else
                return fail(cw + ": unknown target \"" + ch.target_path + "\"");
            // Any other text, as well as none, is taken as linear, the glTF default.
            if (sm.interpolation == "STEP")
                t.interpolation = TrackInterpolation::Step;
            else if (sm.interpolation == "CUBICSPLINE")
                t.interpolation = TrackInterpolation::CubicSpline;
            else
                t.interpolation = TrackInterpolation::Linear;
            size_t keys = 0, values = 0;
            std::vector<float> f;
            if (!Floats(g, sm.input, 1, cw + " times", t.times, keys, error)) return false;
            // Two keys may share a time, but none may go back: 0, 0.5, 0.5 passes and 0, 0.5, 0.4
            // does not.
            for (size_t k = 0; k < keys; ++k)
                if (t.times[k] < 0.0f || (k > 0 && t.times[k] < t.times[k - 1]))
                    return fail(cw + ": key times must not be negative and must not go back");
            if (!Floats(g, sm.output, comps, cw + " values", f, values, error)) return false;
            // A cubic spline stores three entries per key: the incoming tangent, the value and the
            // outgoing tangent. Five keys then need 15 entries, where the other modes need 5.
            size_t per = t.interpolation == TrackInterpolation::CubicSpline ? 3 : 1;
            if (keys == 0 || values != keys * per)
                return fail(cw + ": " + std::to_string(values) + " values for " + std::to_string(keys) +
                            " keys");
            // Tangents of a cubic spline pass through here like values, and mirroring them the
            // same way is right because it only changes signs. Rotations are not normalized for
            // the same reason: a tangent does not have length 1.
            for (size_t k = 0; k < values; ++k) {
                const float* v = &f[k * static_cast<size_t>(comps)];
                if (t.property == TrackProperty::Rotation) {
                    Quaternion q = MirrorRotation(v[0], v[1], v[2], v[3]);
                    t.values.push_back(ToVector4(q));
                } else if (t.property == TrackProperty::Position) {
                    t.values.push_back(Vector4(MirrorPoint(v[0], v[1], v[2])));
                } else {
                    t.values.push_back(Vector4(v[0], v[1], v[2], 0.0f));
                }
            }
            clip->tracks.push_back(std::move(t));
        }
        // Comes after the channel loop so that all tracks are counted.
        clip->RecalculateLength();
        // A clip is kept even if all its channels were skipped, so clip numbers stay those of the
        // file.
        out.clips.push_back(std::move(clip));
    }

    // The assignment below replaces this whole object, so its own name and path are carried over
    // into `out` first.
    out.name = name;
    out.path = path;
    *this = out;
    return true;
}

}  // namespace engine
