#pragma once
// Shows a random picture from a list of sprite resources each time it is enabled, without
// repeats until every picture was shown.
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Image.h"

class RandomImageLoader : public engine::Component {
    ENGINE_COMPONENT(RandomImageLoader)
public:
    std::vector<std::string> ImagesPaths;
    engine::Ref<engine::AspectRatioFitter> RatioFitter;
    ENGINE_FIELDS(ImagesPaths, RatioFitter)

    engine::Ref<engine::Image> image;  // the image on this object, taken at creation
    std::set<int> usedImages;

    // Another picture; nothing without paths. A path that does not load is logged and skipped.
    void SetRandom();

    void Awake() override;
    void OnEnable() override;
};
