#pragma once
// Live lists of enabled render components (cameras, lights, renderers, ...), kept by their
// OnEnable/OnDisable, so the renderer never walks the scene. Internal to the render area.
#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class LiveList {
public:
    static std::vector<T*>& items() {
        static std::vector<T*> v;
        return v;
    }
    static void Add(T* t) {
        auto& v = items();
        if (std::find(v.begin(), v.end(), t) == v.end()) v.push_back(t);
    }
    static void Remove(T* t) { std::erase(items(), t); }
};

}  // namespace engine
