#pragma once
// A banner's size in density-independent pixels (dp; 160 dp to the inch).
namespace engine::ads {

struct AdSize {
    enum class Type { Standard, AnchoredAdaptive, Custom };

    // Width of an adaptive banner that spans the safe area.
    static constexpr int FullWidth = -1;

    int width = 320;
    int height = 50;
    Type type = Type::Standard;

    constexpr AdSize() = default;
    // A custom size.
    constexpr AdSize(int widthDp, int heightDp) : width(widthDp), height(heightDp), type(Type::Custom) {}

    static constexpr AdSize Banner() { return Make(320, 50); }
    static constexpr AdSize LargeBanner() { return Make(320, 100); }
    static constexpr AdSize MediumRectangle() { return Make(300, 250); }
    static constexpr AdSize FullBanner() { return Make(468, 60); }
    static constexpr AdSize Leaderboard() { return Make(728, 90); }

    // An anchored adaptive banner for the current orientation: the given width (or FullWidth)
    // with a height chosen for it, 50 to 90 dp.
    static AdSize CurrentOrientationAnchoredAdaptive(int widthDp);

    // The size on the current screen: FullWidth resolved to the safe area's width in dp.
    int widthDp() const;
    int heightDp() const;

private:
    static constexpr AdSize Make(int w, int h) {
        AdSize s;
        s.width = w;
        s.height = h;
        s.type = Type::Standard;
        return s;
    }
};

constexpr bool operator==(const AdSize& a, const AdSize& b) {
    return a.width == b.width && a.height == b.height && a.type == b.type;
}

}  // namespace engine::ads
