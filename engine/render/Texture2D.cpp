/*
 * Keeps an image as a CPU pixel array and mirrors it lazily into a GL texture. Writes such as
 * SetPixel and Fill touch only the array; Apply then raises version_, and nativeTexture uploads
 * when that differs from the version it last sent. LoadImage, Reinitialize and set_mipChain raise
 * the version themselves. The content loaders at the end find and decode files, and decide whether
 * a failure gives null or a magenta placeholder.
 */
#include "engine/render/Texture2D.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/GraphicsDevice.h"

namespace engine {

Vector2 Texture::texelSize() const {
    int w = width(), h = height();
    return {w > 0 ? 1.0f / static_cast<float>(w) : 0.0f, h > 0 ? 1.0f / static_cast<float>(h) : 0.0f};
}

namespace {

// Maps a coordinate into 0..size-1. With size 4, -1 becomes 3 under Repeat and 0 under the other
// modes, while 4 becomes 0 under Repeat and 3 under the others.
int WrapCoord(int v, int size, TextureWrapMode mode) {
    if (size <= 0) return 0;
    switch (mode) {
        case TextureWrapMode::Repeat: {
            // The remainder takes the sign of v in C++ (-1 % 4 is -1), so negatives are shifted up
            // by one period.
            int m = v % size;
            return m < 0 ? m + size : m;
        }
        case TextureWrapMode::Mirror: {
            int period = size * 2;
            int m = v % period;
            if (m < 0) m += period;
            // The second half of the period runs backwards: for size 4, m = 5 gives 8 - 1 - 5 = 2.
            return m < size ? m : period - 1 - m;
        }
        case TextureWrapMode::MirrorOnce: {
            // Reflects once about the left edge, so -1 reads 0 and -3 reads 2; the clamp then
            // holds anything farther out at the last pixel.
            int m = v < 0 ? -v - 1 : v;
            return std::clamp(m, 0, size - 1);
        }
        case TextureWrapMode::Clamp:
            break;
    }
    return std::clamp(v, 0, size - 1);
}

struct Shared {
    std::shared_ptr<Texture2D> white, black, placeholder;
};
// Built on first use, so code that runs during static initialisation can already ask for a shared
// texture.
Shared& SharedTextures() {
    static Shared s;
    return s;
}

std::shared_ptr<Texture2D> MakeSolid(Color c, const char* name) {
    auto t = std::make_shared<Texture2D>(4, 4);
    t->Fill(c);
    t->name = name;
    t->Apply();
    return t;
}

}  // namespace

// Negative sizes become zero. A texture without area has an empty pixels_, which the readers test
// before indexing.
Texture2D::Texture2D(int w, int h, TextureFormat format, bool mipChain)
    : width_(std::max(0, w)), height_(std::max(0, h)), format_(format), mipChain_(mipChain) {
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color32(0, 0, 0, 0));
}

Texture2D::~Texture2D() {
    // A GL name has meaning only in the context that created it, so its generation is passed
    // along.
    GraphicsDevice::Delete(GpuObject::Texture, glName_, glContext_);
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (pixels_.empty()) return Color32(0, 0, 0, 0);
    x = WrapCoord(x, width_, wrapMode);
    y = WrapCoord(y, height_, wrapMode);
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

Color Texture2D::GetPixel(int x, int y) const {
    return GetPixel32(x, y);
}

// Pixel centres lie at half steps, hence the 0.5 offset: on a texture 4 wide, u = 0.5 gives fx =
// 1.5, an equal mix of columns 1 and 2. Neighbours beyond an edge follow wrapMode through
// GetPixel.
Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (pixels_.empty()) return Color::clear();
    float fx = u * static_cast<float>(width_) - 0.5f;
    float fy = v * static_cast<float>(height_) - 0.5f;
    // Floor rather than a plain cast, which rounds towards zero: u = 0 gives fx = -0.5, so x0 must
    // be -1 with tx 0.5, not 0 with tx -0.5.
    int x0 = static_cast<int>(std::floor(fx));
    int y0 = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    Color a = Color::LerpUnclamped(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
    Color b = Color::LerpUnclamped(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
    return Color::LerpUnclamped(a, b, ty);
}

void Texture2D::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = Color32(c);
}

std::vector<Color> Texture2D::GetPixels() const {
    return std::vector<Color>(pixels_.begin(), pixels_.end());
}

std::vector<Color32> Texture2D::GetPixels32() const {
    return pixels_;
}

void Texture2D::SetPixels(const std::vector<Color>& colors) {
    if (colors.size() != pixels_.size()) {
        Log::Error("[Texture2D] SetPixels: " + std::to_string(colors.size()) + " colours for a " +
                   std::to_string(width_) + "x" + std::to_string(height_) + " texture");
        return;
    }
    std::transform(colors.begin(), colors.end(), pixels_.begin(), [](Color c) { return Color32(c); });
}

void Texture2D::SetPixels32(const std::vector<Color32>& colors) {
    if (colors.size() != pixels_.size()) {
        Log::Error("[Texture2D] SetPixels32: " + std::to_string(colors.size()) + " colours for a " +
                   std::to_string(width_) + "x" + std::to_string(height_) + " texture");
        return;
    }
    pixels_ = colors;
}

void Texture2D::SetPixels(int x, int y, int bw, int bh, const std::vector<Color>& colors) {
    // The sign tests come before the casts to size_t, which would turn a negative size into a huge
    // one. A block that sticks out is refused whole, not clipped.
    if (bw < 0 || bh < 0 || colors.size() != static_cast<size_t>(bw) * static_cast<size_t>(bh) || x < 0 ||
        y < 0 || x + bw > width_ || y + bh > height_) {
        Log::Error("[Texture2D] SetPixels: block out of range or wrong colour count");
        return;
    }
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i)
            SetPixel(x + i, y + j,
                     colors[static_cast<size_t>(j) * static_cast<size_t>(bw) + static_cast<size_t>(i)]);
}

