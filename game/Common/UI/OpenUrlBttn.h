#pragma once
// Opens an address with the system when the button on its object is clicked.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace XQ::Common {

class OpenUrlBttn : public engine::Component {
    ENGINE_COMPONENT(OpenUrlBttn)
public:
    std::string Url;
    ENGINE_FIELDS(Url)

    void Awake() override;
};

}  // namespace XQ::Common
