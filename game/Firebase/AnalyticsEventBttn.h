#pragma once
// Logs a fixed analytics event each time the button on the same object is clicked.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace XQ {

class AnalyticsEventBttn : public engine::Component {
    ENGINE_COMPONENT(AnalyticsEventBttn)
public:
    std::string EventName;
    ENGINE_FIELDS(EventName)

    void Awake() override;
};

}  // namespace XQ