void Texture2D::Fill(Color c) {
    std::fill(pixels_.begin(), pixels_.end(), Color32(c));
}

void Texture2D::set_mipChain(bool on) {
    if (mipChain_ == on) return;
    mipChain_ = on;
    // The new version forces a full pass in nativeTexture, which builds the mipmaps and also picks
    // the minifying filter again; the filter check there does not look at mipChain_.
    ++version_;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    (void)updateMipmaps;  // mipmaps follow mipChain on upload
    ++version_;
    // Clears only the flag; the pixel array stays in memory and is still what nativeTexture
    // uploads from.
    if (makeNoLongerReadable) readable_ = false;
}

bool Texture2D::Reinitialize(int w, int h) {
    // Multiplies in 64 bits, since 65536 x 65536 would overflow an int. The cap is 2^28 pixels,
    // and a refused size leaves the texture untouched.
    if (w < 0 || h < 0 || static_cast<long long>(w) * h > (1LL << 28)) return false;
    width_ = w;
    height_ = h;
    pixels_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), Color32(0, 0, 0, 0));
    ++version_;
    return true;
}

// Works in two stages: the header is read and its size checked, then the pixels are decoded.
// Members change only after decoding has succeeded, which is how a failure keeps the old image.
bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable) {
    auto fail = [&](const std::string& why) {
        Log::Error("[Texture2D] cannot decode image" + (path.empty() ? std::string() : " \"" + path + "\"") +
                   ": " + why);
        return false;
    };
    if (bytes.empty()) return fail("no data");
    // The decoder takes the length as an int.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("too large");
    int w = 0, h = 0, channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return fail(stbi_failure_reason());
    // Refuse sizes whose pixel buffer would be absurd before decoding anything.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return fail("unsupported size");
    // The final 4 asks for RGBA output whatever the file holds; channels still reports the file's
    // own count.
    stbi_uc* decoded = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
    if (!decoded) return fail(stbi_failure_reason());
    width_ = w;
    height_ = h;
    pixels_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Files store rows top to bottom; ours run bottom to top.
    for (int y = 0; y < h; ++y) {
        // With h = 4, our row 0 is read from file row 3.
        const stbi_uc* row = decoded + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4;
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = row + static_cast<size_t>(x) * 4;
            pixels_[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                Color32(p[0], p[1], p[2], p[3]);
        }
    }
    stbi_image_free(decoded);
    // Records what the file held, not the storage: pixels_ has four channels either way.
    format_ = channels == 3 ? TextureFormat::RGB24 : TextureFormat::RGBA32;
    Apply(true, markNonReadable);
    return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<std::uint8_t> out;
    if (width_ <= 0 || height_ <= 0) return out;
    std::vector<std::uint8_t> flipped(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    for (int y = 0; y < height_; ++y) {
        // Flips the rows back, because PNG stores the top row first.
        const Color32* src = &pixels_[static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(width_)];
        std::memcpy(&flipped[static_cast<size_t>(y) * static_cast<size_t>(width_) * 4], src,
                    static_cast<size_t>(width_) * 4);
    }
    // The writer takes a plain function pointer, so the lambda captures nothing and the output
    // vector travels through ctx.
    auto write = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        auto* b = static_cast<std::uint8_t*>(data);
        v->insert(v->end(), b, b + size);
    };
    // The callback may already have appended data when the write fails, so partial output is
    // dropped.
    if (!stbi_write_png_to_func(write, &out, width_, height_, 4, flipped.data(), width_ * 4)) out.clear();
    return out;
}

