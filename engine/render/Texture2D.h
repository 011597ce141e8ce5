#pragma once
// A 2D texture whose pixels live on the CPU (readable) and, once a graphics context exists, in
// a GL texture. Pixel (0, 0) is the bottom-left corner; rows run bottom to top.
//
//   auto tex = std::make_shared<engine::Texture2D>(4, 4);
//   tex->SetPixel(0, 0, engine::Color::red());
//   tex->Apply();                       // uploads on the next draw (no-op headless)
//   auto photo = engine::Resources::Load<engine::Texture2D>("Flags-Shiny-64/eg"); // .png or .jpg
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/render/Texture.h"

namespace engine {

enum class TextureFormat { RGBA32, RGB24, Alpha8 };

class Texture2D : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    int width() const override { return width_; }
    int height() const override { return height_; }
    TextureFormat format() const { return format_; }
    bool mipChain() const { return mipChain_; }
    // Turns the mip chain on or off (uploaded again on next use).
    void set_mipChain(bool on);
    bool isReadable() const { return readable_; }

    // Out-of-range coordinates clamp or wrap by wrapMode.
    Color GetPixel(int x, int y) const;
    Color32 GetPixel32(int x, int y) const;
    // Bilinear sample at normalised coordinates.
    Color GetPixelBilinear(float u, float v) const;
    // Out-of-range writes are ignored.
    void SetPixel(int x, int y, Color c);
    std::vector<Color> GetPixels() const;
    std::vector<Color32> GetPixels32() const;
    // Whole texture; a wrong-sized array logs one error and changes nothing.
    void SetPixels(const std::vector<Color>& colors);
    void SetPixels32(const std::vector<Color32>& colors);
    // A block of pixels starting at (x, y).
    void SetPixels(int x, int y, int blockWidth, int blockHeight, const std::vector<Color>& colors);
    void Fill(Color c);
    // Raw RGBA bytes, rows bottom to top.
    const std::vector<Color32>& data() const { return pixels_; }

    // Marks the pixels for upload (done on the next use with a context). Growing count for
    // caches that hold derived copies.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    std::uint64_t version() const { return version_; }

    // Decodes PNG or JPEG bytes, resizing the texture. On failure the texture keeps its
    // pixels, one error is logged and false is returned.
    bool LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable = false);
    // PNG bytes of the pixels (empty on failure).
    std::vector<std::uint8_t> EncodeToPNG() const;
    // Resizes, clearing the pixels to transparent black.
    bool Reinitialize(int width, int height);

    std::uint32_t nativeTexture() override;

    // Shared 4x4 textures: opaque white, black, and the magenta placeholder drawn for
    // textures that failed to load.
    static std::shared_ptr<Texture2D> whiteTexture();
    static std::shared_ptr<Texture2D> blackTexture();
    static std::shared_ptr<Texture2D> placeholderTexture();
    // Loads content/<path>.png (or .jpg/.jpeg). A missing file reads as null (no log, so
    // callers may probe); a broken one logs one error and gives a magenta placeholder.
    // Resources::Load<Texture2D> uses this.
    static std::shared_ptr<Texture2D> LoadFromContent(const std::string& path);
    // For references from content files (materials, scene fields): a missing or broken file
    // logs one error and gives a magenta placeholder, never null.
    static std::shared_ptr<Texture2D> LoadOrPlaceholder(const std::string& path);
    static void ResetShared();

    // True for the stand-in of a texture that failed to load.
    bool isPlaceholder() const { return placeholder_; }
    void markPlaceholder() { placeholder_ = true; }

private:
    int width_ = 0;
    int height_ = 0;
    TextureFormat format_;
    bool mipChain_;
    bool readable_ = true;
    bool placeholder_ = false;
    std::vector<Color32> pixels_;
    std::uint64_t version_ = 1;
    // GPU side.
    std::uint32_t glName_ = 0;
    std::uint64_t glContext_ = 0;  // context generation the name belongs to
    std::uint64_t uploadedVersion_ = 0;
    FilterMode uploadedFilter_ = FilterMode::Bilinear;
    TextureWrapMode uploadedWrap_ = TextureWrapMode::Repeat;
};

// Texture fields in scene and prefab files load through LoadOrPlaceholder.
template <>
std::shared_ptr<Texture2D> LoadAssetForField<Texture2D>(const std::string& path, ReadContext& ctx);

namespace detail {
bool RegisterTexture2DLoader();
// Every program that names Texture2D gets its resource loader.
inline const bool texture2DLoaderRegistered = RegisterTexture2DLoader();
}  // namespace detail

}  // namespace engine
