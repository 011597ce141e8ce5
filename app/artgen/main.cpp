// Art drawn by program, deterministically, into the content folder:
//   - the on-screen driving controls' icons, from shapes (distance fields, so every edge is
//     anti-aliased), white with alpha for the controls' own colours to tint:
//     vehicle/UI/TouchControls/{Gas,Brake,Handbrake,Wheel,Pad,Knob}.png
//   - a tiling asphalt texture: vehicle/Textures/Asphalt.png
//   artgen <content folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"

namespace {

using Shape = std::function<float(float, float)>;  // signed distance in pixels, < 0 inside

float Box(float x, float y, float cx, float cy, float hw, float hh, float r) {
    float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}
float Ring(float x, float y, float cx, float cy, float r, float half) {
    return std::fabs(Circle(x, y, cx, cy, r)) - half;
}
float Segment(float x, float y, float ax, float ay, float bx, float by, float half) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * t, py - dy * t) - half;
}
float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    // Distance to a triangle: edges by segments, sign by the side of every edge.
    float d = std::min({Segment(x, y, ax, ay, bx, by, 0), Segment(x, y, bx, by, cx, cy, 0),
                        Segment(x, y, cx, cy, ax, ay, 0)});
    auto side = [&](float px, float py, float qx, float qy) {
        return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    float s1 = side(ax, ay, bx, by), s2 = side(bx, by, cx, cy), s3 = side(cx, cy, ax, ay);
    bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    return inside ? -d : d;
}
float Union(float a, float b) {
    return std::min(a, b);
}
float Cut(float a, float b) {
    return std::max(a, -b);
}

// Rows bottom-up, as textures are read. `shade` (0..1 from the top) darkens toward the foot.
bool Write(const std::filesystem::path& dir, const std::string& name, int w, int h, const Shape& shape,
           float bottomShade = 0.8f) {
    engine::Texture2D tex(w, h);
    std::vector<engine::Color32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel centre, y measured from the top so the shapes read as drawn.
            float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(h - 1 - y) + 0.5f;
            float a = std::clamp(0.5f - shape(fx, fy), 0.0f, 1.0f);
            float shade = 1.0f - (1.0f - bottomShade) * (fy / static_cast<float>(h));
            auto v = static_cast<std::uint8_t>(std::lround(255.0f * shade));
            px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                engine::Color32(v, v, v, static_cast<std::uint8_t>(std::lround(255.0f * a)));
        }
    tex.SetPixels32(px);
    auto png = tex.EncodeToPNG();
    std::ofstream out(dir / (name + ".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

// Tiling value noise: a lattice of `cells` per side with wrapped corners, smoothly blended.
float Noise(float x, float y, int cells, std::uint32_t seed) {
    auto hash = [&](int i, int j) {
        std::uint32_t h = static_cast<std::uint32_t>((i % cells + cells) % cells) * 73856093u ^
                          static_cast<std::uint32_t>((j % cells + cells) % cells) * 19349663u ^
                          seed * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<float>(h & 0xffffu) / 65535.0f;
    };
    float fx = x * static_cast<float>(cells), fy = y * static_cast<float>(cells);
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    float a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Asphalt: soft patches of wear over a fine grain, grey around 0.8 for the material to tint.
bool WriteAsphalt(const std::filesystem::path& file, int size) {
    engine::Texture2D tex(size, size);
    std::vector<engine::Color32> px(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            float patches = Noise(u, v, 4, 1) * 0.5f + Noise(u, v, 9, 2) * 0.3f;
            float grain = Noise(u, v, 64, 3) * 0.6f + Noise(u, v, 128, 4) * 0.4f;
            float g = 0.72f + (patches - 0.4f) * 0.22f + (grain - 0.5f) * 0.16f;
            auto c = static_cast<std::uint8_t>(std::lround(std::clamp(g, 0.0f, 1.0f) * 255.0f));
            px[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                engine::Color32(c, c, static_cast<std::uint8_t>(std::min(255, c + 4)), 255);
        }
    tex.SetPixels32(px);
    auto png = tex.EncodeToPNG();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

// A pedal: a rounded plate with an outline and ribs across it.
Shape Pedal(float w, float h, int ribs) {
    return [=](float x, float y) {
        float plate = Box(x, y, w / 2, h / 2, w / 2 - 3, h / 2 - 3, 14);
        float inner = Box(x, y, w / 2, h / 2, w / 2 - 11, h / 2 - 11, 8);
        float shape = Cut(plate, inner);  // the rim
        for (int i = 0; i < ribs; ++i) {
            float ry = 22 + (h - 44) * static_cast<float>(i) / static_cast<float>(ribs - 1);
            shape = Union(shape, Box(x, y, w / 2, ry, w / 2 - 24, 3.5f, 3.5f));
        }
        return Union(shape, Cut(inner, Box(x, y, w / 2, h / 2, w / 2 - 15, h / 2 - 15, 6)));
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen <content folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path dir = root / "vehicle/UI/TouchControls";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::filesystem::create_directories(root / "vehicle/Textures", ec);
    bool ok = WriteAsphalt(root / "vehicle/Textures/Asphalt.png", 256);
    ok &= Write(dir, "Gas", 96, 144, Pedal(96, 144, 6));
    ok &= Write(dir, "Brake", 112, 112, Pedal(112, 112, 4));
    // A round button with a "P" of strokes: the parking brake.
    ok &= Write(dir, "Handbrake", 96, 96, [](float x, float y) {
        float rim = Ring(x, y, 48, 48, 41, 4);
        float stem = Segment(x, y, 40, 28, 40, 70, 5);
        float bowl = Cut(Ring(x, y, 48, 38, 11, 5), Box(x, y, 34, 38, 6, 20, 0));
        float joins = Union(Segment(x, y, 40, 27, 48, 27, 5), Segment(x, y, 40, 49, 48, 49, 5));
        return Union(Union(rim, stem), Union(bowl, joins));
    });
    // A steering wheel: rim, hub and three spokes.
    ok &= Write(
        dir, "Wheel", 192, 192,
        [](float x, float y) {
            float rim = Ring(x, y, 96, 96, 82, 9);
            float hub = Circle(x, y, 96, 100, 18);
            float spokes =
                Union(Segment(x, y, 96, 100, 18, 92, 7),
                      Union(Segment(x, y, 96, 100, 174, 92, 7), Segment(x, y, 96, 100, 96, 178, 8)));
            return Union(rim, Union(hub, spokes));
        },
        0.85f);
    // The joystick's pad: a ring with an arrow at each side, and its knob.
    ok &= Write(dir, "Pad", 160, 160, [](float x, float y) {
        float ring = Ring(x, y, 80, 80, 70, 4);
        float arrows =
            std::min({Triangle(x, y, 80, 18, 68, 32, 92, 32), Triangle(x, y, 80, 142, 68, 128, 92, 128),
                      Triangle(x, y, 18, 80, 32, 68, 32, 92), Triangle(x, y, 142, 80, 128, 68, 128, 92)});
        return Union(ring, arrows);
    });
    ok &= Write(
        dir, "Knob", 80, 80, [](float x, float y) { return Circle(x, y, 40, 40, 34); }, 0.65f);
    if (!ok) {
        std::fprintf(stderr, "artgen: cannot write into %s\n", root.string().c_str());
        return 1;
    }
    return 0;
}