// Goes from name to pixels to sampling state, doing only the steps that are out of date. It needs
// a current context and leaves the texture bound to GL_TEXTURE_2D.
std::uint32_t Texture2D::nativeTexture() {
    if (!GraphicsDevice::hasContext()) return 0;
    // After a context change the old name may belong to another object, so it is forgotten rather
    // than deleted. Version 0 never matches, as version_ starts at 1.
    if (glContext_ != GraphicsDevice::contextGeneration()) {
        glName_ = 0;
        uploadedVersion_ = 0;
    }
    bool fresh = false;
    if (glName_ == 0) {
        gl::GenTextures(1, &glName_);
        glContext_ = GraphicsDevice::contextGeneration();
        fresh = true;
    }
    gl::BindTexture(GL_TEXTURE_2D, glName_);
    if (fresh || uploadedVersion_ != version_) {
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A texture without area is uploaded as one transparent pixel, so that there is still a
        // complete image to sample.
        int w = std::max(width_, 1), h = std::max(height_, 1);
        static const Color32 kEmpty(0, 0, 0, 0);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       pixels_.empty() ? static_cast<const void*>(&kEmpty) : pixels_.data());
        if (mipChain_) gl::GenerateMipmap(GL_TEXTURE_2D);
        uploadedVersion_ = version_;
        // Makes the sampling block run after each upload, since the minifying filter depends on
        // mipChain_.
        fresh = true;
    }
    if (fresh || uploadedFilter_ != filterMode || uploadedWrap_ != wrapMode) {
        // A mipmap filter on a texture without mip levels is incomplete in GL and does not sample
        // properly, so Trilinear falls back to GL_LINEAR when mipChain_ is off. Magnification has
        // no mipmap variants.
        GLint minF = filterMode == FilterMode::Point ? GL_NEAREST
                     : mipChain_ ? (filterMode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                                                                        : GL_LINEAR_MIPMAP_NEAREST)
                                 : GL_LINEAR;
        GLint magF = filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        GLint wrap = wrapMode == TextureWrapMode::Repeat   ? GL_REPEAT
                     : wrapMode == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT
                                                           : GL_CLAMP_TO_EDGE;
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minF);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magF);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        uploadedFilter_ = filterMode;
        uploadedWrap_ = wrapMode;
    }
    return glName_;
}

// Callers share one instance, so writing to its pixels changes it for each of them.
std::shared_ptr<Texture2D> Texture2D::whiteTexture() {
    auto& s = SharedTextures();
    if (!s.white) s.white = MakeSolid(Color::white(), "white");
    return s.white;
}

std::shared_ptr<Texture2D> Texture2D::blackTexture() {
    auto& s = SharedTextures();
    if (!s.black) s.black = MakeSolid(Color::black(), "black");
    return s.black;
}

std::shared_ptr<Texture2D> Texture2D::placeholderTexture() {
    auto& s = SharedTextures();
    if (!s.placeholder) s.placeholder = MakeSolid(Color::magenta(), "placeholder");
    return s.placeholder;
}

void Texture2D::ResetShared() {
    // Drops only the references held here; textures still held elsewhere live on, and the next
    // request makes a new one.
    SharedTextures() = Shared{};
}

namespace {

// Extensions are tried in order, so a .png wins over a .jpg of the same name.
std::optional<std::filesystem::path> FindImage(const std::string& path) {
    for (const char* ext : {".png", ".jpg", ".jpeg"})
        if (auto p = Resources::Find(path + ext)) return p;
    return std::nullopt;
}

std::shared_ptr<Texture2D> DecodeFile(const std::string& path, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto tex = std::make_shared<Texture2D>(0, 0);
    // Set before LoadImage, whose error message quotes the path. A file that cannot be opened
    // yields no bytes and fails there as "no data".
    tex->path = path;
    auto slash = path.find_last_of('/');
    tex->name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!tex->LoadImage(bytes)) return nullptr;
    return tex;
}

// Makes a separate texture per call instead of using the shared placeholder, because this one
// carries the requested path and the placeholder mark.
std::shared_ptr<Texture2D> PlaceholderFor(const std::string& path) {
    auto tex = std::make_shared<Texture2D>(4, 4);
    tex->Fill(Color::magenta());
    tex->Apply();
    tex->path = path;
    tex->name = "placeholder";
    tex->markPlaceholder();
    return tex;
}

}  // namespace

std::shared_ptr<Texture2D> Texture2D::LoadFromContent(const std::string& path) {
    auto file = FindImage(path);
    if (!file) return nullptr;
    if (auto tex = DecodeFile(path, *file)) return tex;
    return PlaceholderFor(path);
}

std::shared_ptr<Texture2D> Texture2D::LoadOrPlaceholder(const std::string& path) {
    // The path check comes first, so a path it refuses is not looked up.
    if (!Resources::IsSafePath(path) || !FindImage(path)) {
        Log::Error("[Texture2D] no texture \"" + path + "\" under content/; drawing a placeholder");
        return PlaceholderFor(path);
    }
    auto tex = Resources::Load<Texture2D>(path);
    // LoadFromContent already replaces a file that fails to decode; this covers a null from
    // Resources.
    return tex ? tex : PlaceholderFor(path);
}

bool detail::RegisterTexture2DLoader() {
    static const bool done = [] {
        Resources::RegisterLoader<Texture2D>(&Texture2D::LoadFromContent);
        return true;
    }();
    return done;
}

template <>
std::shared_ptr<Texture2D> LoadAssetForField<Texture2D>(const std::string& path, ReadContext&) {
    return Texture2D::LoadOrPlaceholder(path);
}

}  // namespace engine
